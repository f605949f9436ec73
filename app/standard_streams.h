#pragma once

#include <istream>
#include <ostream>

namespace app {

// Standard input, output and error as C++ streams, made the first time a command asks for
// them. They behave as std::cin, std::cout and std::cerr do by default (each passes straight
// through to the C library's stdin, stdout and stderr; input and error flush the output
// first; error is unbuffered), but unlike the objects of <iostream> they cost nothing at start:
// that header sets up all eight standard streams and the classic locale before main in every
// run, the interactive program's too, which never uses them.
struct StandardStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

StandardStreams& standardStreams();

}  // namespace app
