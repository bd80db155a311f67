#include "machine/bench/read_forecasts.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

using benchlink::kNever;
using benchlink::Op;
using benchlink::Reply;
using benchlink::Segment;
using platform::ReadForecasts;
using QueueRead = ReadForecasts::QueueRead;

constexpr int64_t kUs = 1000;

// An answer of `value` whose forecast is `segments`.
std::unique_ptr<Reply> answer(uint8_t value, std::initializer_list<Segment> segments, bool latch = false) {
  auto reply = std::make_unique<Reply>();
  reply->value = value;
  reply->latch = latch;
  for (const Segment& s : segments) reply->segments[reply->count++] = s;
  return reply;
}

// What a read of `input` at `clock` gives from the forecasts; -1: nothing.
int predicted(ReadForecasts& forecasts, uint32_t input, int64_t clock) {
  uint8_t value = 0;
  return forecasts.predict(input, clock, value) ? value : -1;
}

TEST(ReadForecasts, GivesEachSegmentUntilItEndsThenNothing) {
  ReadForecasts forecasts;
  EXPECT_EQ(forecasts.take(Op::In, 0x379, *answer(0x7F, {{10 * kUs, 0x7F}, {20 * kUs, 0x3F}})), 0x7F);
  EXPECT_EQ(predicted(forecasts, 0x379, 9 * kUs), 0x7F);
  EXPECT_EQ(forecasts.end(0x379, 0x7F, 9 * kUs), 10 * kUs);
  EXPECT_EQ(predicted(forecasts, 0x379, 10 * kUs), 0x3F);
  EXPECT_EQ(forecasts.end(0x379, 0x7F, 10 * kUs), 10 * kUs);  // another value now: nothing may be skipped
  EXPECT_EQ(predicted(forecasts, 0x379, 20 * kUs), -1);
  EXPECT_EQ(predicted(forecasts, 0x379, 15 * kUs), -1);  // it ran out, and was dropped
}

TEST(ReadForecasts, WriteForgetsAllButLatchesWhichReadBackTheValueWritten) {
  ReadForecasts forecasts;
  forecasts.take(Op::In, 0x378, *answer(0x12, {{kNever, 0x12}}, true));
  forecasts.take(Op::In, 0x379, *answer(0x80, {{kNever, 0x80}}));
  forecasts.written(0x378, 0x34);
  EXPECT_EQ(predicted(forecasts, 0x378, 0), 0x34);
  EXPECT_EQ(predicted(forecasts, 0x379, 0), -1);
  forecasts.written(0x37A, 0x04);  // another port: the latch keeps its value
  EXPECT_EQ(predicted(forecasts, 0x378, 0), 0x34);
  EXPECT_EQ(forecasts.end(0x378, 0x34, 0), kNever);
}

TEST(ReadForecasts, WithEverySlotTakenANewForecastReplacesTheSlotsInTurn) {
  ReadForecasts forecasts;
  for (uint16_t port = 1; port <= 4; ++port) forecasts.take(Op::In, port, *answer(0, {{kNever, uint8_t(port)}}));
  forecasts.take(Op::In, 3, *answer(0, {{kNever, 33}}));  // its own slot
  for (uint16_t port : {1, 2, 4}) EXPECT_EQ(predicted(forecasts, port, 0), port);
  EXPECT_EQ(predicted(forecasts, 3, 0), 33);

  // Two more take two slots of the four, not one slot twice.
  forecasts.take(Op::In, 5, *answer(0, {{kNever, 5}}));
  forecasts.take(Op::In, 6, *answer(0, {{kNever, 6}}));
  EXPECT_EQ(predicted(forecasts, 5, 0), 5);
  EXPECT_EQ(predicted(forecasts, 6, 0), 6);
  int kept = 0;
  for (uint16_t port = 1; port <= 4; ++port) kept += predicted(forecasts, port, 0) != -1;
  EXPECT_EQ(kept, 2);
}

