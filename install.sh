#!/usr/bin/env bash
# Set-up of the hexapod simulator on Debian 12, as root.
#   bash install.sh deps    install the Debian packages the build, program and tests need
#   bash install.sh build   deps, then configure and build everything into ./build
#   bash install.sh run     deps, build what the program needs, install the demo model
#                           into the data folder, start the program
#   bash install.sh test    build, then run every test
# Idempotent and non-interactive.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

deps() {
  export DEBIAN_FRONTEND=noninteractive
  local pkgs=(
    build-essential cmake git
    qtbase5-dev qtbase5-dev-tools qt3d5-dev qt3d5-dev-tools qttools5-dev qttools5-dev-tools
    qt3d-defaultgeometryloader-plugin
    libqt5svg5-dev
    libx11-dev
    libbenchmark-dev libeigen3-dev
    xvfb xauth libgl1-mesa-dri
    fonts-crosextra-carlito fonts-dejavu-core
    qttranslations5-l10n
    # Help > Documentation: xdg-open hands the PDF to qpdfview, which needs a
    # session bus (dbus-run-session gives "run" one where there is none).
    xdg-utils qpdfview dbus-daemon
  )
  local missing=() p
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

configure() {
  deps
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
}

build() {
  configure
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# Only what a start needs: the program, its translations, its manual and the
# demo model; no tests or benchmarks.
build_program() {
  configure
  cmake --build "$BUILD_DIR" -j "$JOBS" --target taloryn hex_translations hex_manual hex_models
}

# The data folder the program uses (see core/platform.cpp): TALORYN_DATA_DIR,
# else the per-user data location.
data_base() {
  if [ -n "${TALORYN_DATA_DIR:-}" ]; then echo "$TALORYN_DATA_DIR"; return; fi
  echo "${XDG_DATA_HOME:-$HOME/.local/share}/Corvane/Taloryn/1.1"
}

install_demo() {
  local base; base=$(data_base)
  if [ -d "$BUILD_DIR/data/models" ]; then
    mkdir -p "$base/models" "$base/objects"
    local f
    for f in "$BUILD_DIR"/data/models/*.vqm; do
      [ -e "$f" ] || continue
      [ -e "$base/models/$(basename "$f")" ] || cp "$f" "$base/models/"
    done
    if [ -d data/objects ]; then
      for f in data/objects/*; do
        [ -d "$f" ] || continue
        [ -e "$base/objects/$(basename "$f")" ] || cp -r "$f" "$base/objects/"
      done
    fi
  fi
}

case "${1:-}" in
  deps) deps ;;
  build) build ;;
  run)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display: set DISPLAY or WAYLAND_DISPLAY (or use xvfb-run) to start the program." >&2
      exit 1
    fi
    build_program
    install_demo
    if [ -x "$BUILD_DIR/app/taloryn" ]; then
      # A bare X display has no session bus, without which the PDF viewer
      # refuses the manual: the program then gets one for its run.
      if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
        exec dbus-run-session -- "$BUILD_DIR/app/taloryn" "${@:2}"
      fi
      exec "$BUILD_DIR/app/taloryn" "${@:2}"
    else
      echo "The main window is not built yet: the libraries and tests are built, the program cannot start."
    fi
    ;;
  test)
    build
    cd "$BUILD_DIR"
    ctest --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
    ;;
  *) sed -n '2,8p' "$0"; exit 2 ;;
esac
