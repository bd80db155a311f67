#pragma once
// One direction of a line: the sending end's transmit data wired to the
// receiving end's receive data, with the line's cuts in between.
//
// The direction keeps the sender's waveform and every character the receiver
// sampled from it, each with the sampler state after it. When the waveform
// (or the receiver's programming, or a cut) changes from some time on, the
// deliveries arriving after that time are withdrawn and sampled again from
// the state the receiver had then.
//
// A cut: from the moment the line is cut the receiver sees an idle (high)
// line, until the restore, or until the end of a character that is being
// sent at the restore, so that no tail of a character gets through. A
// character the receiver was taking when the line was cut is lost too. At
// equal settings this loses exactly the characters whose transmission
// overlaps the cut.
//
// So that a long run holds little, the records take the characters whose
// sending and receiving are settled (settledChars) and the direction then
// forgets them (forget); it keeps counting them.
#include <vector>

#include "core/time.h"
#include "devices/serial_line/character_sampler.h"
#include "devices/serial_line/line_levels.h"
#include "devices/serial_line/serial_endpoint.h"
#include "devices/serial_line/transmit_waveform.h"

namespace bench {

struct CutWindow {
  Time from;
  Time to;  // the restore; kNever while the line stays cut
};

class LineDirection final : public LineLevels {
 public:
  LineDirection(SerialEndpoint& receiver, const std::vector<CutWindow>& cuts);

  void send(const SerialChar& c);
  void unsend(Time t);
  void setBreak(Time t, bool on);
  // Samples again every character that would arrive after `t`.
  void resample(Time t);

  const TransmitWaveform& transmitted() const { return sent_; }
  // What the receiver takes, as far as the waveform is known, since the
  // characters forgotten.
  std::vector<ReceivedChar> received() const;
  // How many of the first characters held nothing can change any more once
  // everything before `settled` is settled: each has ended by then, and the
  // receiver has sampled past it with a character that arrived by then.
  size_t settledChars(Time settled) const;
  // Forgets the first `chars` characters held, settled at `settled`, and
  // the samples only they needed.
  void forget(size_t chars, Time settled, Time early = kNever);
  // Of the characters forgotten, how many were sent, how many the receiver
  // took, and how many of those arrived before `early` (as given each time).
  uint64_t forgottenSent() const { return forgottenSent_; }
  uint64_t forgottenReceived() const { return forgottenReceived_; }
  uint64_t forgottenReceivedEarly() const { return forgottenReceivedEarly_; }
  // When a cut takes a character sent on this direction; kNever if none does.
  Time cutLossAt(const SerialChar& c) const;
  // The character on the line when the receiver began taking the one it
  // had complete at `arrival`; nullptr if it took none then.
  const SerialChar* sentCharReceivedAt(Time arrival) const;

  // The receive data signal.
  bool level(Time t) const override;
  Time nextChange(Time t) const override;

 private:
  struct Sampled {
    ReceivedChar received;
    Time startEdge;
    bool delivered;  // false when lost to a cut
    SamplerState next;
  };

  Time windowEnd(const CutWindow& w) const;
  Time cutUntil(Time t) const;
  Time cutLossAt(Time from, Time to) const;

  SerialEndpoint& receiver_;
  const std::vector<CutWindow>& cuts_;
  TransmitWaveform sent_;
  std::vector<Sampled> sampled_;
  uint64_t forgottenSent_ = 0;
  uint64_t forgottenReceived_ = 0;
  uint64_t forgottenReceivedEarly_ = 0;
};

}  // namespace bench
