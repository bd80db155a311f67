// A program on the terminal console, for the tests that drive it from a
// pseudo-terminal: it shows a screen, then ends the way its argument names.
//
//   console_probe keys FILE    writes each key code to FILE (one per line)
//                              until the code of '!' arrives
//   console_probe glyphs FILE  the same, with every byte that console output
//                              shows as a glyph (all but 7, 8, 10, 13) from
//                              row 3 on
//   console_probe wait         shows the screen and waits for a signal
//   console_probe exit|return|terminate   ends by exit, by returning from
//                              main, or by restore() and _exit
//   console_probe abort        crashes: abort()
//   console_probe print        writes text to standard output, then exits
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/screen.h"
#include "machine/console_device.h"

namespace {

void put(platform::Screen& screen, const char* cp866) {
  while (*cp866 != '\0') screen.consolePut(static_cast<uint8_t>(*cp866++));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  static platform::Screen screen;
  screen.reset();
  std::string error;
  auto console = platform::openConsoleDevice(screen, error);
  if (console == nullptr) {
    std::fprintf(stderr, "console_probe: %s\n", error.c_str());
    return 1;
  }
  // "Привет, probe" in code page 866, and a box corner.
  put(screen, "\x8F\xE0\xA8\xA2\xA5\xE2, probe\r\n\xC9\xCD\xBB ready");
  console->screenChanged();
  if (mode == "glyphs") {
    screen.gotoxy(1, 3);
    for (int byte = 0; byte < 256; ++byte) {
      if (byte != 7 && byte != 8 && byte != 10 && byte != 13) screen.consolePut(static_cast<uint8_t>(byte));
    }
    console->screenChanged();
  }
  if ((mode == "keys" || mode == "glyphs") && argc == 3) {
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) return 1;
    for (int code; (code = console->readKey()) != '!' && code != platform::kEndOfInput;) {
      std::fprintf(out, "%d\n", code);
      std::fflush(out);
    }
    std::fclose(out);
    console->restore("return", "");
    return 0;
  }
  if (mode == "wait") {
    for (;;) pause();
  }
  if (mode == "print") {
    for (int line = 1; line <= 3; ++line) {
      std::string text = "line " + std::to_string(line) + " \xAF\xE0\xA8\xAC\xA5\xE0\n";  // "пример"
      for (char byte : text) screen.streamPut(static_cast<uint8_t>(byte));
      console->standardOutput(text);
      console->screenChanged();
    }
    std::exit(0);
  }
  if (mode == "exit") std::exit(0);
  if (mode == "abort") std::abort();
  if (mode == "terminate") {
    console->restore("terminated", "");
    _exit(0);
  }
  return 0;  // "return"
}
