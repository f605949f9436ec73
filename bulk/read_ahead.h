#pragma once
// Items made ahead of their use on a thread of their own: while the caller works through one
// item (an import writing a label file, which waits on the disk), the next ones are already
// being made (read and converted), up to a bounded number held, so that memory stays bounded
// however many items there are. The items arrive in the order made; the last one is the one
// `make` answered false for. Only for a maker that never waits long (a regular file, not a
// terminal or a pipe): stopping early waits for the item being made.

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace bulk {

template <class Item>
class ReadAhead {
 public:
  // `make` fills an item and answers whether more follow; it must not throw.
  ReadAhead(std::function<bool(Item&)> make, std::size_t most) : make_(std::move(make)), most_(most) {
    // The caller's thread keeps taking the signals: the maker's thread starts with them all
    // blocked.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    maker_ = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~ReadAhead() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    room_.notify_one();
    maker_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next item; not to be asked for after the last.
  Item next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (items_.empty()) {
      waiting_ = true;
      ready_.wait(lock, [this] { return !items_.empty(); });
      waiting_ = false;
    }
    Item item = std::move(items_.front());
    items_.pop_front();
    // A full maker waits until half the items are taken, so that the two threads wake each
    // other once for many items rather than at each one.
    const bool wake = items_.size() == most_ / 2;
    lock.unlock();
    if (wake) room_.notify_one();
    return item;
  }

 private:
  void run() {
    for (bool more = true; more;) {
      Item item;
      more = make_(item);
      std::unique_lock<std::mutex> lock(mutex_);
      if (items_.size() >= most_) room_.wait(lock, [this] { return stopping_ || items_.size() <= most_ / 2; });
      if (stopping_) return;
      items_.push_back(std::move(item));
      const bool wake = waiting_;
      lock.unlock();
      if (wake) ready_.notify_one();
    }
  }

  std::function<bool(Item&)> make_;
  const std::size_t most_;
  std::mutex mutex_;
  std::condition_variable ready_;  // an item was added
  std::condition_variable room_;   // an item was taken, or the caller stops
  std::deque<Item> items_;
  bool stopping_ = false;
  bool waiting_ = false;  // the caller waits for an item
  std::thread maker_;
};

}  // namespace bulk
