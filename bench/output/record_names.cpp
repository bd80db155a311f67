#include "output/record_names.h"

#include <regex>

namespace bench {

namespace {
constexpr std::string_view kTemporaryEnd = ".pcbench-tmp";
}

bool isRecordName(std::string_view name) {
  static const std::regex kRecord(
      R"(program-[1-9][0-9]*\.json|ports\.log|line-[1-9][0-9]*-[1-4]\.(log|vcd))"
      R"(|(eeprom(-[1-9][0-9]*)?\.(txt|log))|signals(-[1-9][0-9]*)?\.vcd|keyboard(-[1-9][0-9]*)?\.json)");
  return std::regex_match(name.begin(), name.end(), kRecord);
}

bool isRecordOrTemporaryName(std::string_view name) {
  if (name.size() > kTemporaryEnd.size() + 1 && name.front() == '.' && name.ends_with(kTemporaryEnd))
    name = name.substr(1, name.size() - 1 - kTemporaryEnd.size());
  return isRecordName(name);
}

std::string temporaryName(std::string_view record) {
  return "." + std::string(record) + std::string(kTemporaryEnd);
}

}  // namespace bench
