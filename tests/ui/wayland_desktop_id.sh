#!/usr/bin/env bash
# On a real Wayland compositor the game names its desktop entry (the
# xdg-toplevel app id, by which docks find the entry's icon) and keeps its title.
# Usage: wayland_desktop_id.sh PROGRAM EXPECTED_ID
set -euo pipefail
program=$1
expected=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Polls a command every tenth of a second, for at most ten seconds.
poll() {
    local what=$1
    shift
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    echo "FAIL: gave up waiting for $what" >&2
    return 1
}

export XDG_RUNTIME_DIR=$work
chmod 700 "$work"
weston --backend=headless-backend.so --socket=tilvex --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
poll "the compositor" test -S "$work/tilvex" || { cat "$work/weston.log"; exit 1; }

# libwayland logs each request the game sends.
WAYLAND_DISPLAY=tilvex QT_QPA_PLATFORM=wayland QT_QPA_PLATFORMTHEME= WAYLAND_DEBUG=client \
    "$program" 2>"$work/protocol.log" >/dev/null &
pids+=($!)
poll "the game's window" grep -q 'xdg_toplevel@[0-9]*\.set_title' "$work/protocol.log" ||
    { tail -n 20 "$work/protocol.log"; exit 1; }
poll "an app id" grep -q 'xdg_toplevel@[0-9]*\.set_app_id' "$work/protocol.log" || exit 1

ids=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\(.*\)")$/\1/p' "$work/protocol.log" | sort -u)
titles=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_title("\(.*\)")$/\1/p' "$work/protocol.log" | sort -u)
[ "$ids" = "$expected" ] || { echo "FAIL: app id '$ids', wanted '$expected'"; exit 1; }
[ "$titles" = "Тилвекс" ] || { echo "FAIL: title '$titles'"; exit 1; }
echo "PASS: app id $ids, title $titles"
