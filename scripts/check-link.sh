#!/usr/bin/env bash
# Checks the link's face (docs/architecture.md, "Conventions"):
# - its state is its own: no file outside src/link names LinkState or
#   linkState, or includes a header of src/link other than Link.h,
#   Protocol.h and ComLog.h; the tests' face, LinkTesting.h, only in tests/;
# - requests are written by its builders alone: no code line under src/
#   outside src/link holds request text (a string that starts with the verb
#   "R" or "S", a blank and a digit or "%", or is the verb and a blank alone).
# Usage: scripts/check-link.sh   (exits 1 and names each offending line)
set -euo pipefail
cd "$(dirname "$0")/.."

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
  case "$file" in src/link/*) continue ;; esac
  while IFS=: read -r line text; do
    fail "$file:$line: names the link's private state: $text"
  done < <(grep -nE '\b(LinkState|linkState)\b' "$file" || true)
  while IFS=: read -r line inc; do
    target="${inc#*\"}"
    target="${target%%\"*}"
    case "$target" in
      link/Link.h | link/Protocol.h | link/ComLog.h) ;;
      link/LinkTesting.h) [[ "$file" == tests/* ]] || fail "$file:$line: the tests' face of the link outside tests/" ;;
      *) fail "$file:$line: includes $target, which is the link's own" ;;
    esac
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"link/' "$file" || true)
done < <(find src tests bench tools -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# Request text: comments dropped, then string literals that start a request.
while IFS= read -r -d '' file; do
  case "$file" in src/link/*) continue ;; esac
  while IFS=: read -r line text; do
    fail "$file:$line: request text outside the link's builders: $(echo "$text" | xargs)"
  done < <(sed -E 's#//.*$##' "$file" | grep -nE '"[RS] ([0-9%]|")' || true)
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$failures" -gt 0 ]; then
  echo "check-link: $failures line(s) reach past the link's face" >&2
  exit 1
fi
echo "check-link: the link's state is its own, every request comes from its builders"
