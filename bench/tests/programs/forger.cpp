// Appends the record of a port write, then one of its own making to the
// bench channel, as a broken or hostile program might; forge.txt in the
// folder it runs in names it. Both go there before the program starts on
// the platform, which takes the channel from there on. A record the bench
// accepts is followed by a read.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/channel.h"
#include "platform.h"

namespace forger {

using benchlink::Op;

benchlink::Region* region = nullptr;
benchlink::Record forged{};

void append(const benchlink::Record& r) {
  uint64_t head = region->head.load(std::memory_order_relaxed);
  region->ring[head % benchlink::kRingRecords] = r;
  region->head.store(head + 1, std::memory_order_release);
}

void main() {
  platform::delay(1);
  platform::inportb(0x379);
}

}  // namespace forger

int main() {
  using benchlink::Op;
  int socket = -1, memory = -1;
  char what[32] = {};
  const char* link = std::getenv(benchlink::kEnvironmentName);
  std::FILE* named = std::fopen("forge.txt", "r");
  if (link == nullptr || std::sscanf(link, "%d:%d", &socket, &memory) != 2 || named == nullptr ||
      std::fscanf(named, "%31s", what) != 1)
    return 2;
  std::fclose(named);
  void* mapped = mmap(nullptr, sizeof(benchlink::Region), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  if (mapped == MAP_FAILED) return 2;
  forger::region = static_cast<benchlink::Region*>(mapped);
  const int64_t at = 2 * benchlink::kPortAccessNs;  // after the write
  if (std::strcmp(what, "bench-own") == 0)
    forger::forged = {at, 0, 0x379, static_cast<Op>(0x80), 0x1f};  // a kind past the channel's
  else if (std::strcmp(what, "too-many-reads") == 0)
    forger::forged = {at, benchlink::kTracedReads + 1, 0, Op::Reads, 0};
  else if (std::strcmp(what, "repeat-of-nothing") == 0) {
    // A trace of five more segments like the one before, with none before.
    forger::region->reads[0] = {benchlink::kRepeatMark, 0, false, 5};
    forger::forged = {at, 1, 0, Op::Reads, benchlink::kNewHistory};
  } else if (std::strcmp(what, "jump-over-nothing") == 0) {
    // A trace of a jump over 100 rounds of no reads at all.
    forger::region->reads[0] = benchlink::jumpMark(0, 0, 100);
    forger::forged = {at, 1, 0, Op::Reads, benchlink::kNewHistory};
  } else return 2;
  forger::append({0, 0, 0x80, Op::Out, 0x42});
  forger::append(forger::forged);
  forger::region->clock.store(benchlink::kPortAccessNs, std::memory_order_release);
  return platform::run(forger::main);
}
