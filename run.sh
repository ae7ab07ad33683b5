#!/usr/bin/env bash
# Builds the menu in build/ against the sample score server, starts that server on
# a free port and plays the menu on the current display. Exits with the menu's code.
set -euo pipefail
cd "$(dirname "$0")"
raiz=$PWD

paquetes=(
  cmake make g++ pkg-config
  liballegro5-dev liballegro-image5-dev liballegro-ttf5-dev liballegro-audio5-dev
  liballegro-acodec5-dev liballegro-dialog5-dev libcurl4-openssl-dev
  libgtest-dev libbenchmark-dev fonts-dejavu-core libx11-dev x11-utils python3
)

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no display: DISPLAY is not set. Run it from a desktop session, or start an X server and set DISPLAY." >&2
  exit 1
fi

faltan=()
for paquete in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$paquete" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$paquete")
done
if [ ${#faltan[@]} -gt 0 ]; then
  echo "run.sh: installing ${faltan[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null; then
    sudo=(sudo)
  else
    echo "run.sh: these packages are missing and installing them needs root or sudo: ${faltan[*]}" >&2
    exit 1
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${faltan[@]}"
fi

if ! xdpyinfo >/dev/null 2>&1; then
  echo "run.sh: no display: the X server at DISPLAY=$DISPLAY does not answer." >&2
  exit 1
fi

# The address is compiled in: a port still free from the last build is kept, which
# spares rebuilding the menu on every start.
puerto=$(python3 - "$raiz/build/CMakeCache.txt" <<'FIN'
import re, socket, sys
def libre(puerto):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", puerto))
        return s.getsockname()[1]
    except OSError:
        return None
    finally:
        s.close()
try:
    cache = open(sys.argv[1]).read()
except OSError:
    cache = ""
anterior = re.search(r"^VELMORA_URL_PUNTUACIONES:STRING=http://127\.0\.0\.1:(\d+)/", cache, re.M)
print((anterior and libre(int(anterior.group(1)))) or libre(0))
FIN
)
cmake -S "$raiz" -B "$raiz/build" -DVELMORA_URL_PUNTUACIONES="http://127.0.0.1:$puerto/script.php"
cmake --build "$raiz/build" --parallel "$(nproc)" --target velmora servidor_puntuaciones

salida_servidor=$(mktemp)
pid_servidor=
terminar() {
  if [ -n "$pid_servidor" ]; then
    kill "$pid_servidor" 2>/dev/null || true
    wait "$pid_servidor" 2>/dev/null || true
  fi
  rm -f "$salida_servidor"
}
trap terminar EXIT

"$raiz/build/servidor/servidor_puntuaciones" --puerto "$puerto" --modo normal >"$salida_servidor" &
pid_servidor=$!
for _ in $(seq 50); do
  grep -q '^puerto ' "$salida_servidor" && break
  if ! kill -0 "$pid_servidor" 2>/dev/null; then
    echo "run.sh: the score server did not start on port $puerto" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q '^puerto ' "$salida_servidor" || { echo "run.sh: the score server did not report its port" >&2; exit 1; }
echo "run.sh: score server on 127.0.0.1:$puerto"

# PulseAudio and OSS need a sound server or a card; without either, Allegro's audio
# falls through to OpenAL, which then needs its null output to start at all.
if ! compgen -G '/dev/snd/pcmC*' >/dev/null && [ -z "${PULSE_SERVER:-}" ] &&
  ! [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/pulse/native" ]; then
  export ALSOFT_DRIVERS=null
fi

codigo=0
(cd "$raiz/build" && ./velmora) || codigo=$?
exit "$codigo"
