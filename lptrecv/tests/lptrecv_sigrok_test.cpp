// An independent reading of the frame sender's lines: the project's sigrok
// decoder lptframe, run by sigrok-cli on the bench's trace of an lptrecv run,
// must find the frames that were sent, good and faulty, and agree with what
// lptrecv printed.
#include <gtest/gtest.h>

#include "bench_harness.h"
#include "sigrok.h"

namespace {

// The screen's rows as one line of text, as the program printed it.
std::string printed(const nlohmann::json& screen) {
  std::string text;
  for (const auto& row : screen) {
    std::string line = row.get<std::string>();
    text += line + std::string(80 - line.size(), ' ');
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A frame annotation as lptrecv prints it: "0x5a" as "5a ", an error by its
// name, without the data the decoder gives with it.
std::string asPrinted(const std::string& frame) {
  if (frame.starts_with("0x")) {
    std::string digits = frame.substr(2);
    return (digits[0] == '0' ? digits.substr(1) : digits) + " ";
  }
  return frame.substr(0, frame.find(','));
}

TEST(LptrecvSigrok, TheDecoderFindsTheFramesSentAndWhatLptrecvPrinted) {
  if (!testsupport::sigrokAvailable()) GTEST_SKIP() << "sigrok-cli is not installed";
  auto run = testsupport::runBench(
      {"--frames", "frames.txt", "--keys", "keys.txt", "lptrecv"},
      {{"frames.txt", "48 badstart:ff 65 badparity:41 badstop:42 bits:1 00 high=8us low=20us 7f pause=1ms a5"},
       {"keys.txt", "@0.5 Enter"}});
  ASSERT_EQ(run.status, 0) << run.errors;

  std::vector<std::string> frames =
      testsupport::sigrokDecode((run.folder / "out" / "signals.vcd").string(), "lptframe:clk=CLK:data=DATA",
                                "lptframe=byte:start-error:parity-error:stop-error");
  // badstart:ff is eleven cycles of 1, each taken as a start bit; the parity
  // error leaves its stop bit, taken as the next start bit.
  std::vector<std::string> expected = {"0x48"};
  expected.insert(expected.end(), 11, "Start Bit Error");
  expected.insert(expected.end(), {"0x65", "Parity Error, data 0x41", "Start Bit Error", "Stop Bit Error, data 0x42",
                                   "Start Bit Error", "0x00", "0x7f", "0xa5"});
  EXPECT_EQ(frames, expected);

  std::string decoded;
  for (const std::string& frame : frames) decoded += asPrinted(frame);
  EXPECT_EQ(printed(run.program()["screen"]), decoded.substr(0, decoded.find_last_not_of(' ') + 1));
}

}  // namespace
