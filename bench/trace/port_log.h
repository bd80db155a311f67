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
// the text is the same. The folding and the writing happen on two threads
// of their own, one after the other, so that the bench need not wait for
// them. The threads start with the first batch of accesses: a run that
// makes fewer folds and writes them at finish, without paying for threads.
#include <cstdint>
#include <ostream>
#include <thread>
#include <vector>

#include "trace/batch_handoff.h"
#include "trace/read_folder.h"
#include "trace/record_text.h"

namespace bench {

class alignas(64) PortLog {
 public:
  // Nothing at `until` or after it happened (the run's time limit).
  explicit PortLog(std::ostream& out, Time until = kNever);
  ~PortLog();
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  void read(int program, Time t, uint16_t port, uint8_t value);
  void write(int program, Time t, uint16_t port, uint8_t value);
  // Program's last `reads` reads happened `rounds` more times from `t` on,
  // each round `period` after the one before, then their first `partial`.
  void repeat(int program, Time t, int reads, Time period, uint64_t rounds, int partial = 0);
  // Writes out what is still held and flushes the stream; whoever owns the
  // stream checks that it was written.
  void finish();

 private:
  struct Access {
    enum class Kind : uint8_t { Read, Write, Repeat };
    Kind kind;
    uint8_t value;
    uint16_t port;
    int16_t reads;
    int16_t partial;
    int program;
    Time t;
    Time period;
    uint64_t rounds;
  };

  void add(const Access& a);
  void stopWriting();
  void fold();
  void apply(const Access& a);
  void putReady();
  void give(const LogLine& line);  // to the writing, or written here
  void writeLines();
  void put(const LogLine& line);
  void flushText();

  // Each thread's own fields lie on cache lines of their own, so that one
  // thread's writes do not take another's lines away.
  std::ostream& out_;
  BatchHandoff<Access> accesses_;  // from the bench to the folding
  BatchHandoff<LogLine> lines_;    // from the folding to the writing
  std::thread folder_;
  std::thread writer_;
  bool stopped_ = false;
  bool writesHere_ = false;  // the folding writes its lines itself

  // The folding's side.
  alignas(64) const Time until_;
  std::vector<ReadFolder> programs_;
  Time now_ = 0;  // the latest time given: nothing earlier comes any more

  // The writing's side.
  alignas(64) RecordText text_{out_};
};

}  // namespace bench
