#!/usr/bin/env bash
# The developer-junk report beside npkill's listing and du over the folders the report found, on
# one real project tree, in interleaved runs. Everything is installed below WORK, never in the
# repository.
#
#   bench/junk_compare.sh [WORK=/tmp/zelvo-junk-bench] [RUNS=7] [PROJECTS=6]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=$here/../build/bench/junk_bench
work=${1:-/tmp/zelvo-junk-bench}
runs=${2:-7}
projects=${3:-6}
tree=$work/tree
home=$work/home   # empty: the cache places cost their look-ups and nothing else

[ -x "$bench" ] || { echo "build junk_bench first" >&2; exit 1; }
mkdir -p "$tree" "$home" "$work/tools"

# One npm install of a few large packages, copied into several projects beside plain folders.
if [ ! -d "$tree/proj-0/node_modules" ]; then
  mkdir -p "$tree/proj-0"
  echo '{"name":"proj-0","version":"1.0.0","private":true}' >"$tree/proj-0/package.json"
  (cd "$tree/proj-0" && npm install --no-audit --no-fund typescript webpack eslint @babel/core next react react-dom >/dev/null)
fi
for ((i = 1; i < projects; i++)); do
  [ -d "$tree/proj-$i" ] || cp -a "$tree/proj-0" "$tree/proj-$i"
  mkdir -p "$tree/proj-$i/src/lib" && echo "export {}" >"$tree/proj-$i/src/lib/index.js"
done

npkill=""
if [ ! -d "$work/tools/node_modules/npkill" ]; then
  (cd "$work/tools" && echo '{"private":true}' >package.json && npm install --no-audit --no-fund npkill >/dev/null 2>&1) || true
fi
[ -d "$work/tools/node_modules/npkill" ] && npkill=$work/tools/node_modules/npkill

list=$work/found.txt
HOME=$home "$bench" "$tree" 1 "$list" >/dev/null
mapfile -t found <"$list"
entries=$(find "$tree" | wc -l)

now_ms() { date +%s%N; }
ours() { HOME=$home "$bench" "$tree" 1 | sed -E 's/.*"elapsed_ms":([0-9]+).*/\1/'; }
npk() { node "$here/npkill_listing.mjs" "$npkill" "$tree" | sed -E 's/.*"elapsed_ms":([0-9.]+).*/\1/'; }
dus() {
  local t0 t1
  t0=$(now_ms)
  du -s "${found[@]}" >/dev/null
  t1=$(now_ms)
  echo "scale=1; ($t1 - $t0) / 1000000" | bc
}

# Warm the cache with every tool once.
ours >/dev/null; dus >/dev/null; [ -n "$npkill" ] && npk >/dev/null

declare -a t_ours t_du t_npk
for ((r = 0; r < runs; r++)); do
  t_ours+=("$(ours)")
  t_du+=("$(dus)")
  [ -n "$npkill" ] && t_npk+=("$(npk)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

m_ours=$(median "${t_ours[@]}")
m_du=$(median "${t_du[@]}")
echo "tree: $tree ($entries entries, $projects projects), ${#found[@]} folders found, $(nproc) processors, $runs runs each, warm cache"
echo "last report: $(HOME=$home "$bench" "$tree" 1)"
printf '%-28s %10s %10s\n' tool median_ms ours/tool
printf '%-28s %10s %10s\n' scan_developer_junk "$m_ours" 1.000
printf '%-28s %10s %10.3f\n' "du -s (found folders)" "$m_du" "$(echo "$m_ours / $m_du" | bc -l)"
if [ -n "$npkill" ]; then
  m_npk=$(median "${t_npk[@]}")
  printf '%-28s %10s %10.3f\n' "npkill listing" "$m_npk" "$(echo "$m_ours / $m_npk" | bc -l)"
else
  echo "npkill: not available (npm could not install it); compared with du only"
fi
