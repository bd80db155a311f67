/*
 * Sets up the region shared with a program, then takes its records and snapshots and answers its
 * requests. Slots are copied out before the counts that free them are published with release
 * stores, and the caller must fill in the reply before answer() publishes the request number.
 */
#include "link/channel_reader.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace benchlink {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

ChannelReader::ChannelReader(int memory, int socket, uint32_t flags, const uint16_t biosCom[4]) : socket_(socket) {
  if (ftruncate(memory, sizeof(Region)) != 0) fail("cannot size the shared region");
  void* mapped = mmap(nullptr, sizeof(Region), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  if (mapped == MAP_FAILED) fail("cannot map the shared region");
  // The memory comes zeroed: default-initialised, its megabytes are not written again.
  region_ = new (mapped) Region;
  region_->magic = kMagic;
  region_->flags = flags;
  region_->looking.store(true, std::memory_order_relaxed);  // the bench is awake
  for (int i = 0; i < 4; ++i) region_->biosCom[i] = biosCom[i];
  region_->screen.reset();
}

ChannelReader::~ChannelReader() { munmap(region_, sizeof(Region)); }

void ChannelReader::takeRecords(std::vector<Record>& out) {
  uint64_t head = region_->head.load(std::memory_order_acquire);
  uint64_t tail = region_->tail.load(std::memory_order_relaxed);
  // The counts run on without wrapping to the ring, so the unsigned difference is what waits. A
  // head behind the tail gives a huge difference and is cut as well.
  if (head - tail > kRingRecords) head = tail + kRingRecords;  // a broken program
  for (; tail != head; ++tail) out.push_back(region_->ring[tail % kRingRecords]);
  region_->tail.store(tail, std::memory_order_release);
}

bool ChannelReader::takeSnapshot(uint32_t number, platform::Screen& screen) {
  // Copied once, so that the rows checked are the rows applied even if the program rewrites the
  // slot meanwhile.
  const Snapshot snapshot = region_->snapshots[snapshotsTaken_ % kSnapshots];
  if (number != static_cast<uint32_t>(snapshotsTaken_) || snapshot.firstRow != rowsTaken_ ||
      snapshot.rows >> platform::kRows != 0)
    return false;
  for (int row = 1; row <= platform::kRows; ++row)
    if (snapshot.rows & (1u << (row - 1)))
      screen.copyRow(row, region_->snapshotRows[rowsTaken_++ % kSnapshotRows].cells);
  screen.setState(snapshot.state);
  // Stored before snapshotsTaken, which the writer loads first: a new snapshot count there brings
  // its row count along.
  region_->rowsTaken.store(rowsTaken_, std::memory_order_release);
  region_->snapshotsTaken.store(++snapshotsTaken_, std::memory_order_release);
  return true;
}

void ChannelReader::answer(uint64_t request) {
  // Not `asked`: the request's record can be here before the program has
  // counted it.
  region_->answered.store(request, std::memory_order_seq_cst);
  // Pairs with waitForBench(), which sets `sleeping` before it looks at `answered` again: with
  // both sides sequentially consistent, either this load sees the sleeper or the sleeper sees the
  // answer.
  if (!region_->sleeping.load(std::memory_order_seq_cst)) return;
  char byte = 1;
  ssize_t n;
  do n = send(socket_, &byte, 1, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
}

}  // namespace benchlink
