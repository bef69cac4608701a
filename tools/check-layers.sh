#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer, or of a folder beside
# its own on the same layer. The layers, lowest first (see docs/architecture.md):
#   0 platform   1 settings engine   2 flash   3 playback
#   4 downloads wizard windows   5 shell
# Usage: tools/check-layers.sh [source folder]   (default: src beside this script)
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

declare -A layer=([platform]=0 [settings]=1 [engine]=1 [flash]=2 [playback]=3
                  [downloads]=4 [wizard]=4 [windows]=4 [shell]=5)

status=0
for dir in "${!layer[@]}"; do
  [ -d "$src/$dir" ] || continue
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\)\/.*/\1/p' <<<"${rest#*:}")
    [ -n "$target" ] || continue
    if [ -z "${layer[$target]+set}" ]; then
      echo "$file:$line: includes from unknown folder '$target'"
      status=1
    elif [ "$target" != "$dir" ] && [ "${layer[$target]}" -ge "${layer[$dir]}" ]; then
      echo "$file:$line: $dir (layer ${layer[$dir]}) must not include $target (layer ${layer[$target]})"
      status=1
    fi
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/$dir"/*.h "$src/$dir"/*.cpp 2>/dev/null || true)
done
if [ "$status" -eq 0 ]; then
  echo "layers: every include points down"
fi
exit "$status"
