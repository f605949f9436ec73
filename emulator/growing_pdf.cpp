#include "emulator/growing_pdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "system/output_place.h"
#include "system/write_all.h"

namespace emulator {

namespace {

constexpr std::size_t kBuffer = 1 << 16;

// Copies the first `size` bytes of `from` to `to`, in the kernel where it can.
bool copyBytes(int from, int to, off_t size) {
  off_t at = 0;
  while (at < size) {
    const ssize_t n = ::copy_file_range(from, &at, to, nullptr, static_cast<std::size_t>(size - at), 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) return false;
    // Where the kernel cannot copy between these files: by reading.
    unsigned char buffer[kBuffer];
    while (at < size) {
      const ssize_t got = ::pread(from, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(size - at)), at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || !host::writeAll(to, buffer, static_cast<std::size_t>(got)).whole()) return false;
      at += got;
    }
  }
  return true;
}

}  // namespace

// Where the document's bytes go: the unnamed file here, the new file in the child.
struct GrowingPdf::Body {
  int fd = -1;
  off_t written = 0;
  std::vector<unsigned char> buffer;
  int error = 0;  // the first write that failed
  std::string failedAt;
  std::optional<PdfDocument> document;

  bool flush() {
    if (error != 0) return false;
    if (const host::Written out = host::writeAll(fd, buffer.data(), buffer.size()); !out.whole()) {
      error = out.error;
      return false;
    }
    written += static_cast<off_t>(buffer.size());
    buffer.clear();
    return true;
  }
  bool take(const unsigned char* data, std::size_t size) {
    if (buffer.size() + size > kBuffer && !flush()) return false;
    buffer.insert(buffer.end(), data, data + size);
    return true;
  }
  ~Body() {
    document.reset();
    if (fd >= 0) ::close(fd);
  }
};

GrowingPdf::GrowingPdf(std::string path, const Renderer& renderer, const Stock& stock, const Placement& placement,
                       const RenderOptions& options)
    : path_(std::move(path)), renderer_(renderer), stock_(stock), placement_(placement), options_(options),
      body_(std::make_unique<Body>()) {}

GrowingPdf::~GrowingPdf() = default;

bool GrowingPdf::ensureDocument() {
  Body& body = *body_;
  // No file is made beside what is not a regular file (a device's folder is no place for it).
  if (body.fd < 0 && refusesItsPlace()) return false;
  if (body.fd < 0 && body.error == 0) {
    // The body lives beside the port's file, so that the kernel may copy it without reading,
    // and has no name: nothing of it is left behind, whatever ends the program.
    std::string temporary = path_ + ".XXXXXX";
    body.fd = ::mkstemp(temporary.data());
    if (body.fd < 0) {
      body.error = errno;
      body.failedAt = "cannot make a file beside " + path_;
    } else {
      std::ignore = ::unlink(temporary.c_str());  // best effort: an unlinked body is only tidier
    }
  }
  if (body.fd < 0) return false;
  if (!body.document) {
    Body* target = &body;
    body.document.emplace(renderer_, stock_, placement_,
                          [target](const unsigned char* data, std::size_t size) { return target->take(data, size); },
                          options_);
  }
  return true;
}

bool GrowingPdf::refusesItsPlace() const {
  return host::placementOf(AT_FDCWD, path_.c_str()) == host::Placement::InPlace;
}

std::string GrowingPdf::notAFile() const {
  return "cannot write " + path_ + ": it is not a regular file (the file is replaced whole at each print job's end)";
}

std::vector<FitReport> GrowingPdf::add(const Page& page) {
  if (!ensureDocument()) return {};
  return body_->document->add(page);
}

std::optional<GrowingPdf::Failure> GrowingPdf::publish(const std::vector<Page>& open) {
  Body& body = *body_;
  if (refusesItsPlace()) return Failure{EEXIST, notAFile()};
  if (!ensureDocument() || !body.flush()) {
    return Failure{body.error, (body.failedAt.empty() ? "cannot write beside " + path_ : body.failedAt) + ": " +
                                   std::strerror(body.error)};
  }
  int report[2];
  if (::pipe(report) != 0) return Failure{errno, std::string("cannot write ") + path_ + ": " + std::strerror(errno)};
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return Failure{error, "cannot write " + path_ + ": " + std::strerror(error)};
  }
  if (child == 0) {
    // The copy: its own file, the bytes so far, the open pages, the end of the document.
    ::close(report[0]);
    std::string temporary = path_ + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    const auto tell = [&](int error, const std::string& sentence) {
      const std::string message = std::to_string(error) + "\t" + sentence;
      std::ignore = host::writeAll(report[1], message.data(), message.size());
      if (fd >= 0) std::ignore = ::unlink(temporary.c_str());  // best effort: the failure is reported
      ::_exit(1);
    };
    const auto fail = [&](int error, const std::string& what) { tell(error, what + ": " + std::strerror(error)); };
    if (fd < 0) fail(errno, "cannot make a file beside " + path_);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::ignore = ::fchmod(fd, 0666 & ~mask);  // the mode a new file of the user's gets
    if (!copyBytes(body.fd, fd, body.written)) fail(errno, "cannot write " + path_);
    body.fd = fd;
    try {
      for (const Page& page : open) std::ignore = body.document->add(page);
      body.document->finish();
    } catch (const RenderError&) {
      fail(body.error != 0 ? body.error : EIO, "cannot write " + path_);
    }
    if (!body.flush()) fail(body.error, "cannot write " + path_);
    if (::close(fd) != 0) fail(errno, "cannot write " + path_);
    if (const int error = host::renameOverFile(AT_FDCWD, temporary.c_str(), path_.c_str()); error != 0) {
      if (error == host::kNotARegularFile) tell(EEXIST, notAFile());
      fail(error, "cannot replace " + path_);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  const std::size_t tab = message.find('\t');
  if (tab == std::string::npos) return Failure{EIO, "cannot write " + path_};
  return Failure{std::atoi(message.c_str()), message.substr(tab + 1)};
}

}  // namespace emulator
