/*
 * Turns the argument list into an Options value, or throws UsageError when something in it cannot
 * be accepted. parseOptions builds a table that ties each option to a small handler; a handler
 * sets a flag, or passes the option's text to one of the parsers above and stores what comes back.
 * Ports go through one shared parser, portName, which hands back the unread tail so that each
 * option can check its own syntax after the port. Checks that compare options with each other wait
 * until the whole line has been read, so they do not depend on the order of its words.
 */
#include "run_options/options.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "command_line/shown_text.h"
#include "machine/bios_com_text.h"
#include "scripts/decimal_time.h"

namespace bench {

using platform::shownText;

namespace {

// A value echoed in an error line: control bytes escaped, cut when long.
UsageError bad(const std::string& what, const std::string& value) { return UsageError(what + ": " + shownText(value)); }

// A decimal number from 1 to the largest int, all of `digits`.
std::optional<int> programNumber(std::string_view digits) {
  int number = 0;
  // from_chars skips no spaces, takes no plus sign and reports overflow and empty text as errors.
  // It stops quietly at the first character that is not a digit, so the test of `end` is what
  // refuses "2x".
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size() || number < 1) return std::nullopt;
  return number;
}

PerProgramFile perProgram(const std::string& option, const std::string& value) {
  size_t colon = value.find(':');
  // Only an all-digit prefix before the first colon is a program number: "2:keys.txt" is program
  // 2, while "C:keys.txt" is a path for program 1. "0:keys.txt" is an error and not a path. A file
  // really named "2:name" can be given as "1:2:name", since only the first colon splits.
  if (colon != std::string::npos && colon > 0 && value.find_first_not_of("0123456789") == colon) {
    std::optional<int> program = programNumber(std::string_view(value).substr(0, colon));
    if (!program) throw bad(option + ": not a program number (they count from 1)", value);
    return {*program, value.substr(colon + 1)};
  }
  return {1, value};
}

// "N:K" at the start of `text`; the rest is left in `rest`.
PortName portName(const std::string& option, const std::string& text, std::string& rest) {
  size_t colon = text.find(':');
  // The COM digits end at the first other character, or at the end of the text. For "1:2-2:1" the
  // colon is at 1 and comEnd is 3, which gives program 1, COM 2 and a rest of "-2:1". With nothing
  // after the colon the COM text is empty and programNumber refuses it.
  size_t comEnd = colon == std::string::npos ? colon : text.find_first_not_of("0123456789", colon + 1);
  if (comEnd == std::string::npos) comEnd = text.size();
  std::optional<int> program =
      colon == std::string::npos ? std::nullopt : programNumber(std::string_view(text).substr(0, colon));
  std::optional<int> com = colon == std::string::npos
                               ? std::nullopt
                               : programNumber(std::string_view(text).substr(colon + 1, comEnd - colon - 1));
  // programNumber has already refused zero, so only the upper bound of COM is left to test.
  if (!program || !com || *com > 4) throw bad(option + " wants PROGRAM:COM (program from 1, COM 1 to 4)", text);
  rest = text.substr(comEnd);
  return {*program, *com};
}

LineOption lineOption(const std::string& value) {
  std::string rest, end;
  // For "1:2-2:1" the first call leaves "-2:1"; the second reads what follows the dash and must
  // leave nothing. An error inside the second port shows only that part of the value.
  PortName a = portName("--line", value, rest);
  if (rest.empty() || rest[0] != '-') throw bad("--line wants N:K-M:J", value);
  PortName b = portName("--line", rest.substr(1), end);
  if (!end.empty()) throw bad("--line wants N:K-M:J", value);
  return {a, b};
}

PeerOption peerOption(const std::string& value) {
  std::string rest;
  PortName port = portName("--peer", value, rest);
  // Two characters are the least that hold the colon and a path of one letter, so "1:2:" is
  // refused.
  if (rest.size() < 2 || rest[0] != ':') throw bad("--peer wants N:K:FILE", value);
  return {port, rest.substr(1)};
}

PtyOption ptyOption(const std::string& value) {
  std::string rest;
  PortName port = portName("--pty", value, rest);
  // No tail means a bridge without a link. A bare "=" is refused below, so a link that is set is
  // never an empty path.
  if (rest.empty()) return {port, std::nullopt};
  if (rest.size() < 2 || rest[0] != '=') throw bad("--pty wants N:K or N:K=PATH", value);
  return {port, rest.substr(1)};
}

CutOption cutOption(const std::string& value) {
  std::string rest;
  PortName port = portName("--cut", value, rest);
  // The dash is looked for after the port only. As rest[0] must be '@', a dash found is at 1 or
  // later and `dash - 1` below cannot wrap. "1:1@2-5" leaves "@2-5", with the dash at 2, giving
  // "2" and "5".
  size_t dash = rest.find('-');
  if (rest.empty() || rest[0] != '@' || dash == std::string::npos) throw bad("--cut wants N:K@T1-T2", value);
  DecimalTime from = parseDecimalTime(rest.substr(1, dash - 1), kSecond);
  DecimalTime to = parseDecimalTime(rest.substr(dash + 1), kSecond);
  // The values are compared only once both times have parsed. Equal times are refused too, so a
  // cut always has some length.
  if (!from.problem.empty() || !to.problem.empty() || to.value <= from.value)
    throw bad("--cut wants N:K@T1-T2 with seconds T1 < T2", value);
  return {port, from.value, to.value};
}

// Every program number an option names is one of the programs given.
void checkProgramNumbers(const Options& o) {
  int given = static_cast<int>(o.programs.size());
  auto check = [given](int program, const std::string& use) {
    // The parsers let no number below 1 through, so the upper bound is enough here.
    if (program <= given) return;
    throw UsageError(use + " names program " + std::to_string(program) + ", but only " + std::to_string(given) +
                     (given == 1 ? " program was" : " programs were") + " given");
  };
  const std::pair<const char*, const std::vector<PerProgramFile>*> files[] = {
      {"--keys", &o.keys}, {"--frames", &o.frames}, {"--eeprom", &o.eeproms}};
  for (auto [option, list] : files)
    for (const PerProgramFile& f : *list)
      check(f.program, std::string(option) + " " + std::to_string(f.program) + ":" + shownText(f.path, 200));
  for (const LineOption& l : o.lines)
    for (const PortName& end : {l.a, l.b}) check(end.program, "--line " + l.a.text() + "-" + l.b.text());
  for (const PeerOption& p : o.peers) check(p.port.program, "--peer " + p.port.text() + ":" + shownText(p.path, 200));
  for (const CutOption& c : o.cuts) check(c.port.program, "--cut " + c.port.text());
  for (const PtyOption& p : o.ptys) check(p.port.program, "--pty " + p.port.text());
}

// Each bridge's link has a path of its own.
void checkPtyLinks(const Options& o) {
  // Compares each pair once. A port without a link is skipped, because two unset links would
  // otherwise compare equal.
  for (size_t i = 0; i < o.ptys.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (o.ptys[i].link && o.ptys[i].link == o.ptys[j].link)
        throw bad("--pty names one link for two ports", *o.ptys[i].link);
}

}  // namespace

Options parseOptions(int argc, char** argv) {
  Options o;
  // The result is in units of Time, which is why --watchdog divides it by kSecond to get back to
  // seconds as a double. Zero is refused along with negative values.
  auto seconds = [](const char* option, const std::string& v) {
    DecimalTime t = parseDecimalTime(v, kSecond);
    if (!t.problem.empty()) throw bad(std::string(option) + ": " + std::string(t.problem), v);
    if (t.value <= 0) throw bad(std::string(option) + " wants a positive number of seconds", v);
    return t.value;
  };
  // A rule has a handler that takes a value or one that takes none, and the other is nullptr. The
  // handlers hold references to `o` and `seconds`, so the table must not outlive this call. List
  // options append; the others overwrite, and --batch and --interactive write the same field.
  const std::vector<platform::OptionRule> rules = {
      {"--help", nullptr, [&] { o.help = true; }},
      {"-h", nullptr, [&] { o.help = true; }},
      {"--version", nullptr, [&] { o.version = true; }},
      {"--keys", [&](const std::string& v) { o.keys.push_back(perProgram("--keys", v)); }, nullptr},
      {"--frames", [&](const std::string& v) { o.frames.push_back(perProgram("--frames", v)); }, nullptr},
      {"--eeprom", [&](const std::string& v) { o.eeproms.push_back(perProgram("--eeprom", v)); }, nullptr},
      {"--line", [&](const std::string& v) { o.lines.push_back(lineOption(v)); }, nullptr},
      {"--peer", [&](const std::string& v) { o.peers.push_back(peerOption(v)); }, nullptr},
      {"--cut", [&](const std::string& v) { o.cuts.push_back(cutOption(v)); }, nullptr},
      {"--pty", [&](const std::string& v) { o.ptys.push_back(ptyOption(v)); }, nullptr},
      {"--until", [&](const std::string& v) { o.until = seconds("--until", v); }, nullptr},
      {"--watchdog",
       [&](const std::string& v) { o.watchdogSeconds = static_cast<double>(seconds("--watchdog", v)) / kSecond; },
       nullptr},
      {"--out", [&](const std::string& v) { o.outDir = v; }, nullptr},
      {"--record-keys", [&](const std::string& v) { o.recordKeys = v; }, nullptr},
      {"--bios-com",
       [&](const std::string& v) {
         // Trouble comes back as text and not as an exception, so it is turned into a UsageError
         // here to reach the caller like the rest.
         std::string problem = platform::parseBiosComText(v, o.biosCom);
         if (!problem.empty()) throw UsageError(shownText(problem, 200));
       },
       nullptr},
      {"--batch", nullptr, [&] { o.mode = Options::Mode::Scripted; }},
      {"--interactive", nullptr, [&] { o.mode = Options::Mode::Interactive; }},
      {"--reference", nullptr, [&] { o.reference = true; }},
  };
  platform::readCommandLine(argc, argv, "pcbench", rules, [&](const std::string& word) { o.programs.push_back(word); });
  if (!o.help && !o.version && o.programs.empty()) throw UsageError("no program given (see pcbench --help)");
  // This refuses only what the options alone rule out. Whether there is a terminal to record from
  // is not known here; planKindOfRun tests that.
  if (o.recordKeys && (!o.keys.empty() || o.mode == Options::Mode::Scripted))
    throw UsageError("--record-keys records the keys typed at the terminal: it takes no --keys or --batch");
  checkProgramNumbers(o);
  checkPtyLinks(o);
  return o;
}

}  // namespace bench
