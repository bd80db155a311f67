/*
 * Wires two ends crosswise through two directions that share one list of cuts, and turns nested
 * cut and restore calls into separate windows. Each change to that list is followed by resampling
 * both directions, so deliveries already announced are corrected.
 */
#include "devices/serial_line/null_modem_line.h"

#include <algorithm>

namespace bench {

NullModemLine::NullModemLine(SerialEndpoint& end0, SerialEndpoint& end1)
    : ends_{&end0, &end1},
      directions_{LineDirection{end1, cuts_}, LineDirection{end0, cuts_}},
      ports_{Port{directions_[0], directions_[1]}, Port{directions_[1], directions_[0]}} {
  end0.attach(&ports_[0]);
  end1.attach(&ports_[1]);
}

NullModemLine::~NullModemLine() {
  ends_[0]->attach(nullptr);
  ends_[1]->attach(nullptr);
}

void NullModemLine::cut(Time at) {
  if (cutsHeld_++ > 0) return;
  cuts_.push_back({at, kNever});
  resampleBoth(at);
}

void NullModemLine::restore(Time at) {
  if (cutsHeld_ == 0 || --cutsHeld_ > 0) return;
  // The last window is the open one, because a nested cut only raises the count and adds no
  // window.
  cuts_.back().to = at;
  resampleBoth(at);
}

bool NullModemLine::cutAt(Time t) const {
  return std::any_of(cuts_.begin(), cuts_.end(), [t](const CutWindow& c) { return c.from <= t && t < c.to; });
}

void NullModemLine::resampleBoth(Time t) {
  directions_[0].resample(t);
  directions_[1].resample(t);
}

const std::vector<SerialChar>& NullModemLine::sentBy(int end) const { return directions_[end].transmitted().chars(); }

std::vector<ReceivedChar> NullModemLine::receivedBy(int end) const { return directions_[1 - end].received(); }

}  // namespace bench
