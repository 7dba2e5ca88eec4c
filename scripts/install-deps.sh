#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Usage: scripts/install-deps.sh [build|dev|run|shot]   (default: build)
#   build/run: the compiler and Qt; dev: also clang (sanitizers, fuzzing) and
#   clang-format; shot: also the virtual X server for the screenshot script.
set -euo pipefail

want=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-charts-dev
      qt6-qpa-plugins libgl-dev fonts-dejavu-core)
case "${1:-build}" in
  dev) want+=(clang libclang-rt-14-dev clang-format) ;;
  shot) want+=(xvfb xauth) ;;
  run) ;;
  build) ;;
  *) echo "usage: $0 [build|dev|run|shot]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "Missing packages (${missing[*]}) and neither root nor sudo is available." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
