// The bench's end of the channel against a program's end made by hand: a
// second mapping of the same region, written as a program (or a broken one)
// would.
#include "link/channel_reader.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using benchlink::ChannelReader;
using benchlink::Op;
using benchlink::Record;
using benchlink::Region;

// The reader holds sockets_[0] and the tests read wake-up bytes from sockets_[1]. The members
// start as -1 or null so that TearDown can tell what a SetUp stopped by a failed assertion had
// opened.
class ChannelReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    memory_ = memfd_create("channel-reader-test", 0);
    ASSERT_GE(memory_, 0);
    const uint16_t biosCom[4] = {0x3F8, 0x2F8, 0, 0};
    // Built before the region is touched through the second mapping: the memory file is empty
    // until the constructor sizes it, and access beyond a file's end raises SIGBUS.
    reader_.emplace(memory_, sockets_[0], benchlink::kLogCachedReads, biosCom);
    void* mapped = mmap(nullptr, sizeof(Region), PROT_READ | PROT_WRITE, MAP_SHARED, memory_, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    program_ = static_cast<Region*>(mapped);
  }
  void TearDown() override {
    if (program_ != nullptr) munmap(program_, sizeof(Region));
    reader_.reset();
    // The reader's destructor only unmaps the region, so the descriptors are closed here.
    for (int fd : {memory_, sockets_[0], sockets_[1]})
      if (fd >= 0) close(fd);
  }

  // Stores the record before the head that announces it. It does not look for room, so a test must
  // keep no more than one ring untaken.
  void append(const Record& r) {
    const uint64_t head = program_->head.load();
    program_->ring[head % benchlink::kRingRecords] = r;
    program_->head.store(head + 1);
  }
  // Wake-up bytes waiting on the program's end of the socket.
  ssize_t wakeBytes() {
    // Returns the number of bytes waiting, up to 16, or -1 at once when there are none, where a
    // blocking recv would hang the test.
    char bytes[16];
    return recv(sockets_[1], bytes, sizeof bytes, MSG_DONTWAIT);
  }
  // A snapshot numbered `number` of `rows` (bit r-1 for row r) whose cells,
  // from row number `firstRow` on, are each row's number.
  void writeSnapshot(uint64_t number, uint32_t rows, uint64_t firstRow, platform::Screen::State state) {
    program_->snapshots[number % benchlink::kSnapshots] = {rows, firstRow, state};
    // Slots are used up by chosen rows only, in rising order, as takeSnapshot() reads them back:
    // rows 2 and 25 from firstRow 0 fill slots 0 and 1.
    uint64_t slot = firstRow;
    for (int row = 1; row <= platform::kRows; ++row)
      if (rows & (1u << (row - 1)))
        std::memset(program_->snapshotRows[slot++ % benchlink::kSnapshotRows].cells, row, platform::kColumns);
  }

  int sockets_[2] = {-1, -1};
  int memory_ = -1;
  std::optional<ChannelReader> reader_;
  Region* program_ = nullptr;
};

TEST_F(ChannelReaderTest, SetsTheRegionUpForTheProgram) {
  EXPECT_EQ(program_->magic, benchlink::kMagic);
  EXPECT_EQ(program_->flags, uint32_t{benchlink::kLogCachedReads});
  EXPECT_EQ(program_->biosCom[1], 0x2F8);
  EXPECT_TRUE(program_->looking.load());
  reader_->setLooking(false);
  EXPECT_FALSE(program_->looking.load());
}

TEST_F(ChannelReaderTest, TakesRecordsInOrderAndFreesTheirSlots) {
  for (int i = 0; i < 3; ++i) append({1000 * i, 0, static_cast<uint16_t>(0x378 + i), Op::Out, static_cast<uint8_t>(i)});
  EXPECT_EQ(reader_->untakenRecords(), 3u);
  std::vector<Record> taken;
  reader_->takeRecords(taken);
  ASSERT_EQ(taken.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(taken[i].time, 1000 * i);
    EXPECT_EQ(taken[i].port, 0x378 + i);
  }
  EXPECT_EQ(program_->tail.load(), 3u);
  EXPECT_EQ(reader_->untakenRecords(), 0u);
  // takeRecords() appends to the vector without emptying it, so the old three would hide whether
  // the second call took anything.
  taken.clear();
  reader_->takeRecords(taken);
  EXPECT_TRUE(taken.empty());
}

TEST_F(ChannelReaderTest, TakesNoMoreThanOneRingFromAHeadTooFarAhead) {
  // With the tail at 0 the difference is five rings and 7, so the head is cut to 0 + kRingRecords.
  // The tail then stops there and not at the head stored here.
  program_->head.store(benchlink::kRingRecords * 5 + 7);
  std::vector<Record> taken;
  reader_->takeRecords(taken);
  EXPECT_EQ(taken.size(), benchlink::kRingRecords);
  EXPECT_EQ(program_->tail.load(), benchlink::kRingRecords);
}

