#!/usr/bin/env bash
# Takes docs/screenshot.png: the main window against the meter emulator with
# the configuration window open over it (opened with the demo's user
# password), under a virtual X server (xvfb-run) without a window manager,
# after a few seconds of live values.
#   scripts/screenshot.sh [OUTPUT.png]
# The Release build goes to build-release/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs/screenshot.png}")"
build="${BUILD_DIR:-build-release}"

scripts/install-deps.sh shot
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian packages xvfb and xauth)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" kestiva kx4-emulator

work="$(mktemp -d)"
emu=""
cleanup() {
  if [ -n "$emu" ]; then kill "$emu" 2>/dev/null || true; wait "$emu" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Settings of its own, so the user's settings are untouched.
export XDG_CONFIG_HOME="$work/config"
cfg="$XDG_CONFIG_HOME/kestiva"
mkdir -p "$cfg"
link="$work/meter-tty"
printf '[Access]\nFactoryAccessCode=F4CT0RY\nDefaultUserPassword=1234\n' > "$cfg/access.ini"
chmod 600 "$cfg/access.ini"
printf '[Port Map]\nCOM1=%s\n\n[Comm Settings]\nPort=1\nUSBPort=1\nchecksum_disabled=0\n' \
  "$link" > "$cfg/kestiva.ini"

"$build"/tools/meter-emulator/kx4-emulator --link "$link" --access-file "$cfg/access.ini" \
  --pace &
emu=$!
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || { echo "the meter emulator did not start" >&2; exit 1; }

mkdir -p "$(dirname "$out")"
rm -f "$out"
xvfb-run -a -s "-screen 0 1920x1200x24" \
  "$build"/src/app/kestiva --screenshot "$out" --screenshot-after 20000 --screenshot-configure
[ -s "$out" ] || { echo "no screenshot was taken" >&2; exit 1; }
echo "screenshot: $out"
