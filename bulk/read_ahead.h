#pragma once
// Items made ahead of their use on a thread of their own: while the caller works through one
// item (an import writing a label file, which waits on the disk), the next ones are already
// being made (read and converted), in a ring of a bounded number of items made once and used
// again, so that memory stays bounded however many items there are and the maker's thread
// alone allocates and frees what they hold. The items arrive in the order made; the last one
// is the one `make` answered false for. Only for a maker that never waits long (a regular file, not a
// terminal or a pipe): stopping early waits for the item being made.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "system/quiet_thread.h"

namespace bulk {

template <class Item>
class ReadAhead {
 public:
  // `make` fills an item (one made before, to be made anew: its storage is used again) and
  // answers whether more follow; it must not throw.
  ReadAhead(std::function<bool(Item&)> make, std::size_t most) : make_(std::move(make)), items_(most) {
    // The caller's thread keeps taking the signals.
    maker_ = host::threadWithoutSignals([this] { run(); });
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

  // The next item, the caller's until it asks for the one after; not to be asked for after
  // the last.
  Item& next() {
    std::unique_lock<std::mutex> lock(mutex_);
    bool wake = false;
    if (holding_) {
      // The item given before goes back to the maker. A full maker waits until half the
      // items are back, so that the two threads wake each other once for many items rather
      // than at each one.
      first_ = (first_ + 1) % items_.size();
      --count_;
      wake = count_ == items_.size() / 2;
    }
    holding_ = true;
    if (count_ == 0) {
      waiting_ = true;
      if (wake) room_.notify_one();
      wake = false;
      ready_.wait(lock, [this] { return count_ > 0; });
      waiting_ = false;
    }
    Item& item = items_[first_];
    lock.unlock();
    if (wake) room_.notify_one();
    return item;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (bool more = true; more;) {
      if (count_ == items_.size()) room_.wait(lock, [this] { return stopping_ || count_ <= items_.size() / 2; });
      if (stopping_) return;
      // The free place after the items held: the caller takes none of it until it is counted.
      Item& item = items_[(first_ + count_) % items_.size()];
      lock.unlock();
      more = make_(item);
      lock.lock();
      ++count_;
      if (waiting_) ready_.notify_one();
    }
  }

  std::function<bool(Item&)> make_;
  std::vector<Item> items_;  // a ring: count_ items from first_ on, the first maybe the caller's
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  bool holding_ = false;  // the caller has the first item
  std::mutex mutex_;
  std::condition_variable ready_;  // an item was added
  std::condition_variable room_;   // an item came back, or the caller stops
  bool stopping_ = false;
  bool waiting_ = false;  // the caller waits for an item
  std::thread maker_;
};

}  // namespace bulk
