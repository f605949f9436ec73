#include "console/ports/port_settings.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "console/ports/cups_port.h"
#include "console/quoted.h"
#include "console/ports/device_port.h"
#include "console/ports/cups_pdf_job.h"
#include "console/ports/file_port.h"
#include "console/ports/pdf_port.h"
#include "console/ports/render_helper.h"
#include "console/ports/socket_port.h"
#include "console/ports/zpl_outlet.h"
#include "protocol/helper_options.h"

namespace console {

namespace {

constexpr const char* kTimeoutVariable = "TAGWELL_LPT_TIMEOUT";
constexpr const char* kDefaultLpt1File = "LPT1.PRN";
constexpr const char* kDefaultNetworkPort = "9100";
constexpr double kLongestTimeoutSeconds = 86'400;
constexpr const char* kWhatToGive =
    "give a file, a device, socket://HOST[:PORT], cups:QUEUE, cups:, pdf:PATH, cups-pdf:QUEUE, cups-pdf:, zpl:DEST or "
    "none";
constexpr std::string_view kCupsPrefix = "cups:";
constexpr std::string_view kPdfPrefix = "pdf:";
constexpr std::string_view kCupsPdfPrefix = "cups-pdf:";
constexpr std::string_view kZplPrefix = "zpl:";
constexpr const char* kZplDestinations = "write zpl:FILE, zpl:DEVICE or zpl:socket://HOST[:PORT]";
constexpr const char* kRenderVariable = "TAGWELL_RENDER";
// CUPS's own limits on a queue name.
constexpr std::size_t kLongestQueueName = 127;
constexpr const char* kNotInQueueNames = "/\\?'\"#";

[[noreturn]] void refuse(const std::string& variable, const std::string& problem) {
  throw std::runtime_error(variable + ": " + problem);
}

std::chrono::milliseconds readTimeout(const host::Environment& environment) {
  const std::optional<std::string> value = environment(kTimeoutVariable);
  if (!value) return kDefaultPrinterTimeout;
  double seconds = 0;
  const char* end = value->data() + value->size();
  const auto [stop, error] = std::from_chars(value->data(), end, seconds);
  if (value->empty() || error != std::errc{} || stop != end || !std::isfinite(seconds) || seconds <= 0 ||
      seconds > kLongestTimeoutSeconds) {
    refuse(kTimeoutVariable, quoted(*value) + " is not a number of seconds above 0 and at most 86400");
  }
  const auto ms = static_cast<long long>(std::ceil(seconds * 1000));
  return std::chrono::milliseconds{ms < 1 ? 1 : ms};
}

// "ftp" of "ftp://host"; nothing for a value that is not of that form (a path).
std::optional<std::string> schemeOf(const std::string& value) {
  const std::size_t mark = value.find("://");
  if (mark == std::string::npos || mark == 0 || !std::isalpha(static_cast<unsigned char>(value[0]))) return {};
  for (std::size_t i = 1; i < mark; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return value.substr(0, mark);
}

bool allOf(const std::string& text, const char* allowedPunctuation) {
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr(allowedPunctuation, c) == nullptr) return false;
  }
  return true;
}

std::unique_ptr<PrinterPort> networkPort(const std::string& variable, const std::string& value,
                                         std::chrono::milliseconds timeout) {
  const std::string place = value.substr(std::strlen("socket://"));
  std::string host;
  std::string rest;
  if (!place.empty() && place[0] == '[') {
    const std::size_t close = place.find(']');
    if (close == std::string::npos) refuse(variable, quoted(value) + " opens an address with [ and never closes it");
    host = place.substr(1, close - 1);
    rest = place.substr(close + 1);
    if (!allOf(host, ":.%-_") || host.find(':') == std::string::npos) {
      refuse(variable, quoted(value) + " holds no IPv6 address between [ and ]");
    }
  } else {
    const std::size_t colon = place.find(':');
    host = place.substr(0, colon);
    rest = colon == std::string::npos ? "" : place.substr(colon);
    if (!allOf(host, ".-_")) refuse(variable, quoted(value) + " does not name a host (write an IPv6 address in [ ])");
  }
  if (host.empty()) refuse(variable, quoted(value) + " names no host; use socket://HOST[:PORT]");
  std::string port = kDefaultNetworkPort;
  if (!rest.empty()) {
    port = rest.substr(1);
    unsigned number = 0;
    const char* end = port.data() + port.size();
    const auto [stop, error] = std::from_chars(port.data(), end, number);
    if (rest[0] != ':' || port.empty() || error != std::errc{} || stop != end || number < 1 || number > 65535) {
      refuse(variable, quoted(value) + " has no port number from 1 to 65535 after the host");
    }
  }
  return std::make_unique<SocketPrinterPort>(host, port, timeout);
}

// The queue of cups:QUEUE or cups-pdf:QUEUE (empty: the default destination), checked as CUPS
// checks names. Whether the queue is there is found out at the first byte, like every other
// failure to reach the printer.
std::string queueOf(const std::string& variable, const std::string& value, std::size_t prefix) {
  const std::string queue = value.substr(prefix);
  if (queue.starts_with("//")) {
    refuse(variable, quoted(value) + " names a server; write cups:QUEUE (CUPS_SERVER chooses the server)");
  }
  if (queue.size() > kLongestQueueName) refuse(variable, quoted(value) + " has a queue name longer than 127 bytes");
  for (const char c : queue) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 127 || std::strchr(kNotInQueueNames, c) != nullptr) {
      refuse(variable, quoted(value) + " is not a CUPS queue name (no spaces, control bytes or / \\ ? ' \" #)");
    }
  }
  return queue;
}

