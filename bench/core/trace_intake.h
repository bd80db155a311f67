#pragma once
// The intake of a program's trace: the words its Reads records name, kept
// as they come, and made into records for the port log once a Reads record
// is handled (TracedReads).
//
// Principles of operation:
// - The reads a program answered itself come as its trace of them, made
//   into the port log's records in time order with its other records; a
//   question is answered before records that wait ahead of it for the port
//   log alone. Reads held back are handed on before any record of another
//   program that comes after them.
// - A Reads record's words are taken from the channel as the record is
//   taken, which frees their slots at once; they wait here until the record
//   is handled in time order.
// - A trace that names more words than the channel keeps, repeats what it
//   does not have or jumps over rounds it cannot have breaks the channel:
//   the caller is told why and stops the program.
#include <vector>

#include "core/traced_reads.h"
#include "link/channel_reader.h"

namespace bench {

class TraceIntake {
 public:
  // Why a Reads record cannot be taken, or null.
  static const char* refusal(const benchlink::Record& r) {
    if (r.arg > benchlink::kTracedReads) return kMoreReadsThanKept;
    return nullptr;
  }
  // Keeps the words a Reads record names, refusal() having passed it.
  void keepWords(benchlink::ChannelReader& channel, const benchlink::Record& r) {
    channel.takeTraceWords(r.arg, words_);
  }
  // Makes the reads a Reads record names into records for the port log, in
  // `out`; why not when the trace is broken.
  const char* take(const benchlink::Record& r, TracedReads::Queue& out);

  // The reads that make records, some of them held back.
  TracedReads reads;

 private:
  static constexpr const char* kMoreReadsThanKept = "a trace of more reads than it keeps";
  static constexpr const char* kRepeatsNothing = "a trace that repeats what it does not have";

  std::vector<benchlink::TracedRead> words_;  // the trace its queued Reads records name,
  size_t wordsUsed_ = 0;                      // of which these are made into records
};

}  // namespace bench
