#include "emulator/port_service.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <utility>
#include <unistd.h>
#include <vector>

#include "console/printer_port.h"
#include "console/render_protocol.h"

namespace emulator {

namespace protocol = console::render_protocol;

namespace {

bool readAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeFrame(int fd, char kind, const std::string& payload) {
  unsigned char header[5] = {static_cast<unsigned char>(kind)};
  const auto size = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<unsigned char>(size >> (8 * i));
  return writeAll(fd, header, sizeof header) && writeAll(fd, payload.data(), payload.size());
}

struct Frame {
  char kind = 0;
  std::vector<std::uint8_t> payload;
};

std::optional<Frame> readFrame(int fd) {
  unsigned char header[5];
  if (!readAll(fd, header, sizeof header)) return std::nullopt;
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(header[1 + i]) << (8 * i);
  if (size > protocol::kLongestPayload) return std::nullopt;
  Frame frame{static_cast<char>(header[0]), std::vector<std::uint8_t>(size)};
  if (!readAll(fd, frame.payload.data(), size)) return std::nullopt;
  return frame;
}

std::string pdfOf(const EmulatedPrinter& printer, const Renderer& renderer, const std::vector<Page>& pages,
                  const RenderOptions& options, std::vector<FitReport>& reports) {
  std::string pdf;
  std::vector<FitReport> drawn = renderer.writePdf(printer.stock(), printer.placement(), pages,
                                                   [&](const unsigned char* data, std::size_t size) {
                                                     pdf.append(reinterpret_cast<const char*>(data), size);
                                                     return true;
                                                   },
                                                   options);
  reports.insert(reports.end(), drawn.begin(), drawn.end());
  return pdf;
}

std::string failure(int error, const std::string& message) {
  using namespace console::printer_status;
  const std::uint8_t status = error == ENOSPC || error == EDQUOT ? kOutOfPaper | kIoError : kIoError;
  return std::string(1, static_cast<char>(status)) + message;
}

// Writes the PDF beside the file and renames it over, so that a reader sees the old file or
// the new one, never half of one. The file gets the mode a new file of the user's would.
std::optional<std::string> replaceFile(const std::string& path, const std::string& pdf) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return failure(errno, "cannot make a file beside " + path + ": " + std::strerror(errno));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  std::ignore = ::fchmod(fd, 0666 & ~mask);
  const bool written = writeAll(fd, pdf.data(), pdf.size());
  const int writeError = errno;
  if (::close(fd) != 0 || !written) {
    const int error = written ? errno : writeError;
    std::ignore = ::unlink(temporary.c_str());  // best effort: the write failed and is reported
    return failure(error, "cannot write " + path + ": " + std::strerror(error));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::ignore = ::unlink(temporary.c_str());  // best effort: the rename failed and is reported
    return failure(error, "cannot replace " + path + ": " + std::strerror(error));
  }
  return std::nullopt;
}

class Service {
 public:
  Service(ServeMode mode, EmulatedPrinter& printer, const Renderer& renderer, std::string path, int out,
          const RenderOptions& options)
      : mode_(mode), printer_(printer), renderer_(renderer), path_(std::move(path)), out_(out), options_(options) {
    printer_.setSink([this](Page&& page) { finished_.push_back(std::move(page)); });
  }

  // The answer to a job end (or, with `finishing`, to the program's end): false when the
  // port cannot be answered.
  bool endJob(bool finishing) {
    try {
      std::optional<std::string> failed = mode_ == ServeMode::kFile ? writeFile(finishing) : sendDocuments(finishing);
      if (failed) return writeFrame(out_, protocol::kFailed, *failed);
    } catch (const std::exception& error) {
      return writeFrame(out_, protocol::kFailed, failure(EIO, error.what()));
    }
    return writeFrame(out_, protocol::kReady, "");
  }

  // The labels whose text was fitted since the last call, for the port to report.
  std::vector<FitReport> takeReports() { return std::exchange(reports_, {}); }

 private:
  // The whole file again, when the job printed something: the finished pages are kept for
  // it, and the open ones drawn as they stand.
  std::optional<std::string> writeFile(bool finishing) {
    printer_.flushLine();
    if (finishing) printer_.finish();
    if (printer_.inked() == writtenInk_) return std::nullopt;
    std::vector<Page> pages = finished_;
    if (!finishing) {
      std::vector<Page> open = printer_.openPages();
      pages.insert(pages.end(), std::make_move_iterator(open.begin()), std::make_move_iterator(open.end()));
    }
    std::vector<FitReport> drawn;
    const std::optional<std::string> failed = replaceFile(path_, pdfOf(printer_, renderer_, pages, options_, drawn));
    if (!failed) {
      writtenInk_ = printer_.inked();
      // Only the labels not reported before: the file is drawn whole each time.
      for (const FitReport& r : drawn) {
        if (r.label > reportedUpTo_) reports_.push_back(r);
      }
      if (!drawn.empty()) reportedUpTo_ = std::max(reportedUpTo_, drawn.back().label);
    }
    return failed;
  }

  // On a roll, what printed since the last job as one document, a page a label: a label
  // the last job left unfinished is cut off with it, so the rest of its text comes on a
  // label of its own. On sheets, each sheet that is full, and at the end the partial one.
  // A page nothing printed on is not sent.
  std::optional<std::string> sendDocuments(bool finishing) {
    printer_.flushLine();
    if (finishing) {
      printer_.finish();
    } else if (printer_.stock().roll()) {
      printer_.cut();
    }
    std::vector<Page> pages = std::exchange(finished_, {});
    std::erase_if(pages, [](const Page& p) { return p.labels.empty(); });
    if (pages.empty()) return std::nullopt;
    if (printer_.stock().roll()) {
      if (!sendDocument(pages)) return failure(EIO, "the port went away");
      return std::nullopt;
    }
    for (const Page& page : pages) {
      if (!sendDocument({page})) return failure(EIO, "the port went away");
    }
    return std::nullopt;
  }

  bool sendDocument(const std::vector<Page>& pages) {
    const Stock& stock = printer_.stock();
    char size[64];
    std::snprintf(size, sizeof size, "%.3f %.3f\n", stock.pageWidth * kPointsPerInch, stock.pageHeight * kPointsPerInch);
    return writeFrame(out_, protocol::kDocument, size + pdfOf(printer_, renderer_, pages, options_, reports_));
  }

  ServeMode mode_;
  EmulatedPrinter& printer_;
  const Renderer& renderer_;
  std::string path_;
  int out_;
  RenderOptions options_;
  std::vector<Page> finished_;  // handed out by the printer, not yet sent (or, for a file, all)
  std::int64_t writtenInk_ = 0;
  std::int64_t reportedUpTo_ = 0;
  std::vector<FitReport> reports_;
};

}  // namespace

int servePort(ServeMode mode, EmulatedPrinter& printer, const Renderer& renderer, const std::string& outputPath,
              int in, int out, const RenderOptions& options) {
  if (!writeFrame(out, protocol::kReady, "")) return 1;
  Service service(mode, printer, renderer, outputPath, out, options);
  for (;;) {
    const std::optional<Frame> frame = readFrame(in);
    // The port has gone without a word (the program was killed): what was finished is out.
    if (!frame) return 1;
    switch (frame->kind) {
      case protocol::kBytes:
        printer.feed(frame->payload);
        break;
      case protocol::kJobEnd:
        if (!service.endJob(false)) return 1;
        break;
      case protocol::kFinish:
        return service.endJob(true) ? 0 : 1;
      default:
        return 1;
    }
  }
}

}  // namespace emulator
