/*
 * Wires up the PCs of a run and reports on their devices. assemblePcs puts each program's setup
 * and PcDevices at the same index, then joins their ports through one SerialWiring that all
 * programs share. openTraces comes before the run, as reached() has no frame trace to advance
 * until then; leftBehind sums up one program at its end, and writeReports closes the records when
 * every end is known. Programs count from 1 in reached() and in the serial wiring, but from 0 as
 * an index.
 */
#include "pc_assembly/pc_assembly.h"

#include "devices/frame_sender/frame_sender.h"
#include "devices/interrupt_controller/interrupt_mask.h"
#include "devices/keyboard/keyboard_port.h"
#include "devices/printer_port/printer_port.h"
#include "keyboard/typematic.h"
#include "pc_assembly/eeprom_wiring.h"
#include "pc_assembly/frame_trace.h"
#include "pc_assembly/serial_wiring.h"

namespace bench {

namespace {

// Records of program 1 keep the plain names; those of program N get "-N".
std::string suffixOf(size_t index) { return index == 0 ? "" : "-" + std::to_string(index + 1); }

// The feed gets the codes of a press and the controller gets its time. A key typed ahead has no
// time yet, so only the feed gets it here; the controller takes such times through the onKeyPress
// callback set in assemblePcs. A buffer-full event marked the same way is raised at time 0.
void wireKeys(const std::vector<KeyEvent>& events, KeyboardController& controller, KeyFeed& keys) {
  for (const KeyEvent& e : events) {
    bool typedAhead = e.at == kWhenAsked;
    if (e.kind == KeyEvent::Kind::OutputBufferFull) {
      controller.raiseOutputBufferFull(typedAhead ? 0 : e.at);
      continue;
    }
    keys.press(typedAhead ? KeyFeed::kTypedAhead : e.at, e.codes.data(), e.codes.size());
    if (!typedAhead) controller.scheduleKeyPress(e.at);
  }
}

std::string delayText(const AtKeyboard& keyboard) {
  return "delay " + std::to_string(platform::typematicDelayMs(keyboard.typematic())) + " ms";
}

std::string rateText(const AtKeyboard& keyboard) {
  int tenths = platform::typematicRateTenths(keyboard.typematic());
  // Works in whole tenths: 109 gives "rate 10.9 cps".
  return "rate " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " cps";
}

std::vector<std::string> describeKeyboard(const AtKeyboard& keyboard) {
  auto light = [&](uint8_t bit) { return (keyboard.lights() & bit) ? "on " : "off"; };
  return {"keyboard",
          std::string("Scroll ") + light(AtKeyboard::kScrollLock),
          std::string("Num    ") + light(AtKeyboard::kNumLock),
          std::string("Caps   ") + light(AtKeyboard::kCapsLock),
          delayText(keyboard),
          rateText(keyboard)};
}

// "keyboard delay 1000 ms, rate 20.0 cps, lights Scroll"
std::string keyboardLeftBehind(const AtKeyboard& keyboard) {
  std::string lights;
  const std::pair<uint8_t, const char*> named[] = {
      {AtKeyboard::kScrollLock, "Scroll"}, {AtKeyboard::kNumLock, "Num"}, {AtKeyboard::kCapsLock, "Caps"}};
  for (auto [bit, name] : named)
    if (keyboard.lights() & bit) lights += std::string(lights.empty() ? "" : " ") + name;
  return "keyboard " + delayText(keyboard) + ", " + rateText(keyboard) + ", lights " +
         (lights.empty() ? "off" : lights);
}

std::string framesSentText(const FrameSender::Progress& p) {
  return "frames sent " + std::to_string(p.sent) + " of " + std::to_string(p.frames);
}

std::string errorsSentText(const FrameSender::Progress& p) {
  return "errors injected " + std::to_string(p.faultySent) + " of " + std::to_string(p.faulty);
}

std::vector<std::string> describeFrames(const FrameSender& sender, Time t) {
  FrameSender::Progress p = sender.progress(t);
  return {"frame sender", framesSentText(p), errorsSentText(p), t >= sender.end() ? "done: lines idle" : "sending"};
}

// Whether the program talked to the keyboard, or nothing else is in use:
// then the keyboard is shown.
bool keyboardShown(const KeyboardController& controller, bool othersShown) {
  return !othersShown || !controller.keyboard().received().empty();
}

}  // namespace

Assembly assemblePcs(const RunPlan& plan) {
  Assembly assembly;
  assembly.serial = std::make_shared<SerialWiring>();
  for (size_t i = 0; i < plan.programs.size(); ++i) {
    const ProgramPlan& program = plan.programs[i];
    int number = static_cast<int>(i + 1);
    ProgramSetup setup;
    PcDevices devices;
    setup.name = program.name;
    setup.path = program.path;
    setup.pc = std::make_unique<SimulatedPc>();

    auto printer = std::make_unique<PrinterPort>();
    // Exactly one of devices.frames and devices.eeprom is set here. The describe callback and
    // leftBehind test only the EEPROM and otherwise use the sender unchecked.
    if (program.frames) {
      auto sender = std::make_shared<FrameSender>(*program.frames);
      printer->attach({FrameSender::kDrivenBits, [sender](Time t) { return sender->statusBits(t); },
                       [sender](Time t) { return sender->nextChange(t); }});
      devices.frames = sender;
    } else {
      // The wiring is given the port itself; moving the unique_ptr into the PC below leaves that
      // object where it is.
      devices.eeprom = std::make_shared<EepromWiring>(*printer, program.eeprom);
    }
    setup.pc->add(std::move(printer));

    auto keyboard = std::make_unique<KeyboardPort>();
    wireKeys(program.keys, keyboard->controller(), setup.keys);
    // Taken while `keyboard` still owns the port, as it is null after the move into the PC. The
    // plain pointers stay good as long as that PC lives.
    KeyboardController* controller = &keyboard->controller();
    setup.pc->onKeyPress([controller](Time t) { controller->scheduleKeyPress(t); });
    devices.keyboard = keyboard.get();
    // Captures copies, since `devices` is moved into the assembly below and the loop's locals end
    // with each round.
    setup.pc->onDescribe(
        [controller, serial = assembly.serial, number, eeprom = devices.eeprom, frames = devices.frames](Time t) {
          std::vector<std::string> lines = eeprom ? eeprom->describe(t) : describeFrames(*frames, t);
          for (std::string& line : serial->describe(number, t)) lines.push_back(std::move(line));
          // With a frame sender the list is never empty, so the keyboard shows only once it has
          // received something.
          if (keyboardShown(*controller, !lines.empty()))
            for (std::string& line : describeKeyboard(controller->keyboard())) lines.push_back(std::move(line));
          return lines;
        });
    setup.pc->add(std::move(keyboard));

    setup.pc->add(std::make_unique<InterruptMask>());
    assembly.serial->addUarts(number, *setup.pc, plan.biosCom);
    assembly.setups.push_back(std::move(setup));
    assembly.devices.push_back(std::move(devices));
  }
  // The UARTs of all programs exist by now, as a line may join two of them. Cuts come last,
  // because cut() looks for a line already wired to the port and throws if there is none.
  for (const LineOption& l : plan.lines) assembly.serial->connect(l.a, l.b);
  for (const PeerPlan& p : plan.peers) assembly.serial->attachPeer(p.port, p.script, assembly.actions);
  for (const PtyOption& p : plan.ptys) assembly.serial->bridge(p.port, p.link);
  for (const CutOption& c : plan.cuts) assembly.serial->cut(c.port, c.from, c.to, assembly.actions);
  return assembly;
}

// Defined here, where FrameTrace is a complete type: the header only declares it, and unique_ptr
// needs the definition to delete it.
PcDevices::PcDevices() = default;
PcDevices::PcDevices(PcDevices&&) noexcept = default;
PcDevices& PcDevices::operator=(PcDevices&&) noexcept = default;
PcDevices::~PcDevices() = default;

void Assembly::openTraces(OutDir& out) {
  for (size_t i = 0; i < devices.size(); ++i) {
    PcDevices& d = devices[i];
    const std::string signals = "signals" + suffixOf(i) + ".vcd";  // of the device on the printer port
    // Only one of the two devices is there, so each program creates one such file: signals.vcd for
    // the first, signals-2.vcd for the second.
    if (d.eeprom) d.eeprom->traceTo(out.create(signals));
    if (d.frames) d.framesTrace = std::make_unique<FrameTrace>(*d.frames, out.create(signals));
  }
  serial->openRecords(out);
}

void Assembly::reached(int program, Time t) {
  if (FrameTrace* trace = devices[program - 1].framesTrace.get()) trace->reached(t);
}

std::string Assembly::leftBehind(size_t index, Time end) const {
  const PcDevices& d = devices[index];
  std::string text = d.eeprom
                         ? d.eeprom->leftBehind()
                         : framesSentText(d.frames->progress(end)) + ", " + errorsSentText(d.frames->progress(end));
  // An empty part leaves no separator. A full text begins like "frames sent 3 of 10, errors
  // injected 1 of 2; COM1".
  const std::string serialText = serial->leftBehind(static_cast<int>(index + 1), end);
  if (!serialText.empty()) text += (text.empty() ? "" : "; ") + serialText;
  if (keyboardShown(d.keyboard->controller(), !text.empty()))
    text += (text.empty() ? "" : "; ") + keyboardLeftBehind(d.keyboard->controller().keyboard());
  return text;
}

void Assembly::writeReports(const BenchRun& run, OutDir& out) {
  std::vector<Time> ends;
  for (size_t i = 0; i < run.programCount(); ++i) ends.push_back(run.end(i).time);
  // The lines must be finished first: taking the last characters is what adds their cut losses,
  // which the UART reports then list.
  serial->finishLines(ends);
  serial->writeReports(out, ends);
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].eeprom) devices[i].eeprom->writeReports(out, suffixOf(i), run.end(i).time);
    if (devices[i].framesTrace) devices[i].framesTrace->finish(run.end(i).time);
    // Written for every program, even where keyboardShown() leaves the keyboard off the panel.
    out.write("keyboard" + suffixOf(i) + ".json", devices[i].keyboard->controller().toJson() + "\n");
  }
}

}  // namespace bench
