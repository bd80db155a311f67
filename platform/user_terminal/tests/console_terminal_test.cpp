// The console as tmux, a terminal emulator nobody here wrote, shows it and
// types into it.
#include <gtest/gtest.h>
#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/cp866.h"
#include "tmux_session.h"

namespace platform {
namespace {

using testsupport::TmuxSession;
using testsupport::tmuxAvailable;

// Each test works in a temporary directory named after its process and removed afterwards. When
// tmux is missing, SetUp skips the test before dir_ is set, and TearDown, which still runs, finds
// nothing to remove at the empty path.
class ConsoleOnTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    dir_ = std::filesystem::temp_directory_path() / ("console-tmux-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The probe with the locale variables unset, as in a bare login.
  std::string probe(const std::string& args) const {
    // The result is a line of shell joined without quoting, so args may hold shell syntax: one
    // test passes a redirection of standard output.
    return std::string("env -u LC_ALL -u LC_CTYPE -u LANG ") + CONSOLE_PROBE + " " + args;
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  // The key codes the probe wrote, after the '!' that ends it.
  std::vector<int> codes(TmuxSession& tmux) {
    // The probe must have ended before its file is read, or codes not yet written would be missed.
    // So this is called once, after the last key.
    tmux.sendText("!");
    EXPECT_EQ(tmux.waitForEnd(), 0);
    std::vector<int> result;
    std::ifstream in(path("codes"));
    for (int code; in >> code;) result.push_back(code);
    return result;
  }

  std::filesystem::path dir_;
};

// Code page 866 bytes of UTF-8 text, by the C library's converter.
std::vector<int> cp866Bytes(const std::string& utf8) {
  iconv_t converter = iconv_open("CP866", "UTF-8");
  // As many bytes as the input has are enough, since a code page 866 character takes one byte and
  // its UTF-8 form at least one. For Ж two bytes go in and one comes out, outLeft ends at 1, and
  // the resize below cuts out to one byte.
  std::string in = utf8, out(utf8.size(), '\0');
  char* inPointer = in.data();
  char* outPointer = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  // Read as unsigned, since a byte from 0x80 up would become a negative int where char is signed.
  return std::vector<int>(reinterpret_cast<const unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(out.data()) + out.size());
}

TEST_F(ConsoleOnTmux, KeysArriveAsDosCodes) {
  TmuxSession tmux(probe("keys " + path("codes")), 100, 30);
  ASSERT_TRUE(tmux.waitFor("ready")) << tmux.capture();
  tmux.sendKeys("Enter Escape");
  // A key right behind Esc would make it Alt: wait out the escape delay.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Ctrl-C, Ctrl-S and Ctrl-Z must arrive as 3, 19 and 26 rather than interrupt the probe, hold
  // its output or suspend it.
  tmux.sendKeys("BSpace Tab C-a C-c C-s C-z Up Down Left Right Home End PPage NPage IC DC");
  tmux.sendKeys("F1 F5 F10 F11 F12 M-x M-Q M-1 M-= M-Up");
  tmux.sendText("aZ5");
  // A key without a character gives two numbers, 0 and a second code: Up gives 0, 0x48 and Alt-x
  // gives 0, 0x2D.
  EXPECT_EQ(codes(tmux),
            (std::vector<int>{13, 27,   8, 9,    1, 3,    19, 26,   0, 0x48, 0, 0x50, 0,   0x4B, 0,  0x4D, 0, 0x47,
                              0,  0x4F, 0, 0x49, 0, 0x51, 0,  0x52, 0, 0x53, 0, 0x3B, 0,   0x3F, 0,  0x44, 0, 0x85,
                              0,  0x86, 0, 0x2D, 0, 0x10, 0,  0x78, 0, 0x83, 0, 0x98, 'a', 'Z',  '5'}));
}

TEST_F(ConsoleOnTmux, TypedCyrillicArrivesInCodePage866) {
  const std::string letters = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё";
  TmuxSession tmux(probe("keys " + path("codes")), 100, 30);
  ASSERT_TRUE(tmux.waitFor("ready")) << tmux.capture();
  tmux.sendText(letters);
  // The expected bytes come from the C library, so a mistake in the console's own conversion
  // cannot hide in both sides.
  EXPECT_EQ(codes(tmux), cp866Bytes(letters));
}

TEST_F(ConsoleOnTmux, EveryGlyphIsDrawnAndReadsBackAsItsByte) {
  TmuxSession tmux(probe("glyphs " + path("codes")), 100, 30);
  ASSERT_TRUE(tmux.waitFor("ready")) << tmux.capture();
  std::vector<std::string> rows;
  std::istringstream lines(tmux.capture());
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[0], "Привет, probe");
  // Rows 3 to 6 of the terminal hold the glyphs, 80 a row.
  std::u32string shown;
  for (int row = 2; row < 6; ++row) {
    std::u32string text;
    for (size_t i = 0; i < rows[row].size();) {  // UTF-8 to code points
      unsigned char lead = static_cast<unsigned char>(rows[row][i]);
      int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      // The shift leaves the lead byte's payload bits. For Ж, bytes 0xD0 0x96, the mask is 0x7F >>
      // 2 = 0x1F and leaves 0x10; the next byte adds 0x16, giving 0x416.
      char32_t c = length == 1 ? lead : lead & (0x7F >> length);
      for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(rows[row][i + k]) & 0x3F);
      text += c;
      i += static_cast<size_t>(length);
    }
    if (row < 5) text.resize(80, U' ');  // tmux trims trailing blanks
    shown += text;
  }
  std::vector<int> expected, read;
  // Four control codes are left out and 0 shows as a blank, so 252 glyphs remain: three full rows
  // of 80 and 12 on the last, which is why that row is not padded.
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != 7 && byte != 8 && byte != 10 && byte != 13) expected.push_back(byte == 0 ? ' ' : byte);
  }
  for (char32_t c : shown) read.push_back(unicodeToCp866(c));
  EXPECT_EQ(read, expected);
}

