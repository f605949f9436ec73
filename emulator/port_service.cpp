#include "emulator/port_service.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <span>
#include <string_view>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "console/printer_port.h"
#include "console/render_protocol.h"

namespace emulator {

namespace protocol = console::render_protocol;

namespace {

constexpr double kPointsPerInch = 72;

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

bool writeFrame(int fd, char kind, std::string_view payload) {
  const std::string bytes = protocol::frame(kind, payload);
  return writeAll(fd, bytes.data(), bytes.size());
}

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

// The stock's page as the port is told it: "WIDTH HEIGHT" in points.
std::string pageSizeOf(const Stock& stock) {
  char size[64];
  std::snprintf(size, sizeof size, "%.3f %.3f", stock.pageWidth * kPointsPerInch, stock.pageHeight * kPointsPerInch);
  return size;
}

std::string pdfOf(const EmulatedPrinter& printer, const Renderer& renderer, const std::vector<Page>& pages) {
  std::string pdf;
  renderer.writePdf(printer.stock(), printer.placement(), pages, [&](const unsigned char* data, std::size_t size) {
    pdf.append(reinterpret_cast<const char*>(data), size);
    return true;
  });
  return pdf;
}

// Every failure to write the file is a device fault of the port, a full disk too: the disk is
// not the printer's paper tray.
std::string failure(const std::string& message) {
  return std::string(1, static_cast<char>(console::printer_status::kIoError)) + message;
}

// Writes the PDF beside the file and renames it over, so that a reader sees the old file or
// the new one, never half of one. The file gets the mode a new file of the user's would.
std::optional<std::string> replaceFile(const std::string& path, const std::string& pdf) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return failure("cannot make a file beside " + path + ": " + std::strerror(errno));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  std::ignore = ::fchmod(fd, 0666 & ~mask);
  const bool written = writeAll(fd, pdf.data(), pdf.size());
  const int writeError = errno;
  if (::close(fd) != 0 || !written) {
    const int error = written ? errno : writeError;
    std::ignore = ::unlink(temporary.c_str());  // best effort: the write failed and is reported
    return failure("cannot write " + path + ": " + std::strerror(error));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::ignore = ::unlink(temporary.c_str());  // best effort: the rename failed and is reported
    return failure("cannot replace " + path + ": " + std::strerror(error));
  }
  return std::nullopt;
}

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

class Service {
 public:
  Service(ServeMode mode, EmulatedPrinter& printer, const Renderer& renderer, std::string path, int out)
      : mode_(mode), printer_(printer), renderer_(renderer), path_(std::move(path)), out_(out) {}

  // The answer to a job end (or, with `finishing`, to the program's end): false when the
  // port cannot be answered.
  bool endJob(bool finishing) {
    try {
      std::optional<std::string> failed = mode_ == ServeMode::kFile ? writeFile() : sendDocuments(finishing);
      if (failed) return writeFrame(out_, protocol::kFailed, *failed);
    } catch (const std::exception& error) {
      return writeFrame(out_, protocol::kFailed, failure(error.what()));
    }
    return writeFrame(out_, protocol::kReady, "");
  }

 private:
  // The whole file again, when the job printed a glyph.
  std::optional<std::string> writeFile() {
    if (printer_.glyphCount() == writtenGlyphs_) return std::nullopt;
    const std::optional<std::string> failed = replaceFile(path_, pdfOf(printer_, renderer_, printer_.allPages()));
    if (!failed) writtenGlyphs_ = printer_.glyphCount();
    return failed;
  }

  // On a roll, what printed since the last job as one document, a page a label: a label
  // the last job left unfinished was cut off with it, so the rest of its text comes on a
  // label of its own. On sheets, each sheet that is full, and at the end the partial one.
  // A page nothing printed on is not sent.
  std::optional<std::string> sendDocuments(bool finishing) {
    const Stock& stock = printer_.stock();
    const std::int64_t last = printer_.lastPrintedPage();
    if (stock.roll()) {
      if (printer_.glyphCount() > sentGlyphs_) {
        const std::int64_t first = printer_.pageOfGlyph(sentGlyphs_);
        if (!sendDocument(printer_.pages(first, last, sentGlyphs_))) return failure("the port went away");
        sentGlyphs_ = printer_.glyphCount();
      }
      return std::nullopt;
    }
    const std::int64_t end = finishing ? last + 1 : std::min(printer_.firstOpenPage(), last + 1);
    for (; sent_ < end; ++sent_) {
      std::vector<Page> sheet = printer_.pages(sent_, sent_);
      if (sheet.front().labels.empty()) continue;
      if (!sendDocument(sheet)) return failure("the port went away");
    }
    return std::nullopt;
  }

  bool sendDocument(const std::vector<Page>& pages) {
    return writeFrame(out_, protocol::kDocument, pageSizeOf(printer_.stock()) + "\n" + pdfOf(printer_, renderer_, pages));
  }

  ServeMode mode_;
  EmulatedPrinter& printer_;
  const Renderer& renderer_;
  std::string path_;
  int out_;
  std::size_t writtenGlyphs_ = 0;
  std::int64_t sent_ = 0;  // the pages before this one have been handed back
  std::size_t sentGlyphs_ = 0;
};

}  // namespace

int servePort(ServeMode mode, EmulatedPrinter& printer, const Renderer& renderer, const std::string& outputPath,
              int in, int out) {
  if (mode == ServeMode::kFile) removeLeftTemporaries(outputPath);
  if (!writeFrame(out, protocol::kReady, std::string(protocol::kVersion) + "\n" + pageSizeOf(printer.stock()))) return 1;
  Service service(mode, printer, renderer, outputPath, out);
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
        // The layout of this build places labels by their six printer lines; the mark
        // changes nothing yet.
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
