/*
 * Walks the argument words once, left to right, and hands each to a rule's action or to the
 * operand callback. Actions run as their words are met, so those before a faulty word have already
 * run when UsageError is thrown.
 */
#include "command_line/option_reader.h"

#include <cstdio>

#include "command_line/near_miss.h"
#include "command_line/shown_text.h"

namespace platform {

std::string seeHelp(std::string_view tool) { return " (see " + std::string(tool) + " --help)"; }

void sayError(std::string_view tool, const std::string& message) {
  // The message's own size as the limit escapes control bytes without cutting anything.
  std::fprintf(stderr, "%s: %s\n", std::string(tool).c_str(), shownText(message, message.size()).c_str());
}

void readCommandLine(int argc, char** argv, std::string_view tool, const std::vector<OptionRule>& rules,
                     const std::function<void(const std::string& word)>& operand) {
  std::vector<std::string_view> names;
  for (const OptionRule& rule : rules) names.push_back(rule.name);
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.size() < 2 || word[0] != '-') {
      operand(word);
      continue;
    }
    // Only the first "=" splits, so "--out=a=b" gives the name "--out" and the value "a=b".
    const size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    const std::string name = word.substr(0, equals);
    const OptionRule* rule = nullptr;
    for (const OptionRule& r : rules)
      if (r.name == name) rule = &r;
    if (rule == nullptr)
      throw UsageError("unknown option " + shownText(name) + didYouMean(name, names) + seeHelp(tool));
    if (!rule->withValue) {
      if (equals != std::string::npos) throw UsageError(name + " takes no value" + seeHelp(tool));
      rule->flag();
    } else if (equals != std::string::npos) {
      rule->withValue(word.substr(equals + 1));
    } else {
      if (i + 1 >= argc) throw UsageError(name + " needs a value" + seeHelp(tool));
      // The increment consumes the value, so a next word like "--batch" is not read as an option.
      rule->withValue(argv[++i]);
    }
  }
}

}  // namespace platform
