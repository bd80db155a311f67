/*
 * Names what a program waits for by searching its screen rows from the cursor upwards for one of
 * its known prompts; the first row that holds one decides.
 */
#include "frontend/dialogue_state.h"

#include "output/screen_text.h"

namespace bench {

namespace {

struct Prompt {
  const char* program;
  const char* text;   // as the screen shows it, in UTF-8
  const char* state;  // empty: a single key is awaited
};

constexpr Prompt kPrompts[] = {
    {"cellprog", "Введите значение адреса", "typing an address"},
    {"cellprog", "Введите 2 байта", "typing a word"},
    {"cellprog", "Нажимай аникей", ""},
    {"comchat", "Выберите используемый порт:", "typing a port number"},
    {"comchat", "Выберите скорость порта:", "typing a speed"},
    {"comchat", "Для выхода нажмите любую клавишу", ""},
    {"comwatch", "Выберите используемый порт:", "typing a port number"},
    {"comwatch", "Выберите скорость порта:", "typing a speed"},
    {"comwatch", "Для выхода нажмите любую клавишу", ""},
};

}  // namespace

std::string dialogueState(const std::string& program, const platform::Screen& screen) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  const std::string name = program.substr(program.rfind('/') + 1);
  for (int row = screen.cursorRow(); row >= 1; --row) {
    const std::string line = screenLine(screen, row);
    // An empty state ends the search too, so a single-key prompt hides the older question above
    // it.
    for (const Prompt& p : kPrompts)
      if (name == p.program && line.find(p.text) != std::string::npos) return p.state;
  }
  return "";
}

}  // namespace bench