TEST_F(ChannelReaderTest, TakesTraceWordsAcrossTheRingsEndAndFreesTheirSlots) {
  // Words 0..kTracedReads+1: the last two wrap around to the first slots.
  std::vector<benchlink::TracedRead> words;
  for (uint32_t n = 0; n < benchlink::kTracedReads; ++n)
    program_->reads[n] = benchlink::tracedRead(n, static_cast<uint8_t>(n), false);
  // Leaves just the word in the last slot untaken, so the next call has to start there and cross
  // the end.
  reader_->takeTraceWords(benchlink::kTracedReads - 1, words);
  EXPECT_EQ(program_->readsTaken.load(), benchlink::kTracedReads - 1);
  // Slots 0 and 1 were freed by the call above, so a program could now write words kTracedReads
  // and kTracedReads + 1 into them.
  program_->reads[0] = benchlink::tracedRead(0xAAAA, 1, true);
  program_->reads[1] = benchlink::tracedRead(0xBBBB, 2, true);
  // Takes the last slot, then slots 0 and 1. With the kTracedReads - 1 words before, that makes
  // kTracedReads + 2, and the published count goes on past the ring's size instead of wrapping.
  reader_->takeTraceWords(3, words);
  ASSERT_EQ(words.size(), benchlink::kTracedReads + 2);
  EXPECT_EQ(words[benchlink::kTracedReads - 1].input, benchlink::kTracedReads - 1);
  EXPECT_EQ(words[benchlink::kTracedReads].input, 0xAAAAu);
  EXPECT_EQ(words[benchlink::kTracedReads + 1].input, 0xBBBBu);
  EXPECT_EQ(program_->readsTaken.load(), benchlink::kTracedReads + 2);
}

TEST_F(ChannelReaderTest, AppliesSnapshotsInTurnAndFreesTheirSlots) {
  platform::Screen screen;
  screen.reset();
  const platform::Screen::State state{{1, 1, 80, 25}, 5, 3, 2};
  // Bit r-1 stands for row r, so bits 1 and 24 are set. Each row's cells hold its own number,
  // which shows whether a row landed in the right place.
  writeSnapshot(0, 1u << 1 | 1u << 24, 0, state);  // rows 2 and 25
  ASSERT_TRUE(reader_->takeSnapshot(0, screen));
  EXPECT_EQ(screen.row(2)[0], 2);
  EXPECT_EQ(screen.row(25)[79], 25);
  // Row 1 is not in the mask, so it keeps what reset() left.
  EXPECT_EQ(screen.row(1)[0], platform::kBlank);
  EXPECT_EQ(screen.state(), state);
  EXPECT_EQ(program_->snapshotsTaken.load(), 1u);
  // Rows are counted apart from snapshots: one snapshot of two rows moves this count by 2.
  EXPECT_EQ(program_->rowsTaken.load(), 2u);
}

TEST_F(ChannelReaderTest, RefusesASnapshotOutOfTurnAndLeavesTheScreen) {
  const platform::Screen::State state{{1, 1, 80, 25}, 9, 9, 0};
  struct Case {
    const char* what;
    uint32_t named;  // the number the record names
    uint32_t rows;
    uint64_t firstRow;
  };
  // Each case breaks just one of the conditions takeSnapshot() checks, and the other two hold, so
  // no case can pass on account of another.
  const Case cases[] = {
      {"a later number than the next", 1, 1, 0},
      {"rows not following those taken", 0, 1, 3},
      {"a row the screen does not have", 0, 1u << platform::kRows, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Screen screen;
    screen.reset();
    const platform::Screen::State before = screen.state();
    // Written as number 0 in every case, because a reader that has taken nothing looks in slot 0
    // whatever number the record names.
    writeSnapshot(0, c.rows, c.firstRow, state);
    EXPECT_FALSE(reader_->takeSnapshot(c.named, screen));
    EXPECT_EQ(screen.state(), before);
    EXPECT_EQ(screen.row(1)[0], platform::kBlank);
    // A refusal must leave both counts alone. The cases also share one reader, and each relies on
    // it still expecting snapshot 0 and row 0.
    EXPECT_EQ(program_->snapshotsTaken.load(), 0u);
    EXPECT_EQ(program_->rowsTaken.load(), 0u);
  }
}

TEST_F(ChannelReaderTest, WakesOnlyAProgramThatSleeps) {
  reader_->reply().value = 0x5A;
  reader_->answer(1);
  EXPECT_EQ(program_->answered.load(), 1u);
  EXPECT_EQ(program_->reply.value, 0x5A);
  EXPECT_LT(wakeBytes(), 0);  // none: it spins on `answered`
  // Set by hand, as waitForBench() would before blocking in read(). answer() only reads the flag,
  // and clearing it is the program's part.
  program_->sleeping.store(true);
  reader_->answer(2);
  EXPECT_EQ(program_->answered.load(), 2u);
  // Exactly one byte: the first answer sent none, and the second sends a single one.
  EXPECT_EQ(wakeBytes(), 1);
}

}  // namespace
