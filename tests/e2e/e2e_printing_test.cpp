// Printing labels: the copies question, the copy counter on row 10 while each copy goes to
// the printer, and the exact bytes that reach the printer file.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"

namespace e2e {
namespace {

struct PrintCase {
  const char* copies;  // as typed
  int printed;
  const char* shownCount;  // the count after "OF" on the status row
};

// The status row of each printed copy, as it must have been seen on row 10.
std::vector<std::string> statusRows(const PrintCase& c) {
  std::vector<std::string> rows;
  for (int copy = 1; copy <= c.printed; ++copy)
    rows.push_back(padded("PRINTING LABEL # " + std::to_string(copy) + " OF " + c.shownCount +
                          " "));
  return rows;
}

// Whether `wanted` appear in `seen` in this order, from `from` on.
bool seenInOrder(const std::vector<std::string>& seen, std::size_t from,
                 const std::vector<std::string>& wanted) {
  auto at = seen.begin() + static_cast<std::ptrdiff_t>(from);
  for (const auto& row : wanted) {
    at = std::find(at, seen.end(), row);
    if (at == seen.end()) return false;
    ++at;
  }
  return true;
}

// A network printer on a loopback port: the connection waits in the backlog until the test
// takes what was sent.
class NetworkPrinter {
 public:
  NetworkPrinter() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback listener");
    }
    port_ = ntohs(address.sin_port);
  }
  ~NetworkPrinter() {
    if (connection_ >= 0) ::close(connection_);
    ::close(listener_);
  }
  std::string setting() const { return "socket://127.0.0.1:" + std::to_string(port_); }

  // Everything received so far, waiting until `count` bytes have come or `timeout` passed.
  std::string received(std::size_t count, std::chrono::milliseconds timeout = kDefaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes_.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) break;
      pollfd fd{connection_ >= 0 ? connection_ : listener_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      if (connection_ < 0) {
        connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        continue;
      }
      char buffer[4096];
      const ssize_t n = ::read(connection_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes_.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes_;
  }

 private:
  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
  std::string bytes_;
};

const std::string kOneLabel = kSampleLabel.line1 + "\r\n" + kSampleLabel.line2 + "\r\n" + kSampleLabel.line3 +
                              "\r\n" + kSampleLabel.line4 + "\r\n\r\n\r\n";

class PrintingTest : public TagwellTest {
 protected:
  // From the edit question up to the copies question, then `copies` typed.
  testing::AssertionResult print(const char* copies) {
    if (auto r = answer(kEditPrompt, "N"); !r) return r;
    if (auto r = answer(kPrintPrompt, "Y"); !r) return r;
    return answer(kCopiesPrompt, copies);
  }
};

TEST_F(PrintingTest, EachCopySendsTheFourLinesAndTwoEmptyOnesThenAsksTheEditQuestion) {
  seed();
  PtySession& s = start();
  ASSERT_TRUE(typeNewLabel(kSampleLabel));

  std::string printed;
  const PrintCase cases[] = {{"2", 2, "2"}, {"0", 0, ""}, {"2.5", 2, "2.5"},
                             {"-1", 0, ""}, {"", 0, ""},  {"1", 1, "1"}};
  for (const PrintCase& c : cases) {
    s.step(std::string("printing \"") + c.copies + "\" copies");
    ASSERT_TRUE(print(c.copies));
    // Printing leads back to the edit question, not on to the save question.
    ASSERT_TRUE(atQuestion(kEditPrompt));
    for (int copy = 0; copy < c.printed; ++copy) printed += kOneLabel;
    EXPECT_EQ(dir.read("LPT1.PRN").value_or("(no printer file)"), printed)
        << "[step: " << s.currentStep() << "]";
  }
}

// A printer that takes its time shows on row 10 which copy it is printing. (With a file
// the copies are done in microseconds and the edit question blanks row 10 at once.)
TEST_F(PrintingTest, RowTenCountsTheCopiesOfAPrinterThatTakesTime) {
  seed();
  NetworkPrinter printer;
  StartOptions options;
  options.printer = printer.setting();
  PtySession& s = start(options);
  ASSERT_TRUE(typeNewLabel(kSampleLabel));

  std::string printed;
  for (const PrintCase& c : {PrintCase{"2", 2, "2"}, PrintCase{"2.5", 2, "2.5"}}) {
    s.step(std::string("printing \"") + c.copies + "\" copies on a network printer");
    ASSERT_TRUE(print(c.copies));
    const std::size_t historyBefore = s.rowHistory(10).size() - 1;
    ASSERT_TRUE(atQuestion(kEditPrompt));
    EXPECT_TRUE(seenInOrder(s.rowHistory(10), historyBefore, statusRows(c)))
        << "[step: " << s.currentStep() << "] row 10 did not show each copy's count";
    for (int copy = 0; copy < c.printed; ++copy) printed += kOneLabel;
    EXPECT_EQ(printer.received(printed.size()), printed) << "[step: " << s.currentStep() << "]";
  }
}

// A symbolic link planted in the folder as LPT1.PRN (owned by another user where the test may
// make it so, as in a shared folder): printing with no printer setting refuses it as a device
// fault, and the file it points to gets nothing.
TEST_F(PrintingTest, APlantedLinkAsTheDefaultPrinterFileIsADeviceFault) {
  seed();
  dir.write("victim.txt", "MINE\n");
  const std::string link = dir.file("LPT1.PRN");
  ASSERT_EQ(::symlink("victim.txt", link.c_str()), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  }
  StartOptions unset;
  unset.printerUnset = true;
  PtySession& s = start(unset);
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(print("1"));
  s.step("the refused link");
  ASSERT_TRUE(s.waitForRow(23, "ERROR # 25 FILE NOT FOUND"));
  EXPECT_EQ(dir.read("victim.txt").value_or("(gone)"), "MINE\n");
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is left as it was";
}

}  // namespace
}  // namespace e2e
