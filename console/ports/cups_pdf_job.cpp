#include "console/ports/cups_pdf_job.h"

#include "console/ports/cups_library.h"
#include "console/ports/sigpipe_held.h"

#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

namespace console {

namespace {

constexpr const char* kJobTitle = "TAGWELL labels";
constexpr double kHundredthsOfMmPerPoint = 2540.0 / 72;
// The start of a PWG name of a size no standard names.
constexpr std::string_view kCustomSizes = "custom_";

// A connection to the server within the time-out, with the queue's name as the server knows
// it (the default destination's for an empty name); closed when it goes.
class Connection {
 public:
  Connection(const CupsLibrary& library, const std::string& queue, std::chrono::milliseconds timeout,
             WaitWatch* watch)
      : cups(library), watch_(watch) {
    const int msec = static_cast<int>(std::clamp<long long>(timeout.count(), 1, INT_MAX));
    // Connecting gives up at once when the end flag is set, which the signal handler does;
    // from then on the connection is shut down the moment a request to end comes, which ends
    // any wait inside libcups.
    int* const cancel = watch_ != nullptr ? watch_->endFlag() : nullptr;
    http_ = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1, msec,
                              cancel);
    if (http_ == nullptr) return;
    if (watch_ != nullptr) watch_->cutOnEnd(cups.httpGetFd(http_));
    if (cancel != nullptr && *cancel != 0) return;
    cups.httpSetTimeout(http_, static_cast<double>(timeout.count()) / 1000.0, nullptr, nullptr);
    if (!queue.empty()) {
      queue_ = queue;
      return;
    }
    const char* found = cups.cupsGetDefault2(http_);
    if (found != nullptr && *found != '\0') queue_ = std::string(found).substr(0, std::string(found).find('/'));
  }
  ~Connection() {
    if (watch_ != nullptr && http_ != nullptr) watch_->cutOnEnd(-1);
    if (http_ != nullptr) cups.httpClose(http_);
  }

  const CupsLibrary& cups;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool ready() const {
    return http_ != nullptr && !queue_.empty() && (watch_ == nullptr || *watch_->endFlag() == 0);
  }
  http_t* http() const { return http_; }
  const std::string& queue() const { return queue_; }

 private:
  WaitWatch* watch_;
  http_t* http_ = nullptr;
  std::string queue_;
};

// A page's size in hundredths of a millimetre, as libcups counts it.
int hundredthsOfMm(double points) { return static_cast<int>(points * kHundredthsOfMmPerPoint + 0.5); }

// The page's size by its PWG self-describing name: a standard one by its own
// (iso_a4_210x297mm, na_letter_8.5x11in), any other as a custom size (custom_...).
std::string mediaFor(const CupsLibrary& cups, double width, double height) {
  const pwg_media_t* media = cups.pwgMediaForSize(hundredthsOfMm(width), hundredthsOfMm(height));
  return media != nullptr && media->pwg != nullptr ? media->pwg : "";
}

// Whether the sizes a printer names as custom_min_... and custom_max_... hold the page.
bool withinCustomSizes(const CupsLibrary& cups, ipp_attribute_t* supported, int width, int height) {
  if (supported == nullptr) return false;
  std::optional<std::pair<int, int>> least;
  std::optional<std::pair<int, int>> most;
  for (int i = 0; i < cups.ippGetCount(supported); ++i) {
    const char* name = cups.ippGetString(supported, i, nullptr);
    if (name == nullptr) continue;
    const std::string_view text = name;
    const bool smallest = text.starts_with(std::string(kCustomSizes) + "min_");
    if (!smallest && !text.starts_with(std::string(kCustomSizes) + "max_")) continue;
    const pwg_media_t* size = cups.pwgMediaForPWG(name);
    if (size == nullptr) continue;
    (smallest ? least : most) = std::pair{size->width, size->length};
  }
  return least && most && width >= least->first && height >= least->second && width <= most->first &&
         height <= most->second;
}

double pointsOf(int hundredths) { return hundredths / kHundredthsOfMmPerPoint; }

// The queue's destination and what its printer takes, for one question; freed when it goes.
class DestInfo {
 public:
  explicit DestInfo(const Connection& c) : c_(c) {
    dest_ = c.cups.cupsGetNamedDest(c.http(), c.queue().c_str(), nullptr);
    if (dest_ != nullptr) info_ = c.cups.cupsCopyDestInfo(c.http(), dest_);
  }
  ~DestInfo() {
    if (info_ != nullptr) c_.cups.cupsFreeDestInfo(info_);
    if (dest_ != nullptr) c_.cups.cupsFreeDests(1, dest_);
  }
  DestInfo(const DestInfo&) = delete;
  DestInfo& operator=(const DestInfo&) = delete;
  cups_dest_t* dest() const { return dest_; }
  cups_dinfo_t* info() const { return info_; }