// Only a CUPS setting loads libcups; a machine without it can still print everywhere else.
const CupsLibrary& requireCups(const std::string& variable, const std::string& value, const CupsLoader& loadCups) {
  std::string why;
  const CupsLibrary* cups = loadCups(why);
  if (cups == nullptr) {
    refuse(variable, quoted(value) + " needs libcups, and " + why +
                         "; install the package libcups2, or give a file, a device, socket://HOST[:PORT] or none");
  }
  return *cups;
}

std::unique_ptr<PrinterPort> cupsPort(const std::string& variable, const std::string& value,
                                      std::chrono::milliseconds timeout, const CupsLoader& loadCups) {
  const std::string queue = queueOf(variable, value, kCupsPrefix.size());
  return std::make_unique<CupsPrinterPort>(requireCups(variable, value, loadCups), queue, timeout);
}

// Whether a device is the terminal the program itself runs in: printing there would write
// over the screen.
bool isOwnTerminal(dev_t device) {
  if (device == makedev(5, 0)) return true;  // /dev/tty, the controlling terminal
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat st {};
    if (::isatty(fd) == 1 && ::fstat(fd, &st) == 0 && st.st_rdev == device) return true;
  }
  return false;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::unique_ptr<PrinterPort> pathPort(const std::string& variable, const std::string& path,
                                      std::chrono::milliseconds timeout) {
  if (path.back() == '/') refuse(variable, quoted(path) + " names a directory; " + kWhatToGive);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) refuse(variable, quoted(path) + " is a directory; " + kWhatToGive);
    if (S_ISCHR(st.st_mode)) {
      if (isOwnTerminal(st.st_rdev)) refuse(variable, quoted(path) + " is the terminal this program runs in");
      return DevicePrinterPort::open(path, timeout);
    }
    if (!S_ISREG(st.st_mode)) refuse(variable, quoted(path) + " is neither a regular file nor a character device");
    if (::access(path.c_str(), W_OK) != 0) {
      refuse(variable, quoted(path) + " cannot be written: " + std::strerror(errno));
    }
    return std::make_unique<FilePrinterPort>(path);
  }
  if (errno != ENOENT) refuse(variable, quoted(path) + ": " + std::strerror(errno));
  // A device name with nothing behind it (the printer unplugged, its driver not loaded) is a
  // port the machine does not have, not a file to be made among the devices.
  if (path.starts_with("/dev/")) return nullptr;
  // The file is made at the first byte; its directory must be able to take it.
  if (::access(directoryOf(path).c_str(), W_OK | X_OK) != 0) {
    refuse(variable, quoted(path) + " cannot be made: " + std::strerror(errno));
  }
  return std::make_unique<FilePrinterPort>(path);
}

