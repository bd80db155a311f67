#pragma once
// A host pseudo-terminal whose master the bench keeps: a host program (a
// serial terminal, a script) opens the slave as if it were a serial port.
//
// Principles of operation:
// - The master is non-blocking, close-on-exec and in raw mode (no echo, no
//   line editing, no character translation), so bytes pass unchanged both
//   ways. Raw mode is the pair's one setting, which the slave's opener may
//   change for itself; a speed it sets means nothing here.
// - The slave is opened and closed once at the start, so that "no host has
//   it open" always reads as a hang-up on the master, from the start too.
//   Bytes for the host while none has it open are dropped, as on a cable
//   with nothing at its far end, instead of piling up for the next opener.
// - No error of the host side ends or stops anything: a read gives what
//   there is, possibly nothing; a write gives away what cannot be written.
//
//   PseudoTerminal()      opens the pair; throws std::runtime_error (one line)
//   slavePath()           "/dev/pts/N", what the host opens
//   read(out, most)       appends up to `most` bytes the host wrote; the
//                         rest wait in the pair's buffer, and a host that
//                         fills it waits in its write, as on a serial port
//   write(bytes)          gives them to the host if one has the slave open
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  void read(std::vector<uint8_t>& out, size_t most);
  void write(const std::vector<uint8_t>& bytes);

 private:
  void setUp();
  bool hostPresent() const;

  int master_ = -1;
  std::string slavePath_;
};

}  // namespace bench
