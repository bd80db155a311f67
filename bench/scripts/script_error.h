#pragma once
// The one error a script can give: a single line naming the file, the line
// and the token, then what is wrong with it, as in
//   keys.txt:3: F13: unknown key name
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench {

struct ScriptError : std::runtime_error {
  ScriptError(std::string_view file, int line, std::string_view token, std::string_view problem)
      : std::runtime_error(std::string(file) + ":" + std::to_string(line) + ": " + std::string(token) +
                           ": " + std::string(problem)) {}
};

}  // namespace bench
