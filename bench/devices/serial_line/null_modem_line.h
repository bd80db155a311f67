#pragma once
// A null-modem cable between two serial ends: each end's transmit data goes
// to the other end's receive data (the modem control lines are not wired).
//
// A character reaches the far end when that end's receiver has sampled it:
// at equal speed and frame, at the sender's start time plus one character
// time; at other settings, as a real receiver would sample the sender's
// waveform at its own bit times (possibly several garbled characters, or
// none, with framing errors where its stop bit reads 0). The line can be cut
// and restored at given virtual times; see line_direction.h for what a cut
// loses.
//
//   NullModemLine(a, b)  attaches both ends; the destructor detaches them
//   cut(t), restore(t)   the cable is pulled at t, plugged back in at t
//   sentBy(end)          every character end 0 or 1 put on the line (a trace)
//   receivedBy(end)      every character end 0 or 1 takes from the line
//   transmitData(end)    end 0's or 1's transmit data as level changes, one
//                        after another (a VCD)
//   cutLossAt(end, c)    when a cut took character c that `end` sent, or kNever
//   sentCharReceivedAt(end, t)
//                        the character that end 0 or 1 took at t came from
//   sending(end)         the direction end 0 or 1 sends on, whose settled
//                        characters the records take and forget
//
// All of them know the future as far as it is decided: characters already
// scheduled are listed with their (later) times. The characters listed are
// those not yet forgotten.
#include <array>
#include <vector>

#include "core/time.h"
#include "devices/serial_line/line_direction.h"
#include "devices/serial_line/serial_endpoint.h"

namespace bench {

class NullModemLine {
 public:
  NullModemLine(SerialEndpoint& end0, SerialEndpoint& end1);
  ~NullModemLine();
  NullModemLine(const NullModemLine&) = delete;
  NullModemLine& operator=(const NullModemLine&) = delete;

  // Both are called no later than `at`, in time order. Cuts may overlap: the
  // line carries nothing from the first cut until every cut is restored.
  // Restoring a whole line does nothing.
  void cut(Time at);
  void restore(Time at);

  // Whether the line carries nothing at t (cut and not yet restored).
  bool cutAt(Time t) const;
  const SerialEndpoint& end(int end) const { return *ends_[end]; }
  const std::vector<SerialChar>& sentBy(int end) const;
  std::vector<ReceivedChar> receivedBy(int end) const;
  TransmitWaveform::Changes transmitData(int end) const {
    return TransmitWaveform::Changes(directions_[end].transmitted());
  }
  Time cutLossAt(int end, const SerialChar& c) const { return directions_[end].cutLossAt(c); }
  const SerialChar* sentCharReceivedAt(int end, Time arrival) const {
    return directions_[1 - end].sentCharReceivedAt(arrival);
  }
  LineDirection& sending(int end) { return directions_[end]; }
  const LineDirection& sending(int end) const { return directions_[end]; }

 private:
  // The line as one end drives it: its own direction out, the other one in.
  class Port final : public SerialOutput {
   public:
    Port(LineDirection& out, LineDirection& in) : out_(out), in_(in) {}
    void send(const SerialChar& c) override { out_.send(c); }
    void unsend(Time t) override { out_.unsend(t); }
    void setBreak(Time t, bool on) override { out_.setBreak(t, on); }
    void receiveFormatChanged(Time t) override { in_.resample(t); }

   private:
    LineDirection& out_;
    LineDirection& in_;
  };

  void resampleBoth(Time t);

  std::array<SerialEndpoint*, 2> ends_;
  std::vector<CutWindow> cuts_;              // apart from one another, in time order
  int cutsHeld_ = 0;                         // cuts not yet restored
  std::array<LineDirection, 2> directions_;  // directions_[i] is sent by end i
  std::array<Port, 2> ports_;
};

}  // namespace bench