 private:
  const Connection& c_;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
};

// The margins of a medium as libcups gives them (hundredths of a millimetre), in points.
render_protocol::Margins marginsOf(const cups_size_t& size) {
  return {pointsOf(size.top), pointsOf(size.right), pointsOf(size.bottom), pointsOf(size.left)};
}

// Whether the queue's printer takes a page of that size as it is: one of its own sizes, or
// within the custom sizes it takes; with the margins it prints within on it (none when the
// queue gives none).
bool queueTakesSize(const Connection& c, double width, double height, render_protocol::Margins& margins) {
  const CupsLibrary& cups = c.cups;
  const int w = hundredthsOfMm(width);
  const int h = hundredthsOfMm(height);
  const DestInfo d(c);
  if (d.info() == nullptr) return false;
  cups_size_t size{};
  margins = {};
  if (cups.cupsGetDestMediaBySize(c.http(), d.dest(), d.info(), w, h, CUPS_MEDIA_FLAGS_EXACT, &size) != 0) {
    margins = marginsOf(size);
    return true;
  }
  if (!withinCustomSizes(cups, cups.cupsFindDestSupported(c.http(), d.dest(), d.info(), "media"), w, h)) return false;
  if (cups.cupsGetDestMediaBySize(c.http(), d.dest(), d.info(), w, h, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0) {
    margins = marginsOf(size);
  }
  return true;
}

bool isLabelSize(const pwg_media_t* medium) {
  return medium->pwg != nullptr && std::string_view(medium->pwg).starts_with(kCustomSizes);
}

// The medium the queue's printer has loaded (IPP media-ready), or else its default one (a
// PPD's DefaultPageSize), by its PWG name; nothing when it names none. A label is taken
// before a sheet: the queue of a PPD may list the PPD's first sheets as ready (CUPS' Zebra
// driver lists A4 and A5) while its default is the label the printer is set up for.
const pwg_media_t* loadedMediumOf(const Connection& c) {
  const CupsLibrary& cups = c.cups;
  const DestInfo d(c);
  if (d.info() == nullptr) return nullptr;
  const pwg_media_t* sheet = nullptr;
  for (ipp_attribute_t* named : {cups.cupsFindDestReady(c.http(), d.dest(), d.info(), "media"),
                                 cups.cupsFindDestDefault(c.http(), d.dest(), d.info(), "media")}) {
    for (int i = 0; named != nullptr && i < cups.ippGetCount(named); ++i) {
      const char* name = cups.ippGetString(named, i, nullptr);
      const pwg_media_t* medium = name != nullptr ? cups.pwgMediaForPWG(name) : nullptr;
      if (medium == nullptr || medium->width <= 0 || medium->length <= 0) continue;
      if (isLabelSize(medium)) return medium;
      if (sheet == nullptr) sheet = medium;
    }
  }
  return sheet;
}

// Why a job cannot go to the queue now, in words; empty when it can.
std::string whyNotReady(const Connection& c) {
  if (c.http() == nullptr) {
    return "the CUPS server " + std::string(c.cups.cupsServer()) + " cannot be reached: " +
           lastCupsError(c.cups);
  }
  if (!c.ready()) return c.queue().empty() ? "there is no default CUPS destination" : "stopped";
  return whyQueueDoesNotPrint(c.cups, c.http(), c.queue());
}

}  // namespace

CupsPdfOutlet::CupsPdfOutlet(const CupsLibrary& cups, std::string queue, std::chrono::milliseconds timeout)
    : cups_(cups), queue_(std::move(queue)), timeout_(timeout) {}

std::uint8_t CupsPdfOutlet::takesJobs(double width, double height) {
  const SigpipeHeld held;
  const Connection c(cups_, queue_, timeout_, watch_);
  margins_.reset();
  if (cause_ = whyNotReady(c); !cause_.empty()) return printer_status::kTimeOut;
  render_protocol::Margins margins;
  if (queueTakesSize(c, width, height, margins)) {
    margins_ = render_protocol::PrinterMargins{margins, "the CUPS queue " + c.queue()};
    return 0;
  }
  cause_ = "the printer of the CUPS queue " + c.queue() + " does not take the stock's page size";
  return printer_status::kIoError;
}

std::uint8_t CupsPdfOutlet::loadedMedium(std::optional<render_protocol::MediumOffered>& medium) {
  medium.reset();
  const SigpipeHeld held;
  const Connection c(cups_, queue_, timeout_, watch_);
  if (cause_ = whyNotReady(c); !cause_.empty()) return printer_status::kTimeOut;
  const pwg_media_t* loaded = loadedMediumOf(c);
  if (loaded == nullptr) {
    cause_ = "the CUPS queue " + c.queue() + " names no medium it has loaded or takes by default (a PPD with " +
             "no sizes), so no stock can be taken from it; name one with TAGWELL_STOCK";
    return printer_status::kIoError;
  }
  // A sheet of a standard size (Letter, A4) is paper, not a label the stock could be of.
  if (!isLabelSize(loaded)) return 0;
  char size[64];
  std::snprintf(size, sizeof size, "%.2f x %.2f mm", loaded->width / 100.0, loaded->length / 100.0);
  medium = render_protocol::MediumOffered{{pointsOf(loaded->width), pointsOf(loaded->length)},
                                          "the CUPS queue " + c.queue() + "'s medium of " + size};
  return 0;
}

std::uint8_t CupsPdfOutlet::print(const render_protocol::Document& document) {
  const SigpipeHeld held;
  const CupsLibrary& cups = cups_;
  const Connection c(cups, queue_, timeout_, watch_);
  if (cause_ = whyNotReady(c); !cause_.empty()) return printer_status::kTimeOut;
  const std::string media = mediaFor(cups, document.width, document.height);
  cups_option_t* options = nullptr;
  int count = media.empty() ? 0 : cups.cupsAddOption("media", media.c_str(), 0, &options);
  const int job = cups.cupsCreateJob(c.http(), c.queue().c_str(), kJobTitle, count, options);
  cups.cupsFreeOptions(count, options);
  if (job == 0) {
    cause_ = "the CUPS queue " + c.queue() + " did not take the job: " + lastCupsError(cups);
    return printer_status::kTimeOut;
  }
  if (cups.cupsStartDocument(c.http(), c.queue().c_str(), job, kJobTitle, CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
    // A job with no document would wait on the server for ever.
    cause_ = "the CUPS queue " + c.queue() + " did not take the job's document: " + lastCupsError(cups);
    cups.cupsCancelJob2(c.http(), c.queue().c_str(), job, 0);
    return printer_status::kIoError;
  }
  if (cups.cupsWriteRequestData(c.http(), document.pdf.data(), document.pdf.size()) != HTTP_STATUS_CONTINUE) {
    cause_ = "the CUPS server broke the job off: " + lastCupsError(cups);
    return printer_status::kIoError;
  }
  // What cupsFinishDocument does, with the answer looked at: it reports success when the
  // server has gone without one.
  const std::string resource = "/printers/" + c.queue();
  ipp_t* response = cups.cupsGetResponse(c.http(), resource.c_str());
  const bool done = response != nullptr && cups.ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
  if (!done) cause_ = "CUPS reported the job as failed: " + lastCupsError(cups);
  cups.ippDelete(response);
  return done ? 0 : printer_status::kIoError;
}

}  // namespace console
