#pragma once
// The bench's own record kinds, queued with what a program sent and never
// on the channel: the port log's records made of a program's trace, and the
// reads the bench answered itself. They share a record's kind byte with the
// channel's kinds, from kFirstOwn on, past every kind a program may send.
#include "link/channel.h"

namespace bench {

inline constexpr uint8_t kFirstOwn = 0x80;
static_assert(static_cast<uint8_t>(benchlink::Op::Last) < kFirstOwn);

// A read the program answered from a forecast, from its trace.
inline constexpr benchlink::Op kTracedRead = static_cast<benchlink::Op>(kFirstOwn);
// The last L reads happened `arg` more times from `time` on, each round
// `port` us after the one before, then their first P once more; `value` is
// repeatShape(L, P).
inline constexpr benchlink::Op kTracedRepeat = static_cast<benchlink::Op>(kFirstOwn + 1);
// A read the bench answered itself (an In) and logs; `value` the value read.
inline constexpr benchlink::Op kAnswered = static_cast<benchlink::Op>(kFirstOwn + 2);

inline bool benchOwn(benchlink::Op op) { return static_cast<uint8_t>(op) >= kFirstOwn; }

// A Repeat record's round: L reads (1 to 8), of which the first P (0 to 7)
// happened once more after the last whole round.
inline constexpr uint8_t repeatShape(int reads, int partial) { return static_cast<uint8_t>(reads | partial << 4); }
inline constexpr int repeatReads(uint8_t shape) { return shape & 0x0F; }
inline constexpr int repeatPartial(uint8_t shape) { return shape >> 4; }

}  // namespace bench
