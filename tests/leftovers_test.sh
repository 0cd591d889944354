#!/usr/bin/env bash
# The leftover check on planted leftovers: each is named and fails the check, and what others
# make meanwhile (another user's files at the top of /tmp, another display) never does. The
# machine's mount table, homes and X folder are stood in for by folders of the test's own.
set -uo pipefail
check=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/leftovers-test-XXXXXX")
trap 'kill $server $listener 2>/dev/null; rm -rf "$root"' EXIT
server="" listener=""
uid=$(id -u)
failures=0

# A mounted file system whose mount point needs the kernel's octal escapes.
mkdir -p "$root/mnt point/.Trash-$uid/files" "$root/home/.local/share/Trash/files" "$root/x/.X11-unix"
printf 'none %s tmpfs rw 0 0\n' "${root// /\\040}/mnt\\040point" >"$root/mounts"
export LEFTOVERS_MOUNTS="$root/mounts" LEFTOVERS_HOMES="$root/home" LEFTOVERS_X_ROOT="$root/x"
run="$root/run"
touch "$root/mnt point/.Trash-$uid/files/there-before" "$root/home/.local/share/Trash/files/there-before"

# plant: a command run between begin and check; then the paths the check must name, or none.
case_() {
  local what=$1 plant=$2
  shift 2
  "$check" begin "$run" || { echo "FAIL $what: begin failed"; failures=$((failures + 1)); return; }
  eval "$plant"
  local out status
  out=$("$check" check "$run")
  status=$?
  if [ $# -eq 0 ]; then
    [ $status -eq 0 ] || { echo "FAIL $what: the check failed:"; echo "$out"; failures=$((failures + 1)); }
    return
  fi
  [ $status -ne 0 ] || { echo "FAIL $what: the check passed"; failures=$((failures + 1)); }
  for name in "$@"; do
    grep -qxF "  $name" <<<"$out" || { echo "FAIL $what: not named: $name"; echo "$out"; failures=$((failures + 1)); }
  done
}

case_ "nothing left" ":"
case_ "others' files at the top of the real temporary folder, another display" \
  "touch '$root/x/ccA1b2C3.s' '$root/x/.X5-lock' '$root/x/.X11-unix/X5'; rm '$root/home/.local/share/Trash/files/there-before'"
rm -f "$root/x/ccA1b2C3.s" "$root/x/.X5-lock" "$root/x/.X11-unix/X5"
touch "$root/home/.local/share/Trash/files/there-before"

case_ "a cache in the tests' home" "mkdir -p '$run/home/.cache/fontconfig'" "$run/home/.cache" "$run/home/.cache/fontconfig"
case_ "a file in the tests' temporary folder" "touch '$run/tmp/zelvo-test-abc'" "$run/tmp/zelvo-test-abc"
case_ "a folder in the tests' runtime folder" "mkdir '$run/runtime/dconf'" "$run/runtime/dconf"
# The run's own folder in /tmp for fixtures every user reaches: what is in it is left; once the
# check finds it empty, it is gone.
reach="/tmp/zelvo-reach-$uid-$(stat -c %d-%i -- "$run")"
trap 'kill $server $listener 2>/dev/null; rm -rf "$root" "$reach"' EXIT
case_ "a fixture in the run's folder that every user reaches" "mkdir -p '$reach/zelvo-test-abc'" "$reach/zelvo-test-abc"
rm -rf "$reach/zelvo-test-abc"
case_ "the run's empty folder that every user reaches" "mkdir -p '$reach'"
[ ! -e "$reach" ] || { echo "FAIL the check left the run's empty folder in /tmp"; failures=$((failures + 1)); }
case_ "a file moved to a mounted file system's Trash" "touch '$root/mnt point/.Trash-$uid/files/moved'" \
  "$root/mnt point/.Trash-$uid/files/moved"
case_ "a file moved to the real home's Trash" "touch '$root/home/.local/share/Trash/files/moved'" \
  "$root/home/.local/share/Trash/files/moved"

# Displays the harness noted: left when the lock still names the server, or the socket has no lock.
case_ "a display's lock and socket" \
  "echo '7 4000001' >>'$run/displays'; printf '%10d\n' 4000001 >'$root/x/.X7-lock'; touch '$root/x/.X11-unix/X7'" \
  "$root/x/.X7-lock" "$root/x/.X11-unix/X7"
rm -f "$root/x/.X7-lock" "$root/x/.X11-unix/X7"
case_ "a display's socket alone" "echo '8 4000002' >>'$run/displays'; touch '$root/x/.X11-unix/X8'" "$root/x/.X11-unix/X8"
rm -f "$root/x/.X11-unix/X8"
case_ "a display number another server took since" \
  "echo '9 4000003' >>'$run/displays'; printf '%10d\n' 4000004 >'$root/x/.X9-lock'; touch '$root/x/.X11-unix/X9'"
rm -f "$root/x/.X9-lock" "$root/x/.X11-unix/X9"
# A server listening on that socket now, its lock file gone or not yet made, is another's.
node -e 'require("net").createServer().listen(process.argv[1])' "$root/x/.X11-unix/X11" &
listener=$!
for _ in $(seq 100); do [ -S "$root/x/.X11-unix/X11" ] && break; sleep 0.05; done
case_ "a display number another server listens on now" "echo '11 4000005' >>'$run/displays'"
kill "$listener"
wait "$listener" 2>/dev/null
rm -f "$root/x/.X11-unix/X11"
printf '#!/bin/sh\nwhile :; do sleep 1; done\n' >"$root/Xvfb"
chmod +x "$root/Xvfb"
"$root/Xvfb" -displayfd 3 &
server=$!
case_ "a display's server still running" "echo '10 $server' >>'$run/displays'" \
  "the X server of display :10 (pid $server), still running"
kill "$server"
wait "$server" 2>/dev/null
case_ "a display whose server ended and removed its files" "echo '10 $server' >>'$run/displays'"

# What an earlier run left is gone once the next begins.
mkdir -p "$run/home/.cache/left" "$run/tmp/left"
case_ "after a run that left things" ":"

[ $failures -eq 0 ] && echo "every planted leftover was named"
exit $((failures > 0))
