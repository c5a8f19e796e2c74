#!/usr/bin/env bash
# run_test.sh <plain|xvfb> <data folder> <test binary> [args...]
# Starts each test with an empty data folder of its own and a temporary
# folder of its own, and removes that temporary folder when the test ends,
# whatever its result.
set -u
mode=$1; data=$2; shift 2
rm -rf "$data" && mkdir -p "$data"
# The temporary folder (the single-instance lock lives there) is made in the
# system's, which every user may search: the cases that run as another user
# reach it wherever the build tree lies (a checkout in a folder of mode 0700,
# as root's home is).
tmp=$(mktemp -d /tmp/hextest.XXXXXXXX) || exit 1
# Only the folder made above goes: its whole path exactly as mktemp makes it,
# a real folder (no link) of this runner's user.
remove_own_tmp() {
  [[ $tmp =~ ^/tmp/hextest\.[A-Za-z0-9]{8}$ ]] || return 0
  [ -d "$tmp" ] && [ ! -L "$tmp" ] && [ -O "$tmp" ] || return 0
  # A case may leave a folder in it that even its owner may not write.
  chmod -R u+rwx -- "$tmp" 2>/dev/null
  rm -rf -- "$tmp"
}
trap remove_own_tmp EXIT
export TMPDIR=$tmp
chmod 0755 "$TMPDIR" || exit 1
mkdir -p "${HEX_TEST_ARTIFACTS:-/tmp}"
here=$(dirname "$(readlink -f "$0")")
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The runner ends a hung test itself, before ctest's own limit would kill the
# runner with it and leave the folder behind.
limit=${HEX_TEST_LIMIT:-3600}
if [ "$mode" = xvfb ]; then
  # The GL driver leaks from libraries it unloads, which no suppression can name.
  export LSAN_OPTIONS="$LSAN_OPTIONS:detect_leaks=0"
  set -- xvfb-run -a -s "-screen 0 ${HEX_XVFB_SCREEN:-1280x1024x24}" "$@"
fi
# In the background, so that a signal to the runner ends the test at once and
# the folder still goes: the runner waits for the test before it removes it.
# With job control on, the test does not inherit ignored SIGINT and SIGQUIT
# as a plain background command would (a case may send them to a child).
set -m
timeout --kill-after=15 "$limit" "$@" &
child=$!
stop() { kill -TERM "$child" 2>/dev/null; wait "$child"; exit "$1"; }
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP
wait "$child"
status=$?
[ "$status" -ne 124 ] || echo "run_test.sh: the test did not end within ${limit} s and was stopped" >&2
exit "$status"
