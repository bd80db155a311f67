/*
 * Checks the VCD writer by reading its text back: readVcd() turns a dump into maps of codes and
 * initial levels and lists of changes and ticks, and the tests compare those rather than raw text.
 * A signal is looked up by scope and name to get its code, and its levels are found under that
 * code. The writer buffers its text, so a dump is read only after finish() or the writer's
 * destructor has handed it to the string stream. The misuse test looks at exceptions alone.
 */
#include "trace/vcd_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {
namespace {

// What a VCD says, read back with the format's own rules.
struct ReadVcd {
  std::string timescale;
  std::map<std::string, std::string> codes;  // "scope.name" or "name" -> identifier code
  std::map<std::string, bool> initial;       // code -> level in $dumpvars
  struct Change {
    long long tick;
    std::string code;
    bool level;
    bool operator==(const Change&) const = default;
  };
  std::vector<Change> changes;   // after $dumpvars
  // Kept apart from the changes because finish() may write a tick with no change after it.
  std::vector<long long> ticks;  // every #tick line
  bool definitionsEnded = false;
  bool scopesBalanced = true;
};

// Splits the text at whitespace and lets each keyword take the words that belong to it. Words no
// branch knows, such as $version and its text, fall through unused.
ReadVcd readVcd(const std::string& text) {
  ReadVcd vcd;
  std::istringstream in(text);
  std::vector<std::string> scopes;
  bool inDumpvars = false;
  // Stays -1 until a #tick line is seen, so a change written before the first one would show up in
  // the comparison.
  long long tick = -1;
  for (std::string word; in >> word;) {
    if (word == "$timescale") {
      in >> vcd.timescale;
    } else if (word == "$scope") {
      std::string type, name;
      in >> type >> name;
      scopes.push_back(name);
    } else if (word == "$upscope") {
      if (scopes.empty()) vcd.scopesBalanced = false;
      else scopes.pop_back();
    } else if (word == "$var") {
      // These words must be taken here: left to the loop, the width 1 would count as a value
      // change and the code # as a tick.
      std::string type, width, code, name;
      in >> type >> width >> code >> name;
      EXPECT_EQ(type, "wire");
      EXPECT_EQ(width, "1");
      vcd.codes[scopes.empty() ? name : scopes.back() + "." + name] = code;
    } else if (word == "$enddefinitions") {
      vcd.definitionsEnded = true;
      vcd.scopesBalanced = vcd.scopesBalanced && scopes.empty();
    } else if (word == "$dumpvars") {
      EXPECT_TRUE(vcd.definitionsEnded);
      inDumpvars = true;
    } else if (word == "$end" && inDumpvars) {
      // Other sections end with $end too; only the one closing $dumpvars matters, as value lines
      // after it are changes.
      inDumpvars = false;
    } else if (word[0] == '#') {
      tick = std::stoll(word.substr(1));
      vcd.ticks.push_back(tick);
    } else if (word[0] == '0' || word[0] == '1') {
      const bool level = word[0] == '1';
      if (inDumpvars) vcd.initial[word.substr(1)] = level;
      else vcd.changes.push_back({tick, word.substr(1), level});
    }
  }
  return vcd;
}

TEST(VcdWriter, HeaderDeclaresEverySignalInItsScopeWithItsInitialLevel) {
  std::ostringstream out;
  {
    VcdWriter vcd(out, VcdWriter::Timescale::Microsecond);
    // The name cs appears in two scopes with opposite levels, so a mix-up of scopes would fail the
    // level check below.
    vcd.declare("cs", false, "eeprom");
    vcd.declare("do", true, "eeprom");
    vcd.declare("clk", false, "sender");
    vcd.declare("cs", true, "sender");
    vcd.declare("top", true);
    vcd.finish(0);
  }
  const ReadVcd vcd = readVcd(out.str());
  EXPECT_EQ(vcd.timescale, "1us");
  EXPECT_TRUE(vcd.definitionsEnded);
  EXPECT_TRUE(vcd.scopesBalanced);
  const std::map<std::string, bool> expected = {
      {"eeprom.cs", false}, {"eeprom.do", true}, {"sender.clk", false}, {"sender.cs", true}, {"top", true}};
  ASSERT_EQ(vcd.codes.size(), expected.size());
  for (const auto& [name, level] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(vcd.codes.count(name));
    EXPECT_EQ(vcd.initial.at(vcd.codes.at(name)), level);
  }
  // finish(0) adds no second #0, since the $dumpvars tick already stands for it.
  EXPECT_EQ(vcd.ticks, std::vector<long long>{0});
  EXPECT_TRUE(vcd.changes.empty());
}

TEST(VcdWriter, WritesATickOnlyWhenALevelChanges) {
  std::ostringstream out;
  VcdWriter vcd(out);
  const VcdWriter::Signal a = vcd.declare("a", false);
  const VcdWriter::Signal b = vcd.declare("b", false);
  vcd.change(0, b, true);  // at time 0: the initial level
  vcd.change(100, a, true);
  vcd.change(100, b, true);  // b unchanged
  vcd.change(250, a, false);
  vcd.change(250, a, true);  // back within the same tick
  vcd.change(300, b, false);
  // Adds #1000 though nothing changes there; #250 is missing because a ends that tick at its
  // written level.
  vcd.finish(1000);

  const ReadVcd read = readVcd(out.str());
  EXPECT_EQ(read.timescale, "1ns");
  const std::string codeA = read.codes.at("a"), codeB = read.codes.at("b");
  EXPECT_FALSE(read.initial.at(codeA));
  EXPECT_TRUE(read.initial.at(codeB));
  const std::vector<ReadVcd::Change> expected = {{100, codeA, true}, {300, codeB, false}};
  EXPECT_EQ(read.changes, expected);
  EXPECT_EQ(read.ticks, (std::vector<long long>{0, 100, 300, 1000}));
}

TEST(VcdWriter, MicrosecondScaleRoundsTimesDown) {
  std::ostringstream out;
  VcdWriter vcd(out, VcdWriter::Timescale::Microsecond);
  const VcdWriter::Signal a = vcd.declare("a", false);
  vcd.change(1999, a, true);
  vcd.change(2500, a, false);
  // 1999 / 1000 gives tick 1, while 2500 and 2999 both give tick 2, so #2 is already out when
  // finish() looks for a later tick.
  vcd.finish(2999);
  const ReadVcd read = readVcd(out.str());
  const std::vector<ReadVcd::Change> expected = {{1, "!", true}, {2, "!", false}};
  EXPECT_EQ(read.codes.at("a"), "!");
  EXPECT_EQ(read.changes, expected);
  EXPECT_EQ(read.ticks.back(), 2) << "finish in the last tick written adds none";
}

TEST(VcdWriter, DestructorWritesWhatIsPending) {
  std::ostringstream out;
  {
    VcdWriter vcd(out);
    const VcdWriter::Signal a = vcd.declare("a", false);
    // Tick 5 is still pending when the block ends: this call only wrote the header and the levels
    // at tick 0.
    vcd.change(5, a, true);
  }
  const ReadVcd read = readVcd(out.str());
  ASSERT_EQ(read.changes.size(), 1u);
  EXPECT_EQ(read.changes[0].tick, 5);
}

TEST(VcdWriter, ManySignalsGetDistinctPrintableCodes) {
  std::ostringstream out;
  VcdWriter vcd(out);
  // One character gives 94 codes, so signals 94 to 199 need two.
  for (int i = 0; i < 200; ++i) vcd.declare("s" + std::to_string(i), false);
  vcd.finish(0);
  std::vector<std::string> codes;
  for (const auto& [name, code] : readVcd(out.str()).codes) {
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) { return c >= '!' && c <= '~'; })) << code;
    codes.push_back(code);
  }
  ASSERT_EQ(codes.size(), 200u);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
}

TEST(VcdWriter, RejectsMisuse) {
  std::ostringstream out;
  VcdWriter vcd(out);
  const VcdWriter::Signal a = vcd.declare("a", false, "m");
  EXPECT_THROW(vcd.declare("two words", false), std::invalid_argument);
  EXPECT_THROW(vcd.declare("", false), std::invalid_argument);
  EXPECT_THROW(vcd.declare("a", false, "m"), std::invalid_argument);
  EXPECT_NO_THROW(vcd.declare("a", false));  // same name, other scope
  vcd.change(10, a, true);
  EXPECT_THROW(vcd.change(9, a, false), std::invalid_argument);
  vcd.change(20, a, false);  // a later tick: the header goes out
  EXPECT_THROW(vcd.declare("late", false), std::logic_error);
}

}  // namespace
}  // namespace bench
