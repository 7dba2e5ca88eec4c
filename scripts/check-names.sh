#!/usr/bin/env bash
# Checks the naming rule (docs/architecture.md, "Names"):
# - no class or struct is named after a design form (Form_...) in src/,
#   tests/, bench/ or tools/: classes are named in plain English, the form's
#   name stays the window's object and registry name;
# - a header under src/ whose name reads as one class (it ends in a role
#   word: Window, Dialog, Core, View, ...) declares the class of that name;
# - a window, dialog or core class declared in a header under src/ sits in
#   the header named after it.
# A header of several small types or free functions is named for what it
# holds (Protocol.h, Formats.h) and ends in no role word, so it is not
# checked. Comments are dropped before a line is read.
# Usage: scripts/check-names.sh   (exits 1 and names each offending line)
set -euo pipefail
cd "$(dirname "$0")/.."

roles='Window|Dialog|Core|View|Control|Table|Builder|Registry|Gate|Grid|Button|Model|Reader|Listing|List|Workbook|Journal|Document|Service|Port|Timer|Preview|Life'

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# The class and struct names a file defines or declares, comments dropped.
declared() {
  sed -E 's#//.*$##' "$1" |
    grep -oE '\b(class|struct)[[:space:]]+(\[\[[^]]*\]\][[:space:]]+)?[A-Za-z_][A-Za-z0-9_]*' |
    awk '{print $NF}' || true
}

while IFS= read -r -d '' file; do
  while IFS=: read -r line text; do
    fail "$file:$line: a class named after a design form: $(echo "$text" | xargs)"
  done < <(sed -E 's#//.*$##' "$file" | grep -nE '\b(class|struct)[[:space:]]+Form_' || true)
done < <(find src tests bench tools -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

while IFS= read -r -d '' file; do
  base="$(basename "$file" .h)"
  names="$(declared "$file")"
  if [[ "$base" =~ ^[A-Z][A-Za-z0-9]*($roles)$ ]] && ! grep -qx "$base" <<<"$names"; then
    fail "$file: named like a class, but declares no class $base"
  fi
  while IFS= read -r name; do
    [ -n "$name" ] && [ "$name" != "$base" ] || continue
    fail "$file: declares $name, which belongs in a header of its own name"
  done < <(sed -E 's#//.*$##' "$file" |
    grep -oE '^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*(Window|Dialog|Core)[[:space:]]*(final[[:space:]]*)?[:{]' |
    sed -E 's/^[[:space:]]*(class|struct)[[:space:]]+//; s/[[:space:]]*(final)?[[:space:]]*[:{]$//' || true)
done < <(find src -type f -name '*.h' -print0)

if [ "$failures" -gt 0 ]; then
  echo "check-names: $failures name(s) break the naming rule" >&2
  exit 1
fi
echo "check-names: no class named after a design form, every class-named header holds its class"
