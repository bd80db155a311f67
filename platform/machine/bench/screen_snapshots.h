#pragma once
// The screen as the bench sees it: stamped snapshots of the one the program
// draws on.
//
// Principles of operation:
// - Console output itself costs no time. The screen goes to the bench as a
//   snapshot when the clock is about to move past a change, and before
//   every wait for a key, since scanf echoes typed keys meanwhile.
// - A snapshot holds the rows written since the last one and the rest of
//   the screen's state; one that would show what the last one did is not
//   sent.
// - While the slots are full of snapshots the bench has not taken, the
//   program waits until the bench has caught up with it.
//
//   changed()         the console was written
//   due()             a snapshot may be needed before the clock moves
//   take(w, drain)    the snapshot into the writer's slots, if it differs
#include <cstdint>
#include <optional>

#include "console/screen.h"
#include "link/channel_writer.h"

namespace platform {

class ScreenSnapshots {
 public:
  explicit ScreenSnapshots(const Screen::State& shown) : shown_(shown) {}

  void changed() { changed_ = true; }
  bool due() const { return changed_; }

  // The screen as it stands now into the writer's slots, unless it shows
  // what the last snapshot did; returns the snapshot's number for the
  // Screen record that names it. `drain` asks the bench to take the
  // snapshots before and waits for it, when the slots are full.
  template <class Drain>
  std::optional<uint32_t> take(benchlink::ChannelWriter& writer, Drain drain) {
    changed_ = false;
    Screen& screen = writer.screen();
    const uint32_t rows = screen.takeWrittenRows();
    if (rows == 0 && screen.state() == shown_) return std::nullopt;
    if (!writer.snapshotHasRoom(static_cast<uint64_t>(__builtin_popcount(rows)))) drain();
    shown_ = screen.state();
    return writer.snapshot(rows, screen);
  }

 private:
  bool changed_ = false;  // the screen may differ from the last snapshot
  Screen::State shown_;   // the state the last snapshot gave
};

}  // namespace platform
