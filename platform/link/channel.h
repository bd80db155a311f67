#pragma once
// The channel between a program and the simulated PC that started it: one
// shared memory region and one socket pair per program, handed to it as
// inherited descriptors named in PCBENCH_LINK ("SOCKET:MEMORY"). ChannelWriter
// (channel_writer.h) is the program's only access to it, ChannelReader
// (channel_reader.h) the bench's.
//
// The contract:
// 1. Time. The program keeps its own virtual clock: a port access or kbhit
//    costs kPortAccessNs, delay(ms) its milliseconds, nothing else any
//    time. It stamps every record with the clock at the step's start, in
//    order, and publishes the clock after every step that moves it. The
//    bench carries out the records of all programs in time order, and a
//    record only once no program can still send an earlier one.
// 2. Records. What the program did goes, stamped, into the ring of records
//    (`ring`, `head`; the bench frees slots by `tail`). Out, InLocal, Screen,
//    Reads and End need no answer. In, KeyPoll, KeyWait, Idle and Drain are
//    questions: the program counts them in `asked` and waits until
//    `answered` reaches that count; the answer is in `reply`. It asks
//    nothing more meanwhile.
// 3. Waking. The bench says in `looking` whether it is awake; the program
//    writes one byte on the socket only to a bench that is not. Waiting for
//    an answer spins first and then sleeps on the socket, having said so in
//    `sleeping`; the bench writes its byte only to a sleeper. Two busy
//    cores thus pass a question and its answer without a system call.
// 4. Forecasts. An answer to In or KeyPoll may say what further reads of
//    that input give until when (segments), of up to kCompanions other
//    ports too, and may hand over a receive FIFO (ReceiveQueue) that the
//    program serves itself, telling each byte it takes by InLocal. The
//    program answers its reads from these while they hold, and forgets them
//    when it writes a port (a latch keeps the value written). A poll loop
//    whose inputs the forecasts fix lets its clock jump over whole rounds,
//    to just before a forecast runs out; the reads it would have made are
//    the same. When nothing it polls can ever change it says Idle.
// 5. The port log's reads. When the bench keeps a port log (kLogCachedReads)
//    the program puts the reads it answered itself, and marks of its delays
//    and jumps, into the ring of traced reads (`reads`, freed by
//    `readsTaken`), and a Reads record tells how many came, before any later
//    record. The program never tells the bench a clock later than the first
//    traced read it has not told of. The bench logs the reads it answered.
// 6. The screen. Before its clock passes a change of the screen, and before
//    every getch, the program puts the rows written and the screen's state
//    into the rings of snapshots and sends a Screen record naming them; the
//    bench shows a snapshot once it has carried out that record.
// 7. Full rings. A program that finds a ring full sends Drain and waits:
//    the bench answers it once it has taken what it can.
// 8. The plain bench (kReference) asks every read and kbhit by In and
//    KeyPoll and is answered by the value alone: no forecast, queue, jump or
//    trace. It is the reference the rest must match in every record.
// 9. Trust. The bench checks what a program writes here (kinds, order, ring
//    counts, trace marks) and stops a program that breaks the channel.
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
  Out = 1,  // port written (async)
  In,       // port read the program cannot predict (answer: value, forecast)
  KeyPoll,  // kbhit it cannot predict (answer: 0 or 1, forecast)
  KeyWait,  // getch (answer: code, time it arrived)
  Idle,     // every input it polls is constant forever (answer: none; the bench decides)
  Drain,    // the ring is full (answer: none)
  End,      // the program ends: `value` is an EndKind, `arg` the status (async, last)
  InLocal,  // a read of a receive queue answered by the program; the bench carries it out (async)
  Screen,   // the screen from `time` on is snapshot number `arg` (its low 32 bits) (async)
  // Reads from `time` on, each 1 us after the one before but across a delay
  // or jump mark: the next `arg` words of the trace; `value` is kNewHistory
  // when they do not follow the reads before them (async).
  Reads,
  Last = Reads,
};

inline constexpr uint8_t kNewHistory = 1;

inline constexpr bool needsAnswer(Op op) {
  return op == Op::In || op == Op::KeyPoll || op == Op::KeyWait || op == Op::Idle || op == Op::Drain;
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
  int64_t time;          // KeyWait: when the key arrived
  uint8_t value;         // In: the value read; KeyPoll: 1 if a key waits; KeyWait: the code
  uint16_t count;        // segments of forecast, from the request's time on (0: do not cache)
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
  alignas(64) std::atomic<uint64_t> tail;   // records taken by the bench
  std::atomic<uint64_t> answered;           // the last request answered by the bench
  std::atomic<bool> looking;                // the bench is awake and needs no wake-up byte
  std::atomic<uint64_t> snapshotsTaken;     // snapshots the bench has applied
  std::atomic<uint64_t> rowsTaken;          // and their rows
  std::atomic<uint64_t> readsTaken;         // traced reads the bench has taken
  alignas(64) Record ring[kRingRecords];
  TracedRead reads[kTracedReads];  // traced read n in slot n % kTracedReads
  Reply reply;
  platform::Screen screen;                  // what the program draws on, as it is now
  Snapshot snapshots[kSnapshots];           // snapshot n in slot n % kSnapshots
  SnapshotRow snapshotRows[kSnapshotRows];  // row n in slot n % kSnapshotRows
};

}  // namespace benchlink
