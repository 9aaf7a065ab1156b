#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest (the cross build's emulator):
#   wine-run.sh PROGRAM [ARGUMENTS...]   run it, with its exit status
#   wine-run.sh --start                  make the prefix ready and keep one wineserver running
#   wine-run.sh --stop                   end that wineserver
# The prefix is $WINEPREFIX, else a folder of the current user's own in the
# temp folder (Wine refuses a prefix that another user owns). A new prefix is
# booted once, with Wine's graphics driver set to "null": MessageBoxW then
# blocks until the box is answered, as on Windows, instead of returning at
# once without a display.
set -euo pipefail

export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/zenk-wine-$(id -u)}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
# No display: nothing may try to open a window on the build machine's screen.
unset DISPLAY WAYLAND_DISPLAY

prepare_prefix() {
  [ -f "$WINEPREFIX/.zenk-ready" ] && return 0
  mkdir -p "$WINEPREFIX"
  (
    # One booter at a time; the others wait and then find the prefix ready.
    flock 9
    [ -f "$WINEPREFIX/.zenk-ready" ] && exit 0
    # Neither the .NET nor the HTML engine is wanted, so Wine must not offer
    # to install them. Standard streams are redirected: a first start whose
    # output is a pipe can hang.
    WINEDLLOVERRIDES="mscoree=;mshtml=" wine wineboot --init </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    touch "$WINEPREFIX/.zenk-ready"
  ) 9>"$WINEPREFIX.lock"
}

case "${1:-}" in
  --start)
    prepare_prefix
    # A persistent server: without it every program start pays for a server
    # start and the prefix's services. It and the services that wineboot
    # starts live on after this script, so none of them may keep the
    # caller's output open (CTest would wait for it to close).
    # A server that is already running for this prefix serves as well.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wine wineboot </dev/null >/dev/null 2>&1
    ;;
  --stop)
    wineserver -k || true
    ;;
  "")
    echo "usage: wine-run.sh PROGRAM [ARGUMENTS...] | --start | --stop" >&2
    exit 2
    ;;
  *)
    prepare_prefix
    exec wine "$@"
    ;;
esac
