#pragma once
// The whole label program over stand-ins: scripted keys, a fake clock, a printer port that
// records its bytes, and a real disk in a fresh temporary directory; wired as the entry wires
// the program, with the screen shown before every wait.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/directory.h"
#include "console/posix/posix_disk.h"
#include "console/error_trap.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/screen.h"
#include "console/screen_before_waits.h"
#include "console/text_file.h"
#include "label/program/label_program.h"
#include "tests/support/fakes.h"
#include "tests/support/recording_port.h"
#include "tests/support/temporary_folder.h"

namespace label_testing {

using testing_support::HistoryDisplay;
using testing_support::RecordingPort;
using testing_support::SteppingClock;

enum class Ending { Ended, ScriptRanOut };

class LabelProgramTest : public ::testing::Test {
 protected:
  LabelProgramTest() : LabelProgramTest(nullptr) {}
  // With a printer port of the test's own; the recording port otherwise.
  explicit LabelProgramTest(const std::function<std::unique_ptr<console::PrinterPort>(const std::string& directory)>& makePort) {
    hostDisk_ = std::make_unique<console::PosixDisk>(directory_.c_str());
    disk_ = std::make_unique<console::DiskShowingScreen>(screen_, *hostDisk_);
    std::unique_ptr<console::PrinterPort> port;
    if (makePort) {
      port = makePort(directory_);
    } else {
      auto recording = std::make_unique<RecordingPort>();
      port_ = recording.get();
      port = std::move(recording);
    }
    printer_ = std::make_unique<console::Printer>(console::showingScreen(screen_, std::move(port)));
    files_ = std::make_unique<console::TextFile>(*disk_, screen_, keyboard_,
                                                 std::array<console::Printer*, 3>{printer_.get(), nullptr, nullptr});
    directoryListing_ = std::make_unique<console::Directory>(*disk_, screen_, *files_);
    screen_.setDisplay(&display_);
    trap_.connect({[this] { printer_->setUp(); }, [this] { files_->closeAll(); }, nullptr});
  }

  // Runs the program from its start until it ends or the keys run out.
  Ending run() {
    label::Program program{label::Console{screen_, keyboard_, *printer_, *files_, *directoryListing_, trap_, pauses_}, {}};
    program_ = &program;
    try {
      trap_.startLayer();
      label::run(program);
    } catch (const console::ProgramEnded& ended) {
      status_ = ended.status;
      stateAfter_ = program.state;
      return Ending::Ended;
    } catch (const testing_support::ScriptRanOut&) {
      stateAfter_ = program.state;
      return Ending::ScriptRanOut;
    }
  }

  void type(std::initializer_list<testing_support::ScriptedKeys::Item> items) { keys_.add(items); }
  // Each answer typed and ended with Enter.
  void answer(std::initializer_list<std::string> answers) {
    for (const auto& a : answers) keys_.add({a, console::Key::character(13)});
  }

  std::string row(int r) const { return screen_.rowText(r); }
  // A row without its trailing blanks.
  std::string trimmed(int r) const {
    std::string text = screen_.rowText(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  std::string path(const std::string& name) const { return directory_ + "/" + name; }
  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string readFile(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  SteppingClock clock_;
  testing_support::RecordingSpeaker speaker_{clock_};
  console::Screen screen_{clock_, speaker_};
  testing_support::ScriptedKeys keys_;
  console::KeysShowingScreen shownKeys_{screen_, keys_};
  console::ClockShowingScreen pauses_{screen_, clock_};
  console::ErrorTrap trap_{screen_};
  console::Keyboard keyboard_{screen_, shownKeys_, trap_};
  HistoryDisplay display_;
  const testing_support::TemporaryFolder folder_{"tagwell-label"};
  const std::string directory_ = folder_.path().string();
  std::unique_ptr<console::PosixDisk> hostDisk_;
  std::unique_ptr<console::DiskShowingScreen> disk_;
  RecordingPort* port_ = nullptr;
  std::unique_ptr<console::Printer> printer_;
  std::unique_ptr<console::TextFile> files_;
  std::unique_ptr<console::Directory> directoryListing_;
  label::Program* program_ = nullptr;
  label::LabelState stateAfter_;
  int status_ = -1;
};

inline const std::string kMainMenuPrompt = "(O)ld File, (N)ew File, (P)rinter Codes, or (E)xit :";

}  // namespace label_testing
