#pragma once
// A command line as main() receives it, made from words: argv[0] the command's name, then the
// words, then a null pointer.

#include <string>
#include <utility>
#include <vector>

class Argv {
 public:
  explicit Argv(std::vector<std::string> words, std::string command = "tool") : words_(std::move(words)) {
    words_.insert(words_.begin(), std::move(command));
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  Argv(const Argv&) = delete;
  Argv& operator=(const Argv&) = delete;

  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }
  const char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};