// The emulated printer's settings as the helper's options, read once; an empty one is refused.
// A Zebra printer's settings go to the helper of a zpl: port alone.
std::vector<std::string> emulatorOptions(const host::Environment& environment, bool zpl) {
  std::vector<std::string> options;
  for (const render_protocol::SettingVariable& e : render_protocol::kSettingVariables) {
    if (e.zplOnly && !zpl) continue;
    const std::string variable(e.variable);
    const std::optional<std::string> value = environment(variable);
    if (!value) continue;
    if (value->empty()) refuse(variable, "is set but empty");
    options.push_back(std::string(e.option) + "=" + *value);
  }
  return options;
}

// The drawing helper of a port, started with `arguments` (its mode first, so that it answers
// every refusal as a port's helper) and the emulated printer's settings; a refused setting is
// refused under its variable.
std::unique_ptr<PrinterPort> helperPort(const std::string& variable, std::vector<std::string> arguments,
                                        std::unique_ptr<DocumentOutlet> outlet, const host::Environment& environment,
                                        std::chrono::milliseconds timeout, WaitWatch* startWatch,
                                        OutletQuestions questions = {}) {
  const bool zpl = arguments.front() == render_protocol::kServeZpl;
  for (std::string& option : emulatorOptions(environment, zpl)) arguments.push_back(std::move(option));
  const std::optional<std::string> setHelper = environment(kRenderVariable);
  const std::string helper = findRenderHelper(setHelper);
  if (helper.empty() && setHelper && !setHelper->empty()) {
    refuse(kRenderVariable, quoted(*setHelper) + " is not a program that can be run");
  }
  if (helper.empty()) {
    refuse(variable, std::string("needs tagwell-render beside this program, or ") + kRenderVariable + " naming it");
  }
  try {
    return std::make_unique<PdfPrinterPort>(std::make_unique<RenderHelper>(helper, arguments, timeout, startWatch),
                                            std::move(outlet), questions);
  } catch (const HelperRefusal& refusal) {
    for (const render_protocol::SettingVariable& e : render_protocol::kSettingVariables) {
      if (refusal.option == e.option) refuse(std::string(e.variable), escapedControls(refusal.what()));
    }
    refuse(variable, escapedControls(refusal.what()));
  } catch (const std::runtime_error& error) {
    refuse(variable, escapedControls(error.what()));
  }
}

// zpl:DEST: the labels drawn at a Zebra printer's dots and sent as ZPL to a file, a device or a
// network printer, through the port of that destination. A device that is not there is a
// port the machine does not have, as for a device named alone.
std::unique_ptr<PrinterPort> zplPort(const std::string& variable, const std::string& value,
                                     const host::Environment& environment, std::chrono::milliseconds timeout,
                                     WaitWatch* startWatch) {
  const std::string destination = value.substr(kZplPrefix.size());
  if (destination.empty()) refuse(variable, quoted(value) + " names no printer; " + kZplDestinations);
  const std::optional<std::string> scheme = schemeOf(destination);
  if ((scheme && *scheme != "socket") || destination.starts_with(kCupsPrefix) || destination.starts_with(kPdfPrefix) ||
      destination.starts_with(kCupsPdfPrefix) || destination.starts_with(kZplPrefix)) {
    refuse(variable, quoted(value) + " names no printer ZPL can go to; " + kZplDestinations);
  }
  std::unique_ptr<PrinterPort> printer =
      scheme ? networkPort(variable, destination, timeout) : pathPort(variable, destination, timeout);
  if (!printer) return nullptr;
  return helperPort(variable, {render_protocol::kServeZpl},
                    std::make_unique<ZplOutlet>(std::move(printer), destination), environment, timeout, startWatch);
}

