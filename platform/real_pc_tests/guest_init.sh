#!/bin/busybox sh
# First process of the test PC. Runs the programs named on the kernel command
# line, one after the other, on the console (COM1), each in a session that
# this script leads (started again as "/init session COMMAND..."), and tells
# the test how each one went:
#   - a byte written to MARK_PORT, a port no device answers, shows in QEMU's
#     trace where a program starts (1), where its process was examined (2)
#     and where it ended (3), among the devices' own events;
#   - lines written to STATUS_PORT, QEMU's debug console, reach the test on
#     a socket of their own, apart from the screen.
# Kernel command line variables (the kernel hands them over as environment):
#   pcsuite_programs  programs to run, comma separated
#   pcsuite_args      arguments for each of them, split at blanks (optional)
#   pcsuite_user      root (default), nobody (uid and gid 65534, no groups)
#                     or dialout (a user, uid and gid 1000, in the group
#                     dialout, as a Debian user of a serial port is)
#   pcsuite_modules   kernel modules to load first, comma separated, in
#                     load order (optional)
#   pcsuite_wait      device files to wait for before the programs start,
#                     comma separated (optional; a USB device comes a
#                     moment after its driver is loaded)
#   pcsuite_mode      run (default); examine: also reports the process's
#                     identity, capabilities and no-new-privileges flag;
#                     cpu: also samples the process's processor time each
#                     second (a mark each), reported once it has ended;
#                     probe: checks the guest PC itself instead (BIOS COM
#                     table, the serial ports' I/O bases, a line on the
#                     screen, a line typed)
STATUS_PORT=233  # 0xe9
MARK_PORT=736    # 0x2e0
MARK_SAMPLE=4
tty=/dev/ttyS0

out_byte() {  # out_byte PORT VALUE: one write to an I/O port
  printf "\\$(printf %o "$2")" | dd of=/dev/port bs=1 seek="$1" count=1 conv=notrunc 2>/dev/null
}

report() {  # report WORDS...: one line to the test
  for byte in $(printf '%s\n' "$*" | od -An -v -tu1); do
    out_byte $STATUS_PORT "$byte"
  done
}

examine() {  # examine PID: waits for the program's privilege drop, reports the result
  tries=0
  while ! grep -q '^NoNewPrivs:[[:space:]]*1' "/proc/$1/status" 2>/dev/null && [ $tries -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  found=$(grep -E '^(Uid|Gid|Groups|CapPrm|CapEff|CapBnd|CapAmb|NoNewPrivs):' "/proc/$1/status")
  out_byte $MARK_PORT 2
  echo "$found" | tr -s '\t ' '  ' | while read -r line; do report "proc $line"; done
}

load_modules() {  # the modules named, from the initramfs's module tree
  for module in $(echo "$pcsuite_modules" | tr , ' '); do
    insmod "$(find "/lib/modules/$(uname -r)" -name "$module.ko")" || report "insmod $module failed"
  done
}

wait_devices() {  # the files named, each for at most 10 s
  for device in $(echo "$pcsuite_wait" | tr , ' '); do
    tries=0
    while [ ! -e "$device" ] && [ $tries -lt 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    [ -e "$device" ] || report "no $device"
  done
}

sample() {  # sample PID: "cpu UPTIME TICKS" each second while it runs, then reports them
  samples=""
  while [ -e "/proc/$1/stat" ]; do
    read -r uptime _ </proc/uptime
    # shellcheck disable=SC2046 # the fields of stat, split at blanks
    set -- "$1" $(cat "/proc/$1/stat" 2>/dev/null)
    [ $# -gt 16 ] || break
    out_byte $MARK_PORT $MARK_SAMPLE
    samples="$samples cpu_${uptime%.*}${uptime#*.}_$((${15} + ${16}))"
    sleep 1
  done
  for entry in $samples; do report "$(echo "$entry" | tr _ ' ')"; done
}

probe() {
  report "bios $(dd if=/dev/mem bs=1 skip=1024 count=8 2>/dev/null | od -An -tx2)"
  for line in /sys/class/tty/ttyS*; do
    [ "$(cat "$line/type")" = 0 ] || report "serial ${line##*/} $(cat "$line/port")"
  done
  out_byte $MARK_PORT 1
  printf 'Проба экрана\r\n' >$tty
  read -r line <$tty
  report "typed $line"
  out_byte $MARK_PORT 3
}

run() {  # run PROGRAM: as the chosen user, in a session of its own on the console
  # shellcheck disable=SC2086 # the arguments are split at blanks on purpose
  set -- "/opt/pcsuite/bin/$1" $pcsuite_args
  case $pcsuite_user in
    nobody) set -- su -s /bin/sh -c 'exec "$0" "$@"' -- nobody "$@" ;;
    dialout) set -- su -s /bin/sh -c 'exec "$0" "$@"' -- user "$@" ;;
  esac
  # As from a login shell: this script leads the session, the program is its
  # child. (A session leader's exit hangs the terminal up, which drops the
  # output the UART has not sent yet.)
  setsid -c /init session "$@" <$tty >$tty 2>&1
}

session() {  # session COMMAND...: runs it on the console, reports how it ended
  before=$(stty -g)
  out_byte $MARK_PORT 1
  if [ "$pcsuite_mode" = examine ]; then
    "$@" <$tty &
    pid=$!
    examine $pid
    wait $pid
  elif [ "$pcsuite_mode" = cpu ]; then
    "$@" <$tty &
    pid=$!
    sample $pid &
    sampler=$!
    wait $pid
    status=$?
    wait $sampler
    (exit $status)
  else
    "$@"
  fi
  status=$?
  after=$(stty -g)
  stty "$after"  # the same settings again: returns once the output has left
  out_byte $MARK_PORT 3
  terminal=restored
  [ "$before" = "$after" ] || terminal=changed
  report "end $status $terminal"
}

if [ "$1" = session ]; then
  shift
  session "$@"
  exit
fi

/bin/busybox --install -s /bin
export PATH=/bin:/opt/pcsuite/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /etc
echo 'root:x:0:0::/:/bin/sh
user:x:1000:1000::/:/bin/sh
nobody:x:65534:65534::/:/bin/sh' >/etc/passwd
echo 'root:x:0:
dialout:x:20:user
user:x:1000:
nogroup:x:65534:' >/etc/group
load_modules
wait_devices
# USB serial adapters belong to the group dialout, as udev makes them on
# Debian, also when one comes back as a new device file (this kernel calls
# no hotplug helper, so a watch stands in for udev).
while :; do
  for device in /dev/ttyUSB*; do
    [ -e "$device" ] && [ "$(stat -c %G "$device")" != dialout ] && chgrp dialout "$device" && chmod 660 "$device"
  done
  sleep 0.05
done &
stty -F $tty rows 25 cols 80
export LANG=C.UTF-8
if [ "$pcsuite_mode" = probe ]; then
  probe
else
  for program in $(echo "$pcsuite_programs" | tr , ' '); do run "$program"; done
fi
report done
# The test stops the PC once it has read everything; alone, it powers off.
sleep 30
poweroff -f
