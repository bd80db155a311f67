#pragma once
// The records of one line, written as the run goes: line-N-K.log, a line
// per character both ends sent, in order of start (end 0 first at equal
// starts), "START_US END_US FROM TO BYTE", followed by "lost cut AT_US" for
// one a cut took or "lost overrun AT_US" for one the receiving UART's full
// FIFO dropped; and line-N-K.vcd, both ends' transmit data.
//
// Principles of operation:
// - settle(t) is told that nothing can change what happened before t any
//   more. The records then take what is settled: the level changes before t,
//   and the characters the line finds settled (LineDirection::settledChars)
//   as far as they come in order, with the overruns the receiving UARTs had
//   by then. The line then forgets what both records took, so a run holds
//   only the characters still unsettled, however long it is.
// - finish() takes the rest at the run's end. The text is the same however
//   often settle() came between.
// - Without files it writes nothing, but still lets the line forget.
// - An end's program that has ended is shown at its end time: what the
//   panel counts for it is kept before the line forgets past that time.
//
// Calls:
//   LineRecords(line, names, uarts)   the records of `line`, whose ends are
//                                     named names[0] and names[1] ("1:1",
//                                     "peer", "host"); uarts[e] is the UART
//                                     at end e (null for a peer or a host)
//                                     and the number of its program
//   writeTo(log, vcd)                 the record files, before any settle()
//   settle(t, ends)                   ends[i] is program i+1's end time,
//                                     kNever while it runs
//   finish(ends)                      writes the rest and commits the files
//   cutLosses(end)                    what cuts took of the characters for
//                                     the UART at `end`, in order of sending
//   sentBy(end, t), receivedBy(end, t)
//                                     the characters end 0 or 1 sent by t,
//                                     and took from the line by t (at its
//                                     end time, once its program has ended)
//   sentBefore(end, t), receivedBefore(end, t)
//                                     those that started, and arrived,
//                                     before t, for t no later than the set-
//                                     up of the UART at the receiving end
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/serial_line/null_modem_line.h"
#include "devices/uart16550/uart16550.h"
#include "output/out_dir.h"
#include "pc_assembly/uart_report.h"
#include "trace/record_text.h"
#include "trace/vcd_writer.h"

namespace bench {

class LineRecords {
 public:
  struct UartEnd {
    const Uart16550* uart = nullptr;  // null for a scripted peer or a host
    int program = 0;
    const Time* setUpAt = nullptr;  // when its program set it up; kNever before
  };

  LineRecords(NullModemLine& line, std::array<std::string, 2> names, std::array<UartEnd, 2> uarts);
  ~LineRecords();
  LineRecords(const LineRecords&) = delete;
  LineRecords& operator=(const LineRecords&) = delete;

  void writeTo(std::unique_ptr<RecordFile> log, std::unique_ptr<RecordFile> vcd);
  void settle(Time settled, const std::vector<Time>& ends);
  void finish(const std::vector<Time>& ends);

  const std::vector<UartLoss>& cutLosses(int end) const { return cutLosses_[end]; }
  uint64_t sentBy(int end, Time t) const;
  uint64_t receivedBy(int end, Time t) const;
  // What end 0 or 1 sent before t, while the UART at the far end was not
  // set up, and what the UART at `end` took before t, while it was not.
  uint64_t sentBefore(int end, Time t) const;
  uint64_t receivedBefore(int end, Time t) const;

 private:
  struct Counts {
    uint64_t sent, received;
  };

  void take(Time settled, const std::vector<Time>& ends, bool all);
  void takeChanges(Time before);
  void takeOverruns(Time settled, const std::vector<Time>& ends);
  void takeChars(std::array<size_t, 2> settledChars);
  void writeChar(const SerialChar& c, int end);
  void forget(Time settled, const std::vector<Time>& ends);
  Time endOf(int end, const std::vector<Time>& ends) const;
  Time setUpAt(int end) const;

  NullModemLine& line_;
  std::array<std::string, 2> routes_;  // "FROM TO " for each end's characters
  std::array<UartEnd, 2> uarts_;
  std::unique_ptr<RecordFile> logFile_, vcdFile_;
  std::unique_ptr<RecordText> log_;
  std::unique_ptr<VcdWriter> vcd_;
  std::array<VcdWriter::Signal, 2> signals_{};
  std::array<std::string, 2> names_;

  Time settled_ = 0;
  Time lastChange_ = 0;
  std::array<TransmitWaveform::Changes, 2> changes_;
  std::array<std::optional<LevelChange>, 2> nextChange_;
  std::array<size_t, 2> charsTaken_{};    // of those the line still holds
  std::array<size_t, 2> overrunsSeen_{};  // of the UART at each end
  // When the UART at the other end overran on each character an end sent,
  // by the character's start.
  std::array<std::map<Time, Time>, 2> overrunOf_;
  std::array<std::vector<UartLoss>, 2> cutLosses_;
  std::array<std::optional<Counts>, 2> countsAtEnd_;
  std::array<uint64_t, 2> forgottenSentEarly_{};  // before the far UART's set-up
};

}  // namespace bench
