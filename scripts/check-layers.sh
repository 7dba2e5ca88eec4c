#!/usr/bin/env bash
# Checks that every source under src/ includes only its own folder and the
# folders docs/architecture.md's table allows it ("may include" column), and
# that every include of the program's own headers is rooted at src/.
# Usage: scripts/check-layers.sh   (exits 1 and names each offending line)
set -euo pipefail
cd "$(dirname "$0")/.."

doc=docs/architecture.md
declare -A allowed
while IFS='|' read -r _ folder _ may _; do
  folder="$(echo "$folder" | xargs)"
  may="$(echo "$may" | tr -d ' ')"
  [[ "$folder" == src/* ]] || continue
  name="${folder#src/}"
  [ "$may" = "-" ] && may=""
  allowed["$name"]=",$may,"
done < "$doc"

[ ${#allowed[@]} -gt 0 ] || { echo "check-layers: no folder table in $doc" >&2; exit 2; }

failures=0
while IFS= read -r -d '' file; do
  rel="${file#src/}"
  own="${rel%%/*}"
  if [ -z "${allowed[$own]+set}" ]; then
    echo "$file: folder src/$own has no row in $doc"
    failures=$((failures + 1))
    continue
  fi
  while IFS=: read -r line inc; do
    target="${inc#*\"}"
    target="${target%%\"*}"
    if [[ "$target" != */* ]]; then
      echo "$file:$line: include \"$target\" is not rooted at src/"
      failures=$((failures + 1))
      continue
    fi
    top="${target%%/*}"
    [ "$top" = "$own" ] && continue
    if [[ "${allowed[$own]}" != *",$top,"* ]]; then
      echo "$file:$line: src/$own may not include $top/ (see $doc)"
      failures=$((failures + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed 's/:/:/' || true)
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures include(s) break the layers" >&2
  exit 1
fi
echo "check-layers: ${#allowed[@]} folders, every include allowed"
