// The key decoder on an escape sequence that never ends: ESC [ followed by N parameter bytes,
// fed in reads of 256 bytes as a terminal delivers them, then the final byte and one key. The
// cost must grow with N alone (linear), not with N squared, and the next key must still come.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/terminal/key_decoder.h"

namespace {

void BM_EndlessSequence(benchmark::State& state) {
  const std::string digits(static_cast<std::size_t>(state.range(0)), '1');
  constexpr std::size_t kRead = 256;
  for (auto _ : state) {
    console::KeyDecoder decoder;
    decoder.feed("\x1b[");
    for (std::size_t at = 0; at < digits.size(); at += kRead) {
      decoder.feed(std::string_view(digits).substr(at, kRead));
    }
    decoder.feed("~q");
    std::optional<console::Key> last;
    while (auto key = decoder.next()) last = key;
    if (!last || *last != console::Key::character('q')) std::abort();
    benchmark::DoNotOptimize(last);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_EndlessSequence)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
