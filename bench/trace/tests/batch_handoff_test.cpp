#include "trace/batch_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace bench {
namespace {

// A producer far ahead of its consumer: every item arrives once, in order,
// the last ones after close(), and the producer never runs more than the
// waiting batches ahead.
TEST(BatchHandoff, PassesEveryItemInOrderWithBoundedBatchesWaiting) {
  constexpr int kItems = 10'007;
  constexpr size_t kBatch = 64, kWaiting = 3;
  BatchHandoff<int64_t> handoff(kBatch, kWaiting);
  std::atomic<int> added{0};
  std::thread producer([&] {
    for (int64_t i = 0; i < kItems; ++i) {
      handoff.add(i);
      added.store(static_cast<int>(i) + 1);
    }
    handoff.close();
  });
  std::vector<int64_t> got;
  BatchHandoff<int64_t>::Batch batch;
  int taken = 0;
  while (handoff.take(batch)) {
    // What the producer has added lies within the batches handed, waiting,
    // being filled and the one it is handing.
    EXPECT_LE(added.load(), taken + static_cast<int>((kWaiting + 2) * kBatch));
    got.insert(got.end(), batch.begin(), batch.end());
    taken += static_cast<int>(batch.size());
    std::this_thread::yield();
  }
  producer.join();
  ASSERT_EQ(got.size(), static_cast<size_t>(kItems));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(got[i], i);
}

TEST(BatchHandoff, ClosedWithNothingAddedGivesNothing) {
  BatchHandoff<int64_t> handoff(8, 2);
  handoff.close();
  BatchHandoff<int64_t>::Batch batch;
  EXPECT_FALSE(handoff.take(batch));
}

}  // namespace
}  // namespace bench
