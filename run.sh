#!/usr/bin/env bash
# Builds the menu in build/ against the sample score server, starts that server on
# a free port and plays the menu on the current display. Exits with the menu's code.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/comun.sh

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no display: DISPLAY is not set. Run it from a desktop session, or start an X server and set DISPLAY." >&2
  exit 1
fi
instalar_paquetes "${PAQUETES_JUEGO[@]}"
if ! xdpyinfo >/dev/null 2>&1; then
  echo "run.sh: no display: the X server at DISPLAY=$DISPLAY does not answer." >&2
  exit 1
fi

# The address is compiled into the program's entry alone, so a new port rebuilds one file.
puerto=$(puerto_libre)
cmake --preset juego -DVELMORA_URL_PUNTUACIONES="http://127.0.0.1:$puerto/script.php"
cmake --build --preset juego --parallel "$(nproc)"

build/servidor/servidor_puntuaciones --port "$puerto" --mode normal >"$temporal/servidor" &
pid_servidor=$!
recordar_pid "$pid_servidor"
for _ in $(seq 50); do
  grep -qx "port $puerto" "$temporal/servidor" && break
  if ! kill -0 "$pid_servidor" 2>/dev/null; then
    echo "run.sh: the score server did not start on port $puerto" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -qx "port $puerto" "$temporal/servidor"; then
  echo "run.sh: the score server did not report its port within 5 s" >&2
  exit 1
fi
echo "run.sh: score server on 127.0.0.1:$puerto"

elegir_sonido
codigo=0
(cd build && ./velmora) || codigo=$?
exit "$codigo"
