#pragma once
// A device on a program's PC that meets the world outside the bench in real
// time (a serial port bridged to a host pseudo-terminal). The bench
// exchanges with it often while an interactive run is paced to the wall
// clock.
#include "core/time.h"

namespace bench {

class OutsideLink {
 public:
  virtual ~OutsideLink() = default;
  // The number of the program whose PC it is on, from 1.
  virtual int program() const = 0;
  // Puts on the PC what came from outside since the last call, at `earliest`
  // or later: no forecast given to the program reaches that far.
  virtual void takeInput(Time earliest) = 0;
  // Hands outside what the PC produced up to `settled`, which nothing can
  // change any more.
  virtual void passOutput(Time settled) = 0;
};

}  // namespace bench
