#pragma once
// Printing a byte stream on the emulated printer and drawing it into a file of a temporary
// folder, for the readers of the tests to read back.

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/emulated_printer.h"
#include "emulator/label_templates.h"
#include "emulator/renderer.h"
#include "tests/support/temporary_folder.h"

namespace emulator_testing {

// The bytes TAGWELL sends for one label: four lines and two empty ones.
inline std::string label(const std::string& l1, const std::string& l2 = "", const std::string& l3 = "",
                         const std::string& l4 = "") {
  return l1 + "\r\n" + l2 + "\r\n" + l3 + "\r\n" + l4 + "\r\n\r\n\r\n";
}

// A temporary folder of the shared kind, with the two things these tests do in it.
class TempFolder {
 public:
  std::string file(const std::string& name) const { return (folder_ / name).string(); }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  testing_support::TemporaryFolder folder_{"tagwell-emulator"};
};

inline emulator::EmulatedPrinter printerWith(const std::string& stream, const std::string& stock,
                                             emulator::Placement placement = {},
                                             emulator::PrinterModel model = emulator::PrinterModel::kNinePin) {
  emulator::EmulatedPrinter printer(emulator::lookUpStock(stock, emulator::templateFolder()), placement, model);
  printer.feed({reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()});
  return printer;
}

inline emulator::Sink into(std::string& out) {
  return [&out](const unsigned char* data, std::size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
    return true;
  };
}

}  // namespace emulator_testing
