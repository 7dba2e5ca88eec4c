#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Usage: scripts/install-deps.sh [build|dev|run|shot]   (default: build)
#        scripts/install-deps.sh --list [build|dev|run|shot|all]
#   build/run: the compiler, Qt, and LibreOffice's spreadsheet without a GUI
#   with the PDF tools (certificates; their tests convert for real); dev: also
#   clang (sanitizers, fuzzing) and clang-format; shot: also the virtual X
#   server for the screenshot script.
#   --list prints the packages of a mode (all: of every mode), one a line,
#   and installs nothing; scripts/check-deps.sh reads it.
set -euo pipefail

# Qt6Charts' CMake package looks for Qt6OpenGL, which qt6-charts-dev does not
# pull in: libqt6opengl6-dev must be listed on its own. PrintSupport's CMake
# files come with qt6-base-dev, its CUPS plugin with libqt6printsupport6 (a
# dependency of qt6-base-dev); poppler-utils (pdfinfo, pdftotext, pdftoppm)
# reads back the PDF files of the printing tests.
# The data-log workbook is written with libxlsxwriter (pkg-config "xlsxwriter");
# its .pc links -lz, and minizip (the tests' read-back of the .xlsx) includes
# zlib.h, so zlib1g-dev is listed too: nothing else here brings it.
# The windows draw their design's fonts in fonts of the same metrics:
# fonts-liberation2 (Liberation Sans, Mono, Serif); DejaVu Sans Mono is the
# fixed-pitch fall-back of the verification log's viewer.
base=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-charts-dev
      libqt6opengl6-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core fonts-liberation2 poppler-utils
      libxlsxwriter-dev zlib1g-dev libminizip-dev libreoffice-calc-nogui)
extra_dev=(clang libclang-rt-14-dev clang-format)
extra_shot=(xvfb xauth)

usage() { echo "usage: $0 [build|dev|run|shot] | --list [build|dev|run|shot|all]" >&2; exit 2; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# want=(the packages of mode $1)
select_mode() {
  want=("${base[@]}")
  case "$1" in
    dev) want+=("${extra_dev[@]}") ;;
    shot) want+=("${extra_shot[@]}") ;;
    all) want+=("${extra_dev[@]}" "${extra_shot[@]}") ;;
    run | build) ;;
    *) usage ;;
  esac
  # The desktop office's spreadsheet conflicts with the GUI-less one, and apt
  # would remove the desktop office to install it; it converts as well.
  if installed libreoffice-calc; then
    local kept=()
    for p in "${want[@]}"; do [ "$p" = libreoffice-calc-nogui ] || kept+=("$p"); done
    want=("${kept[@]}")
  fi
}

if [ "${1:-}" = "--list" ]; then
  select_mode "${2:-all}"
  printf '%s\n' "${want[@]}"
  exit 0
fi
[ "${1:-build}" = all ] && usage
select_mode "${1:-build}"

missing=()
for p in "${want[@]}"; do
  if ! installed "$p"; then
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
