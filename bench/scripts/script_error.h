#pragma once
// The one error a script can give: a single line naming the file, the line
// and the token, then what is wrong with it, as in
//   keys.txt:3: F13: unknown key name
// The token is shown with its control bytes escaped and cut short when long.
#include <stdexcept>
#include <string>
#include <string_view>

#include "command_line/shown_text.h"

namespace bench {

struct ScriptError : std::runtime_error {
  ScriptError(std::string_view file, int line, std::string_view token, std::string_view problem)
      : std::runtime_error(platform::shownText(file, 4096) + ":" + std::to_string(line) + ": " +
                           platform::shownText(token) + ": " + std::string(problem)) {}
};

}  // namespace bench
