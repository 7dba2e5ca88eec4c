#!/usr/bin/env bash
# Checks that every due time in the program and the emulator reads the one
# clock: no Qt timer or elapsed-time clock outside src/platform/Clock.*, where
# platform::ClockTimer and monotonicMs() stand for them (see
# docs/architecture.md, Conventions). Timestamps (QDateTime, QTime) are not
# looked at: they stay on the wall clock.
# Usage: scripts/check-clock.sh   (exits 1 and names each offending line)
set -euo pipefail
cd "$(dirname "$0")/.."

pattern='\bQ(Timer|ElapsedTimer|DeadlineTimer|BasicTimer)\b|\bstartTimer\(|std::chrono::(steady|system|high_resolution)_clock'
found=$(grep -rnE "$pattern" src tools --include='*.h' --include='*.cpp' |
  grep -vE '^src/platform/Clock\.(h|cpp):' || true)
if [ -n "$found" ]; then
  echo "$found"
  echo "check-clock: use platform::ClockTimer and platform::monotonicMs() (src/platform/Clock.h)" >&2
  exit 1
fi
echo "check-clock: every timer and due time is on the one clock"
