/*
 * Looks up terminfo capabilities and gathers their bytes in memory instead of sending them. tputs
 * takes a bare function with no context argument, so collect() appends through the global
 * collected, which must point at a live string whenever add() is called.
 */
#include "user_terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform {

namespace {

std::string* collected = nullptr;

int collect(int byte) {
  collected->push_back(static_cast<char>(byte));
  return byte;
}

bool add(const char* capability) {
  char* value = tigetstr(capability);
  // Null means the entry lacks the capability, -1 that the name is no string capability.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return false;
  tputs(value, 1, collect);
  return true;
}

}  // namespace

std::string unusableTerminal(const char* type) {
  int status = 0;
  if (setupterm(type, STDERR_FILENO, &status) != OK) {
    return std::string("the terminal type \"") + type + "\" (TERM) is unknown here: no terminfo entry";
  }
  char* placeCursor = tigetstr("cup");
  bool canPlace = placeCursor != nullptr && placeCursor != reinterpret_cast<char*>(-1);
  // The entry was loaded for this check only; newterm loads its own.
  del_curterm(cur_term);
  if (!canPlace) {
    return std::string("the terminal type \"") + type +
           "\" (TERM) cannot place the cursor, so the screen cannot be drawn";
  }
  return "";
}

std::string resetBytes() {
  std::string bytes;
  collected = &bytes;
  add("sgr0");
  add("cnorm");
  add("rmkx");
  if (!add("rmcup")) add("clear");
  if (tigetflag("hs") == 1) add("dsl");
  collected = nullptr;
  return bytes;
}

std::string statusLineBytes(std::string_view text) {
  std::string bytes;
  if (tigetflag("hs") != 1) return bytes;
  collected = &bytes;
  if (add("tsl")) {
    bytes.append(text);
    add("fsl");
  } else {
    bytes.clear();
  }
  collected = nullptr;
  return bytes;
}

}  // namespace platform
