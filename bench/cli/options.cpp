/*
 * Turns the command line into an Options in one pass from left to right, throwing UsageError at
 * the first argument that does not fit. Options with a structured value hand it to a small parser
 * of their own, and those naming a port share portName, which cuts the N:K off the front and
 * leaves the rest to its caller. Program numbers given with --keys, --frames and --eeprom are
 * checked once the pass is over, because options may stand before the programs they refer to.
 */
#include "cli/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scripts/decimal_time.h"

namespace bench {

namespace {

// A prefix counts as a program number only when everything before the first colon is digits:
// "2:keys.txt" gives program 2 and "keys.txt", while "keys.txt", "a:b" and ":x" go whole to
// program 1. A file whose own name starts that way needs the number spelled out: "1:2:x" gives
// program 1 and "2:x".
PerProgramFile perProgram(const std::string& option, const std::string& value) {
  size_t colon = value.find(':');
  if (colon != std::string::npos && colon > 0 &&
      value.find_first_not_of("0123456789") == colon) {
    int program = std::atoi(value.substr(0, colon).c_str());
    if (program < 1) throw UsageError(option + ": program numbers start at 1: " + value);
    return {program, value.substr(colon + 1)};
  }
  return {1, value};
}

// Stores the words as it goes, so a faulty one throws with those before it already written; the
// array is of use only when the call returns.
void parseBiosCom(const std::string& value, uint16_t words[4]) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = value.find(',', start);
    // A comma has to follow each of the first three words and none the fourth: "3f8,2f8,0" fails
    // at i = 2, where one is missing, and "3f8,2f8,0,0,0" at i = 3, where there is one too many.
    if ((i < 3) != (end != std::string::npos))
      throw UsageError("--bios-com wants four hexadecimal words separated by commas: " + value);
    std::string word = value.substr(start, end == std::string::npos ? end : end - start);
    char* rest = nullptr;
    unsigned long v = std::strtoul(word.c_str(), &rest, 16);
    // The empty word needs its own test: strtoul gives 0 for it and leaves `rest` at the
    // terminating null, so "3f8,,0,0" would otherwise pass. The test of *rest catches trailing
    // characters, as in "3f8h".
    if (word.empty() || *rest != '\0' || v > 0xFFFF)
      throw UsageError("--bios-com: not a hexadecimal word: '" + word + "'");
    words[i] = static_cast<uint16_t>(v);
    start = end + 1;
  }
}

// "N:K" at the start of `text`; the rest is left in `rest`.
PortName portName(const std::string& option, const std::string& text, std::string& rest) {
  int program = 0, com = 0, used = 0;
  // %n stores how many characters were read and is not counted in sscanf's result, hence the 2.
  // From "1:1-2:1" this reads program 1 and COM 1 and sets `used` to 3, leaving "-2:1". What
  // follows the COM number is for the caller to judge.
  if (std::sscanf(text.c_str(), "%d:%d%n", &program, &com, &used) != 2 || program < 1 || com < 1 || com > 4)
    throw UsageError(option + " wants PROGRAM:COM (program from 1, COM 1 to 4): " + text);
  rest = text.substr(used);
  return {program, com};
}

// The text past the dash goes through portName a second time, and whatever that leaves in `end` is
// refused, so "1:1-2:1x" fails although both ports were read.
LineOption lineOption(const std::string& value) {
  std::string rest, end;
  PortName a = portName("--line", value, rest);
  if (rest.empty() || rest[0] != '-') throw UsageError("--line wants N:K-M:J: " + value);
  PortName b = portName("--line", rest.substr(1), end);
  if (!end.empty()) throw UsageError("--line wants N:K-M:J: " + value);
  return {a, b};
}

PeerOption peerOption(const std::string& value) {
  std::string rest;
  PortName port = portName("--peer", value, rest);
  // Two characters are the least that can remain, the colon and one of a file name, so "1:1:" is
  // refused. Only this colon is cut off; the file name may contain others.
  if (rest.size() < 2 || rest[0] != ':') throw UsageError("--peer wants N:K:FILE: " + value);
  return {port, rest.substr(1)};
}

