#pragma once
// ports.log: a line per port access of every program, in time order (ties
// by program number), with poll loops folded (ReadFolder).
//
//   T N in PORT VALUE          T in us, N the program, PORT and VALUE hex
//   T N out PORT VALUE
//   T N repeats K L D          program N's last L reads happened K more
//                              times, each round D us after the one before;
//                              T is the first repeated read
//
// Accesses are given in the order the bench handles them, which is time
// order; a program's repeated rounds may come as one report or in pieces,
// the text is the same.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "trace/read_folder.h"

namespace bench {

class PortLog {
 public:
  explicit PortLog(std::ostream& out);

  void read(int program, Time t, uint16_t port, uint8_t value);
  void write(int program, Time t, uint16_t port, uint8_t value);
  // Program's last `reads` reads happened `rounds` more times from `t` on,
  // each round `period` after the one before.
  void repeat(int program, Time t, int reads, Time period, uint64_t rounds);
  // Writes out what is still held; throws std::runtime_error when the
  // stream has failed.
  void finish();

 private:
  ReadFolder& folder(int program, Time t);
  void putReady();
  void put(int program, const LogLine& line);
  void drain();

  std::ostream& out_;
  std::vector<ReadFolder> programs_;
  Time now_ = 0;  // the latest time given: nothing earlier comes any more
  std::string text_;
};

}  // namespace bench
