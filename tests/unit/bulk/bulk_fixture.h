#pragma once
// The commands' logic over a real disk: a fresh temporary directory, the safe save of the
// program, and the output and error text of each run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "console/code_page.h"
#include "console/disk_name.h"
#include "console/posix/posix_disk.h"
#include "label/label_file.h"
#include "label/label_names.h"
#include "tests/support/temporary_folder.h"

namespace bulk_testing {

// A label file as the program saves one: five lines ended by 13, 10, then 26 and filler up
// to a whole block of 128: zero bytes in the first block, the bytes of the block before in a
// later one.
inline std::string labelFile(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes += '\x1a';
  for (std::size_t at = bytes.size(); at % 128 != 0; ++at) bytes += at < 128 ? '\0' : bytes[at - 128];
  return bytes;
}

// The same of lines given in UTF-8, as the program writes them in the PC character set.
inline std::string label(const std::vector<std::string>& utf8) {
  std::vector<std::string> pc;
  for (const std::string& line : utf8) {
    const console::Utf8Conversion converted = console::fromUtf8(line);
    EXPECT_TRUE(converted.ok()) << line;
    pc.push_back(converted.text);
  }
  return labelFile(pc);
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class BulkTest : public ::testing::Test {
 protected:
  BulkTest() { renew(); }

  // A new disk, as a new run of the program has.
  void renew() {
    disk_.reset();
    disk_ = std::make_unique<console::PosixDisk>(directory_.c_str(), console::PosixDisk::Temporaries::UnnamedWherePossible,
                                                 newFiles_);
  }

  // Saves a label as the program saves one under the name typed.
  void saveLabel(const std::string& typed, const label::LabelRecord& label) const {
    const std::optional<console::DiskName> name = console::toDiskName(label::labelFileText(typed));
    ASSERT_TRUE(name && !name->isDevice()) << typed;
    label::saveLabel(*disk_, *name, label);
  }

  Outcome import(const std::string& csv, const bulk::ImportOptions& options = {}) {
    renew();
    std::istringstream in(csv);
    std::ostringstream out, err;
    Outcome run;
    run.status = bulk::importCsv(in, "labels.csv", options, *disk_, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  Outcome exportFiles(const std::vector<std::string>& names = {}, const bulk::ExportOptions& options = {}) {
    renew();
    std::ostringstream out, err;
    Outcome run;
    run.status = bulk::exportLabels(names, options, *disk_, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(directory_ + "/" + name, std::ios::binary) << bytes;
  }
  // Every file of the directory by name, with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      found[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return found;
  }
  void clearDirectory() const {
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) std::filesystem::remove_all(entry.path());
  }

  // How the next disk makes the unnamed files of new labels.
  console::PosixDisk::NewFiles newFiles_ = console::PosixDisk::NewFiles::MadeWhenAsked;
  testing_support::TemporaryFolder folder_{"tagwell-bulk"};
  std::string directory_ = folder_.path().string();
  std::unique_ptr<console::PosixDisk> disk_;
};

// One import and everything it did: the files in the directory before and after, the exit
// status, the summary and the refusals. The test that runs these is in bulk_import_test.cpp;
// each file of cases instantiates it with its own table.
struct ImportCase {
  const char* name;
  std::string csv;
  bulk::ImportOptions options;
  std::map<std::string, std::string> before;  // in the directory before the import
  std::map<std::string, std::string> after;   // every file of the directory afterwards
  int status;
  std::string out;
  std::string err;
};

inline void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class ImportTable : public BulkTest, public ::testing::WithParamInterface<ImportCase> {};

}  // namespace bulk_testing
