#!/usr/bin/env bash
# run_test.sh <plain|xvfb> <data folder> <test binary> [args...]
# Starts each test with an empty data folder of its own.
set -u
mode=$1; data=$2; shift 2
rm -rf "$data" && mkdir -p "$data"
# A temporary folder of its own too: the single-instance lock lives there.
export TMPDIR="$data.tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
mkdir -p "${HEX_TEST_ARTIFACTS:-/tmp}"
here=$(dirname "$(readlink -f "$0")")
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [ "$mode" = xvfb ]; then
  # The GL driver leaks from libraries it unloads, which no suppression can name.
  export LSAN_OPTIONS="$LSAN_OPTIONS:detect_leaks=0"
  exec xvfb-run -a -s "-screen 0 ${HEX_XVFB_SCREEN:-1280x1024x24}" "$@"
fi
exec "$@"
