#!/usr/bin/env bash
# What the tests may never leave behind. The suites run with a home, a temporary folder and a
# runtime folder of their own (RUN/home, RUN/tmp, RUN/runtime), so nothing another user or the
# user's own desktop writes meanwhile is ever taken for theirs:
#   leftovers.sh begin RUN   empties RUN's folders and lists the real places a test can still reach
#   leftovers.sh check RUN   fails, naming each entry, when the tests left anything
# Left: whatever is in RUN's own folders; what appeared in the Trash at the top of every mounted
# file system (/.Trash-<uid> among them, and the sticky .Trash/<uid> form) and in the real home's
# Trash; and the server itself, its lock file or its socket of every X display the harness noted
# in RUN/displays ("<display number> <server pid>" a line; X servers put their files in /tmp
# whatever TMPDIR says), unless another server has taken the number since. Buses the harness
# starts listen in the abstract namespace and leave no file. Fixtures that every user must reach
# (a child walks them as nobody) go, when RUN is in a private home, to RUN's own folder in /tmp
# (/tmp/zelvo-reach-<uid>-<device>-<inode of RUN>, as the tests name it): what is in it is left
# too, and the check removes the empty folder.
# Only what appeared counts in the real places: what others remove meanwhile is theirs.
# LEFTOVERS_MOUNTS (a mount table), LEFTOVERS_HOMES (real homes, one a line) and LEFTOVERS_X_ROOT
# (where X servers write, /tmp) stand in for the machine's own when the check itself is tested.
set -uo pipefail

uid=$(id -u)
x_root=${LEFTOVERS_X_ROOT:-/tmp}

usage() {
  echo "usage: $0 begin|check RUN" >&2
  exit 2
}
[ $# -eq 2 ] || usage
run=$(realpath -m -- "$2")

# The real homes: the account's and the caller's HOME, unless that is some run's own (begun here).
homes() {
  if [ -n "${LEFTOVERS_HOMES+set}" ]; then
    printf '%s\n' "$LEFTOVERS_HOMES"
    return
  fi
  { getent passwd "$uid" | cut -d: -f6; printf '%s\n' "${HOME:-}"; } | while read -r h; do
    [ -n "$h" ] && [ -d "$h" ] || continue
    h=$(realpath -- "$h")
    [ -f "$(dirname -- "$h")/real-places" ] && continue
    printf '%s\n' "$h"
  done | sort -u
  return 0
}

real_places() {
  # Mount points as the kernel writes them, octal escapes and all; printf %b undoes them.
  while read -r _ at _; do
    at=$(printf '%b' "$at")
    for trash in "${at%/}/.Trash-$uid" "${at%/}/.Trash/$uid"; do
      [ -d "$trash" ] && find "$trash" -maxdepth 2 2>/dev/null
    done
  done <"${LEFTOVERS_MOUNTS:-/proc/self/mounts}"
  homes | while read -r h; do
    [ -d "$h/.local/share/Trash" ] && find "$h/.local/share/Trash" -maxdepth 2 2>/dev/null
  done
  return 0
}

own_folders=(home tmp runtime)

reach_folder() {
  [ -d "$run" ] && printf '/tmp/zelvo-reach-%s-%s\n' "$uid" "$(stat -c '%d-%i' -- "$run")"
}

# Everything in the suites' own folders, a few levels down, the folders themselves left out.
in_own_folders() {
  for d in "${own_folders[@]}"; do
    [ -d "$run/$d" ] && find "$run/$d" -mindepth 1 -maxdepth 3 2>/dev/null
  done
  reach=$(reach_folder)
  [ -n "$reach" ] && [ -d "$reach" ] && find "$reach" -mindepth 1 -maxdepth 3 2>/dev/null
  return 0
}

# Whether a server listens on the socket at this path (the kernel's table of Unix sockets).
listened_on() {
  awk -v path="$1" 'NR > 1 && $4 == "00010000" && substr($0, length($0) - length(path)) == " " path { found = 1 }
    END { exit !found }' /proc/net/unix
}

# A display the harness started is left when its server still runs, or when its lock file still
# names that server, or its socket is there with no server listening and no other server's lock.
displays_left() {
  [ -f "$run/displays" ] || return 0
  while read -r n pid; do
    [[ "$n" =~ ^[0-9]+$ && "$pid" =~ ^[0-9]+$ ]] || continue
    if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "Xvfb.*-displayfd"; then
      echo "the X server of display :$n (pid $pid), still running"
      continue
    fi
    lock="$x_root/.X$n-lock" socket="$x_root/.X11-unix/X$n"
    holder=""
    [ -e "$lock" ] && holder=$(tr -d ' \n' <"$lock" 2>/dev/null)
    if [ "$holder" = "$pid" ]; then echo "$lock"; fi
    if [ -e "$socket" ] && { [ -z "$holder" ] || [ "$holder" = "$pid" ]; } && ! listened_on "$socket"; then
      echo "$socket"
    fi
  done <"$run/displays"
  return 0
}

case "$1" in
  begin)
    # What an earlier run left here was named by its own check.
    for d in "${own_folders[@]}"; do
      if [ -e "$run/$d" ]; then
        chmod -R u+rwx "$run/$d" 2>/dev/null
        rm -rf --one-file-system "${run:?}/$d"
      fi
      mkdir -p "$run/$d"
    done
    chmod 700 "$run/runtime"
    reach=$(reach_folder)
    if [ -d "$reach" ] && [ ! -L "$reach" ] && [ "$(stat -c %u -- "$reach")" = "$uid" ]; then
      chmod -R u+rwx "$reach" 2>/dev/null
      rm -rf --one-file-system "$reach"
    fi
    : >"$run/displays"
    : >"$run/real-places"
    real_places | LC_ALL=C sort -u >"$run/real-places.new" || exit 1
    mv "$run/real-places.new" "$run/real-places"
    ;;
  check)
    [ -f "$run/real-places" ] || { echo "no listing at $run/real-places: begin first"; exit 1; }
    left=$(
      in_own_folders
      real_places | LC_ALL=C sort -u | LC_ALL=C comm -13 "$run/real-places" -
      displays_left | LC_ALL=C sort -u
    )
    reach=$(reach_folder)
    [ -d "$reach" ] && rmdir -- "$reach" 2>/dev/null
    if [ -n "$left" ]; then
      echo "The tests left these outside their own folders:"
      printf '%s\n' "$left" | head -n 100 | sed 's/^/  /'
      exit 1
    fi
    ;;
  *)
    usage
    ;;
esac
