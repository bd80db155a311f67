// The executables started on this PC, not on the bench. As an unprivileged
// user they refuse in one line before any port or the terminal is touched;
// a program that uses no ports shows what the start leaves of root's rights.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench_harness.h"
#include "pty_process.h"

namespace {

using testsupport::builtProgram;
using testsupport::testProgram;
using testsupport::PtyProcess;

constexpr const char* kNobody = "65534";

// Without root's rights: run by root, the command gets nobody's user and
// group, no capabilities, and cannot gain any.
std::vector<std::string> unprivileged(std::vector<std::string> command) {
  if (geteuid() != 0) return command;
  std::vector<std::string> argv = {"setpriv",
                                   std::string("--reuid=") + kNobody,
                                   std::string("--regid=") + kNobody,
                                   "--clear-groups",
                                   "--inh-caps=-all",
                                   "--bounding-set=-all",
                                   "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct Refusal {
  const char* name;
  std::vector<std::string> command;  // program names are completed to build/bin
  const char* program;
  const char* says;
  friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class WithoutTheRights : public testing::TestWithParam<Refusal> {};

TEST_P(WithoutTheRights, AProgramSaysWhatItNeedsInOneLineAndLeavesTheTerminalAlone) {
  const Refusal& r = GetParam();
  std::vector<std::string> command = r.command;
  command[0] = builtProgram(command[0]);
  PtyProcess run(unprivileged(command));
  run.finish();
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(lines(run.errors), 1) << run.errors;
  EXPECT_NE(run.errors.find(r.says), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("root or CAP_SYS_RAWIO"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(std::string("`pcbench ") + r.program + "`"), std::string::npos) << run.errors;
  EXPECT_EQ(run.shown, "");
  EXPECT_TRUE(run.settingsAsFound());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Programs, WithoutTheRights,
    testing::Values(
        Refusal{"Cellprog", {"cellprog"}, "cellprog", "I/O ports 0x378-0x379 (ioperm 0x378-0x379: "},
        Refusal{"Lptrecv", {"lptrecv"}, "lptrecv", "I/O ports 0x378-0x379, 0x64 (ioperm"},
        Refusal{"Kbdset", {"kbdset"}, "kbdset", "I/O ports 0x60 (ioperm"},
        Refusal{"ComchatOnAHandedTable", {"pcrun", "--bios-com", "3f8,2f8,0,0", "comchat"}, "comchat",
                "I/O ports 0x21, 0x3f8-0x3ff, 0x2f8-0x2ff (ioperm"},
        Refusal{"ComwatchOnAHandedTable", {"pcrun", "--bios-com", "0,0,3E8,0", "comwatch"}, "comwatch",
                "I/O ports 0x21, 0x3e8-0x3ef (ioperm"},
        Refusal{"ComchatWithoutPhysicalMemory", {"comchat"}, "comchat",
                "cannot read the BIOS COM table at 0x400 from /dev/mem"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A private copy of a built executable, owned by `owner`, set-user-ID.
class SetUserIdCopy {
 public:
  SetUserIdCopy(const std::string& source, uid_t owner) {
    const std::string program = std::filesystem::path(source).filename();
    folder_ = std::filesystem::temp_directory_path() / ("real-pc-test-" + std::to_string(getpid()) + program);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    chmod(folder_.c_str(), 0755);
    path_ = (folder_ / program).string();
    std::filesystem::copy_file(source, path_);
    if (chown(path_.c_str(), owner, owner) != 0 || chmod(path_.c_str(), 04755) != 0)
      throw std::runtime_error("cannot make " + path_ + " set-user-ID");
  }
  ~SetUserIdCopy() { std::filesystem::remove_all(folder_); }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

// One line and `status` (1: could not be had, 2: bad input), with nothing
// shown and the terminal as it was.
void expectRefusedBeforeTheScreen(PtyProcess& run, const std::string& says, int status = 1) {
  run.finish();
  EXPECT_EQ(run.status, status) << run.errors;
  EXPECT_EQ(lines(run.errors), 1) << run.errors;
  EXPECT_NE(run.errors.find(says), std::string::npos) << run.errors;
  EXPECT_EQ(run.shown, "");
  EXPECT_TRUE(run.settingsAsFound());
}

TEST(SetUserIdProgram, RefusesATableOrDevicesHandedInByItsUser) {
  if (geteuid() != 0) GTEST_SKIP() << "making a set-user-ID copy needs root";
#ifdef __SANITIZE_ADDRESS__
  // The refusal returns from main, and LeakSanitizer then fails in a process
  // it may not trace, adding lines of its own.
  GTEST_SKIP() << "LeakSanitizer cannot check a set-user-ID process";
#endif
  // Owned by nobody, started by another user: set-user-ID but with no
  // rights, so even a wrong acceptance could open no port or device.
  SetUserIdCopy comchat(builtProgram("comchat"), 65534);
  const std::pair<const char*, const char*> handedIn[] = {
      {"PCRUN_BIOS_COM=3f8,2f8,0,0", "a set-user-ID program takes no BIOS COM table from PCRUN_BIOS_COM "
                                     "(pcrun --bios-com); without it, it reads the firmware's table"},
      {"PCRUN_COM1=/dev/null", "a set-user-ID program takes no devices from pcrun"}};
  for (auto [variable, says] : handedIn) {
    SCOPED_TRACE(variable);
    PtyProcess run({"setpriv", "--reuid=65533", "--regid=65533", "--clear-groups", "--", comchat.path()},
                   {.environment = {variable}});
    expectRefusedBeforeTheScreen(run, says, 2);
  }
}

// The lines of /proc/PID/status, once the program `name` has dropped its
// rights (no-new-privileges is the last step) and waits for a key.
std::map<std::string, std::string> statusOnceDropped(pid_t pid, const std::string& name = "key_echo") {
  std::map<std::string, std::string> fields;
  for (int tries = 0; tries < 500; ++tries) {
    fields.clear();
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      fields[line.substr(0, colon)] = value;
    }
    if (fields["Name"] == name && fields["NoNewPrivs"] == "1") return fields;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fields;
}

constexpr const char* kNoCapabilities = "0000000000000000";

// Keys typed before the program has its console up (a line not ended, so
// the terminal still holds it for line editing) reach the program.
TEST(TypeAhead, KeysTypedBeforeTheConsoleIsUpReachTheProgram) {
  PtyProcess run({testProgram("key_echo")});
  run.type("ab q");
  run.finish();
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.shown.find("97 98 32 113"), std::string::npos) << run.shown;
}

TEST(PrivilegeDrop, StartedAsRootAProgramKeepsNoCapabilityAndBecomesNobody) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  PtyProcess run({testProgram("key_echo")}, {.environment = {"SUDO_UID", "SUDO_GID"}});
  auto status = statusOnceDropped(run.pid());
  EXPECT_EQ(status["NoNewPrivs"], "1");
  for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"})
    EXPECT_EQ(status[set], kNoCapabilities) << set;
  EXPECT_EQ(status["Uid"], "65534\t65534\t65534\t65534");
  EXPECT_EQ(status["Groups"], "");
  run.type("q\r");
  run.finish();
  EXPECT_EQ(run.status, 0) << run.errors;
}

TEST(PrivilegeDrop, ASetUserIdRootProgramGoesBackToItsUserWithoutGroups) {
  if (geteuid() != 0) GTEST_SKIP() << "making a set-user-ID copy needs root";
  SetUserIdCopy keyEcho(testProgram("key_echo"), 0);
  PtyProcess run({"setpriv", "--reuid=65534", "--regid=65534", "--groups=100", "--", keyEcho.path()});
  auto status = statusOnceDropped(run.pid());
  EXPECT_EQ(status["Uid"], "65534\t65534\t65534\t65534");
  EXPECT_EQ(status["Gid"], "65534\t65534\t65534\t65534");
  EXPECT_EQ(status["Groups"], "");
  EXPECT_EQ(status["CapEff"], kNoCapabilities);
  EXPECT_EQ(status["CapPrm"], kNoCapabilities);
  run.type("q\r");
  run.finish();
  EXPECT_EQ(run.status, 0) << run.errors;
}

// pcrun's device options: a device that cannot be had is one line and
// status 1 before the screen is switched; one for ports the program does
// not use is refused before any device is opened, with status 2.
struct DeviceRefusal {
  const char* name;
  std::vector<std::string> arguments;  // after pcrun
  const char* says;
  int status = 1;
  friend void PrintTo(const DeviceRefusal& r, std::ostream* os) { *os << r.name; }
};

class WithADeviceThatCannotBeHad : public testing::TestWithParam<DeviceRefusal> {};

TEST_P(WithADeviceThatCannotBeHad, AProgramSaysWhichAndWhyInOneLine) {
  std::vector<std::string> command = {builtProgram("pcrun")};
  command.insert(command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  PtyProcess run(command);
  expectRefusedBeforeTheScreen(run, GetParam().says, GetParam().status);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Devices, WithADeviceThatCannotBeHad,
    testing::Values(
        DeviceRefusal{"ComForAProgramWithoutUarts", {"--com2", "/dev/null", "cellprog"},
                      "cellprog: --com2: cellprog has no COM2 (it uses 0x378-0x379: give --lpt1)", 2},
        DeviceRefusal{"KeyboardForLptrecv", {"--lpt1", "/dev/null", "--keyboard=/dev/null", "lptrecv"},
                      "lptrecv: --keyboard: lptrecv does not write to the keyboard", 2},
        DeviceRefusal{"PathWithControlBytes", {"--com1", "/x\x1b[2J", "comchat"},
                      "comchat: /x\\x1b[2J: no such device"},
        DeviceRefusal{"ComOnNoTty", {"--com1", "/dev/null", "comchat"}, "comchat: /dev/null: not a terminal"},
        DeviceRefusal{"ComMissing", {"--com2", "/dev/ttyNoSuch", "comwatch"},
                      "comwatch: /dev/ttyNoSuch: no such device"},
        DeviceRefusal{"LptOnNoParallelPort", {"--lpt1", "/dev/null", "cellprog"},
                      "cellprog: /dev/null: not a parallel port of the ppdev driver"},
        DeviceRefusal{"KeyboardOnNoConsole", {"--keyboard", "/dev/null", "kbdset"},
                      "kbdset: /dev/null: not a virtual console"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A pseudo-terminal standing in for a serial port.
class PseudoSerialPort {
 public:
  PseudoSerialPort() {
    if (openpty(&far_, &near_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    path_ = ttyname(near_);
  }
  ~PseudoSerialPort() {
    close(far_);
    close(near_);
  }
  const std::string& path() const { return path_; }
  int near() const { return near_; }

 private:
  int far_ = -1, near_ = -1;
  std::string path_;
};

TEST(WithADevice, ASerialPortOfAGroupTheUserIsNotInIsRefusedNamingTheGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving the port to a group needs root";
  PseudoSerialPort port;
  constexpr gid_t kDialout = 20;
  ASSERT_EQ(chown(port.path().c_str(), 0, kDialout), 0);
  ASSERT_EQ(chmod(port.path().c_str(), 0660), 0);
  PtyProcess run(unprivileged({builtProgram("pcrun"), "--com1", port.path(), "comchat"}));
  expectRefusedBeforeTheScreen(
      run, port.path() + ": permission denied: it needs the group dialout (sudo usermod -aG dialout $USER");
}

TEST(WithADevice, ASerialPortAnotherProgramHoldsIsBusy) {
  PseudoSerialPort port;
  ASSERT_EQ(flock(port.near(), LOCK_EX | LOCK_NB), 0);  // as picocom or minicom hold theirs
  PtyProcess run({builtProgram("pcrun"), "--com1", port.path(), "comchat"});
  expectRefusedBeforeTheScreen(run, port.path() + ": busy");
}

// Started through sudo, the program becomes the user who ran it, in no group
// of root's.
TEST(WithADevice, StartedAsRootAProgramDropsRootOnceItsDevicesAreOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  PseudoSerialPort port;
  PtyProcess run({builtProgram("pcrun"), "--com1", port.path(), "comchat"},
                 {.environment = {"SUDO_UID=4242", "SUDO_GID=4243"}});
  auto status = statusOnceDropped(run.pid(), "comchat");
  EXPECT_EQ(status["NoNewPrivs"], "1");
  for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"})
    EXPECT_EQ(status[set], kNoCapabilities) << set;
  EXPECT_EQ(status["Uid"], "4242\t4242\t4242\t4242");
  EXPECT_EQ(status["Gid"], "4243\t4243\t4243\t4243");
  EXPECT_EQ(status["Groups"], "");
  // A signal ends it once its console is up, which leaves the terminal restored.
  ASSERT_TRUE(run.waitFor("COM1")) << run.shown;
  kill(run.pid(), SIGTERM);
  run.finish();
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.errors;
  EXPECT_TRUE(run.settingsAsFound());
}

}  // namespace
