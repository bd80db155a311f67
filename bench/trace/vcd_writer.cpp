#include "trace/vcd_writer.h"

#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

// Identifier codes are strings of the printable characters '!' to '~'.
std::string identifierCode(std::size_t index) {
  constexpr std::size_t kFirst = '!', kCount = '~' - '!' + 1;
  std::string code;
  do {
    code += static_cast<char>(kFirst + index % kCount);
    index /= kCount;
  } while (index > 0);
  return code;
}

bool isIdentifier(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c <= '~'; });
}

}  // namespace

VcdWriter::VcdWriter(std::ostream& out, Timescale timescale)
    : out_(out), timescale_(timescale), unit_(timescale == Timescale::Nanosecond ? kNanosecond : kMicrosecond) {}

VcdWriter::~VcdWriter() {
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
  if (t < lastTime_)
    throw std::invalid_argument("VCD change at " + std::to_string(t) + " ns comes before the last one at " +
                                std::to_string(lastTime_) + " ns");
  lastTime_ = t;
  if (tickOf(t) != tick_) {
    writeTick();
    tick_ = tickOf(t);
  }
  variables_.at(signal.index).pending = level;
}

void VcdWriter::finish(Time t) {
  if (finished_) return;
  writeTick();
  if (tickOf(t) > lastTickOut_) out_ << '#' << tickOf(t) << '\n';
  finished_ = true;
  out_.flush();
}

void VcdWriter::writeHeader() {
  out_ << "$version pcbench $end\n";
  out_ << "$timescale " << (timescale_ == Timescale::Nanosecond ? "1ns" : "1us") << " $end\n";
  auto declareVariable = [this](const Variable& v) {
    out_ << "$var wire 1 " << v.code << ' ' << v.name << " $end\n";
  };
  for (const Variable& v : variables_)
    if (v.scope.empty()) declareVariable(v);
  std::vector<std::string> scopesDone;
  for (const Variable& first : variables_) {
    if (first.scope.empty() || std::find(scopesDone.begin(), scopesDone.end(), first.scope) != scopesDone.end())
      continue;
    out_ << "$scope module " << first.scope << " $end\n";
    for (const Variable& v : variables_)
      if (v.scope == first.scope) declareVariable(v);
    out_ << "$upscope $end\n";
    scopesDone.push_back(first.scope);
  }
  out_ << "$enddefinitions $end\n";
  headerWritten_ = true;
}

void VcdWriter::writeTick() {
  if (!headerWritten_) {
    writeHeader();
    out_ << "#" << tick_ << "\n$dumpvars\n";
    for (Variable& v : variables_) {
      out_ << (v.pending ? '1' : '0') << v.code << '\n';
      v.written = v.pending;
    }
    out_ << "$end\n";
    lastTickOut_ = tick_;
    return;
  }
  bool tickWritten = false;
  for (Variable& v : variables_) {
    if (v.pending == v.written) continue;
    if (!tickWritten) out_ << '#' << tick_ << '\n';
    tickWritten = true;
    out_ << (v.pending ? '1' : '0') << v.code << '\n';
    v.written = v.pending;
  }
  if (tickWritten) lastTickOut_ = tick_;
}

}  // namespace bench
