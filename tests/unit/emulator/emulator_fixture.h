#pragma once
// Printing a byte stream on the emulated printer and drawing it into a file of a temporary
// folder, for the readers of the tests to read back.

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/printer.h"
#include "emulator/emulated_printer.h"
#include "emulator/label_templates.h"
#include "emulator/renderer.h"
#include "tests/support/recording_port.h"
#include "tests/support/temporary_folder.h"

namespace emulator_testing {

// The bytes TAGWELL sends for one label: four lines and two empty ones.
inline std::string label(const std::string& l1, const std::string& l2 = "", const std::string& l3 = "",
                         const std::string& l4 = "") {
  return l1 + "\r\n" + l2 + "\r\n" + l3 + "\r\n" + l4 + "\r\n\r\n\r\n";
}

// The program's own printer, as the label program prints through it: the bytes it sends for
// codes and labels, and where each label of a print run began.
class ProgramPrinter {
 public:
  ProgramPrinter() {
    auto port = std::make_unique<testing_support::RecordingPort>();
    port_ = port.get();
    printer_.emplace(std::move(port));
  }
  void codes(const std::string& text) { printer_->printText(text); }
  void print(const std::vector<std::string>& lines) {
    starts_.push_back(port_->received.size());
    for (std::size_t i = 0; i < 4; ++i) {
      printer_->printText(i < lines.size() ? lines[i] : "");
      printer_->endLine();
    }
    for (int i = 0; i < 2; ++i) {
      printer_->printText("");
      printer_->endLine();
    }
  }
  std::string bytes() const { return port_->text(); }
  const std::vector<std::size_t>& starts() const { return starts_; }

 private:
  testing_support::RecordingPort* port_ = nullptr;
  std::optional<console::Printer> printer_;
  std::vector<std::size_t> starts_;
};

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

// What a stream printed: the stock and placement it printed on, and every page.
struct Printed {
  emulator::Stock stock;
  emulator::Placement placement;
  std::vector<emulator::Page> pages;
};

inline emulator::Stock stockNamed(const std::string& name) {
  return emulator::lookUpStock(name, emulator::templateFolder(std::nullopt));
}

// The stream printed whole; with `starts`, each of those byte offsets begins a label of a
// print run.
inline Printed printed(const std::string& stream, const std::string& stock, emulator::Placement placement = {},
                       emulator::PrinterModel model = emulator::PrinterModel::kNinePin,
                       const std::vector<std::size_t>& starts = {}) {
  Printed out{stockNamed(stock), placement, {}};
  emulator::EmulatedPrinter printer(out.stock, placement, model,
                                    [&out](emulator::Page&& page) { out.pages.push_back(std::move(page)); });
  std::size_t at = 0;
  const auto bytes = [&](std::size_t from, std::size_t to) {
    printer.feed({reinterpret_cast<const std::uint8_t*>(stream.data()) + from, to - from});
  };
  for (const std::size_t start : starts) {
    bytes(at, start);
    printer.markLabelStart();
    at = start;
  }
  bytes(at, stream.size());
  printer.finish();
  return out;
}

inline emulator::Sink into(std::string& out) {
  return [&out](const unsigned char* data, std::size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
    return true;
  };
}

}  // namespace emulator_testing
