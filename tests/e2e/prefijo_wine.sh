#!/usr/bin/env bash
# The Wine prefix of one test run, for the fixture `wine` of tests/e2e/wine.cmake,
# which sets WINEPREFIX, HOME, WINEDEBUG and WINEDLLOVERRIDES for it.
#
# usage: prefijo_wine.sh crear FOLDER WINE WINESERVER   a new prefix and HOME in FOLDER, in place of the last run's
#        prefijo_wine.sh cerrar WINESERVER              end the prefix's server
set -euo pipefail

case ${1-} in
crear)
  carpeta=$2 wine=$3 wineserver=$4
  # FOLDER is deleted whole: a HOME outside it would be someone's own.
  for dentro in "$WINEPREFIX" "$HOME"; do
    case $dentro in
    "$carpeta"/?*) ;;
    *)
      echo "prefijo_wine.sh: WINEPREFIX ($WINEPREFIX) and HOME ($HOME) must lie inside $carpeta" >&2
      exit 2
      ;;
    esac
  done
  # A server the last run left would hold the old prefix open.
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$carpeta"
  mkdir -p "$HOME"
  # ALSA's null output: Wine's sound driver finds a device on a machine without a
  # card, as ALSOFT_DRIVERS=null gives the Linux build one.
  printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
  # WINEDLLOVERRIDES leaves out mscoree and mshtml, so that no Mono or Gecko
  # installer is offered.
  "$wine" wineboot --init
  # Without a window manager Wine waits about 2 s on every window it hides or
  # destroys, unless it leaves its windows unmanaged.
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  # The server writes the registry out when it ends, a few seconds after its last client.
  "$wineserver" --wait
  grep -qx '"Managed"="N"' "$WINEPREFIX/user.reg"
  ;;
cerrar)
  # -k fails when no server is left to end, which is what it is for.
  "$2" -k 2>/dev/null || true
  ;;
*)
  echo "usage: prefijo_wine.sh crear FOLDER WINE WINESERVER | cerrar WINESERVER" >&2
  exit 2
  ;;
esac
