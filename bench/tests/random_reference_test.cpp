// The fast bench against its plain mode on runs made from seeds: keys at
// random times, peers, cuts and frames, each run made both ways and every
// record compared. The runs are short in virtual time where a program polls
// without pause (the plain bench answers each read with a round trip) and
// longer where it waits. A failure names the seed, the run and the first
// line that differs; PCSUITE_REFERENCE_SEED=N runs that seed alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "reference_check.h"

namespace {

// A run: its arguments and the scripts it reads.
struct Script {
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
};

// Picks from a seed. The engine's output is fixed by the standard, and the
// picks are made from it here, so a seed gives the same run everywhere.
class Picker {
 public:
  explicit Picker(uint64_t seed) : engine_(seed) {}
  int between(int lo, int hi) { return lo + static_cast<int>(engine_() % static_cast<uint64_t>(hi - lo + 1)); }
  bool chance(int percent) { return between(1, 100) <= percent; }
  template <class T>
  const T& oneOf(const std::vector<T>& choices) {
    return choices[static_cast<size_t>(between(0, static_cast<int>(choices.size()) - 1))];
  }

 private:
  std::mt19937_64 engine_;
};

// A time in microseconds as seconds, for a script.
std::string seconds(int us) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%06d", us / 1'000'000, us % 1'000'000);
  return text;
}

