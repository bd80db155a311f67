/*
 * Runs readCommandLine over short word lists and compares a transcript of the callbacks, so that
 * one string shows both the values and their order. The helper returns the refusal's text instead
 * when UsageError is thrown, dropping what was seen until then.
 */
#include "command_line/option_reader.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// What a tool with --out VALUE and --batch saw of `words`, as one line, or
// the refusal.
std::string read(std::vector<std::string> words) {
  // Reading starts at index 1, so a program name must fill index 0.
  words.insert(words.begin(), "tool");
  std::vector<char*> argv;
  // The pointers refer into words, which must not change size after this loop.
  for (std::string& w : words) argv.push_back(w.data());
  std::string seen;
  const std::vector<OptionRule> rules = {
      {"--out", [&](const std::string& v) { seen += "out[" + v + "] "; }, nullptr},
      {"--batch", nullptr, [&] { seen += "batch "; }},
  };
  try {
    readCommandLine(static_cast<int>(argv.size()), argv.data(), "tool", rules,
                    [&](const std::string& w) { seen += "word[" + w + "] "; });
  } catch (const UsageError& e) {
    return e.what();
  }
  return seen;
}

TEST(OptionReader, TakesAValueAfterAnEqualsSignOrAsTheNextWord) {
  EXPECT_EQ(read({"--out=a=b", "--batch", "x", "--out", "-", "y"}), "out[a=b] batch word[x] out[-] word[y] ");
  EXPECT_EQ(read({"--out=", "-"}), "out[] word[-] ");
  // A word that is itself an option still counts as the value.
  EXPECT_EQ(read({"--out", "--batch"}), "out[--batch] ");
}

TEST(OptionReader, RefusesInOneLineThatSaysWhy) {
  EXPECT_EQ(read({"x", "--ot", "y"}), "unknown option --ot: did you mean --out? (see tool --help)");
  EXPECT_EQ(read({"--frob=1"}), "unknown option --frob (see tool --help)");
  // The escape byte must come back as four visible characters.
  EXPECT_EQ(read({"--bat\x1b[2J"}), "unknown option --bat\\x1b[2J (see tool --help)");
  EXPECT_EQ(read({"--batch=yes"}), "--batch takes no value (see tool --help)");
  EXPECT_EQ(read({"x", "--out"}), "--out needs a value (see tool --help)");
}

}  // namespace
}  // namespace platform
