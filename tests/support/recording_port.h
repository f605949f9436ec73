#pragma once
// A printer port that records every byte it takes. The test may set the status the port
// answers for the byte of a given index (counted over the whole run, from 0), say whether the
// port may block, and look at each byte as it is offered.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/printer_port.h"

namespace testing_support {

class RecordingPort final : public console::PrinterPort {
 public:
  void initialise() override { ++initialised; }
  console::PortResult send(std::span<const std::uint8_t> bytes) override {
    ++sends;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (onByte) onByte(bytes[i]);
      const std::uint8_t status = statusOf(offered++);
      if ((status & (console::printer_status::kTimeOut | console::printer_status::kIoError)) != 0) return {i, status};
      received.push_back(bytes[i]);
    }
    return {bytes.size(), 0};
  }
  bool mayBlock() const override { return blocking; }
  void endJob() override { ++jobsEnded; }
  console::JobFailure takeJobFailure() override { return std::exchange(jobFailure, {}); }
  std::string takeFailureCause() override { return std::exchange(failureCause, {}); }
  void startLabel() override { labelStarts.push_back(offered); }
  std::vector<std::string> takeReports() override { return std::exchange(reports, {}); }
  void nameJobs(const std::string& title) override { titles.push_back({title, received.size()}); }

  // The byte of that index draws `status` instead of being taken (when the status stops it).
  void failAt(std::size_t byteIndex, std::uint8_t status) { statuses_[byteIndex] = status; }
  // Back to a port that has been offered nothing and fails nowhere.
  void reset() {
    received.clear();
    offered = 0;
    statuses_.clear();
  }
  std::string text() const { return std::string(received.begin(), received.end()); }

  std::vector<std::uint8_t> received;
  std::size_t offered = 0;
  int initialised = 0;
  int sends = 0;
  int jobsEnded = 0;
  struct Title {
    std::string text;
    std::size_t bytesBefore;  // how many bytes had gone out when it was named
  };
  std::vector<Title> titles;
  // Where each label the print run marked starts: the bytes offered before the mark.
  std::vector<std::size_t> labelStarts;
  // What the next takeReports gives back, once.
  std::vector<std::string> reports;
  // What the next takeJobFailure gives back, once.
  console::JobFailure jobFailure;
  // What the next takeFailureCause gives back, once.
  std::string failureCause;
  bool blocking = false;
  std::function<void(std::uint8_t)> onByte;

 private:
  std::uint8_t statusOf(std::size_t index) const {
    const auto found = statuses_.find(index);
    return found == statuses_.end() ? 0 : found->second;
  }
  std::map<std::size_t, std::uint8_t> statuses_;
};

}  // namespace testing_support
