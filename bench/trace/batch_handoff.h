#pragma once
// Items passed from one thread to another in batches: the producer fills a
// batch of its own and hands it over whole, so that the two threads meet
// once per batch rather than once per item. Up to `waiting` batches wait for
// the consumer, so that a consumer slower for a while does not hold up the
// producer.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace bench {

template <class T>
class alignas(64) BatchHandoff {
 public:
  BatchHandoff(size_t batch, size_t waiting) : batch_(batch), waiting_(waiting) { filling_.reserve(batch); }

  // The producer's side.
  void add(const T& item) {
    filling_.push_back(item);
    if (filling_.size() == batch_) hand();
  }
  // Hands over what is left; nothing is added afterwards.
  void close() {
    if (!filling_.empty()) hand();
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // The consumer's side: the next batch, in place of the one `batch` held,
  // or false once the producer has closed and everything has been taken.
  bool take(std::vector<T>& batch) {
    std::unique_lock lock(mutex_);
    if (batch.capacity() > 0) {
      batch.clear();
      emptied_.push_back(std::move(batch));
    }
    changed_.wait(lock, [this] { return !handed_.empty() || closed_; });
    if (handed_.empty()) return false;
    batch = std::move(handed_.front());
    handed_.pop_front();
    changed_.notify_all();
    return true;
  }

 private:
  // Waits for room, then hands the filled batch over and takes an emptied
  // one back to fill.
  void hand() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return handed_.size() < waiting_; });
    handed_.push_back(std::move(filling_));
    if (emptied_.empty()) {
      filling_ = {};
      filling_.reserve(batch_);
    } else {
      filling_ = std::move(emptied_.back());
      emptied_.pop_back();
    }
    changed_.notify_all();
  }

  // The producer's fields and those both sides take turns at lie on cache
  // lines of their own.
  alignas(64) const size_t batch_, waiting_;
  std::vector<T> filling_;  // the producer's

  alignas(64) std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<T>> handed_;
  std::vector<std::vector<T>> emptied_;
  bool closed_ = false;
};

}  // namespace bench
