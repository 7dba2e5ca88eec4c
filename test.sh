#!/usr/bin/env bash
# Builds the project and runs the whole test suite offscreen.
#   ./test.sh               Debug build in build/, all tests
#   ./test.sh --sanitize    the same under AddressSanitizer + UBSan, in build-asan/
#   ./test.sh --fuzz [SECS] builds the fuzz targets with clang and runs each for SECS (60)
set -euo pipefail
cd "$(dirname "$0")"

mode=normal
fuzz_secs=60
case "${1:-}" in
  --sanitize) mode=sanitize ;;
  --fuzz) mode=fuzz; fuzz_secs="${2:-60}" ;;
  "") ;;
  *) echo "usage: $0 [--sanitize | --fuzz [SECS]]" >&2; exit 2 ;;
esac

if [ "$mode" = normal ]; then scripts/install-deps.sh build; else scripts/install-deps.sh dev; fi

jobs=$(nproc)
werror=OFF

# ctest with the given arguments, then the suite's wall time.
run_suite() {
  local start rc=0
  start=$(date +%s.%N)
  ctest "$@" || rc=$?
  awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "test suite: %.1f s wall\n", e - s }'
  return "$rc"
}
[ -n "${CI:-}" ] && werror=ON
export QT_QPA_PLATFORM=offscreen

case "$mode" in
  normal)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTIVA_WERROR=$werror >/dev/null
    ninja -C build
    run_suite --test-dir build --output-on-failure -j "$jobs" --timeout 600
    ;;
  sanitize)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTIVA_WERROR=$werror \
      -DKESTIVA_SANITIZE=ON >/dev/null
    ninja -C build-asan
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp"
    run_suite --test-dir build-asan --output-on-failure -j "$(( (jobs + 1) / 2 ))" --timeout 900
    ;;
  fuzz)
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DKESTIVA_FUZZ=ON -DKESTIVA_WERROR=$werror >/dev/null
    # Every fuzz_* target; its seeds are the corpus/ folder beside its source.
    mapfile -t targets < <(ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | grep -v -e '_autogen' | sort -u)
    [ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets" >&2; exit 1; }
    ninja -C build-fuzz "${targets[@]}"
    export ASAN_OPTIONS="detect_leaks=1"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    passed=0
    for name in "${targets[@]}"; do
      bin=$(find build-fuzz -type f -name "$name" -perm -u+x | head -n 1)
      src=$(find tests src -name "$name.cpp" | head -n 1)
      corpus="build-fuzz/corpus/$name"
      mkdir -p "$corpus"
      seeds=()
      [ -n "$src" ] && [ -d "$(dirname "$src")/corpus" ] && seeds=("$(dirname "$src")/corpus")
      echo "== $name for ${fuzz_secs}s"
      "$bin" -max_total_time="$fuzz_secs" -timeout=10 -print_final_stats=1 "$corpus" "${seeds[@]}"
      passed=$((passed + 1))
    done
    echo "fuzz: $passed passed, 0 failed"
    ;;
esac
