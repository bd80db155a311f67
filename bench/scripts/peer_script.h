#pragma once
// Peer scripts: what a scripted device at the far end of a serial line sends.
//
//   "text"       the characters' code page 866 bytes, back to back
//   0xNN         one raw byte
//   @SECONDS     the bytes after it go out no earlier than that virtual time
//   @setup       (before any byte or @SECONDS) the script's times count from
//                the moment the far end's program has set its UART up (a
//                speed in the divisor latch, the latch closed again), and
//                nothing is sent before: a peer that waits for its user
//   speed=BPS    the line speed from then on (115200 divided by a whole
//                divisor: 115200, 57600, 38400, 19200, 9600, ...; default 9600)
//   echo-nul     answers every NUL it receives with a NUL, as a supervised
//                terminal does
// Frames are 8 data bits, no parity, 1 stop bit.
//
// Calls:
//   parsePeerScript(text, fileName, toCp866)   throws ScriptError naming the
//                                              file, line and token of a fault
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/time.h"
#include "scripts/key_script.h"

namespace bench {

struct PeerBytes {
  Time notBefore;
  uint32_t divisor;
  std::vector<uint8_t> bytes;
};

struct PeerScript {
  std::vector<PeerBytes> sends;
  uint32_t divisor = 12;  // the speed it receives and answers with: the last speed= given
  bool echoNul = false;
  bool fromSetUp = false;  // @setup: `notBefore` counts from the far end's set-up
};

PeerScript parsePeerScript(std::string_view text, std::string_view fileName, ToCp866 toCp866);

}  // namespace bench
