// An independent reading of the EEPROM bus: sigrok-cli's microwire and
// eeprom93xx decoders on the bench's VCD of a cellprog session that sends
// all seven instructions.
//
// The decoder takes the first rising clock after CS rises as the start bit,
// while the chip ignores rising edges before the start bit; so the leading
// pulse of every instruction is taken out of the trace first (the clock is
// held low from CS rising until the edge that carries the start bit). It
// closes a frame only when CS falls with the clock low, so it never sees the
// end of a WRITE, which leaves the clock high; the chip's own log covers
// that word.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cellprog_run.h"
#include "sigrok.h"

namespace {

using namespace cellprog_test;

// The VCD with the clock pulses before each start bit removed.
std::string withoutIgnoredPulses(const std::string& vcd) {
  std::istringstream in(vcd);
  std::ostringstream out;
  std::map<std::string, std::string> ids;  // name to VCD id
  bool body = false, cs = false, di = false, skIn = false, skOut = false, started = false;
  std::string pending;  // changes of the present time step
  auto emitSk = [&](bool level) {
    if (level != skOut) pending += std::string(level ? "1" : "0") + ids["SK"] + "\n";
    skOut = level;
  };
  for (std::string line; std::getline(in, line);) {
    if (!body) {
      std::istringstream fields(line);
      std::string word, size, id, name;
      if (fields >> word >> word >> size >> id >> name && line.rfind("$var", 0) == 0) ids[name] = id;
      out << line << "\n";
      if (line.rfind("$enddefinitions", 0) == 0) body = true;
      continue;
    }
    if (line.empty() || line[0] == '#' || line[0] == '$') {
      out << pending << line << "\n";
      pending.clear();
      continue;
    }
    bool level = line[0] == '1';
    std::string id = line.substr(1);
    if (id == ids["CS"]) {
      if (level && !cs) {
        started = false;
        emitSk(false);
      }
      cs = level;
      pending += line + "\n";
    } else if (id == ids["DI"]) {
      di = level;
      pending += line + "\n";
    } else if (id == ids["SK"]) {
      if (level && !skIn && cs && !started && di) started = true;
      skIn = level;
      emitSk(level && (started || !cs));
    } else {
      pending += line + "\n";
    }
  }
  out << pending;
  return out.str();
}

TEST(SigrokCheck, DecodersFindEveryInstructionCellprogSent) {
  if (!testsupport::sigrokAvailable()) GTEST_SKIP() << "sigrok-cli is not installed";
  std::string image;
  for (int cell = 0; cell < 64; ++cell) {
    char word[6];
    std::snprintf(word, sizeof word, "%04x ", 0x1000 + cell);
    image += word;
  }
  // READ 5, WRITE 1234 to 7, WRAL beef, ERASE 3, ERAL, EWDS, EWEN, then Esc.
  auto run = runCellprog("\"15\" Enter \" \" \"27\" Enter \"1234\" Enter \" \" \"3beef\" Enter \" \" "
                         "\"43\" Enter \" \" \"5 7 6 \" Esc",
                         {"--eeprom", "chip.txt"}, {{"chip.txt", image}});
  ASSERT_EQ(run.bench.status, 0) << run.bench.errors;

  std::string trace = (run.bench.folder / "decodable.vcd").string();
  std::ofstream(trace) << withoutIgnoredPulses(run.bench.file("signals.vcd"));
  std::vector<std::string> lines = testsupport::sigrokDecode(
      trace, "microwire:cs=CS:sk=SK:si=DI:so=DO,eeprom93xx:addresssize=6:wordsize=16", "eeprom93xx");

  // The start-up EWEN, then the session's instructions in order; the WRITE's
  // frame is never closed, so the decoder finds its word too short.
  std::vector<std::string> expected = {
      "Write enable",     "Read word",       "Address: 0x0005",      "Data: 0x1005",
      "Write word",       "Address: 0x0007", "Not enough word bits", "Write all memory",
      "Data: 0xbeef",     "Erase word",      "Address: 0x0003",      "Erase all memory",
      "Write disable",    "Write enable"};
  EXPECT_EQ(lines, expected);
  EXPECT_NE(run.bench.file("eeprom.log").find("WRITE 0x07 0x1234 done"), std::string::npos);
}

}  // namespace
