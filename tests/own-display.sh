#!/usr/bin/env bash
# Runs a test program on an X display of its own (a private Xvfb server), so
# that display tests running side by side never see each other's windows,
# pointer or keyboard focus.
set -u
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xpid=$!
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "own-display: Xvfb did not start" >&2
  cat "$dir/log" >&2
  kill "$xpid" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
export DISPLAY=":$(head -n 1 "$dir/display")"
"$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
rm -rf "$dir"
exit "$rc"