CutOption cutOption(const std::string& value) {
  std::string rest;
  PortName port = portName("--cut", value, rest);
  size_t dash = rest.find('-');
  // Once `rest` is known to start with '@', the first dash is at index 1 or later, so dash - 1
  // below cannot wrap.
  if (rest.empty() || rest[0] != '@' || dash == std::string::npos) throw UsageError("--cut wants N:K@T1-T2: " + value);
  DecimalTime from = parseDecimalTime(rest.substr(1, dash - 1), kSecond);
  DecimalTime to = parseDecimalTime(rest.substr(dash + 1), kSecond);
  if (!from.problem.empty() || !to.problem.empty() || to.value <= from.value)
    throw UsageError("--cut wants N:K@T1-T2 with seconds T1 < T2: " + value);
  return {port, from.value, to.value};
}

}  // namespace

// Options that can be repeated add to their lists in the order given; the single ones, such as
// --until, or --batch against --interactive, keep the last value seen. --help does not end the
// pass: arguments after it are still parsed and can still throw.
Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and moves `i` past it, so that the loop does not read it as an
    // option or a program. Each call uses one up, which is why a branch that needs the value twice
    // keeps it in a variable. A leading dash makes no difference: "--out --batch" sets outDir to
    // "--batch".
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(arg + " needs a value (see pcbench --help)");
      return argv[++i];
    };
    // The test for an unknown option has to come after all the known ones, and what gets past it
    // is a program. It wants at least two characters, so a lone "-" counts as a program too.
    if (arg == "--help" || arg == "-h") o.help = true;
    else if (arg == "--keys") o.keys.push_back(perProgram(arg, value()));
    else if (arg == "--frames") o.frames.push_back(perProgram(arg, value()));
    else if (arg == "--eeprom") o.eeproms.push_back(perProgram(arg, value()));
    else if (arg == "--line") o.lines.push_back(lineOption(value()));
    else if (arg == "--peer") o.peers.push_back(peerOption(value()));
    else if (arg == "--cut") o.cuts.push_back(cutOption(value()));
    else if (arg == "--until") {
      std::string v = value();
      DecimalTime t = parseDecimalTime(v, kSecond);
      if (!t.problem.empty() || t.value <= 0) throw UsageError("--until wants a positive number of seconds: " + v);
      o.until = t.value;
    } else if (arg == "--watchdog") {
      std::string v = value();
      DecimalTime t = parseDecimalTime(v, kSecond);
      if (!t.problem.empty() || t.value <= 0) throw UsageError("--watchdog wants a positive number of seconds: " + v);
      // This limit is in real seconds, unlike `until`, so the parsed Time is divided back: "2.5"
      // is stored as 2.5. Casting before the division keeps the fraction.
      o.watchdogSeconds = static_cast<double>(t.value) / kSecond;
    } else if (arg == "--out") o.outDir = value();
    else if (arg == "--bios-com") parseBiosCom(value(), o.biosCom);
    else if (arg == "--batch") o.mode = Options::Mode::Scripted;
    else if (arg == "--interactive") o.mode = Options::Mode::Interactive;
    else if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + arg + " (see pcbench --help)");
    else o.programs.push_back(arg);
  }
  // With --help the list of programs may stay empty, so that "pcbench --help" gets through to the
  // caller.
  if (!o.help && o.programs.empty()) throw UsageError("no program given (see pcbench --help)");
  // "--keys 2:keys.txt comwatch" throws here: there is one program and the file is for the second.
  // perProgram has already refused 0, so only the upper bound is left to test.
  for (const auto* list : {&o.keys, &o.frames, &o.eeproms})
    for (const PerProgramFile& f : *list)
      if (f.program > static_cast<int>(o.programs.size()))
        throw UsageError("there is no program " + std::to_string(f.program) + " for " + f.path);
  return o;
}

