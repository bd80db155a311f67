#pragma once
// The start of both terminals' main: the port and speed dialogue, the split
// screen, and only then the UART programmed, as the port object is built.
#include "comport/ccomport.h"
#include "terminal/screen_layout.h"

namespace terminal {

comport::CCOMport startTerminal(AreaCursors& cursors);

}  // namespace terminal
