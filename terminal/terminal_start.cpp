#include "terminal/terminal_start.h"

#include "terminal/port_dialogue.h"

namespace terminal {

comport::CCOMport startTerminal(AreaCursors& cursors) {
  const PortChoice choice = choosePortAndSpeed();
  setUpScreen(cursors);
  // The table word is read once more now, as the port object is built.
  return comport::CCOMport(*choice.PortAddr, choice.cDiv);
}

}  // namespace terminal
