#pragma once
// Importing a vCard file, as a CSV file is imported: each card becomes a label through the
// address builder. And an input's first bytes read ahead, for telling its kind
// (bulk/input_kind.h), without losing those bytes when the input is a pipe.

#include <iosfwd>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

#include "bulk/label_import.h"

namespace console {
class Disk;
}  // namespace console

namespace bulk {

// An input with its first bytes read ahead: `start()` shows them, `stream()` gives them again
// and then the rest of the input.
class LookedAhead {
 public:
  explicit LookedAhead(std::istream& in);
  LookedAhead(const LookedAhead&) = delete;
  LookedAhead& operator=(const LookedAhead&) = delete;

  std::string_view start() const { return buffer_.start(); }
  std::istream& stream() { return stream_; }

 private:
  class Buffer final : public std::streambuf {
   public:
    explicit Buffer(std::istream& in);
    std::string_view start() const { return start_; }

   private:
    int underflow() override;

    std::streambuf& in_;
    std::string start_;
    std::string piece_;
    bool startGiven_ = false;
  };
  Buffer buffer_;
  std::istream stream_;
};

// Reads the vCards (`source` names the input in messages, as it is to be shown) and imports
// them; the rows of the messages and the summary are the cards, counted from 1.
int importVCards(std::istream& in, const std::string& source, const ImportOptions& options, console::Disk& disk,
                 std::ostream& out, std::ostream& err);

}  // namespace bulk
