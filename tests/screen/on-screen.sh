#!/usr/bin/env bash
# Runs a test program on a virtual display of its own, with a throw-away home folder (the file
# choosers start in its Documents folder):  on-screen.sh <program> [arguments]
# The server picks a free display number itself, so several of these can run side by side.
# Listing a program's tests needs no display.
set -euo pipefail
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac

work="$(mktemp -d)"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home/Documents"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "the virtual display did not start"; cat "$work/server.log"; exit 1
fi

status=0
HOME="$work/home" DISPLAY=":$(head -n1 "$work/display")" "$@" || status=$?
exit "$status"
