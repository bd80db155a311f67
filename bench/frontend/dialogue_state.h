#pragma once
// What a program waiting for a key is asking for, read off its screen, for
// the panel and the status line: "typing an address" where cellprog waits
// for a typed address, rather than "waiting for a key".
//
// Principles of operation:
// - A key wait looks the same to the bench whether the program takes one
//   key or a typed line, so the state is named from the prompt the program
//   printed last: the nearest known prompt at or above the cursor, the
//   program's own text as it stands on its screen.
// - A program or a screen without a known prompt gets no name.
//
// Calls:
//   dialogueState(program, screen)  "typing an address", "typing a word",
//                                   ...; empty when none is known
#include <string>

#include "console/screen.h"

namespace bench {

// `program`: the name or path it was started by.
std::string dialogueState(const std::string& program, const platform::Screen& screen);

}  // namespace bench
