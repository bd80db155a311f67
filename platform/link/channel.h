#pragma once
// The channel between a program and the simulated PC that started it.
//
// Principles of operation:
// - The bench creates one shared memory region per program and a socket pair,
//   and hands both to the program as inherited descriptors named in the
//   environment variable kEnvironmentName ("SOCKET_FD:MEMORY_FD").
// - The program keeps its own virtual clock. Everything it does is appended,
//   stamped with that clock, to a ring of records in the shared region; only a
//   request that needs an answer (a port read it cannot predict, a key) wakes
//   the bench with one byte on the socket and waits for one byte back, the
//   answer being in `reply`.
// - A read's answer carries a forecast: what further reads of that port give,
//   and until when. The program answers reads from it without asking, until it
//   runs out or the program itself writes a port.
// - The bench is `looking` at the shared memory whenever it is awake (in a
//   run paced by the wall clock, only while it spins), and says otherwise
//   just before it sleeps; the program writes its wake-up byte only when the
//   bench is not looking. Waiting for an answer spins on
//   `answered`, a little or, while the bench is looking, longer, and only
//   then sleeps on the socket, having said so in `sleeping`: the bench
//   writes its byte only to a sleeper. Round trips between two busy cores
//   then cost no system call at all. While a program runs, the bench spins
//   rather than sleeps, and takes the program's records a batch at a time.
// - The program publishes its clock after every step that moves it, so the
//   bench knows how far it has come without asking.
// - On the plain bench (kReference), the reference the rest is held to, a
//   program asks every read and kbhit with In and KeyPoll and the bench
//   answers with the value alone: no forecast, queue, jump or trace.
// - For the port log, the program traces the reads it answers itself as it
//   keeps them, in a ring of its own (`reads`), and a Reads record tells
//   the bench how many came since the last one; the bench makes the log's
//   records of them.
// - The screen is stamped like everything else: before the program's clock
//   moves past a change, it sends a snapshot, as the rows written since
//   the last one (into a ring of rows) and the rest of the screen's state
//   (into a ring of snapshots), and appends a Screen record naming it. The
//   bench applies a snapshot to the screen it shows once it has handled that
//   record, so what it shows and saves is never ahead of the devices. Slots
//   are free again once the bench has taken them; a program that finds too
//   few free waits, as for a full ring of records. The screen the program
//   draws on lives here too, so that the bench has it after a crash.
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console/screen.h"

