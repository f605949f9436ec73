#pragma once
// The drawing helper of the pdf: and cups-pdf: ports: tagwell-render run as a process of its
// own (see console/render_protocol.h). The label program never loads cairo, FreeType or
// fontconfig itself; only a run with such a port starts the helper, and a helper that fails
// costs a port, never the program.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace console {

// The helper refused a setting at start: the option it was given as, and why.
class HelperRefusal : public std::runtime_error {
 public:
  HelperRefusal(std::string option, const std::string& message) : std::runtime_error(message), option(std::move(option)) {}
  std::string option;
};

// A PDF the helper has drawn for printing, with its page size in points.
struct RenderedDocument {
  double width = 0;
  double height = 0;
  std::string pdf;
};

class RenderHelper {
 public:
  // Starts `program` with the arguments and waits for its word that the settings are good.
  // Throws HelperRefusal for a refused setting, std::runtime_error when it cannot be started
  // or does not answer within the time-out.
  RenderHelper(const std::string& program, const std::vector<std::string>& arguments,
               std::chrono::milliseconds timeout);
  // Closes the helper's input, so that it ends, and waits for it (killed after the time-out).
  ~RenderHelper();
  RenderHelper(const RenderHelper&) = delete;
  RenderHelper& operator=(const RenderHelper&) = delete;

  // False when the helper has gone.
  bool sendBytes(std::span<const std::uint8_t> bytes);

  struct Answer {
    std::uint8_t status = 0;  // 0, or the printer status of the failure
    std::string message;
    std::vector<RenderedDocument> documents;
  };
  // Ends the job (or, `finishing`, the whole run) and waits for the helper's answer; a
  // helper that has gone or does not answer in time gives an I/O error or a time-out.
  Answer endJob(bool finishing);

 private:
  struct Frame {
    char kind = 0;
    std::string payload;
  };
  void awaitReady(const std::string& program);
  void stop();
  bool sendFrame(char kind, std::span<const std::uint8_t> payload);
  // False when nothing whole came within the time-out or the helper has gone.
  bool readFrame(Frame& frame, bool& timedOut);

  int socket_ = -1;
  pid_t pid_ = -1;
  std::chrono::milliseconds timeout_;
  bool gone_ = false;
};

// The helper to run: the setting (TAGWELL_RENDER) when given, otherwise tagwell-render beside
// the running program. Empty when there is none that can be run.
std::string findRenderHelper(const std::optional<std::string>& setting);

}  // namespace console
