#pragma once
// A launcher's command line (pcbench, pcrun): its options, each given as
// "--name VALUE" or "--name=VALUE", and the words that are not options (the
// programs), in the order given.
//
// Principles of operation:
// - The tool names every option it takes in a table, with what it does.
//   A word that starts with "-" (other than "-" alone) and is not in the
//   table is refused, with the name it most likely stands for.
// - An option that takes a value takes the rest of its word after "=", or
//   else the next word, whatever that holds; one that takes none refuses
//   "=VALUE".
// - A refusal is a UsageError of one line ending "(see TOOL --help)"; the
//   words it echoes are shown with shownText.
//
// Calls:
//   readCommandLine(argc, argv, tool, rules, operand)
//       calls each rule's action for its option and `operand` for every
//       other word, in order; throws UsageError at the first fault
//   seeHelp(tool)   " (see TOOL --help)", the end of every usage line
//   sayError(tool, message)  "TOOL: MESSAGE" on standard error, control
//                            bytes escaped
//
// Exit statuses of both tools: kBadInput (2) for what the user gave (an
// option, a file, a program that cannot be started), kCouldNotRun (1) for
// what could not be done with it.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int kBadInput = 2;
inline constexpr int kCouldNotRun = 1;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OptionRule {
  std::string_view name;
  std::function<void(const std::string& value)> withValue;  // for an option that takes a value
  std::function<void()> flag;                               // for one that takes none
};

void readCommandLine(int argc, char** argv, std::string_view tool, const std::vector<OptionRule>& rules,
                     const std::function<void(const std::string& word)>& operand);
std::string seeHelp(std::string_view tool);
void sayError(std::string_view tool, const std::string& message);

}  // namespace platform
