#pragma once
// Where a real PC's program finds the BIOS COM table.
//
// Principles of operation:
// - pcrun hands a table to the program it starts in the environment variable
//   kHandedBiosComVariable, written as --bios-com takes it; the variable is
//   removed once read.
// - A set-user-ID program is refused a handed-in table before it gets here
//   (start_machine.cpp): it would let any user choose which ports a root
//   process opens.
// - Otherwise the four words at physical 0x400 are read once from /dev/mem
//   (8 bytes, then closed).
//
//   readBiosComTable(words, error)  false and one line in `error` when there
//                                   is no table to be had
#include <cstdint>
#include <string>

namespace platform {

inline constexpr const char* kHandedBiosComVariable = "PCRUN_BIOS_COM";

bool readBiosComTable(uint16_t words[4], std::string& error);

}  // namespace platform
