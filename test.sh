#!/usr/bin/env bash
# Everything, from a bare Debian 12: packages, the main build with the whole test
# suite under an Xvfb of its own, then the sanitizer builds and the fuzzer.
# Each build lives in its own folder, so a second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")"
raiz=$PWD
nucleos=$(nproc)

paquetes=(
  cmake make g++ clang pkg-config libclang-rt-14-dev
  liballegro5-dev liballegro-image5-dev liballegro-ttf5-dev liballegro-audio5-dev
  liballegro-acodec5-dev liballegro-dialog5-dev libcurl4-openssl-dev
  libgtest-dev libbenchmark-dev fonts-dejavu-core
  xvfb xdotool imagemagick x11-utils libx11-dev libgl1-mesa-dri python3
)

como_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "test.sh: installing packages needs root or sudo: $*" >&2
    return 1
  fi
}

instalar_paquetes() {
  local faltan=() paquete
  for paquete in "${paquetes[@]}"; do
    dpkg-query -W -f='${Status}' "$paquete" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$paquete")
  done
  if [ ${#faltan[@]} -eq 0 ]; then
    echo "all ${#paquetes[@]} packages are installed"
    return 0
  fi
  echo "installing: ${faltan[*]}"
  como_root env DEBIAN_FRONTEND=noninteractive apt-get update &&
    como_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${faltan[@]}"
}

puerto_libre() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

puerto_ocupado() {
  python3 -c 'import socket, sys
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(0)
sys.exit(1)' "$1"
}

# The address is compiled in, so a port that is still free is kept from the last
# run rather than rebuilding the program for a new one.
puerto_para() {
  local cache=$1/CMakeCache.txt puerto=
  if [ -f "$cache" ]; then
    puerto=$(sed -n 's|^VELMORA_URL_PUNTUACIONES:STRING=http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$cache")
  fi
  if [ -z "$puerto" ] || puerto_ocupado "$puerto"; then
    puerto=$(puerto_libre)
  fi
  echo "$puerto"
}

# PulseAudio and OSS need a sound server or a card; without either, Allegro's audio
# falls through to OpenAL, which then needs its null output to start at all.
hay_sonido() {
  compgen -G '/dev/snd/pcmC*' >/dev/null && return 0
  [ -n "${PULSE_SERVER:-}" ] && return 0
  [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/pulse/native" ] && return 0
  return 1
}

temporal=$(mktemp -d)
pid_xvfb=
terminar() {
  if [ -n "$pid_xvfb" ]; then
    kill "$pid_xvfb" 2>/dev/null || true
    wait "$pid_xvfb" 2>/dev/null || true
  fi
  rm -rf "$temporal"
}
trap terminar EXIT

# Xvfb picks a free display number itself and writes it once it listens.
arrancar_xvfb() {
  local numero=$temporal/display
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numero" >"$temporal/xvfb.log" 2>&1 &
  pid_xvfb=$!
  local intento
  for intento in $(seq 100); do
    if [ -s "$numero" ] && xdpyinfo -display ":$(head -n1 "$numero")" >/dev/null 2>&1; then
      export DISPLAY=":$(head -n1 "$numero")"
      echo "Xvfb answers on $DISPLAY"
      return 0
    fi
    kill -0 "$pid_xvfb" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start; its log:" >&2
  cat "$temporal/xvfb.log" >&2
  return 1
}

nombres=()
resultados=()
duraciones=()
etapa() {
  local nombre=$1 inicio=$SECONDS
  shift
  echo
  echo "=== $nombre"
  if "$@"; then
    resultados+=(ok)
  else
    resultados+=(FAILED)
  fi
  nombres+=("$nombre")
  duraciones+=($((SECONDS - inicio)))
  [ "${resultados[-1]}" = ok ]
}

configurar() {
  local carpeta=$1
  shift
  cmake -S "$raiz" -B "$raiz/$carpeta" "$@"
}

compilar() {
  cmake --build "$raiz/$1" --parallel "$nucleos" "${@:2}"
}

principal() {
  mkdir -p "$raiz/build-pruebas"
  local puerto
  puerto=$(puerto_para "$raiz/build-pruebas")
  configurar build-pruebas -DVELMORA_URL_PUNTUACIONES="http://127.0.0.1:$puerto/script.php" &&
    compilar build-pruebas
}

# CTest's closing count of each run is kept for the summary.
ctest_en() {
  local carpeta=$1
  shift
  (cd "$raiz/$carpeta" && "$@" --output-on-failure --no-tests=error --timeout 300) 2>&1 | tee "$temporal/ctest-$carpeta.log"
}

# Rarely, one start of the program among the suite's many under Xvfb stops at
# "Failed to initialize al_install_mouse!" (Allegro's mouse driver found no X
# connection), which the program rightly reports. A case that fails is run once
# more, so that such a hiccup is told from a fault, which fails both times.
pruebas_principal() {
  ctest_en build-pruebas ctest --repeat until-pass:2
}

opciones_sanitizer() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
  export LSAN_OPTIONS=suppressions=$raiz/tests/sanitizer/lsan.supp:print_suppressions=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
}

asan() {
  configurar build-asan -DVELMORA_SANITIZAR=address,undefined -DVELMORA_BENCH=OFF &&
    compilar build-asan &&
    ctest_en build-asan ctest -LE e2e
}

# GCC 12's ThreadSanitizer aborts at start on kernels that randomise mappings with
# more bits than it expects; without address randomisation it always starts.
sin_aleatorizar() {
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R "$@"
  else
    "$@"
  fi
}

tsan() {
  configurar build-tsan -DVELMORA_SANITIZAR=thread -DVELMORA_BENCH=OFF &&
    compilar build-tsan &&
    ctest_en build-tsan sin_aleatorizar ctest -R 'Descarga|SalonFama'
}

fuzz() {
  CXX=clang++ configurar build-fuzz -DVELMORA_FUZZ=ON -DVELMORA_PRUEBAS=OFF -DVELMORA_BENCH=OFF &&
    compilar build-fuzz --target respuesta_fuzz &&
    mkdir -p "$raiz/build-fuzz/corpus" &&
    fuzz_ejecutar
}

# libFuzzer reports every new input; its log stays in the build folder and only
# its end is shown, all of a crash's report included.
fuzz_ejecutar() {
  local log=$raiz/build-fuzz/fuzz.log
  if (cd "$raiz/build-fuzz" && fuzz/respuesta_fuzz -max_total_time=60 -print_final_stats=1 corpus) >"$log" 2>&1; then
    grep -E '^Done|^stat::' "$log"
  else
    tail -n 80 "$log"
    echo "the fuzzer failed; its whole log is $log"
    return 1
  fi
}

# The fuzz build's compiler is fixed when its folder is first configured.
limpiar_fuzz_ajeno() {
  local cache=$raiz/build-fuzz/CMakeCache.txt
  if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$cache"; then
    rm -rf "$raiz/build-fuzz"
  fi
  return 0
}

inicio_total=$SECONDS
etapa "packages" instalar_paquetes || exit 1

if hay_sonido; then
  echo "sound: a device or server is present"
else
  export ALSOFT_DRIVERS=null
  echo "sound: none, so OpenAL's null output (ALSOFT_DRIVERS=null)"
fi
etapa "Xvfb" arrancar_xvfb || exit 1

etapa "main build (build-pruebas)" principal && etapa "all tests (build-pruebas)" pruebas_principal || true
opciones_sanitizer
etapa "unit tests under ASan+UBSan (build-asan)" asan || true
etapa "download tests under TSan (build-tsan)" tsan || true
limpiar_fuzz_ajeno
etapa "fuzzer, 60 s (build-fuzz)" fuzz || true

echo
echo "=== summary ($((SECONDS - inicio_total)) s)"
pasadas=0
fallidas=0
for i in "${!nombres[@]}"; do
  printf '  %-8s %-45s %5ss\n' "${resultados[$i]}" "${nombres[$i]}" "${duraciones[$i]}"
  carpeta=$(sed -n 's/.*(\(build-[a-z]*\))$/\1/p' <<<"${nombres[$i]}")
  if [[ ${nombres[$i]} == *tests* ]] && [ -f "$temporal/ctest-$carpeta.log" ]; then
    grep -E 'tests passed|No tests were found' "$temporal/ctest-$carpeta.log" | sed 's/^/             /' || true
  fi
  if [ "${resultados[$i]}" = ok ]; then pasadas=$((pasadas + 1)); else fallidas=$((fallidas + 1)); fi
done
if compgen -G "$raiz/build-pruebas/tests/e2e/capturas/*" >/dev/null; then
  echo "screenshots of failed end-to-end cases: $raiz/build-pruebas/tests/e2e/capturas/"
fi
echo "stages: $pasadas passed, $fallidas failed"
[ "$fallidas" -eq 0 ]
