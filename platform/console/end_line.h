#pragma once
// The line that tells people how a program's run ended, the same on the bench
// and on a real PC: "[kbdset ended: return, at 5.004612 s]",
// "[comchat ended: stopped, the user left with Ctrl-], at 3.250000 s]".
// Written into a caller's buffer without allocating, so a signal handler can
// build it too.
//
// Calls:
//   endLine(out, capacity, name, how, why, microseconds, leftBehind)
//        the line, cut to `capacity` bytes, without a line end; returns the
//        bytes written. `how`: exit, return, terminated, signal, stopped;
//        `why` may be empty; `leftBehind`, when given, follows the time:
//        "[kbdset ended: return, at 4.000004 s; keyboard delay 1000 ms ...]"
//   endLine(name, how, why, microseconds, leftBehind)  the same as a string
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t kEndLineCapacity = 512;

size_t endLine(char* out, size_t capacity, std::string_view name, std::string_view how, std::string_view why,
               int64_t microseconds, std::string_view leftBehind = {});
std::string endLine(std::string_view name, std::string_view how, std::string_view why, int64_t microseconds,
                    std::string_view leftBehind = {});

}  // namespace platform
