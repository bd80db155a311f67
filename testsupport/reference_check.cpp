/*
 * Compares two finished runs of pcbench and describes the first thing in which they differ, as
 * text that is empty when they agree. The comparison goes from the cheapest and most telling
 * evidence to the finest: exit status, standard error, the set of files in "out", then each file's
 * content. differenceFromReference makes both runs itself and hands them on.
 */
#include "reference_check.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace testsupport {

namespace {

std::vector<std::string> recordNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // With the error_code, a missing "out" folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "out", ignored))
    names.push_back(entry.path().filename().string());
  // The binary searches in recordDifference need this order, and it makes the file reported first
  // the same each time.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first line at which `what` differs between the two texts.
std::string firstDifference(const std::string& what, const std::string& fast, const std::string& plain) {
  if (fast == plain) return "";
  const std::vector<std::string> a = linesOf(fast), b = linesOf(plain);
  size_t line = 0;
  while (line < a.size() && line < b.size() && a[line] == b[line]) ++line;
  // One text may simply stop earlier, so the differing line need not exist in both.
  auto shown = [&](const std::vector<std::string>& lines) {
    return line < lines.size() ? "\"" + lines[line] + "\"" : std::string("(no such line)");
  };
  std::ostringstream out;
  out << what << " differs at line " << line + 1 << ": fast " << shown(a) << ", reference " << shown(b);
  // Splitting into lines drops the final line end. "a\n" and "a" differ as texts but give equal
  // lists, so the loop runs off both ends and this note explains the report.
  if (line == a.size() && line == b.size()) out << " (only in the last line end)";
  return out.str();
}

}  // namespace

std::string recordDifference(const BenchRun& fast, const BenchRun& plain) {
  // Two runs that both failed alike prove nothing.
  if (fast.status != 0) return "the fast run failed with status " + std::to_string(fast.status) + ": " + fast.errors;
  if (fast.status != plain.status)
    return "exit status: fast " + std::to_string(fast.status) + ", reference " + std::to_string(plain.status);
  if (std::string d = firstDifference("standard error", fast.errors, plain.errors); !d.empty()) return d;
  const std::vector<std::string> names = recordNames(fast.folder), plainNames = recordNames(plain.folder);
  for (const std::string& name : names)
    if (!std::binary_search(plainNames.begin(), plainNames.end(), name)) return name + " only in the fast run";
  for (const std::string& name : plainNames)
    if (!std::binary_search(names.begin(), names.end(), name)) return name + " only in the reference run";
  // Both lists hold the same names by now, so each file can be read from either run.
  for (const std::string& name : names)
    if (std::string d = firstDifference(name, fast.file(name), plain.file(name)); !d.empty()) return d;
  return "";
}

std::string differenceFromReference(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& files) {
  std::vector<std::string> plainArgs = {"--reference"};
  plainArgs.insert(plainArgs.end(), args.begin(), args.end());
  // Each runBench call writes the files into a folder of its own, so neither run sees the other's
  // records.
  return recordDifference(runBench(args, files), runBench(plainArgs, files));
}

}  // namespace testsupport
