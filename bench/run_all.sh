#!/usr/bin/env bash
# Runs every benchmark of bench/ and prints one table: case, figure, target.
#   bash bench/run_all.sh [build folder]      (default: build)
# The benchmarks are the executables that bench/CMakeLists.txt adds (helpers
# named *_child are started by their benchmark, not here). One that the build
# folder does not hold is listed as "not built". Without a display they run
# under xvfb-run; each gets an empty data folder and temporary folder.
# A timing program reports its figures as lines "<case>: <figure> (target <t>)";
# a Google Benchmark program reports its cases, with the targets below.
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
build=${1:-build}
if [ ! -d "$build" ]; then
  echo "no build folder '$build': build first (bash install.sh build)" >&2
  exit 2
fi
build=$(readlink -f "$build")

# Targets of Google Benchmark cases and of the ratios a program prints, by
# name (extended regular expression).
declare -a target_patterns=(
  '^BM_CommandEdit$'
  '^BM_OpenFullFileUntilShown$'
  '^BM_EditOneCellOfFullTable$'
  '^BM_AutosaveFullTable$'
  '^BM_ValidateFullTableOnDemoModel'
  '^BM_ValidateFullTableInWindow'
  '^BM_InsertHere9999PastedRows'
  '^BM_Duplicate4999SelectedRows'
  '^BM_GeneratorAdd10000Lines'
  '^BM_PasteReplacing9999Rows'
  '^BM_Delete'
  '^BM_OpenProjectOf9999Rows'
  '^BM_LanguageSwitchWith9999Rows'
  '^one full check'
  '^one full refresh'
)
declare -a target_texts=(
  '< 5 ms'
  '< 300 ms'
  '< 20 ms'
  '< 50 ms'
  '< 2000 ms'
  '< 700 ms'
  '< 300 ms'
  '< 300 ms'
  '< 300 ms'
  'keep (was 110-340 ms)'
  '< 150 ms, growing linearly'
  '< 300 ms'
  '< 300 ms'
  'at most 1.0 (engine / yardstick)'
  'at most 0.5 (engine / yardstick)'
)
target_for() {
  local i
  for i in "${!target_patterns[@]}"; do
    if [[ $1 =~ ${target_patterns[$i]} ]]; then
      echo "${target_texts[$i]}"
      return
    fi
  done
  echo "-"
}

# Benchmarks named in bench/CMakeLists.txt, in their order there.
mapfile -t benches < <(grep -oE 'add_executable\(\s*[A-Za-z0-9_]+' "$here/CMakeLists.txt" |
  sed -E 's/add_executable\(\s*//' | grep -v '_child$')

runner=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    runner=(xvfb-run -a -s "-screen 0 1920x1080x24")
  else
    echo "no display and no xvfb-run: benchmarks that need a window will fail" >&2
  fi
fi

# Google Benchmark programs link its library (shared, or static with its
# option names inside).
# (Read whole: "ldd | grep -q" can end ldd early, a failure under pipefail.)
is_gbench() {
  local libs
  libs=$(ldd "$1" 2>/dev/null)
  [[ $libs == *libbenchmark* ]] || grep -qa -- '--benchmark_filter' "$1"
}

rows=()
add_row() { rows+=("$1"$'\t'"$2"$'\t'"$3"); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for name in "${benches[@]}"; do
  bin="$build/bench/$name"
  if [ ! -x "$bin" ]; then
    add_row "$name" "not built" "-"
    continue
  fi
  data="$work/$name.data"
  mkdir -p "$data" "$work/$name.tmp"
  out="$work/$name.out"
  echo "running $name ..." >&2
  if is_gbench "$bin"; then
    json="$work/$name.json"
    TALORYN_DATA_DIR=$data TMPDIR=$work/$name.tmp "${runner[@]}" "$bin" \
      --benchmark_out="$json" --benchmark_out_format=json >"$out" 2>&1
    status=$?
    if [ $status -ne 0 ] || [ ! -s "$json" ]; then
      add_row "$name" "failed (exit $status): $(tail -n 1 "$out")" "-"
      continue
    fi
    while IFS=$'\t' read -r bench figure; do
      add_row "$name/$bench" "$figure" "$(target_for "$bench")"
    done < <(python3 - "$json" <<'EOF'
import json, sys
data = json.load(open(sys.argv[1]))
for b in data.get("benchmarks", []):
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    if b.get("error_occurred"):
        print(f"{b['name']}\terror: {b.get('error_message', '')}")
        continue
    t, unit = b["real_time"], b.get("time_unit", "ns")
    print(f"{b['name']}\t{t:.4g} {unit}")
EOF
)
  else
    TALORYN_DATA_DIR=$data TMPDIR=$work/$name.tmp "${runner[@]}" "$bin" >"$out" 2>&1
    status=$?
    if [ $status -ne 0 ]; then
      add_row "$name" "failed (exit $status): $(tail -n 1 "$out")" "-"
      continue
    fi
    found=0
    while IFS= read -r line; do
      if [[ $line =~ ^(.+):[[:space:]]*(.+)[[:space:]]\(target[[:space:]]+(.+)\)[[:space:]]*$ ]]; then
        add_row "$name: ${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}"
        found=1
      fi
    done <"$out"
    [ $found -eq 1 ] || add_row "$name" "$(tail -n 1 "$out")" "-"
  fi
done

# Lines of a Google Benchmark program's own output that name a target, and
# the ratios it prints as "<label>  <ratio>  (... medians)", are rows too.
for name in "${benches[@]}"; do
  out="$work/$name.out"
  [ -f "$out" ] && is_gbench "$build/bench/$name" || continue
  while IFS= read -r line; do
    if [[ $line =~ ^(.+):[[:space:]]*(.+)[[:space:]]\(target[[:space:]]+(.+)\)[[:space:]]*$ ]]; then
      add_row "$name: ${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}"
    elif [[ $line =~ ^([A-Za-z].*[^[:space:]])[[:space:]]{2,}([0-9.]+)[[:space:]]+\(.*medians\)$ ]]; then
      add_row "$name: ${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "$(target_for "${BASH_REMATCH[1]}")"
    fi
  done <"$out"
done

{
  printf 'case\tfigure\ttarget\n'
  printf '%s\n' "${rows[@]}"
} | column -t -s $'\t'
