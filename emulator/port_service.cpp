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
#include "emulator/growing_pdf.h"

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

class Service {
 public:
  Service(ServeMode mode, EmulatedPrinter& printer, const Renderer& renderer, std::string path, int out,
          const RenderOptions& options)
      : mode_(mode), printer_(printer), renderer_(renderer), path_(std::move(path)), out_(out), options_(options) {
    if (mode_ == ServeMode::kFile) {
      file_.emplace(path_, renderer_, printer_.stock(), printer_.placement(), options_);
      // A finished page is drawn into the file's document at once, and not kept.
      printer_.setSink([this](Page&& page) {
        std::vector<FitReport> drawn = file_->add(page);
        reports_.insert(reports_.end(), drawn.begin(), drawn.end());
      });
    } else {
      printer_.setSink([this](Page&& page) { finished_.push_back(std::move(page)); });
    }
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
  // The file with every page so far, when the job printed something: what finished is in the
  // file's document already, the open pages are drawn after them in the copy that is put in
  // the file's place (see GrowingPdf).
  std::optional<std::string> writeFile(bool finishing) {
    printer_.flushLine();
    if (finishing) printer_.finish();
    if (printer_.inked() == writtenInk_) return std::nullopt;
    const std::optional<GrowingPdf::Failure> failed = file_->publish(finishing ? std::vector<Page>{} : printer_.openPages());
    if (failed) return failure(failed->error, failed->message);
    writtenInk_ = printer_.inked();
    return std::nullopt;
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
  std::vector<Page> finished_;  // handed out by the printer, not yet sent
  std::optional<GrowingPdf> file_;
  std::int64_t writtenInk_ = 0;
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
