#!/usr/bin/env bash
# Runs a command inside a private desktop session: a virtual X display, a session
# bus of its own, a throwaway unlocked key ring, a stand-in tray host (a fake
# StatusNotifierWatcher) and a temporary HOME, all gone when it ends. Where the
# system allows it, the outermost session also gets a network of its own (only
# loopback), so that the service port of a test is not shared with the machine.
# A session started inside another one (LUMORA_DESKTOP_SESSION unset for it)
# shares its network; with LUMORA_SESSION_DISPLAY_FILE set, it writes its
# display's name, X authority file and session bus address there, one a line.
set -euo pipefail

case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;  # listing the tests needs no desktop
esac

if [ -z "${LUMORA_PRIVATE_NETWORK:-}" ]; then
  export LUMORA_PRIVATE_NETWORK=1
  if command -v ip >/dev/null && unshare --net true 2>/dev/null; then
    # Besides loopback, one private address: ICE (libnice) gathers no candidate
    # on a loopback interface, and the programs' calls meet on this one.
    exec unshare --net -- bash -c 'ip link set lo up &&
      { ip link add lumora0 type veth peer name lumora1 && ip addr add 10.255.0.1/24 dev lumora0 &&
        ip link set lumora1 up && ip link set lumora0 up || true; } && exec "$0" "$@"' "$0" "$@"
  fi
fi

if [ "${LUMORA_DESKTOP_SESSION:-}" != inner ]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/data" "$home/config" "$home/cache" "$home/run"
  chmod 700 "$home/run"
  # HOME is set before the bus starts, so that no daemon writes to the real one.
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/run LUMORA_DESKTOP_SESSION=inner ASAN_OPTIONS=detect_leaks=0 \
    UBSAN_OPTIONS=print_stacktrace=1 WEBKIT_DISABLE_DMABUF_RENDERER=1 \
    xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
  exit $?
fi

eval "$(printf %s test-password | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
export GNOME_KEYRING_CONTROL
if [ -n "${LUMORA_SESSION_DISPLAY_FILE:-}" ]; then
  printf '%s\n%s\n%s\n' "$DISPLAY" "${XAUTHORITY:-}" "$DBUS_SESSION_BUS_ADDRESS" >"$LUMORA_SESSION_DISPLAY_FILE"
fi

# Debian's python3 has the dbus module; the one first on PATH may not.
/usr/bin/python3 -m dbusmock --session org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
  org.kde.StatusNotifierWatcher >/dev/null 2>&1 &
watcher=$!
trap 'kill $watcher 2>/dev/null || true' EXIT
timeout 10 gdbus wait --session org.kde.StatusNotifierWatcher
mock() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m "org.freedesktop.DBus.Mock.$1" "${@:2}" >/dev/null
}
mock AddMethod org.kde.StatusNotifierWatcher RegisterStatusNotifierItem s '' ''
mock AddProperties org.kde.StatusNotifierWatcher \
  "{'IsStatusNotifierHostRegistered': <true>, 'ProtocolVersion': <0>, 'RegisteredStatusNotifierItems': <@as []>}"

"$@"
