// The PCs are built from a plan alone: one made in memory, whose input files
// exist nowhere, gives PCs with exactly its keys, chip contents, frames and
// serial wiring.
#include "pc_assembly/pc_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/key_feed.h"
#include "pc_assembly/serial_wiring.h"
#include "scripts/frame_script.h"

namespace bench {
namespace {

bool anyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

RunPlan planInMemory() {
  RunPlan plan;
  ProgramPlan chip{"cellprog", "/nowhere/cellprog", {}, std::nullopt, erasedEepromImage()};
  chip.eeprom->at(5) = 0x1234;
  chip.keys = {{kWhenAsked, KeyEvent::Kind::Key, {'1'}}, {2 * kSecond, KeyEvent::Kind::Key, {27}}};
  ProgramPlan frames{
      "lptrecv", "/nowhere/lptrecv", {}, parseFrameScript("a5 badparity:3c", "frames.txt"), std::nullopt};
  plan.programs = {chip, frames};
  plan.peers = {{{2, 1}, PeerScript{{{0, 12, {'h', 'i'}}}, 12, false, false}}};
  plan.cuts = {{{2, 1}, 1 * kSecond, 3 * kSecond}};
  plan.inputFiles = {"/nowhere/keys.txt", "/nowhere/chip.txt", "/nowhere/frames.txt", "/nowhere/peer.txt"};
  return plan;
}

TEST(PcAssembly, BuildsThePlansPcsWithoutReadingAFile) {
  Assembly assembly = assemblePcs(planInMemory());
  ASSERT_EQ(assembly.setups.size(), 2u);
  EXPECT_EQ(assembly.setups[0].path, "/nowhere/cellprog");

  // The keys, typed ahead and at their time.
  KeyFeed& keys = assembly.setups[0].keys;
  std::optional<KeyFeed::Code> first = keys.take(), second = keys.take();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->code, '1');
  EXPECT_EQ(first->at, KeyFeed::kTypedAhead);
  EXPECT_EQ(second->code, 27);
  EXPECT_EQ(second->at, 2 * kSecond);
  EXPECT_FALSE(keys.take());

  // The chip holds the image, and an image makes it in use from the start.
  std::vector<std::string> chipPanel = assembly.setups[0].pc->describe(0);
  EXPECT_TRUE(anyLineHas(chipPanel, "ffff ffff ffff ffff ffff 1234 ffff ffff")) << testing::PrintToString(chipPanel);
  EXPECT_NE(assembly.leftBehind(0, 0).find("93C46 "), std::string::npos);

  // The frame sender has program 2's printer port, and the peer its COM1.
  EXPECT_NE(assembly.leftBehind(1, 0).find("frames sent 0 of 2, errors injected 0 of 1"), std::string::npos)
      << assembly.leftBehind(1, 0);
  std::vector<std::string> serialPanel = assembly.serial->describe(2, 0);
  EXPECT_TRUE(anyLineHas(serialPanel, "scripted peer")) << testing::PrintToString(serialPanel);

  // The cut and its end are timed actions of the run, beside the peer's.
  auto at = [&](Time t) {
    return std::count_if(assembly.actions.begin(), assembly.actions.end(),
                         [t](const TimedAction& a) { return a.at == t; });
  };
  EXPECT_EQ(at(1 * kSecond), 1);
  EXPECT_EQ(at(3 * kSecond), 1);
}

}  // namespace
}  // namespace bench
