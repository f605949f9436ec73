// Writing all bytes to a descriptor: a pipe takes a long run in many short writes, and a
// write that fails says how far it got and why.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "system/write_all.h"

namespace {

// A run much longer than a pipe holds goes out whole, in order, however the reader takes it.
TEST(WriteAll, ARunLongerThanThePipeGoesOutWholeAndInOrder) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 251);
  std::string received;
  std::thread reader([&] {
    char buffer[1000];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
  });
  const host::Written written = host::writeAll(ends[1], sent.data(), sent.size());
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(written.whole());
  EXPECT_EQ(written.count, sent.size());
  EXPECT_EQ(received, sent);
}

// A pipe with no reader takes nothing more; what the pipe held before still counts.
TEST(WriteAll, AFailureTellsHowFarItGotAndWhy) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  const std::string bytes(1 << 20, 'x');
  const host::Written full = host::writeAll(ends[1], bytes.data(), bytes.size());
  EXPECT_EQ(full.error, EAGAIN);
  EXPECT_GT(full.count, 0u);
  EXPECT_LT(full.count, bytes.size());

  const auto before = std::signal(SIGPIPE, SIG_IGN);
  ::close(ends[0]);
  const host::Written gone = host::writeAll(ends[1], "ab", 2);
  std::signal(SIGPIPE, before);
  ::close(ends[1]);
  EXPECT_FALSE(gone.whole());
  EXPECT_EQ(gone.error, EPIPE);
  EXPECT_EQ(gone.count, 0u);

  const host::Written closed = host::writeAll(ends[1], "ab", 2);
  EXPECT_EQ(closed.error, EBADF);
}

}  // namespace
