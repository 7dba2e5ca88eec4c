#!/usr/bin/env bash
# Builds Kestiva (Release) and runs it.
#   ./run.sh           against the meter emulator on a pseudo-terminal, with demo settings
#   ./run.sh --meter   alone, for a real meter (your own settings)
set -euo pipefail
cd "$(dirname "$0")"

mode=demo
case "${1:-}" in
  --meter) mode=meter ;;
  "") ;;
  *) echo "usage: $0 [--meter]" >&2; exit 2 ;;
esac

scripts/install-deps.sh run
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build-release kestiva kx4-emulator

app=build-release/src/app/kestiva
if [ "$mode" = meter ]; then
  exec "$app"
fi

# Demo: settings and data folders of its own, so the user's real ones are untouched.
demo="$PWD/build-release/demo"
export XDG_CONFIG_HOME="$demo/config"
export XDG_DATA_HOME="$demo/data"
cfg="$XDG_CONFIG_HOME/kestiva"
mkdir -p "$cfg"
link="$demo/meter-tty"
access="$cfg/access.ini"
(
  umask 077
  cat > "$access" <<'INI'
[Access]
FactoryAccessCode=F4CT0RY
DefaultUserPassword=1234
FieldServiceCode=5678
CertificateSheetPassword=sheet
INI
)
chmod 600 "$access"
ini="$cfg/kestiva.ini"
if [ ! -f "$ini" ]; then
  printf '[Port Map]\nCOM1=%s\n\n[Comm Settings]\nPort=1\nUSBPort=1\nchecksum_disabled=0\n' "$link" > "$ini"
fi

rm -f "$link"  # a link left by a killed run must not pass for the new one
build-release/tools/meter-emulator/kx4-emulator --link "$link" --access-file "$access" --pace \
  --log "$demo/meter-requests.log" &
emu=$!
trap 'kill $emu 2>/dev/null; wait $emu 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || { echo "the meter emulator did not start" >&2; exit 1; }

echo "Demo meter on $link (requests logged to $demo/meter-requests.log)"
echo "Demo access codes are in $access"
"$app"