// A 16550's receive FIFO at 0x3F8, two characters deep, with its line status
// at 0x3FD; "abcd" arrives at 10, 20, 30 and 40 us.
std::unique_ptr<Reply> queueOfAbcd() {
  auto reply = answer(0x60, {{kNever, 0x60}});
  reply->hasQueue = true;
  benchlink::ReceiveQueue& q = reply->queue;
  q.dataPort = 0x3F8;
  q.statusPort = 0x3FD;
  q.readyMask = 0x01;
  q.statusOthers = 0x60;
  q.depth = 2;
  q.until = 1000 * kUs;
  for (const char c : {'a', 'b', 'c', 'd'}) {
    q.arrivals[q.count] = (q.count + 1) * 10 * kUs;
    q.bytes[q.count++] = static_cast<uint8_t>(c);
  }
  return reply;
}

TEST(ReadForecasts, ServesTheReceiveQueueInOrderAsItArrives) {
  ReadForecasts forecasts;
  forecasts.take(Op::In, 0x3FD, *queueOfAbcd());
  uint8_t value = 0;
  ASSERT_EQ(forecasts.fromQueue(0x3FD, 5 * kUs, value), QueueRead::Status);
  EXPECT_EQ(value, 0x60);
  EXPECT_EQ(forecasts.end(0x3FD, 0x60, 5 * kUs), 10 * kUs);
  ASSERT_EQ(forecasts.fromQueue(0x3FD, 25 * kUs, value), QueueRead::Status);
  EXPECT_EQ(value, 0x61);
  ASSERT_EQ(forecasts.fromQueue(0x3F8, 25 * kUs, value), QueueRead::Character);
  EXPECT_EQ(value, 'a');
  ASSERT_EQ(forecasts.fromQueue(0x3F8, 26 * kUs, value), QueueRead::Character);
  EXPECT_EQ(value, 'b');
  ASSERT_EQ(forecasts.fromQueue(0x3FD, 27 * kUs, value), QueueRead::Status);
  EXPECT_EQ(value, 0x60);
  EXPECT_EQ(forecasts.fromQueue(0x3F9, 27 * kUs, value), QueueRead::None);  // not one of its ports
  // Read while empty: the bench answers what that gives, and the queue is given up.
  EXPECT_EQ(forecasts.fromQueue(0x3F8, 28 * kUs, value), QueueRead::None);
  EXPECT_EQ(forecasts.fromQueue(0x3FD, 35 * kUs, value), QueueRead::None);
}

TEST(ReadForecasts, GivesUpAReceiveQueueThatOverflowed) {
  ReadForecasts forecasts;
  forecasts.take(Op::In, 0x3FD, *queueOfAbcd());
  uint8_t value = 0;
  ASSERT_EQ(forecasts.fromQueue(0x3F8, 15 * kUs, value), QueueRead::Character);
  EXPECT_EQ(value, 'a');
  ASSERT_EQ(forecasts.fromQueue(0x3FD, 35 * kUs, value), QueueRead::Status);  // b and c: full, not overflowed
  EXPECT_EQ(forecasts.fromQueue(0x3FD, 45 * kUs, value), QueueRead::None);    // d too: one more than it holds
  EXPECT_EQ(forecasts.fromQueue(0x3F8, 46 * kUs, value), QueueRead::None);    // and it stays given up
  EXPECT_EQ(forecasts.end(0x3FD, 0x61, 46 * kUs), 46 * kUs);
}

TEST(ReadForecasts, AQueueDropsTheForecastsOfItsPortsAndAWriteDropsTheQueue) {
  ReadForecasts forecasts;
  forecasts.take(Op::In, 0x3F8, *answer(0, {{kNever, 0x00}}));
  forecasts.take(Op::In, 0x3FD, *queueOfAbcd());
  EXPECT_EQ(predicted(forecasts, 0x3F8, 0), -1);
  EXPECT_EQ(predicted(forecasts, 0x3FD, 0), -1);
  forecasts.written(0x3FB, 0x03);
  uint8_t value = 0;
  EXPECT_EQ(forecasts.fromQueue(0x3FD, 15 * kUs, value), QueueRead::None);
}

}  // namespace