std::string hexWord(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// Keys typed from `from` on, up to `until` (us): characters now and then.
std::string typing(Picker& pick, int from, int until, int mostGapUs) {
  std::string keys;
  for (int t = from + pick.between(0, mostGapUs); t < until; t += pick.between(1, mostGapUs)) {
    keys += " @" + seconds(t) + " ";
    if (pick.chance(10)) keys += "Enter";
    else keys += std::string("\"") + static_cast<char>(pick.between('a', 'z')) + "\"";
  }
  return keys;
}

Script cellprog(Picker& pick) {
  Script run{{"--keys", "keys.txt"}, {}};
  if (pick.chance(70)) {
    std::string image;
    for (int cell = 0; cell < 64; ++cell) image += hexWord(pick.between(0, 0xFFFF)) + (cell % 8 == 7 ? "\n" : " ");
    run.files["chip.txt"] = image;
    run.args.insert(run.args.end(), {"--eeprom", "chip.txt"});
  }
  auto address = [&] { return std::to_string(pick.chance(10) ? pick.between(63, 99) : pick.between(0, 62)); };
  std::string keys;
  int t = 0;
  for (int step = pick.between(1, 6); step > 0; --step) {
    // Keys come at a time of their own, or are typed ahead.
    if (pick.chance(70)) keys += " @" + seconds(t += pick.between(1, 600'000));
    switch (pick.between(1, 7)) {
      case 1: keys += " \"1\" \"" + address() + "\" Enter \"" + address() + "\" Enter"; break;
      case 2:
        keys += " \"2\" \"" + address() + "\" Enter \"" + address() + "\" Enter \"" + hexWord(pick.between(0, 0xFFFF)) +
                "\" Enter";
        break;
      case 3:
        keys += " \"3\" \"" + (pick.chance(20) ? std::string("zz") : hexWord(pick.between(0, 0xFFFF))) +
                "\" Enter \"abcd\" Enter";
        break;
      case 4: keys += " \"4\" \"" + address() + "\" Enter \"" + address() + "\" Enter"; break;
      case 5: keys += " \"5\""; break;
      case 6: keys += " \"6\""; break;
      case 7: keys += " \"7\""; break;
    }
    keys += " @" + seconds(t += pick.between(1, 300'000)) + " Space";
  }
  if (pick.chance(70)) keys += " Esc";
  run.files["keys.txt"] = keys;
  run.args.push_back("cellprog");
  return run;
}

// The speed menu's choice: mostly the same on both ends.
std::string speedChoice(Picker& pick) { return std::to_string(pick.chance(70) ? 5 : pick.between(1, 9)); }

// A terminal's keys: the port and speed, typing, then Esc at `endUs` and a
// key for its last question.
std::string terminalKeys(Picker& pick, const std::string& speed, int endUs, int mostGapUs) {
  return "\"1\" Enter \"" + speed + "\" Enter" + typing(pick, 0, endUs, mostGapUs) + " @" + seconds(endUs) + " Esc @" +
         seconds(endUs + 100'000) + " Space";
}

// Cuts of the line on program 1's COM1 within `spanUs`.
void addCuts(Picker& pick, Script& run, int spanUs) {
  for (int cut = pick.between(0, 2); cut > 0; --cut) {
    int from = pick.between(0, spanUs), to = from + pick.between(1, spanUs / 2);
    run.args.insert(run.args.end(), {"--cut", "1:1@" + seconds(from) + "-" + seconds(to)});
  }
}

// Two terminals on a null-modem line. comchat polls without pause, so its
// runs are short.
Script terminalPair(Picker& pick) {
  const bool watch = pick.chance(50);
  const int span = watch ? pick.between(300'000, 1'000'000) : pick.between(50'000, 120'000);
  const int gap = watch ? 300'000 : 30'000;
  const std::string speed = speedChoice(pick);
  Script run{{"--line", "1:1-2:1", "--keys", "1:k1.txt", "--keys", "2:k2.txt"}, {}};
  run.files["k1.txt"] = terminalKeys(pick, speed, span, gap);
  run.files["k2.txt"] =
      terminalKeys(pick, pick.chance(80) ? speed : speedChoice(pick), span + pick.between(0, gap), gap);
  addCuts(pick, run, span);
  run.args.insert(run.args.end(), {"--until", seconds(span + 2 * gap + 200'000)});
  const char* program = watch ? "comwatch" : "comchat";
  run.args.insert(run.args.end(), {program, program});
  return run;
}

// A terminal against a scripted peer, with cuts.
Script terminalWithPeer(Picker& pick) {
  const bool watch = pick.chance(70);
  const int span = watch ? pick.between(500'000, 2'000'000) : pick.between(50'000, 120'000);
  const int gap = watch ? 300'000 : 30'000;
  std::string peer = "speed=" + pick.oneOf<std::string>({"9600", "9600", "2400", "19200", "115200"});
  if (pick.chance(70)) peer += " echo-nul";
  for (int t = pick.between(0, gap); t < span; t += pick.between(1, gap)) {
    peer += " @" + seconds(t) + " ";
    peer += pick.chance(20) ? std::string("\"burst of text\"") : "0x" + hexWord(pick.between(0, 255)).substr(2);
  }
  Script run{{"--peer", "1:1:peer.txt", "--keys", "keys.txt"}, {{"peer.txt", peer}}};
  run.files["keys.txt"] = terminalKeys(pick, speedChoice(pick), span, gap);
  addCuts(pick, run, span);
  run.args.insert(run.args.end(), {"--until", seconds(span + 2 * gap + 200'000)});
  run.args.push_back(watch ? "comwatch" : "comchat");
  return run;
}

// lptrecv polls without pause: a tenth of a second or so of frames.
Script lptrecv(Picker& pick) {
  std::string frames;
  const int end = pick.between(10'000, 60'000);
  for (int token = pick.between(1, 40); token > 0; --token) {
    switch (pick.between(1, 12)) {
      case 1: frames += " high=" + pick.oneOf<std::string>({"8us", "20us", "50us", "200us"}); break;
      case 2: frames += " low=" + pick.oneOf<std::string>({"8us", "20us", "50us", "200us"}); break;
      case 3: frames += " badstart:" + hexWord(pick.between(0, 255)).substr(2); break;
      case 4: frames += " badparity:" + hexWord(pick.between(0, 255)).substr(2); break;
      case 5: frames += " badstop:" + hexWord(pick.between(0, 255)).substr(2); break;
      case 6: {
        frames += " bits:";
        for (int bit = pick.between(1, 12); bit > 0; --bit) frames += pick.chance(50) ? "1" : "0";
        break;
      }
      case 7: frames += " pause=" + std::to_string(pick.between(1, 3000)) + "us"; break;
      default: frames += " " + hexWord(pick.between(0, 255)).substr(2); break;
    }
  }
  std::string keys = pick.chance(20) ? " @" + seconds(pick.between(1, end)) + " OBF" : "";
  keys += " @" + seconds(end) + " Enter";
  return {{"--frames", "frames.txt", "--keys", "keys.txt", "lptrecv"}, {{"frames.txt", frames}, {"keys.txt", keys}}};
}

Script kbdset(Picker& pick) {
  return {{"--keys", "keys.txt", "--until", seconds(pick.between(500'000, 7'000'000)), "kbdset"},
          {{"keys.txt", " @" + seconds(pick.between(0, 6'000'000)) + " Enter"}}};
}

Script runOfSeed(uint64_t seed) {
  Picker pick(seed);
  switch (pick.between(1, 6)) {
    case 1: return cellprog(pick);
    case 2: return terminalPair(pick);
    case 3:
    case 4: return terminalWithPeer(pick);
    case 5: return lptrecv(pick);
    default: return kbdset(pick);
  }
}

std::string described(uint64_t seed, const Script& run) {
  std::ostringstream text;
  text << "seed " << seed << ": pcbench";
  for (const std::string& a : run.args) text << " " << a;
  for (const auto& [name, content] : run.files) text << "\n  " << name << ": " << content.substr(0, 2000);
  return text.str();
}

// The seeds go in shards, which ctest runs side by side; within one, a run
// at a time, since the plain bench's two sides each keep a core busy.
constexpr uint64_t kShards = 6;
constexpr uint64_t kSeedsPerShard = 50;

class RandomRuns : public testing::TestWithParam<uint64_t> {};

TEST_P(RandomRuns, MatchTheReference) {
  std::vector<uint64_t> seeds;
  if (const char* only = std::getenv("PCSUITE_REFERENCE_SEED")) {
    if (GetParam() != 0) GTEST_SKIP() << "PCSUITE_REFERENCE_SEED runs in the first shard";
    seeds.push_back(std::strtoull(only, nullptr, 10));
  } else {
    for (uint64_t i = 0; i < kSeedsPerShard; ++i) seeds.push_back(GetParam() * kSeedsPerShard + i + 1);
  }
  for (uint64_t seed : seeds) {
    const Script run = runOfSeed(seed);
    EXPECT_EQ(testsupport::differenceFromReference(run.args, run.files), "") << described(seed, run);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomRuns, testing::Range(uint64_t{0}, kShards));

}  // namespace
