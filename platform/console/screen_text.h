#pragma once
// The screen as UTF-8 text, written into a caller's buffer without
// allocating, so a signal handler can use it too.
//
// Calls:
//   screenRowText(screen, row, out)  one row, trailing blanks dropped; returns
//                                    the bytes written (at most kRowTextCapacity)
//   screenText(screen, out)          the rows up to the last one that is not
//                                    blank, each ended by "\n"; returns the
//                                    bytes written (at most kScreenTextCapacity)
#include <cstddef>

#include "console/screen.h"

namespace platform {

inline constexpr size_t kRowTextCapacity = kColumns * 3;  // every glyph is at most 3 bytes
inline constexpr size_t kScreenTextCapacity = kRows * (kRowTextCapacity + 1);

size_t screenRowText(const Screen& screen, int row, char* out);
size_t screenText(const Screen& screen, char* out);

}  // namespace platform