namespace benchlink {

inline constexpr const char* kEnvironmentName = "PCBENCH_LINK";
inline constexpr uint32_t kMagic = 0x50434233;  // "PCB3"

inline constexpr int64_t kPortAccessNs = 1000;  // a port access or kbhit costs 1 us
inline constexpr int64_t kNever = INT64_MAX;

enum class Op : uint8_t {
  Out = 1,        // port written (async)
  In,             // port read the program cannot predict (answer: value, forecast)
  KeyPoll,        // kbhit it cannot predict (answer: 0 or 1, forecast)
  KeyWait,        // getch (answer: code, time it arrived)
  Idle,           // every input it polls is constant forever (answer: none; the bench decides)
  Drain,          // the ring is full (answer: none)
  End,            // the program ends: `value` is an EndKind, `arg` the status (async, last)
  InLocal,        // a read of a receive queue answered by the program; the bench carries it out (async)
  Screen,         // the screen from `time` on is snapshot number `arg` (its low 32 bits) (async)
  Reads,          // reads from `time` on, each 1 us after the one before but across a delay or jump mark: the next `arg` words of the trace; `value` is kNewHistory when they do not follow the reads before them (async)
  Last = Reads,
};

inline constexpr uint8_t kNewHistory = 1;

inline constexpr bool needsAnswer(Op op) {
  return op == Op::In || op == Op::KeyPoll || op == Op::KeyWait || op == Op::Idle ||
         op == Op::Drain;
}

enum class EndKind : uint8_t { Exit = 1, Return, Terminated };

struct Record {
  int64_t time;  // ns of virtual time when the step began
  uint32_t arg;
  uint16_t port;
  Op op;
  uint8_t value;
};

struct Segment {
  int64_t until;  // the value holds for times before this
  uint8_t value;
};

// A forecast's segments at most: an input clocked every 50 us is told for
// 50 ms at once, as each telling costs a request.
inline constexpr int kMaxSegments = 1024;
inline constexpr int kCompanions = 3;
inline constexpr int kCompanionSegments = 32;

// A forecast of another port, sent along with the answer to a read that
// changed the device, so that the program need not ask for it again.
struct Companion {
  uint16_t port;
  uint16_t count;
  Segment segments[kCompanionSegments];
};

// A receive FIFO the program may serve itself: the characters that will
// arrive, in order, and the status port that shows whether one waits. Until
// `until` nothing but the program's own reads changes it, as long as it does
// not hold more than `depth` characters: a program that finds more waiting
// than that has let it overflow and must ask.
inline constexpr int kQueueLength = 64;
struct ReceiveQueue {
  uint16_t dataPort, statusPort;
  uint8_t readyMask;     // the status bit set while a character waits
  uint8_t statusOthers;  // the other status bits, constant until `until`
  uint8_t depth;         // how many characters the FIFO holds
  uint8_t count;
  int64_t until;
  int64_t arrivals[kQueueLength];
  uint8_t bytes[kQueueLength];
};

struct Reply {
  int64_t time;   // KeyWait: when the key arrived
  uint8_t value;  // In: the value read; KeyPoll: 1 if a key waits; KeyWait: the code
  uint16_t count;  // segments of forecast, from the request's time on (0: do not cache)
  bool forgetForecasts;  // the read changed the device: earlier forecasts no longer hold
  bool latch;            // the port reads back what the program writes to it, and nothing else changes it
  Segment segments[kMaxSegments];
  uint8_t companionCount;  // after forgetting (forgetForecasts), these forecasts hold
  Companion companions[kCompanions];
  bool hasQueue;  // In: `queue` holds
  ReceiveQueue queue;
};

enum Flags : uint32_t {
  kLogCachedReads = 1,  // trace the reads answered from forecasts (the bench writes a port log)
  kPaced = 2,           // the bench answers at the wall clock's time
  kReference = 4,       // the plain bench: every read is asked, every answer is bare (no forecast, no queue)
};

// A read as the program keeps it: the port (or kKeyInput, a kbhit), the
// value, and whether the bench leaves it to this trace to log. In the trace,
// kDelayMark as the input stands for a delay of `ms` milliseconds: the reads
// after it start a new history; the reads since the history began and that
// delay make a segment. kRepeatMark stands for `ms` more segments like the
// one before it. A jump mark (jumpMark()) stands for reads that each repeat
// the one a round before them, after which the clock jumped over rounds of
// the last reads; the reads after it start a new history.
inline constexpr uint32_t kKeyInput = 0x10000;
inline constexpr uint32_t kDelayMark = 0xFFFFFFFF;
inline constexpr uint32_t kRepeatMark = 0xFFFFFFFE;
inline constexpr int kLongestSegment = 8;  // reads of a segment that may repeat
struct TracedRead {
  uint32_t input;
  uint8_t value;
  bool logged;
  uint16_t ms = 0;
};
// A jump mark is one word: its input holds the mark's tag, the round (up to
// 15 reads), the reads repeated (up to 255) and the top byte of the rounds
// jumped over, whose other bytes are its value and ms.
inline constexpr uint32_t kJumpTag = 0xFD000000;
inline TracedRead jumpMark(unsigned round, unsigned repeated, uint32_t rounds) {
  return {kJumpTag | (round & 0xF) << 20 | (repeated & 0xFF) << 12 | rounds >> 24, static_cast<uint8_t>(rounds >> 16),
          false, static_cast<uint16_t>(rounds)};
}
inline bool isJumpMark(const TracedRead& r) { return (r.input & 0xFF000000) == kJumpTag; }
inline unsigned jumpRound(const TracedRead& r) { return r.input >> 20 & 0xF; }
inline unsigned jumpRepeated(const TracedRead& r) { return r.input >> 12 & 0xFF; }
inline uint32_t jumpRounds(const TracedRead& r) { return (r.input & 0xFF) << 24 | uint32_t{r.value} << 16 | r.ms; }
inline constexpr uint64_t kTracedReads = 1 << 15;
inline constexpr int kLongestHistory = 64;  // reads in a row that both sides keep, as a ring
inline constexpr int kLongestRound = 8;     // reads in a round a program's jump goes over

// A traced read as one word, so that two compare at once.
inline uint64_t word(const TracedRead& r) { return std::bit_cast<uint64_t>(r); }
// A traced read made as one word, so that it is stored whole: loading it as
// a word right after then takes it from that one store rather than waiting
// until several have reached the cache.
inline TracedRead tracedRead(uint32_t input, uint8_t value, bool logged) {
  return std::bit_cast<TracedRead>(input | uint64_t{value} << 32 | uint64_t{logged} << 40);
}
// Of a history's reads from..end (a ring of kLongestHistory), at least
// `period` of them: the first from which on each read repeats the one
// `period` before it, no earlier than from + period. A poll loop's history
// repeats for most of its length, so it is compared a block of reads at a
// time where neither block wraps around the ring, then read by read.
inline unsigned repeatingFrom(const TracedRead* history, unsigned from, unsigned end, unsigned period) {
  constexpr unsigned kBlock = 8;
  unsigned start = end - period;
  while (start >= from + kBlock) {
    const unsigned a = (start - kBlock) % kLongestHistory, b = (start - kBlock + period) % kLongestHistory;
    if (a > kLongestHistory - kBlock || b > kLongestHistory - kBlock ||
        std::memcmp(history + a, history + b, kBlock * sizeof(TracedRead)) != 0)
      break;
    start -= kBlock;
  }
  while (start > from &&
         word(history[(start - 1) % kLongestHistory]) == word(history[(start - 1 + period) % kLongestHistory]))
    --start;
  return start + period;
}

inline constexpr uint64_t kRingRecords = 1 << 16;
inline constexpr uint64_t kSnapshots = 256;
inline constexpr uint64_t kSnapshotRows = 512;

// One snapshot: rows `rows` (bit r-1 for row r) were written; their cells are in
// the ring of rows from number `firstRow` on (counted over the run), in order.
struct Snapshot {
  uint32_t rows;
  uint64_t firstRow;
  platform::Screen::State state;
};

struct SnapshotRow {
  uint8_t cells[platform::kColumns];
};

struct Region {
  uint32_t magic;
  uint32_t flags;
  uint16_t biosCom[4];
  // What the program writes and what the bench writes lie on cache lines of
  // their own, so that neither side's writes take the other's line away.
  alignas(64) std::atomic<int64_t> clock;
  std::atomic<uint64_t> head;  // records appended by the program
  // The bench watches this line while it waits: the program writes it only
  // when it asks, so the watching costs its other writes nothing.
  alignas(64) std::atomic<uint64_t> asked;  // requests made by the program
  std::atomic<bool> sleeping;               // the program waits on the socket for its answer
  alignas(64) std::atomic<uint64_t> tail;  // records taken by the bench
  std::atomic<uint64_t> answered;          // the last request answered by the bench
  std::atomic<bool> looking;               // the bench is awake and needs no wake-up byte
  std::atomic<uint64_t> snapshotsTaken;    // snapshots the bench has applied
  std::atomic<uint64_t> rowsTaken;         // and their rows
  std::atomic<uint64_t> readsTaken;        // traced reads the bench has taken
  alignas(64) Record ring[kRingRecords];
  TracedRead reads[kTracedReads];  // traced read n in slot n % kTracedReads
  Reply reply;
  platform::Screen screen;  // what the program draws on, as it is now
  Snapshot snapshots[kSnapshots];        // snapshot n in slot n % kSnapshots
  SnapshotRow snapshotRows[kSnapshotRows];  // row n in slot n % kSnapshotRows
};

}  // namespace benchlink
