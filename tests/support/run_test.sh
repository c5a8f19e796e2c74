#!/usr/bin/env bash
# run_test.sh <plain|xvfb> <data folder> <test binary> [args...]
# Starts each test with an empty data folder of its own.
set -u
mode=$1; data=$2; shift 2
rm -rf "$data" && mkdir -p "$data"
# A temporary folder of its own too (the single-instance lock lives there),
# made in the system's, which every user may search: the cases that run as
# another user reach it wherever the build tree lies (a checkout in a folder
# of mode 0700, as root's home is). The one this test's last run made, as
# its record in the build tree names it, goes first.
record="$data.tmpdir"
if [ -f "$record" ] && [ ! -L "$record" ]; then
  old=$(cat "$record")
  case "$old" in
    /tmp/hextest.*) if [ -d "$old" ] && [ ! -L "$old" ] && [ -O "$old" ]; then rm -rf "$old"; fi ;;
  esac
fi
TMPDIR=$(mktemp -d /tmp/hextest.XXXXXXXX) || exit 1
export TMPDIR
chmod 0755 "$TMPDIR" && printf '%s\n' "$TMPDIR" > "$record" || exit 1
mkdir -p "${HEX_TEST_ARTIFACTS:-/tmp}"
here=$(dirname "$(readlink -f "$0")")
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [ "$mode" = xvfb ]; then
  # The GL driver leaks from libraries it unloads, which no suppression can name.
  export LSAN_OPTIONS="$LSAN_OPTIONS:detect_leaks=0"
  exec xvfb-run -a -s "-screen 0 ${HEX_XVFB_SCREEN:-1280x1024x24}" "$@"
fi
exec "$@"
