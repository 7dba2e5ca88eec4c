#!/usr/bin/env bash
# Checks that a configured build found nothing outside the packages that
# scripts/install-deps.sh installs, so that a fresh machine configures too.
# Usage: scripts/check-deps.sh [BUILD_DIR]   (default: build, configured already)
#
# Looked at, from BUILD_DIR/CMakeCache.txt:
#   - every CMake package directory under /usr (<Name>_DIR holding
#     <Name>Config.cmake or <name>-config.cmake), by its config file;
#   - every pkg-config module found (<prefix>_MODULE_NAME), by its .pc file,
#     and every library pkg-config led to (pkgcfg_lib_*).
# Each must belong to a package of install-deps.sh's lists (all modes), or to
# a package that one of them depends on (Depends and Pre-Depends, followed
# through the installed packages). Exits 1 and names each one that does not.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cache="$build/CMakeCache.txt"
[ -f "$cache" ] || { echo "check-deps: $cache is missing; configure $build first" >&2; exit 2; }

# ---- The files the configure step used: "what|file" lines ----
used=()
while IFS='=' read -r key dir; do
  name="${key%_DIR:PATH}"
  [ -d "$dir" ] || continue
  lower="$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')"
  for file in "$dir/${name}Config.cmake" "$dir/${lower}-config.cmake"; do
    if [ -f "$file" ]; then
      used+=("$name (CMake package $dir)|$file")
      break
    fi
  done
done < <(grep -E '^[A-Za-z0-9_.+-]+_DIR:PATH=/usr/' "$cache" || true)

while IFS='=' read -r key module; do
  pcdir="$(pkg-config --variable=pcfiledir "$module" 2>/dev/null || true)"
  if [ -n "$pcdir" ] && [ -f "$pcdir/$module.pc" ]; then
    used+=("$module (pkg-config module)|$pcdir/$module.pc")
  else
    used+=("$module (pkg-config module, no .pc file found)|")
  fi
done < <(grep -E '^[A-Za-z0-9_.+-]+_MODULE_NAME:INTERNAL=.+' "$cache" || true)

while IFS='=' read -r key file; do
  [ -f "$file" ] && used+=("${key%%:*} (library found through pkg-config)|$file")
done < <(grep -E '^pkgcfg_lib_[^:]*:FILEPATH=/usr/' "$cache" || true)

# ---- Their owners, in one dpkg call ----
# Debian registers some files under /lib while CMake records /usr/lib.
declare -A owner=()
files=()
for entry in "${used[@]}"; do
  file="${entry#*|}"
  [ -n "$file" ] || continue
  files+=("$file")
  case "$file" in /usr/lib/*) files+=("${file#/usr}") ;; esac
done
if [ ${#files[@]} -gt 0 ]; then
  while IFS= read -r line; do
    case "$line" in diversion\ *) continue ;; esac
    path="${line##*: }"
    pkgs="${line%: *}"
    owner["$path"]="${owner[$path]:+${owner[$path]}, }$pkgs"
  done < <(dpkg-query -S "${files[@]}" 2>/dev/null || true)
fi

# ---- The packages install-deps.sh lists and all they depend on ----
mapfile -t listed < <(scripts/install-deps.sh --list all)
declare -A closure=()
while IFS= read -r pkg; do
  [ -n "$pkg" ] && closure["$pkg"]=1
done < <(
  dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\n' |
    awk -F'\t' -v roots="${listed[*]}" '
      # "a (>= 1) | b:any, c" -> the names, version and architecture dropped
      function names(text, out,    n, parts, i, j, k, alts, m, name) {
        n = split(text, parts, ",")
        k = 0
        for (i = 1; i <= n; i++) {
          m = split(parts[i], alts, "[|]")
          for (j = 1; j <= m; j++) {
            name = alts[j]
            sub(/\(.*\)/, "", name); sub(/\[.*\]/, "", name); sub(/<.*>/, "", name)
            gsub(/[ \t]/, "", name); sub(/:.*/, "", name)
            if (name != "") out[++k] = name
          }
        }
        return k
      }
      substr($1, 2, 1) == "i" {
        installed[$2] = 1
        deps[$2] = deps[$2] ", " $4
        n = names($3, prov)
        for (i = 1; i <= n; i++) providers[prov[i]] = providers[prov[i]] " " $2
      }
      END {
        n = split(roots, queue, " ")
        for (i = 1; i <= n; i++) seen[queue[i]] = 1
        for (head = 1; head <= n; head++) {
          pkg = queue[head]
          print pkg
          if (!(pkg in deps)) continue
          m = names(deps[pkg], dep)
          for (i = 1; i <= m; i++) {
            # A dependency is met by the package of that name or by any
            # installed package that provides it; every alternative installed
            # counts, whichever of them the build used.
            cand = (dep[i] in installed ? dep[i] : "") " " providers[dep[i]]
            c = split(cand, each, " ")
            for (x = 1; x <= c; x++) {
              if (each[x] != "" && !(each[x] in seen)) { seen[each[x]] = 1; queue[++n] = each[x] }
            }
          }
        }
      }')

# ---- The verdict ----
bad=0
for entry in "${used[@]}"; do
  what="${entry%|*}"
  file="${entry#*|}"
  pkgs=""
  if [ -n "$file" ]; then
    pkgs="${owner[$file]:-}"
    case "$file" in /usr/lib/*) [ -n "$pkgs" ] || pkgs="${owner[${file#/usr}]:-}" ;; esac
  fi
  ok=0
  IFS=', ' read -r -a each <<< "$pkgs"
  for p in "${each[@]}"; do
    [ -n "${closure[${p%%:*}]:-}" ] && ok=1
  done
  if [ $ok -eq 0 ]; then
    echo "check-deps: $what: ${file:-?} comes from ${pkgs:-no Debian package}, which scripts/install-deps.sh neither lists nor pulls in" >&2
    bad=$((bad + 1))
  fi
done
if [ $bad -gt 0 ]; then
  echo "check-deps: $bad of ${#used[@]} found outside the packages of scripts/install-deps.sh" >&2
  exit 1
fi
echo "check-deps: OK, ${#used[@]} CMake packages and pkg-config modules in $build, all from the ${#listed[@]} listed packages or their ${#closure[@]}-package dependency closure"
