#!/bin/sh
# Runs a command inside a private D-Bus session whose gnome-keyring serves a
# fresh key ring, unlocked, in a temporary home. There is no display, so a
# request to unlock is refused instead of prompting.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c '
  eval "$(printf %s test-password | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  "$@"' sh "$@"
