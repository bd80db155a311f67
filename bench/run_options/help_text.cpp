/*
 * Holds the complete text of --help as one constant string: the synopsis, the options with their
 * script tokens and record files, the exit statuses, the interactive screen and its keys, and
 * examples. Nothing in it is computed, so defaults, limits, file names and key names are written
 * out by hand. A change to an option, a default such as the 600 second limit, or a record's name
 * elsewhere in the program does not reach this text by itself and has to be made here too.
 */
#include "run_options/help_text.h"

namespace bench {

const char* helpText() {
  return R"(pcbench: a simulated PC for the port-driving console programs.

usage: pcbench [options] PROGRAM...

Each PROGRAM (a deliverable's name: cellprog, comchat, comwatch, lptrecv,
kbdset; or a path to an executable: an ELF file or a #! script) runs on a PC
of its own, in virtual time. Scripts and chip images are read whole, 1 MiB
at most each. An option's value follows it as the next word or after "="
(--eeprom=demo/chip.txt).

options:
  --keys [N:]FILE     key script for program N (default 1). Text of tokens:
                        "text"     types its characters (UTF-8 here, code page
                                   866 codes to the program; \" and \\ escape)
                        Enter Esc Backspace Tab Space Up Down Left Right Home
                        End PgUp PgDn Ins Del F1..F12
                                   named keys, with the codes a PC keyboard
                                   gives (0 and a scan code for keys without
                                   one)
                        0xNN       a raw code
                        @SECONDS   the following keys arrive at that virtual
                                   time; keys before any @ are typed ahead and
                                   there when the program asks
                        OBF        raises the keyboard controller's output-
                                   buffer-full status bit (bit 0 of 0x64)
                        # ...      a comment to the end of the line
                      Each key arriving at a time also shows the keyboard
                      controller's input-buffer-full bit (bit 1 of 0x64)
                      briefly, as the BIOS does while it handles a key.
  --frames [N:]FILE   frame script for the sender on program N's printer
                      status lines (clock on bit 6, data on bit 5). Tokens:
                        a5         a good frame: start 0, eight data bits
                                   least significant first, odd parity, stop 1
                        badstart:a5 badparity:a5 badstop:a5
                                   the frame with that bit wrong
                        bits:0110  raw clock cycles, one per digit
                        high=50us low=50us
                                   the clock's high and low times (ns us ms s)
                        pause=2ms  idle (clock and data high) for that long
                        @SECONDS   what follows starts at that virtual time
  --eeprom [N:]FILE   the contents of the 93C46 on program N's printer port:
                      64 four-digit hexadecimal words, cell 0 first, blanks
                      and line ends between them (default: all ffff). The
                      chip is wired there (CS, SK, DI on data bits 0 to 2,
                      its supply from bits 3 and 4, DO on status bit 6)
                      unless --frames puts the frame sender there.
  --line N:K-M:J      joins program N's COMk and program M's COMj by a
                      null-modem cable. Each PC has a 16550 UART at each
                      non-zero word of the BIOS COM table (COMk is word k).
  --peer N:K:FILE     a scripted device on program N's COMk. Tokens:
                        "text" 0xNN   bytes to send, back to back
                        @SECONDS      what follows goes out at that time
                        @setup        (first) times count from when the
                                      program has set its UART up (a speed
                                      in the divisor latch, the latch
                                      closed): nothing goes out before
                        speed=BPS     its speed (default 9600), 8N1
                        echo-nul      answers every NUL with a NUL
  --cut N:K@T1-T2     the line on program N's COMk carries nothing from T1
                      to T2 (seconds); cuts may overlap
  --pty N:K[=PATH]    joins program N's COMk to a new host pseudo-terminal,
                      for a serial program on this machine (picocom, a
                      script). pcbench prints the path to open (/dev/pts/M)
                      or makes PATH a symbolic link to it, removed at the
                      end; PATH must not exist, unless it is a link an
                      earlier run left (this user's, to a /dev/pts entry
                      that is gone). The host's bytes reach the UART at the
                      speed it is programmed to, back to back; the UART's
                      reach the host as their stop bits end. The host side's
                      own speed setting is ignored. Interactive runs only.
  --until SECONDS     virtual-time limit (default: 600 for a scripted run,
                      none for an interactive one). A scripted run ends
                      sooner when every program has ended or waits for a key
                      or an input that will never come. A program stopped at
                      the limit has done everything it did before it.
                      Without --out a scripted run prints a line per program
                      saying how and when it ended, and what it left its
                      devices with (the chip's write enable and last
                      instruction, the frames sent, each UART's bytes each
                      way and overruns, the keyboard's delay, rate and
                      lights).
  --out DIR           writes, into DIR (created if missing):
                        program-N.json  name, how it ended (exit, return,
                                        terminated, signal, stopped), why,
                                        status, time (s), screen (25 UTF-8
                                        lines), cursor [column,row], window
                                        [left,top,right,bottom], stderr
                                        (what it wrote to standard error,
                                        also printed after the run)
                        ports.log       a line per port access: time in us,
                                        program, in|out, port, value (hex);
                                        "T N repeats K L D" for a poll loop:
                                        program N's last L reads happened K
                                        more times, each round D us after
                                        the one before (see the README)
                        eeprom.txt      the chip's final contents (as --eeprom)
                        eeprom.log      a line per instruction the chip
                                        decoded (time in us, name, address,
                                        data, done or ignored and why) and
                                        per broken timing rule (TIMING)
                        signals.vcd     the chip's CS, SK, DI and DO, or the
                                        frame sender's CLK and DATA, for
                                        PulseView or sigrok-cli
                        line-N-K.log    per line (named after its first end),
                                        a line per character: start and end
                                        in us, from, to (N:K, peer, or host
                                        for --pty), byte; then "lost cut
                                        T" (us) for one a cut took, "lost
                                        overrun T" for one the receiving
                                        UART's full FIFO dropped
                        line-N-K.vcd    both ends' transmit data, for a
                                        logic analyser's UART decoder
                        uart-N-K.json   per UART in use (program N's COMk):
                                        its overruns, every byte it lost
                                        (time, byte, by overrun or cut) and
                                        writes it could not take
                        keyboard.json   the bytes the keyboard received, its
                                        answers, typematic delay and rate,
                                        and its three lights
                      Records of program N > 1 carry "-N" in their names.
                      The chip's records are written when it is in use: an
                      image was given or the program wrote the printer
                      port's data register. Each record is written under a
                      temporary name and renamed into place once complete;
                      one that cannot be written whole (a full disk) makes
                      the exit status 1 and leaves the earlier file of its
                      name, if any, as it was. Records of these names that
                      an earlier run left in DIR and this run did not write
                      are removed (other files, and the scripts and images
                      this run read, stay); a FIFO, folder or link at such
                      a name is refused. One run at a time writes into DIR
                      (it holds a lock on DIR/.pcbench.lock); another is
                      refused.
  --record-keys FILE  (interactive) writes the keys typed for program 1 to
                      FILE as a key script, each at the virtual time it
                      reached the program; program N's go to FILE with -N
                      before the extension (keys.txt, keys-2.txt). Written
                      when the run ends, under a temporary name beside FILE
                      and renamed into place. Replayed with the same options
                      and --keys FILE, the run gives the same records, if
                      the session ended with a key that ends the program
                      (Esc at cellprog's menu): a program left by Ctrl-]
                      is stopped in the replay where it waits for the key
                      that never comes, with the same records up to there.
                      For example, a session and its replay:
                        --eeprom demo/chip.txt --record-keys k.txt cellprog
                        --eeprom demo/chip.txt --keys k.txt cellprog
  --bios-com W1,W2,W3,W4
                      the BIOS COM table, hexadecimal (default 3f8,2f8,0,0);
                      each non-zero word is a UART's base and takes eight
                      ports, which may not meet another UART's, the printer
                      port's (378-37a), the keyboard controller's (60, 64)
                      or the interrupt mask's (21)
  --watchdog SECONDS  real time without virtual progress after which a
                      program is stopped as hung (default 10)
  --batch             scripted run even on a terminal
  --interactive       interactive run: virtual time follows the wall clock,
                      keys come from the terminal, the screen is shown
                      (the default on a terminal when no --keys is given)
  --reference         the plain bench, to check a record against: every
                      port read and key poll is asked by the program and
                      answered by the devices as it comes, with none of
                      the forecasts, skipped poll loops and clock jumps
                      that make a run fast; ports.log folds poll loops as
                      always. The records are the same, only made far
                      more slowly (about a second of real time for every
                      virtual second a program polls). A program is not
                      found to wait for an input that will never come: it
                      polls until the time limit (give --until)
  --help              this text
  --version           pcbench's version

exit status: 0 when the run took place (each program's own end is in its
program-N.json), 2 for a usage, script or file error or a program that
cannot be started (nothing ran, no record touched), 1 when the run could not
be carried out or a record could not be written whole. On SIGINT, SIGTERM
or SIGHUP pcbench stops the programs where they are (each "stopped", why
naming the signal), carries out and writes everything they did, then ends by
that signal.

interactive run: the screen of one program at a time, in a UTF-8 terminal
of at least 80 by 25. Keys go to the program shown, as a PC keyboard gives
them; two keys are the bench's own:
  Ctrl-T              show the next program that has not ended, and give
                      it the keys
  Ctrl-]              leave: the programs are stopped, the records written
Keys typed for a program that has ended ring the bell and go nowhere.
With 104 columns or more, a panel beside the screen names the program shown
("comwatch 2", its number, when another has the same name), its state
(running, waiting for a key or what the program asks for, such as typing an
address, ended and how), its virtual time and these two keys, and the
hardware it drives: the 93C46's write enable, busy state and last
instruction, and its 64 words in hex with carets under the cell just read or
written; each UART's speed and frame (or not set up yet), overruns, and its
line (linked to which port or a scripted peer, cut now, the far end's speed
or "far end: not set up", bytes sent and received, and why bytes were lost);
the frame sender's frames sent and errors injected; the keyboard's delay,
rate and lights. Lines longer than the room beside the screen wrap. Narrower,
the row under the screen (or the terminal's status line) shows the program's
state, where a bridged port's pseudo-terminal is, and the two keys. Each
program's last screen and end line are printed as text when the bench ends,
and the --pty paths once more.

examples (in the source folder, with the files of demo/):
  pcbench --eeprom demo/chip.txt --out out cellprog
      cellprog on a chip whose cell n holds nn; its final contents are left
      in out/eeprom.txt, its instructions in out/eeprom.log
  pcbench --eeprom demo/chip.txt --keys demo/read-cell-5.txt --out out cellprog
      the same, scripted: reads cell 5 and leaves with Esc
  pcbench --frames demo/frames.txt --until 5 --out out lptrecv
      five virtual seconds of lptrecv receiving a demo stream of frames
  pcbench --line 1:1-2:1 comchat comchat
      two terminals on one null-modem cable (Ctrl-T moves between them)
  pcbench --peer 1:1:demo/peer.txt --cut 1:1@8-15 comwatch
      comwatch against a scripted peer, the cable pulled from 8 s to 15 s
)";
}

}  // namespace bench
