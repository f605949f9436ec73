#pragma once
// An input read a piece at a time, for the readers that take their records line by line in
// bounded memory: the piece held and the next byte of it to look at, the next piece read when
// this one is used up.

#include <cstddef>
#include <ios>
#include <streambuf>
#include <string>

namespace bulk {

struct ChunkedInput {
  explicit ChunkedInput(std::streambuf& in) : in(in) {}

  // Whether there is a byte at `at`: the next piece read when the one held is used up; false
  // at the input's end.
  bool fill() {
    if (at < piece.size()) return true;
    if (ended) return false;
    piece.resize(kPiece);
    const std::streamsize got = in.sgetn(piece.data(), static_cast<std::streamsize>(kPiece));
    piece.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    at = 0;
    ended = got <= 0;
    return !ended;
  }

  static constexpr std::size_t kPiece = 64 * 1024;
  std::streambuf& in;
  std::string piece;
  std::size_t at = 0;
  bool ended = false;
};

}  // namespace bulk
