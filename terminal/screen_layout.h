#pragma once
// The terminals' split screen: header on row 1, the send area under its
// heading on rows 3 to 12, the receive area under its heading on rows 15 to
// 25. The send area is the current window except while received bytes are
// written; each area keeps its own cursor across the switches.
//
//   setUpScreen(cursors)       both headings; leaves the send area current
//   enterReceiveArea(cursors)  saves the send cursor, moves to the receive cursor
//   leaveReceiveArea(cursors)  saves the receive cursor, moves back to the send cursor
#include <cstdint>

namespace terminal {

struct AreaCursors {
  uint16_t Window1X, Window1Y;  // send area
  uint16_t Window2X, Window2Y;  // receive area
};

void setUpScreen(AreaCursors& cursors);
void enterReceiveArea(AreaCursors& cursors);
void leaveReceiveArea(AreaCursors& cursors);

}  // namespace terminal