TEST_F(ConsoleOnTmux, ASmallTerminalGetsAMessageUntilResized) {
  TmuxSession tmux(probe("keys " + path("codes")), 70, 20);
  ASSERT_TRUE(tmux.waitFor("The terminal is 70 by 20; the screen needs 80 by 25: make it larger.")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("probe"), std::string::npos);
  tmux.resize(90, 26);
  EXPECT_TRUE(tmux.waitFor("Привет, probe")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("larger"), std::string::npos);
  // One column short with enough rows: a single dimension below the minimum is enough to bring the
  // message back.
  tmux.resize(79, 25);
  EXPECT_TRUE(tmux.waitFor("The terminal is 79 by 25")) << tmux.capture();
}

TEST_F(ConsoleOnTmux, CtrlRightBracketLeavesTheLastScreen) {
  TmuxSession tmux("echo before; " + probe("wait"), 100, 30);
  ASSERT_TRUE(tmux.waitFor("ready")) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 130);  // and the shell around it went on
  std::string shown = tmux.capture();
  // Finding the text at position 0 means the screen starts with it. The time after it differs from
  // run to run and is not compared.
  EXPECT_EQ(
      shown.rfind("before\nПривет, probe\n╔═╗ ready\n[console_probe ended: stopped, the user left with Ctrl-], at ", 0),
      0u)
      << shown;
}

TEST_F(ConsoleOnTmux, StandardOutputToAFileIsUtf8TextWhileTheScreenIsDrawn) {
  TmuxSession tmux(probe("print > " + path("out.txt")), 100, 30);
  EXPECT_EQ(tmux.waitForEnd(), 0);
  std::ifstream in(path("out.txt"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "line 1 пример\nline 2 пример\nline 3 пример\n");
  // The redirected lines must show on the screen as well as in the file.
  std::string shown = tmux.capture();
  EXPECT_NE(shown.find("Привет, probe"), std::string::npos) << shown;
  EXPECT_NE(shown.find("line 3 пример"), std::string::npos) << shown;
}

}  // namespace
}  // namespace platform
