#pragma once
// A 16550 UART: its register file at offsets 0 to 7, its 16-byte transmit and
// receive FIFOs (one-byte holding and receive buffers with FIFOs off), and
// its shift registers timed at 115200 / divisor bits per second.
//
// Principles of operation
//   - The model is lazy: its state changes only at register accesses and at
//     the known times of events it was told about in advance (characters on
//     their way to the receiver, characters leaving the transmitter). Each
//     access first brings the receiver up to its time.
//   - Everything the chip will do by itself is therefore known, so a read can
//     be predicted exactly: peek() gives the value a read would give and the
//     time until which reads keep giving it and keep having side effects or
//     not, assuming no write and no read with side effects in between.
//   - A byte written to the transmitter is scheduled at once: the shift
//     register takes bytes one after another, each leaving on the line for
//     one character time, and the line is told each character as soon as its
//     start time is known (see devices/serial_line/serial_endpoint.h).
//   - Interrupts are identified as the chip does (line status, received data
//     at the trigger level, character timeout, transmitter empty, modem
//     status), but none is delivered anywhere.
//   - In loopback the transmitter feeds the chip's own receiver, the transmit
//     data stays at mark and the modem control outputs loop to the modem
//     status inputs; otherwise the modem status inputs are inactive.
//
//   read(offset, t)                a read at t, with its side effects
//   write(offset, value, t)        a write at t
//   peek(offset, from)             the value a read at `from` would give, and
//                                  until when reads in [from, until) give it
//                                  with the same readHasSideEffects()
//   readHasSideEffects(offset, t)  whether a read at t would change the chip
//   programmed(), setUp()          written at all; given a speed and ready
//   dtr(), rts()                   the modem control outputs
//   onMisuse(report)               where to report writes the chip cannot take
//   overruns(), overrunsUntil(t)   the bytes lost to overruns by the last
//                                  access, or by t
//   attach(output)                 where transmitted characters go (a line)
//   deliver(c), withdrawAfter(t)   from the line: a character that will arrive
//                                  at c.arrival, later than the last access;
//                                  forget those arriving after t
// Times never go backwards from one call to the next. Offsets are taken
// modulo 8, as the chip decodes three address lines.
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/time.h"
#include "devices/serial_line/serial_endpoint.h"
#include "devices/uart16550/receive_fifo.h"

namespace bench {

class Uart16550 final : public SerialEndpoint {
 public:
  using MisuseReport = std::function<void(Time, std::string_view)>;

  uint8_t read(int offset, Time t);
  void write(int offset, uint8_t value, Time t);
  // Looks no further than `horizon`: a forecast ending there may go on.
  Forecast peek(int offset, Time from, Time horizon = kNever) const;
  bool readHasSideEffects(int offset, Time t) const;

  // The characters a reader who empties the receive FIFO from `from` on
  // takes, in order, each with the time it is there: those waiting at
  // `from`, then those on their way; at most `most`. The first with a line
  // error ends the list, as its last entry (lineError), since the line
  // status shows it from then on. Empty with the FIFOs off or in loopback.
  struct Upcoming {
    Time at;
    uint8_t data;
    bool lineError = false;
  };
  std::vector<Upcoming> upcomingCharacters(Time from, size_t most) const;

  // Bytes lost because the receive FIFO (or buffer) was full, in time order.
  const std::vector<OverrunLoss>& overruns() const { return overruns_; }
  std::vector<OverrunLoss> overrunsUntil(Time t) const;
  // The overruns of bytes arriving by t, from the `from`th on.
  std::vector<OverrunLoss> overrunsUntil(Time t, size_t from) const;

  // Whether any register has been written.
  bool programmed() const { return programmed_; }
  // The divisor latch holds a speed (not its reset value 0) and is closed
  // again: the program has set the UART up to talk.
  bool setUp() const;
  bool dtr() const;
  bool rts() const;
  void onMisuse(MisuseReport report) { misuse_ = std::move(report); }

  // The programmed speed and frame; the receiver samples with it.
  SerialFormat receiveFormat() const override { return formatOf(regs_); }
  void deliver(const ReceivedChar& c) override;
  void withdrawAfter(Time t) override;
  void attach(SerialOutput* output) override { output_ = output; }

 private:
  // Everything a register access reads or changes.
  struct Registers {
    uint8_t ier = 0, lcr = 0, mcr = 0, scr = 0, dll = 0, dlm = 0;
    bool fifosOn = false;
    uint8_t triggerLevel = 1;
    uint8_t msrDeltas = 0;
    bool transmitterEmptySeen = false;  // IIR read reported it since THR went empty
    ReceiveFifo rx;
    bool operator==(const Registers&) const = default;
  };
  struct TransmitterStatus {
    bool holdingEmpty;  // THRE: no byte waits for the shift register
    bool empty;         // TEMT: and the shift register is done
  };
  enum class Action : uint8_t { None, Transmit, ClearTransmitFifo };
  struct Incoming {
    ReceivedChar c;
    bool looped;  // from this chip's own transmitter in loopback
  };
  struct Outgoing {
    uint8_t written;  // the byte as written, before masking to the word length
    SerialChar c;
    bool looped;
    // Back-to-back characters of one frame and speed are timed from the first
    // one's start, so that rounding to nanoseconds does not add up.
    Time burstStart;
    int64_t halfBitsIntoBurst;
    Time end;  // the shift register is done with it
  };
  // The chip as it will be at some time, for predictions.
  struct Snapshot {
    Registers regs;
    size_t nextIncoming;
    Time at;
  };
  // What a read of one register at a snapshot would do.
  struct Reading {
    uint8_t value;
    bool changesChip;
    bool operator==(const Reading&) const = default;
  };

  static Action serve(Registers& r, int offset, bool write, uint8_t& value, Time t, TransmitterStatus tx);
  static Action writeFifoControl(Registers& r, uint8_t value);
  static void writeModemControl(Registers& r, uint8_t value);
  static uint8_t interruptIdentification(const Registers& r, Time t, TransmitterStatus tx);
  static uint8_t lineStatus(const Registers& r, TransmitterStatus tx);
  static uint8_t modemStatusInputs(const Registers& r);
  static SerialFormat formatOf(const Registers& r);
  static bool loopback(const Registers& r);
  static bool lineBreak(const Registers& r);
  static Time timeoutDeadline(const Registers& r);

  TransmitterStatus transmitterAt(Time t) const;
  size_t absorbArrivals(Registers& r, size_t next, Time t, std::vector<OverrunLoss>* lost = nullptr) const;
  void catchUp(Time t);
  Snapshot snapshotAt(Time t) const;
  Time nextEventAfter(const Snapshot& s) const;
  Reading readAt(const Snapshot& s, int offset) const;

  void transmit(uint8_t value, Time t);
  void enqueue(uint8_t written, Time t);
  std::deque<uint8_t> withdrawUnstarted(Time t);
  void reschedule(Time t);
  void report(Time t, std::string_view what) const;

  Registers regs_;
  std::deque<Incoming> incoming_;  // by arrival; none at or before the last access
  std::deque<Outgoing> outgoing_;  // in the FIFO or the shift register, by start
  SerialOutput* output_ = nullptr;
  MisuseReport misuse_;
  std::vector<OverrunLoss> overruns_;
  bool programmed_ = false;
};

}  // namespace bench
