#pragma once
// How a program's run on the bench ended.
//
// Calls:
//   endLine(name, end, leftBehind)  one line for people: "[cellprog ended:
//                       return, at 1.5 s; 93C46 writes enabled, ...]", with
//                       what its devices were left with, when given
#include <string>

#include "core/time.h"

namespace bench {

struct EndReport {
  std::string how{};  // exit, return, terminated, signal, stopped
  std::string why{};  // for stopped
  int status = 0;
  Time time = 0;
  std::string standardError{};  // what the program wrote there
};

std::string endLine(const std::string& name, const EndReport& end, const std::string& leftBehind = "");

}  // namespace bench
