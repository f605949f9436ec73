#include "emulator/port_service.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <span>
#include <string_view>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <utility>
#include <unistd.h>
#include <vector>

#include "console/printer_port.h"
#include "emulator/growing_pdf.h"
#include "emulator/label_templates.h"
#include "emulator/printable_area.h"
#include "protocol/frames.h"
#include "protocol/messages.h"
#include "system/write_all.h"

namespace emulator {

namespace protocol = render_protocol;

namespace {

// Sends a whole frame; false when the port has gone.
bool send(int fd, const std::string& frame) { return host::writeAll(fd, frame.data(), frame.size()).whole(); }

// The port's frames as they come on `fd`.
class FrameSource {
 public:
  explicit FrameSource(int fd) : fd_(fd) {}
  // The next frame; nothing when the port has gone or broke the protocol.
  std::optional<protocol::Frame> next() {
    for (;;) {
      if (std::optional<protocol::Frame> frame = reader_.next()) return frame;
      if (reader_.broken()) return std::nullopt;
      const ssize_t n = ::read(fd_, buffer_.data(), std::min(buffer_.size(), reader_.wanted()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      reader_.take(std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(n)));
    }
  }

 private:
  int fd_;
  protocol::FrameReader reader_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(protocol::kLongestBytes + protocol::kHeaderSize);
};

// The stock's page as the port is told it, in points.
protocol::PageSize pageSizeOf(const Stock& stock) {
  return {stock.pageWidth * kPointsPerInch, stock.pageHeight * kPointsPerInch};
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

// Every failure to write the file is a device fault of the port, a full disk too: the disk is
// not the printer's paper tray.
protocol::Failure failure(const std::string& message) { return {console::printer_status::kIoError, message}; }

// Whether `name` is one mkstemp makes beside `base`: the base, a dot and six letters or digits.
bool isTemporaryOf(std::string_view name, std::string_view base) {
  constexpr std::size_t kRandomPart = 6;
  if (name.size() != base.size() + 1 + kRandomPart || !name.starts_with(base) || name[base.size()] != '.') return false;
  for (const char c : name.substr(base.size() + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A helper killed while it wrote the file leaves its temporary beside it; the next start of
// the port takes such files away: regular files of this user, never one reached by a link.
void removeLeftTemporaries(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* listing = ::fdopendir(dirFd);
  if (listing == nullptr) {
    std::ignore = ::close(dirFd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (!isTemporaryOf(entry->d_name, base)) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    std::ignore = ::unlinkat(dirFd, entry->d_name, 0);  // best effort: a file left is only clutter
  }
  ::closedir(listing);
}

// The ZPL of a page, a format for each of its labels.
std::string zplOf(const EmulatedPrinter& printer, const Renderer& renderer, const Page& page,
                  const RenderOptions& options, ZplResolution resolution, std::vector<FitReport>& reports) {
  std::string zpl;
  std::vector<FitReport> drawn = renderer.writeZpl(printer.stock(), printer.placement(), page, resolution,
                                                   [&](const unsigned char* data, std::size_t size) {
                                                     zpl.append(reinterpret_cast<const char*>(data), size);
                                                     return true;
                                                   },
                                                   options);
  reports.insert(reports.end(), drawn.begin(), drawn.end());
  return zpl;
}

class Service {
 public:
  Service(ServeMode mode, EmulatedPrinter& printer, const Renderer& renderer, std::string path, int out,
          const RenderOptions& options, ZplResolution zpl)
      : mode_(mode), printer_(printer), renderer_(renderer), path_(std::move(path)), out_(out), options_(options),
        zpl_(zpl) {
    if (mode_ == ServeMode::kFile) {
      file_.emplace(path_, renderer_, printer_.stock(), printer_.placement(), options_);
      // A finished page is drawn into the file's document at once, and not kept.
      printer_.setSink([this](Page&& page) {
        std::vector<FitReport> drawn = file_->add(page);
        reports_.insert(reports_.end(), drawn.begin(), drawn.end());
      });
    } else {
      // A finished page is drawn at once too, and only its PDF kept until the job ends.
      printer_.setSink([this](Page&& page) { drawForJob(page); });
    }
  }

  // The answer to a job end (or, with `finishing`, to the program's end): false when the
  // port cannot be answered.
  // The labels fitted since the last answer go first, one frame each.
  bool endJob(bool finishing) {
    std::optional<protocol::Failure> failed;
    try {
      failed = mode_ == ServeMode::kFile ? writeFile(finishing) : sendDocuments(finishing);
    } catch (const std::exception& error) {
      failed = failure(error.what());
    }
    for (const std::string& note : std::exchange(notes_, {})) {
      if (!send(out_, protocol::reportFrame(note))) return false;
    }
    for (const FitReport& r : takeReports()) {
      if (!send(out_, protocol::reportFrame(r.describe()))) return false;
    }
    return send(out_, failed ? protocol::failureFrame(*failed) : protocol::jobDoneFrame());
  }

  // The printer's margins for the pages from now on; told at the next job end when they
  // changed. False for a payload that is not margins.
  bool takeMargins(const std::string& payload) {
    const std::optional<protocol::PrinterMargins> given = protocol::readMargins(payload);
    if (!given) return false;
    const Margins margins = inInches(given->margins);
    if (margins == printer_.placement().margins) return true;
    printer_.setMargins(margins);
    marginsAbout_ = "margins of " + given->source + ": " + protocol::describeMargins(given->margins);
    notes_.push_back("every glyph drawn inside the " + marginsAbout_);
    updateAbout();
    return true;
  }

  // The stock of the queue's medium, before the first byte: the answer is the stock printed
  // on from now on. False when the port cannot be answered or broke the protocol.
  bool chooseStock(const std::string& payload, const StockForMedium& stockFor) {
    const std::optional<protocol::MediumOffered> medium = protocol::readStockFor(payload);
    if (!medium) return false;
    std::string name;
    if (!printer_.fed()) {
      std::optional<Stock> found;
      std::string why = "no label stock is of its size";
      try {
        if (stockFor) found = stockFor(medium->page.width / kPointsPerInch, medium->page.height / kPointsPerInch);
        if (found) printer_.restock(*found);
      } catch (const std::exception& error) {
        why = error.what();
        found.reset();
      }
      if (found) {
        name = found->name;
        stockAbout_ = "stock " + describe(*found) + ", taken from " + medium->source;
        notes_.push_back(stockAbout_);
        updateAbout();
      } else {
        notes_.push_back("no stock taken from " + medium->source + " (" + why + "); printing on " +
                         printer_.stock().name);
      }
    }
    return send(out_, protocol::stockFrame({pageSizeOf(printer_.stock()), name}));
  }

  // The labels whose text was fitted since the last call, for the port to report.
  std::vector<FitReport> takeReports() { return std::exchange(reports_, {}); }

 private:
  // The file with every page so far, when the job printed something: what finished is in the
  // file's document already, the open pages are drawn after them in the copy that is put in
  // the file's place (see GrowingPdf).
  std::optional<protocol::Failure> writeFile(bool finishing) {
    printer_.flushLine();
    if (finishing) printer_.finish();
    if (printer_.inked() == writtenInk_) return std::nullopt;
    const std::optional<GrowingPdf::Failure> failed = file_->publish(finishing ? std::vector<Page>{} : printer_.openPages());
    if (failed) return failure(failed->message);
    writtenInk_ = printer_.inked();
    return std::nullopt;
  }

  // On a roll, what printed since the last job as one document, a page a label: a label
  // the last job left unfinished is cut off with it, so the rest of its text comes on a
  // label of its own. On sheets, each sheet that is full, and at the end the partial one.
  // A page nothing printed on is not sent.
  std::optional<protocol::Failure> sendDocuments(bool finishing) {
    printer_.flushLine();
    if (finishing) {
      printer_.finish();
    } else if (printer_.stock().roll()) {
      printer_.cut();
    }
    if (rollDocument_) {
      // A document that cannot be ended is the job's failure (endJob), its pages lost.
      const std::unique_ptr<PdfDocument> document = std::move(rollDocument_);
      document->finish();
      documents_.push_back(std::exchange(rollPdf_, {}));
    }
    const std::vector<std::string> documents = std::exchange(documents_, {});
    for (const std::string& pdf : documents) {
      if (!send(out_, protocol::documentFrame(pageSizeOf(printer_.stock()), pdf))) return failure("the port went away");
    }
    return std::nullopt;
  }

  // A page handed out in the jobs modes, drawn at once: as ZPL, a document a page; as PDF, on
  // a roll into the job's one document, on sheets into a document of its own. A page nothing printed on is not sent.
  void drawForJob(const Page& page) {
    if (page.labels.empty()) return;
    // A Zebra printer takes each page as it comes: a document a page, so that what was sent
    // before a failure is whole.
    if (mode_ == ServeMode::kZpl) {
      documents_.push_back(zplOf(printer_, renderer_, page, options_, zpl_, reports_));
      return;
    }
    if (!printer_.stock().roll()) {
      documents_.push_back(pdfOf(printer_, renderer_, {page}, options_, reports_));
      return;
    }
    if (!rollDocument_) {
      rollPdf_.clear();
      rollDocument_ = std::make_unique<PdfDocument>(
          renderer_, printer_.stock(), printer_.placement(),
          [this](const unsigned char* data, std::size_t size) {
            rollPdf_.append(reinterpret_cast<const char*>(data), size);
            return true;
          },
          options_);
    }
    std::vector<FitReport> drawn = rollDocument_->add(page);
    reports_.insert(reports_.end(), drawn.begin(), drawn.end());
  }

  ServeMode mode_;
  EmulatedPrinter& printer_;
  const Renderer& renderer_;
  std::string path_;
  int out_;
  RenderOptions options_;
  ZplResolution zpl_;
  std::vector<std::string> documents_;          // the job's PDFs (or ZPL) drawn so far, not yet sent
  std::unique_ptr<PdfDocument> rollDocument_;  // on a roll, the job's one document, being drawn
  std::string rollPdf_;                         // what of it is written so far
  std::optional<GrowingPdf> file_;
  std::int64_t writtenInk_ = 0;
  std::vector<FitReport> reports_;
  std::vector<std::string> notes_;  // of the stock and margins taken, told at the next job end
  std::string stockAbout_, marginsAbout_;

  void updateAbout() {
    options_.about = stockAbout_;
    if (!marginsAbout_.empty()) options_.about += (options_.about.empty() ? "" : "; ") + marginsAbout_;
  }
};

}  // namespace

int servePort(ServeMode mode, EmulatedPrinter& printer, const Renderer& renderer, const std::string& outputPath,
              int in, int out, const RenderOptions& options, ZplResolution zpl, const StockForMedium& stockFor) {
  if (mode == ServeMode::kFile) removeLeftTemporaries(outputPath);
  if (!send(out, protocol::greetingFrame(pageSizeOf(printer.stock())))) return 1;
  Service service(mode, printer, renderer, outputPath, out, options, zpl);
  FrameSource frames(in);
  for (;;) {
    const std::optional<protocol::Frame> frame = frames.next();
    // The port has gone without a word (the program was killed): what was finished is out.
    if (!frame) return 1;
    switch (frame->kind) {
      case protocol::kBytes:
        printer.feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(frame->payload.data()),
                                                   frame->payload.size()));
        break;
      case protocol::kLabelStart:
        printer.markLabelStart();
        break;
      case protocol::kJobEnd:
        if (!service.endJob(false)) return 1;
        break;
      case protocol::kFinish:
        return service.endJob(true) ? 0 : 1;
      case protocol::kMargins:
        if (!service.takeMargins(frame->payload)) return 1;
        break;
      case protocol::kStockFor:
        if (!service.chooseStock(frame->payload, stockFor)) return 1;
        break;
      default:
        return 1;
    }
  }
}

}  // namespace emulator
