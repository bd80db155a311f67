#pragma once
// Items passed from one thread to another in batches: the producer fills a
// batch of its own and hands it over whole, so that the two threads meet
// once per batch rather than once per item. Up to `waiting` batches wait for
// the consumer, so that a consumer slower for a while does not hold up the
// producer.
//
// An emptied batch comes back to the producer with its cache lines in the
// consumer's cache. The producer writes items there with streaming stores,
// which go to memory without first taking each line back: taking them one
// by one holds up every later store of the producer's, and any load that
// waits for one of those, for as long as the line takes to come.
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace bench {

template <class T>
class alignas(64) BatchHandoff {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 8 == 0, "items are streamed as 8-byte words");

  struct FreeItems {
    // clang-format off
    void operator()(T* items) const { ::operator delete(items, std::align_val_t{64}); }
    // clang-format on
  };

 public:
  // A batch as the consumer takes it.
  class Batch {
   public:
    const T* begin() const { return items_.get(); }
    const T* end() const { return items_.get() + size_; }
    size_t size() const { return size_; }

   private:
    friend class BatchHandoff;
    std::unique_ptr<T[], FreeItems> items_;
    size_t size_ = 0;
  };

  BatchHandoff(size_t batch, size_t waiting) : batch_(batch), waiting_(waiting) { filling_ = fresh(); }

  // The producer's side; whether the item filled a batch and handed it over.
  bool add(const T& item) {
    stream(filling_.items_.get() + filling_.size_, item);
    if (++filling_.size_ < batch_) return false;
    hand();
    return true;
  }
  // Hands over what is left; nothing is added afterwards.
  void close() {
    if (filling_.size_ > 0) hand();
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // The consumer's side: the next batch, in place of the one `batch` held,
  // or false once the producer has closed and everything has been taken.
  bool take(Batch& batch) {
    std::unique_lock lock(mutex_);
    if (batch.items_) {
      batch.size_ = 0;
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
  // Room for a batch, its items not yet made: they are streamed in.
  Batch fresh() const {
    Batch b;
    // clang-format off
    b.items_.reset(static_cast<T*>(::operator new(batch_ * sizeof(T), std::align_val_t{64})));
    // clang-format on
    return b;
  }

  // Copies `item` into `slot` with streaming stores where the processor has them.
  static void stream(T* slot, const T& item) {
#if defined(__x86_64__)
    long long words[sizeof(T) / 8];
    std::memcpy(words, &item, sizeof(T));
    auto* to = reinterpret_cast<long long*>(slot);
    for (size_t i = 0; i < sizeof(T) / 8; ++i) _mm_stream_si64(to + i, words[i]);
#else
    std::memcpy(static_cast<void*>(slot), &item, sizeof(T));
#endif
  }

  // Waits for room, then hands the filled batch over and takes an emptied
  // one back to fill.
  void hand() {
#if defined(__x86_64__)
    _mm_sfence();  // streamed items are seen before the batch is
#endif
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return handed_.size() < waiting_; });
    handed_.push_back(std::move(filling_));
    if (emptied_.empty()) {
      filling_ = fresh();
    } else {
      filling_ = std::move(emptied_.back());
      emptied_.pop_back();
    }
    changed_.notify_all();
  }

  // The producer's fields and those both sides take turns at lie on cache
  // lines of their own.
  alignas(64) const size_t batch_, waiting_;
  Batch filling_;  // the producer's

  alignas(64) std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> handed_;
  std::vector<Batch> emptied_;
  bool closed_ = false;
};

}  // namespace bench
