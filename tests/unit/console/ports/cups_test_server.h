#pragma once
// A private CUPS server for the integration tests, started with tools/cups-test-server on a
// free loopback port: its queues write every job to a file the tests read back once CUPS has
// finished the job. A queue is given in the script's form: NAME for a raw queue, NAME:pdf for
// one that writes PDF jobs unchanged, driverQueue(...) for one with a system driver's PPD,
// which writes the printer's own bytes and keeps each PDF job as the queue took it, or
// NAME:ppd=FILE[+OPTION=VALUE...] for the same with a PPD file of the test's own (one ppdc made).

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "printer_test_support.h"

namespace cups_testing {

namespace fs = std::filesystem;

inline const fs::path kServerScript = fs::path(TAGWELL_SOURCE_DIR) / "tools/cups-test-server";

struct ScriptRun {
  int status = -1;
  std::string output;
};

inline ScriptRun runServerScript(const std::string& arguments) {
  ScriptRun run;
  const std::string command = "'" + kServerScript.string() + "' " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

using printer_testing::freeLoopbackPort;

// A queue with the PPD a printer driver of the system makes for `uri` (dymo:0/cups/model/
// lw450.ppd: the driver is the URI's scheme), each of `defaults` (PageSize=w79h252) the PPD's
// own default.
inline std::string driverQueue(const std::string& name, const std::string& uri,
                               const std::vector<std::string>& defaults = {}) {
  std::string queue = name + ":driver=" + uri;
  for (const std::string& d : defaults) queue += "+" + d;
  return queue;
}

// Why a driver cannot be used here (its program is not installed); empty when it can.
inline std::string whyNoDriver(const std::string& uri, const char* package) {
  const fs::path program = fs::path("/usr/lib/cups/driver") / uri.substr(0, uri.find(':'));
  if (::access(program.c_str(), X_OK) == 0) return "";
  return program.string() + " is not installed (Debian package " + package + ")";
}

// The server, for every libcups call of the process (the printer ports' included) once started.
class CupsTestServer {
 public:
  explicit CupsTestServer(std::vector<std::string> queues) : queues_(std::move(queues)) {}

  // Empty when the server runs; otherwise why not.
  std::string start() {
    std::string pattern = "/var/tmp/tagwell-cups-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return "cannot make a folder under /var/tmp";
    dir_ = pattern;
    std::string why;
    // A port found free may be taken again before cupsd binds it: then another one.
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = freeLoopbackPort();
      const ScriptRun run = restart();
      if (run.status == 0) {
        address_ = "127.0.0.1:" + std::to_string(port_);
        ::setenv("CUPS_SERVER", address_.c_str(), 1);
        cupsSetServer(address_.c_str());
        return "";
      }
      why = run.output;
      halt();
    }
    return "the CUPS server of the tests did not start: " + why;
  }
  void stop() {
    if (!dir_.empty()) runServerScript("stop " + dir_.string() + " " + std::to_string(port_));
    dir_.clear();
  }
  // Ends the server and starts it again with the same queues, for the tests of a server
  // that goes away. The server ends by itself if this process dies first.
  ScriptRun halt() const { return runServerScript("halt " + dir_.string() + " " + std::to_string(port_)); }
  ScriptRun restart() const {
    std::string arguments = "start " + dir_.string() + " " + std::to_string(port_) + " " + std::to_string(::getpid());
    for (const std::string& queue : queues_) arguments += " '" + queue + "'";
    return runServerScript(arguments);
  }
  // Runs a queue tool (cupsreject, cupsaccept, ...) on a queue of this server; its status.
  int admin(const std::string& tool, const std::string& queue) const {
    return std::system((tool + " -h " + address_ + " " + queue).c_str());
  }
  // What the queue's device received of the last job.
  fs::path outputOf(const std::string& queue) const { return dir_ / (queue + ".prn"); }
  // The last PDF job a driver's queue took, as it took it.
  fs::path recordedPdfOf(const std::string& queue) const { return dir_ / "recorded" / (queue + ".pdf"); }
  // The PPD a driver's queue was made with.
  fs::path driverPpdOf(const std::string& queue) const { return dir_ / (queue + ".driver.ppd"); }
  const std::string& address() const { return address_; }

 private:
  std::vector<std::string> queues_;
  fs::path dir_;
  int port_ = 0;
  std::string address_;
};

struct JobCount {
  int finished = 0;   // completed, cancelled or aborted
  int completed = 0;  // printed
  int unfinished = 0;
  int newest = 0;  // the highest job id of the queue
  bool listed = true;  // whether the server answered the listing at all
};

inline JobCount jobsOf(const std::string& queue, int after) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  JobCount seen;
  seen.newest = after;
  seen.listed = count >= 0;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id <= after) continue;
    seen.newest = std::max(seen.newest, jobs[i].id);
    if (jobs[i].state == IPP_JSTATE_COMPLETED) ++seen.completed;
    if (jobs[i].state >= IPP_JSTATE_CANCELED) {
      ++seen.finished;
    } else {
      ++seen.unfinished;
    }
  }
  cupsFreeJobs(count, jobs);
  return seen;
}

// The jobs of the queue made after job `after`, once CUPS has listed them and finished all of
// them (or a guard has passed, which the counts then show: ten seconds, or more for a driver's
// filters).
inline JobCount finishedJobsOf(const std::string& queue, int after,
                               std::chrono::seconds guardFor = std::chrono::seconds(10)) {
  const auto guard = std::chrono::steady_clock::now() + guardFor;
  JobCount seen = jobsOf(queue, after);
  while ((seen.unfinished > 0 || !seen.listed) && std::chrono::steady_clock::now() < guard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seen = jobsOf(queue, after);
  }
  return seen;
}

}  // namespace cups_testing
