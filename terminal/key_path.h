#pragma once
// The key step of both terminals' loops: at most one key a pass. Esc ends
// through DoExit; any other key is echoed in the send area (Enter with an
// added line feed) and sent, which holds the loop about 50 ms.
//
//   keyPath(com, ch)  handles a waiting key, if any; ch keeps the key
#include <cstdint>

#include "comport/ccomport.h"

namespace terminal {

void keyPath(comport::CCOMport& com, int8_t& ch);

}  // namespace terminal