// pdf:PATH and cups-pdf:QUEUE: the drawing helper is started now, so that it checks the
// emulated printer's settings before the program takes the terminal.
std::unique_ptr<PrinterPort> renderedPort(const std::string& variable, const std::string& value,
                                          const host::Environment& environment, std::chrono::milliseconds timeout,
                                          const CupsLoader& loadCups, WaitWatch* startWatch) {
  const bool toCups = value.starts_with(kCupsPdfPrefix);
  std::vector<std::string> arguments{toCups ? render_protocol::kServeJobs : render_protocol::kServeFile};
  std::unique_ptr<DocumentOutlet> outlet;
  if (toCups) {
    const std::string queue = queueOf(variable, value, kCupsPdfPrefix.size());
    outlet = std::make_unique<CupsPdfOutlet>(requireCups(variable, value, loadCups), queue, timeout);
  } else {
    const std::string path = value.substr(kPdfPrefix.size());
    if (path.empty()) refuse(variable, quoted(value) + " names no file; write pdf:PATH");
    if (path.back() == '/') refuse(variable, quoted(path) + " names a directory; write pdf:PATH");
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      refuse(variable, quoted(path) + " is not a regular file; write pdf:PATH");
    }
    // The file is replaced, never written in place: its folder must take a new file.
    if (::access(directoryOf(path).c_str(), W_OK | X_OK) != 0) {
      refuse(variable, quoted(path) + " cannot be made: " + std::strerror(errno));
    }
    arguments.push_back("--output=" + path);
  }
  // What is not set is the queue's: its medium's stock, its printer's margins.
  OutletQuestions questions;
  questions.stock = toCups && !environment(std::string(render_protocol::kStockVariable));
  questions.margins = toCups && !environment(std::string(render_protocol::kMarginsVariable));
  return helperPort(variable, std::move(arguments), std::move(outlet), environment, timeout, startWatch, questions);
}

std::unique_ptr<PrinterPort> openPort(int number, const host::Environment& environment,
                                      std::chrono::milliseconds timeout, const CupsLoader& loadCups,
                                      WaitWatch* startWatch) {
  const std::string variable = "TAGWELL_LPT" + std::to_string(number);
  const std::optional<std::string> value = environment(variable);
  // With no setting the first port prints into a file beside the label files, where a user
  // finds it; the other ports are not there. That file is not checked now: if it cannot be
  // made, printing reports the fault. It is never reached through a link: the current folder
  // may be shared, and a link planted there would send the labels into another file.
  if (!value) {
    return number == 1 ? std::make_unique<FilePrinterPort>(kDefaultLpt1File, FilePrinterPort::Links::Refused)
                       : nullptr;
  }
  if (value->empty()) refuse(variable, std::string("is set but empty; ") + kWhatToGive);
  if (*value == "none") return nullptr;
  if (value->starts_with(kCupsPrefix)) return cupsPort(variable, *value, timeout, loadCups);
  if (value->starts_with(kPdfPrefix) || value->starts_with(kCupsPdfPrefix)) {
    return renderedPort(variable, *value, environment, timeout, loadCups, startWatch);
  }
  if (value->starts_with(kZplPrefix)) return zplPort(variable, *value, environment, timeout, startWatch);
  if (const std::optional<std::string> scheme = schemeOf(*value)) {
    if (*scheme == "socket") return networkPort(variable, *value, timeout);
    refuse(variable, quoted(*value) + " has an unknown scheme " + quoted(*scheme + "://") + "; " + kWhatToGive);
  }
  return pathPort(variable, *value, timeout);
}

}  // namespace

PrinterSetup openPrinterPorts(const host::Environment& environment, const CupsLoader& loadCups,
                              WaitWatch* startWatch) {
  const std::chrono::milliseconds timeout = readTimeout(environment);
  PrinterSetup setup;
  for (int i = 0; i < 3; ++i) setup.ports[i] = openPort(i + 1, environment, timeout, loadCups, startWatch);
  if (!environment("TAGWELL_LPT1")) setup.lpt1DefaultFile = kDefaultLpt1File;
  return setup;
}

}  // namespace console
