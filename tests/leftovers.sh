#!/usr/bin/env bash
# What the tests may never leave behind, listed before and compared after:
#   leftovers.sh snapshot FILE   lists it into FILE
#   leftovers.sh check FILE      fails, naming each entry, when something appeared since FILE
# The places: the Trash at the top of every mounted file system (/.Trash-<uid> among them, and the
# sticky .Trash/<uid> form), the real home's Trash, the real home's top level and the children of
# its dot folders for settings, caches, data and state, and the top level of the temporary folder
# (TMPDIR and /tmp, where X servers and buses put their files whatever TMPDIR says).
# Only what appeared counts: what others remove meanwhile is theirs.
set -uo pipefail

uid=$(id -u)
home=${HOME:-}

listing() {
  # Mount points as the kernel writes them, octal escapes and all; printf %b undoes them.
  while read -r _ at _; do
    at=$(printf '%b' "$at")
    for trash in "${at%/}/.Trash-$uid" "${at%/}/.Trash/$uid"; do
      [ -d "$trash" ] && find "$trash" -maxdepth 2 2>/dev/null
    done
  done </proc/self/mounts
  if [ -n "$home" ] && [ -d "$home" ]; then
    find "$home" -mindepth 1 -maxdepth 1 2>/dev/null
    for d in .cache .config .local .local/share .local/state; do
      [ -d "$home/$d" ] && find "$home/$d" -mindepth 1 -maxdepth 1 2>/dev/null
    done
    [ -d "$home/.local/share/Trash" ] && find "$home/.local/share/Trash" -maxdepth 2 2>/dev/null
  fi
  for tmp in "${TMPDIR:-/tmp}" /tmp; do
    [ -d "$tmp" ] && find "$tmp" -mindepth 1 -maxdepth 1 2>/dev/null
  done
}

case "${1:-}" in
  snapshot)
    listing | LC_ALL=C sort -u >"$2"
    ;;
  check)
    [ -f "$2" ] || { echo "no snapshot at $2"; exit 1; }
    appeared=$(listing | LC_ALL=C sort -u | LC_ALL=C comm -13 "$2" -)
    if [ -n "$appeared" ]; then
      echo "The tests left these outside their own folders:"
      printf '%s\n' "$appeared" | head -n 100 | sed 's/^/  /'
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 snapshot|check FILE" >&2
    exit 2
    ;;
esac
