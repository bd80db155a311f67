#pragma once
// The character set the terminal is spoken in: UTF-8, chosen before ncurses
// starts.
//
// Principles of operation:
// - The user's locale (LC_ALL, LC_CTYPE, LANG) is taken when its character
//   set is UTF-8.
// - When those variables are unset, name C or POSIX, or name a locale this
//   system lacks, the C locale would be left: `fallback` (C.UTF-8) is taken
//   instead, since a terminal of today speaks UTF-8.
// - A locale that names another character set (KOI8-R, ISO-8859-5) is the
//   user's terminal speaking that set: it is refused, as is a system without
//   the fallback. Only the character type category is changed, so numbers
//   keep their usual form.
//
// Calls:
//   chooseUtf8Locale(error)  true with a UTF-8 character type set; false and
//                            one line in `error` when none can be
#include <string>

namespace platform {

bool chooseUtf8Locale(std::string& error, const char* fallback = "C.UTF-8");

}  // namespace platform
