# shellcheck shell=bash
# What run.sh and test.sh share; sourced by both, after `set -euo pipefail`.
# Messages name the script that sourced this file.

programa=${0##*/}
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building and playing the menu need on Debian 12; test.sh adds its own tools.
PAQUETES_JUEGO=(
  cmake make g++ pkg-config
  liballegro5-dev liballegro-image5-dev liballegro-ttf5-dev liballegro-audio5-dev
  liballegro-acodec5-dev liballegro-dialog5-dev libcurl4-openssl-dev libx11-dev
  fonts-dejavu-core libgl1-mesa-dri x11-utils python3
)

# Installs, with root or through sudo, those of the given packages that are missing.
instalar_paquetes() {
  local faltan=() paquete
  for paquete in "$@"; do
    dpkg-query -W -f='${Status}' "$paquete" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$paquete")
  done
  if [ ${#faltan[@]} -eq 0 ]; then
    echo "all $# packages are installed"
    return 0
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "$programa: these packages are missing and installing them needs root or sudo: ${faltan[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "installing: ${faltan[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${faltan[@]}"
}

# PulseAudio and OSS need a sound server or a card; without either, Allegro's audio
# falls through to OpenAL, which then needs its null output to start at all.
elegir_sonido() {
  if compgen -G '/dev/snd/pcmC*' >/dev/null || [ -n "${PULSE_SERVER:-}" ] ||
    [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/pulse/native" ]; then
    echo "sound: a device or server is present"
  else
    export ALSOFT_DRIVERS=null
    echo "sound: none, so OpenAL's null output (ALSOFT_DRIVERS=null)"
  fi
}

# A port free on 127.0.0.1 at this moment; the build compiles it into the program's entry.
puerto_libre() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

# What the script started is stopped and waited for on any exit, and its scratch
# folder goes with it.
temporal=$(mktemp -d)
pids_propios=()

recordar_pid() {
  pids_propios+=("$1")
}

terminar_propios() {
  local pid
  for pid in "${pids_propios[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$temporal"
}
trap terminar_propios EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
