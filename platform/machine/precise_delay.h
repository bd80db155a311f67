#pragma once
// The real PC's millisecond delay, on the monotonic clock.
//
// Principles of operation:
// - The deadline is absolute, taken when the call starts: a sleep cut short
//   by a signal resumes towards the same moment, and the wait is never early.
// - The thread sleeps until kSpinMargin before the deadline and spins the rest,
//   so a late wake-up of the scheduler costs no lateness and most of the wait
//   costs no processor time. allowPreciseSleeps() narrows the kernel's timer
//   slack, which otherwise lets a sleep end up to 50 us late.
//
//   allowPreciseSleeps()  once, at start
//   preciseDelay(ms)      returns at the first clock reading at or after the
//                         call's moment plus ms milliseconds
#include <cstdint>

namespace platform {

inline constexpr int64_t kSpinMargin = 200'000;  // ns

void allowPreciseSleeps();
void preciseDelay(uint16_t ms);

}  // namespace platform
