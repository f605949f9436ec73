#include "console/disk.h"

namespace console {

bool isPlainHostName(std::string_view host) {
  if (host.empty() || host == "." || host == "..") return false;
  return host.find('/') == std::string_view::npos && host.find('\0') == std::string_view::npos;
}

}  // namespace console
