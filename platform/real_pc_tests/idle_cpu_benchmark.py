#!/usr/bin/python3
"""The processor share of comchat and comwatch idle at their split screens
on the raw ports of the QEMU PC (COM2 at 9600, nothing typed; comwatch's
probes answered), from the guest's own /proc/PID/stat over 10 s.

Principles of operation:
  - The executables of BUILD/bin go into an initramfs of their own, beside
    the kernel fetched into BUILD's cache (debian_kernel.py), as for the
    tests (make_initramfs.py).
  - The guest's init samples the program's processor time each second
    (pcsuite_mode=cpu) and marks each sample in QEMU's trace; the samples
    counted are those marked from half a second after the UART's set-up
    on, over the window.

  idle_cpu_benchmark.py BUILD   prints a line per program (a share of the
                                guest's one processor, in %)
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ["comchat", "comwatch"]
WINDOW = 10.0  # seconds of idle
SETTLE = 0.5   # seconds after the set-up before the window opens
TICKS = 100    # the guest's USER_HZ: stat's times are in hundredths of a second


# The harness is imported once QEMU is known to be there, with the tests'
# other packages (pyte).


def prepare(build):
    """The environment GuestPc needs, with the kernel and the initramfs of build."""
    import debian_kernel
    import make_initramfs
    folder = os.path.join(build, "platform", "real_pc_tests")
    initramfs = os.path.join(folder, "idle-cpu-initramfs.cpio")
    tree = debian_kernel.fetch(os.path.join(folder, "kernel"))
    make_initramfs.build(initramfs, os.path.join(HERE, "guest_init.sh"), tree,
                         [os.path.join(build, "bin", p) for p in PROGRAMS])
    os.environ.update(QEMU_PC_QEMU=shutil.which("qemu-system-x86_64"), QEMU_PC_KERNEL_TREE=tree,
                      QEMU_PC_INITRAMFS=initramfs)
    runs = os.path.join(folder, "runs", "idle_cpu")
    os.makedirs(runs, exist_ok=True)
    os.chdir(runs)


def idle_share(program):
    """The program's processor time over the window, as a share of it."""
    import qemu_trace
    from key_script import type_on
    from qemu_pc import GuestPc
    from test_comchat import DIALOGUE, uart_writes, wait_uart_set_up

    with GuestPc([program], mode="cpu", records=f"records-{program}") as pc:
        pc.answer_nul = True
        type_on(pc, DIALOGUE)
        wait_uart_set_up(pc)
        opens = uart_writes(pc)[-1][0] + SETTLE

        def marks():
            return [e.time for e in pc.run_events() if qemu_trace.is_mark(e, qemu_trace.MARK_SAMPLE)]

        pc.wait_for(lambda: [t for t in marks() if t >= opens + WINDOW], "the window's last sample",
                    timeout=WINDOW + 30)
        pc.type("\x1b")
        pc.wait_screen("Для выхода нажмите любую клавишу...")
        pc.type("q")
        pc.wait_end()
        times = marks()
        samples = [r.split()[1:] for r in pc.reports() if r.startswith("cpu ")]
    window = [(int(uptime), int(ticks)) for t, (uptime, ticks) in zip(times, samples) if t >= opens]
    last = next(i for i, t in enumerate(t for t in times if t >= opens) if t >= opens + WINDOW)
    (start_uptime, start_ticks), (end_uptime, end_ticks) = window[0], window[last]
    return (end_ticks - start_ticks) / (end_uptime - start_uptime), (end_uptime - start_uptime) / TICKS


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: idle_cpu_benchmark.py BUILD")
    build = os.path.abspath(sys.argv[1])
    if not shutil.which("qemu-system-x86_64"):
        print("idle processor share in the QEMU PC: skipped, no qemu-system-x86_64 "
              "(.ci/install-deps --tests installs it)")
        return
    prepare(build)
    for program in PROGRAMS:
        share, seconds = idle_share(program)
        print(f"{program} idle on raw ports in the QEMU PC: {share * 100:.1f} % of the guest's "
              f"processor over {seconds:.1f} s")


if __name__ == "__main__":
    main()
