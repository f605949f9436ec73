#include "app/standard_streams.h"

#include <cstdio>
#include <ext/stdio_sync_filebuf.h>

namespace app {

StandardStreams& standardStreams() {
  // The same buffers the C++ library gives std::cin, std::cout and std::cerr while they are
  // synchronised with C's standard files, so output mixed with the fprintf calls of the
  // commands comes out in the order it was written.
  static __gnu_cxx::stdio_sync_filebuf<char> inBuffer(stdin);
  static __gnu_cxx::stdio_sync_filebuf<char> outBuffer(stdout);
  static __gnu_cxx::stdio_sync_filebuf<char> errBuffer(stderr);
  static std::istream in(&inBuffer);
  static std::ostream out(&outBuffer);
  static std::ostream err(&errBuffer);
  static StandardStreams streams = [] {
    in.tie(&out);
    err.tie(&out);
    err.setf(std::ios::unitbuf);
    return StandardStreams{in, out, err};
  }();
  return streams;
}

}  // namespace app
