/*
 * Joins a program to the channel its environment names, waits for the bench's answers and copies
 * screen rows into the snapshot rings. One request is outstanding at a time, so waiting means
 * comparing `answered` with the number just asked. Losing the bench while waiting ends the process
 * with status 125.
 */
#include "link/channel_writer.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace benchlink {

#if defined(__x86_64__)
const bool kPrefetchesForWrite = [] {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_PRFCHW) != 0;
}();
#else
const bool kPrefetchesForWrite = false;
#endif

std::optional<ChannelWriter> ChannelWriter::attach() {
  const char* name = std::getenv(kEnvironmentName);
  if (name == nullptr) return std::nullopt;
  int socket = -1, memory = -1;
  // Two descriptor numbers, socket first: "5:6" gives socket 5 and memory 6.
  if (std::sscanf(name, "%d:%d", &socket, &memory) != 2) return std::nullopt;
  void* mapped = mmap(nullptr, sizeof(Region), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  // The mapping outlives the descriptor, which is not needed again.
  close(memory);
  if (mapped == MAP_FAILED) return std::nullopt;
  auto* region = static_cast<Region*>(mapped);
  if (region->magic != kMagic) return std::nullopt;
  unsetenv(kEnvironmentName);
  return ChannelWriter(region, socket);
}

ChannelWriter::ChannelWriter(Region* region, int socket)
    : region_(region),
      socket_(socket),
      published_(region->clock.load(std::memory_order_relaxed)),
      head_(region->head.load(std::memory_order_relaxed)) {}

void ChannelWriter::waitForBench(int64_t clock) {
  publishClock(clock);
  uint64_t request = region_->asked.load(std::memory_order_relaxed) + 1;
  region_->asked.store(request, std::memory_order_seq_cst);
  char byte = 1;
  if (!region_->looking.load(std::memory_order_seq_cst) && write(socket_, &byte, 1) != 1)
    _exit(125);  // the bench has gone away
  auto answered = [&] { return region_->answered.load(std::memory_order_seq_cst) == request; };
  auto start = std::chrono::steady_clock::now();
  // At 300 microseconds this goes on only while the bench is looking; from one millisecond it
  // stops either way.
  auto spinning = [&] {
    auto spun = std::chrono::steady_clock::now() - start;
    return spun < std::chrono::nanoseconds(kSpinNs) ||
           (spun < std::chrono::nanoseconds(kAwakeSpinNs) && region_->looking.load(std::memory_order_relaxed));
  };
  do {
    for (int spin = 0; spin < 64; ++spin) {
      if (answered()) return;
      __builtin_ia32_pause();
    }
  } while (spinning());
  // Set before `answered` is checked again; the other way round, an answer landing in between
  // would send no byte and read() would block.
  region_->sleeping.store(true, std::memory_order_seq_cst);
  while (!answered()) {
    // A byte may be left from an answer that came while this side still
    // spun; only `answered` tells.
    if (read(socket_, &byte, 1) != 1) _exit(125);
  }
  region_->sleeping.store(false, std::memory_order_relaxed);
}

// The caller makes sure of room with snapshotHasRoom() first. These are plain writes: the bench
// may rely on them only through the record appended afterwards, whose release store of `head`
// publishes them.
uint32_t ChannelWriter::snapshot(uint32_t rows, const platform::Screen& screen) {
  region_->snapshots[snapshots_ % kSnapshots] = {rows, snapshotRows_, screen.state()};
  // Only the chosen rows take slots: bits 1 and 24 put row 2 at firstRow and row 25 right after
  // it.
  for (int row = 1; row <= platform::kRows; ++row)
    if (rows & (1u << (row - 1)))
      std::copy_n(screen.row(row), platform::kColumns, region_->snapshotRows[snapshotRows_++ % kSnapshotRows].cells);
  return static_cast<uint32_t>(snapshots_++);
}

}  // namespace benchlink
