/*
 * Turns level changes into VCD text one tick at a time. change() only notes a signal's pending
 * level; when a change falls into another tick, writeTick() first puts out the signals whose
 * pending and written levels differ. The first writeTick() writes the header and all levels
 * instead, after which declare() throws. finish() or the destructor puts out the last tick.
 */
#include "trace/vcd_writer.h"

#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

// Identifier codes are strings of the printable characters '!' to '~'.
std::string identifierCode(std::size_t index) {
  constexpr std::size_t kFirst = '!', kCount = '~' - '!' + 1;
  std::string code;
  // Least significant digit first in base 94: index 0 gives !, 93 gives ~, and 94 gives ! followed
  // by a double quote.
  do {
    code += static_cast<char>(kFirst + index % kCount);
    index /= kCount;
  } while (index > 0);
  return code;
}

bool isIdentifier(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c <= '~'; });
}

}  // namespace

VcdWriter::VcdWriter(std::ostream& out, Timescale timescale)
    : out_(out), timescale_(timescale), unit_(timescale == Timescale::Nanosecond ? kNanosecond : kMicrosecond) {}

VcdWriter::~VcdWriter() {
  // This only fills text_; its own destructor, which runs after this body, hands the text to out_,
  // so the stream must outlive the writer.
  if (!finished_) writeTick();
}

VcdWriter::Signal VcdWriter::declare(const std::string& name, bool initial, const std::string& scope) {
  if (headerWritten_) throw std::logic_error("VCD signal " + name + " declared after the header was written");
  if (!isIdentifier(name)) throw std::invalid_argument("VCD signal name \"" + name + "\" is empty or has blanks");
  if (!scope.empty() && !isIdentifier(scope))
    throw std::invalid_argument("VCD scope name \"" + scope + "\" has blanks");
  for (const Variable& v : variables_)
    if (v.name == name && v.scope == scope)
      throw std::invalid_argument("VCD signal " + name + " declared twice in scope \"" + scope + "\"");
  variables_.push_back({name, scope, identifierCode(variables_.size()), initial, initial});
  return {variables_.size() - 1};
}

void VcdWriter::change(Time t, Signal signal, bool level) {
  if (finished_) throw std::logic_error("VCD change after finish");
  // lastTime_ starts at 0, so negative times are refused too and the tick_ that writeTick() casts
  // to uint64_t stays non-negative.
  if (t < lastTime_)
    throw std::invalid_argument("VCD change at " + std::to_string(t) + " ns comes before the last one at " +
                                std::to_string(lastTime_) + " ns");
  lastTime_ = t;
  if (tickOf(t) != tick_) {
    // Must come before tick_ moves on, as the pending levels still belong to the old tick.
    writeTick();
    tick_ = tickOf(t);
  }
  variables_.at(signal.index).pending = level;
}

void VcdWriter::finish(Time t) {
  if (finished_) return;
  writeTick();
  // No line when t falls in the last tick written or before it.
  if (tickOf(t) > lastTickOut_) text_.character('#').decimal(static_cast<uint64_t>(tickOf(t))).character('\n');
  finished_ = true;
  text_.flush();
  out_.flush();
}

void VcdWriter::writeHeader() {
  text_.text("$version pcbench $end\n$timescale ").text(timescale_ == Timescale::Nanosecond ? "1ns" : "1us");
  text_.text(" $end\n");
  auto declareVariable = [this](const Variable& v) {
    text_.text("$var wire 1 ").text(v.code).character(' ').text(v.name).text(" $end\n");
  };
  for (const Variable& v : variables_)
    if (v.scope.empty()) declareVariable(v);
  std::vector<std::string> scopesDone;
  // The first signal of a scope pulls in all others of it, so signals declared alternately in two
  // scopes still give one block each.
  for (const Variable& first : variables_) {
    if (first.scope.empty() || std::find(scopesDone.begin(), scopesDone.end(), first.scope) != scopesDone.end())
      continue;
    text_.text("$scope module ").text(first.scope).text(" $end\n");
    for (const Variable& v : variables_)
      if (v.scope == first.scope) declareVariable(v);
    text_.text("$upscope $end\n");
    scopesDone.push_back(first.scope);
  }
  text_.text("$enddefinitions $end\n");
  headerWritten_ = true;
}

void VcdWriter::writeTick() {
  if (!headerWritten_) {
    writeHeader();
    text_.character('#').decimal(static_cast<uint64_t>(tick_)).text("\n$dumpvars\n");
    for (Variable& v : variables_) {
      text_.character(v.pending ? '1' : '0').text(v.code).character('\n');
      v.written = v.pending;
    }
    text_.text("$end\n");
    lastTickOut_ = tick_;
    return;
  }
  bool tickWritten = false;
  for (Variable& v : variables_) {
    if (v.pending == v.written) continue;
    if (!tickWritten) text_.character('#').decimal(static_cast<uint64_t>(tick_)).character('\n');
    tickWritten = true;
    text_.character(v.pending ? '1' : '0').text(v.code).character('\n');
    // With both levels equal again, a second call for the same tick writes nothing.
    v.written = v.pending;
  }
  if (tickWritten) lastTickOut_ = tick_;
}

}  // namespace bench
