// How much memory the bench takes for a large script, against the script's
// size: the most heap held at once while it parses the script and builds the
// device that plays it, counted by the allocation functions below.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "devices/frame_sender/frame_sender.h"
#include "scripts/frame_script.h"

namespace {

std::atomic<size_t> heldBytes{0}, peakBytes{0};

void* allocate(size_t size) {
  // Each block carries its size in front, so that delete can count it back.
  constexpr size_t kHeader = alignof(std::max_align_t);
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  size_t held = heldBytes += size;
  for (size_t peak = peakBytes; held > peak && !peakBytes.compare_exchange_weak(peak, held);) {
  }
  return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - alignof(std::max_align_t);
  heldBytes -= *static_cast<size_t*>(block);
  std::free(block);
}

// A frame script of 1 MiB: good frames, three bytes of text each.
void FrameScriptOfOneMebibyte(benchmark::State& state) {
  std::string frames;
  for (int i = 0; frames.size() + 3 <= (1 << 20); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x ", i % 256);
    frames += byte;
  }
  size_t peakAbove = 0;
  for (auto _ : state) {
    size_t before = heldBytes;
    peakBytes = before;
    {
      bench::FrameSender sender(bench::parseFrameScript(frames, "frames.txt"));
      benchmark::DoNotOptimize(sender.end());
    }
    peakAbove = std::max(peakAbove, peakBytes - before);
  }
  state.counters["script_bytes"] = static_cast<double>(frames.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peakAbove);
  state.counters["peak_per_script_byte"] = static_cast<double>(peakAbove) / static_cast<double>(frames.size());
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { release(pointer); }

BENCHMARK(FrameScriptOfOneMebibyte)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