// In a raw string literal quotes and backslashes stand as they are printed, so nothing in the text
// is to be escaped; a closing parenthesis followed directly by a double quote would end it. The
// literal has static storage, so the caller has nothing to free. Its syntax has to be kept in step
// with the parsers above.
const char* helpText() {
  return R"(pcbench: a simulated PC for the port-driving console programs.

usage: pcbench [options] PROGRAM...

Each PROGRAM (a deliverable's name: cellprog, comchat, comwatch, lptrecv,
kbdset; or a path to an executable) runs on a PC of its own, in virtual time.

options:
  --keys [N:]FILE     key script for program N (default 1). Text of tokens:
                        "text"     types its characters (UTF-8 here, code page
                                   866 codes to the program; \" and \\ escape)
                        Enter Esc Backspace Tab Space Up Down Left Right Home
                        End PgUp PgDn Ins Del F1..F12
                                   named keys, with the codes a PC keyboard
                                   gives (0 and a scan code for keys without one)
                        0xNN       a raw code
                        @SECONDS   the following keys arrive at that virtual
                                   time; keys before any @ are typed ahead and
                                   there when the program asks
                        OBF        raises the keyboard controller's output-
                                   buffer-full status bit (bit 0 of 0x64)
                        # ...      a comment to the end of the line
                      Each key arriving at a time also shows the keyboard
                      controller's input-buffer-full bit (bit 1 of 0x64)
                      briefly, as the BIOS does while it handles a key.
  --frames [N:]FILE   frame script for the sender on program N's printer
                      status lines (clock on bit 6, data on bit 5). Tokens:
                        a5         a good frame: start 0, eight data bits
                                   least significant first, odd parity, stop 1
                        badstart:a5 badparity:a5 badstop:a5
                                   the frame with that bit wrong
                        bits:0110  raw clock cycles, one per digit
                        high=50us low=50us
                                   the clock's high and low times (ns us ms s)
                        pause=2ms  idle (clock and data high) for that long
                        @SECONDS   what follows starts at that virtual time
  --eeprom [N:]FILE   the contents of the 93C46 on program N's printer port:
                      64 four-digit hexadecimal words, cell 0 first, blanks
                      and line ends between them (default: all ffff). The
                      chip is wired there (CS, SK, DI on data bits 0 to 2,
                      its supply from bits 3 and 4, DO on status bit 6)
                      unless --frames puts the frame sender there.
  --line N:K-M:J      joins program N's COMk and program M's COMj by a
                      null-modem cable. Each PC has a 16550 UART at each
                      non-zero word of the BIOS COM table (COMk is word k).
  --peer N:K:FILE     a scripted device on program N's COMk. Tokens:
                        "text" 0xNN   bytes to send, back to back
                        @SECONDS      what follows goes out at that time
                        speed=BPS     its speed (default 9600), 8N1
                        echo-nul      answers every NUL with a NUL
  --cut N:K@T1-T2     the line on program N's COMk carries nothing from T1
                      to T2 (seconds)
  --until SECONDS     virtual-time limit (default: 600 for a scripted run,
                      none for an interactive one). A scripted run ends
                      sooner when every program has ended or waits for a key
                      or an input that will never come. A program stopped at
                      the limit has done everything it did before it.
                      Without --out a scripted run prints a line per program
                      saying how and when it ended.
  --out DIR           writes, into DIR (created if missing):
                        program-N.json  name, how it ended (exit, return,
                                        terminated, signal, stopped), why,
                                        status, time (s), screen (25 UTF-8
                                        lines), cursor [column,row], window
                                        [left,top,right,bottom], stderr
                                        (what it wrote to standard error,
                                        also printed after the run)
                        ports.log       a line per port access: time in us,
                                        program, in|out, port, value (hex);
                                        "T N repeats K L" where a poll loop was
                                        skipped: program N's last L reads
                                        happened K more times, 1 us apart
                        eeprom.txt      the chip's final contents (as --eeprom)
                        eeprom.log      a line per instruction the chip
                                        decoded (time in us, name, address,
                                        data, done or ignored and why) and
                                        per broken timing rule (TIMING)
                        signals.vcd     CS, SK, DI and DO, for PulseView or
                                        sigrok-cli
                        line-N-K.log    per line (named after its first end),
                                        a line per character: start and end
                                        in us, from, to, byte
                        line-N-K.vcd    both ends' transmit data, for a
                                        logic analyser's UART decoder
                        keyboard.json   the bytes the keyboard received, its
                                        answers, typematic delay and rate,
                                        and its three lights
                      Records of program N > 1 carry "-N" in their names.
  --bios-com W1,W2,W3,W4
                      the BIOS COM table, hexadecimal (default 3f8,2f8,0,0)
  --watchdog SECONDS  real time without virtual progress after which a
                      program is stopped as hung (default 10)
  --batch             scripted run even on a terminal
  --interactive       interactive run: virtual time follows the wall clock,
                      keys come from the terminal, the screen is shown
                      (the default on a terminal when no --keys is given)
  --help              this text

exit status: 0 when the run took place (each program's own end is in its
program-N.json), 2 for a usage or script error (nothing ran), 1 when the run
could not be carried out. On SIGINT, SIGTERM or SIGHUP pcbench stops the
programs where they are (each "stopped", why naming the signal), carries out
and writes everything they did, then ends by that signal.
)";
}

}  // namespace bench
