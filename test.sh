#!/usr/bin/env bash
# Everything, from a bare Debian 12: packages, the main build with the whole test
# suite under an Xvfb of its own, the Windows build played under Wine on that same
# Xvfb, then the sanitizer builds and the fuzzer. Each
# build is a configure preset of CMakePresets.json with a folder of its own, so a
# second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/comun.sh
nucleos=$(nproc)

paquetes=(
  "${PAQUETES_JUEGO[@]}"
  clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
  xvfb xdotool imagemagick libx11-dev
  g++-mingw-w64-x86-64-posix googletest wine wine64
)

# Xvfb picks a free display number itself and writes it once it listens. Without
# -noreset it resets whenever its last client disconnects, and drops the connections
# still in their handshake when it does: between two cases of the suite, that made
# the menu start headless now and then.
arrancar_xvfb() {
  local numero=$temporal/display pid
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numero" >"$temporal/xvfb.log" 2>&1 &
  pid=$!
  recordar_pid "$pid"
  for _ in $(seq 100); do
    if [ -s "$numero" ] && xdpyinfo -display ":$(head -n1 "$numero")" >/dev/null 2>&1; then
      DISPLAY=":$(head -n1 "$numero")"
      export DISPLAY
      echo "Xvfb answers on $DISPLAY"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start; its log:" >&2
  cat "$temporal/xvfb.log" >&2
  return 1
}

# Each stage's output is also kept in a log of its own, from which the summary
# takes CTest's closing count.
nombres=()
resultados=()
duraciones=()
registro=
etapa() {
  local nombre=$1 inicio=$SECONDS
  shift
  registro=$temporal/etapa-${#nombres[@]}.log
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

# A stage that needs a failed build is listed, not run.
saltar() {
  nombres+=("$1")
  resultados+=(skipped)
  duraciones+=(0)
}

# A port free now goes into the build's address; the end-to-end cases serve on it.
compilar() {
  local preset=$1 puerto
  puerto=$(puerto_libre) &&
    cmake --preset "$preset" -DVELMORA_URL_PUNTUACIONES="http://127.0.0.1:$puerto/script.php" &&
    cmake --build --preset "$preset" --parallel "$nucleos"
}

ctest_en() {
  local carpeta=$1
  shift
  (cd "$carpeta" && "$@" --output-on-failure --no-tests=error --timeout 300) 2>&1 | tee "$registro"
}

opciones_sanitizer() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
  export LSAN_OPTIONS=suppressions=$raiz/tests/sanitizer/lsan.supp:print_suppressions=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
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

# libFuzzer reports every new input; its log stays in the build folder and only
# its end is shown, all of a crash's report included.
fuzz_ejecutar() {
  local log=$raiz/build-fuzz/fuzz.log
  mkdir -p "$raiz/build-fuzz/corpus" || return 1
  if (cd "$raiz/build-fuzz" && fuzz/respuesta_fuzz -max_total_time=60 -print_final_stats=1 corpus) >"$log" 2>&1; then
    grep -E '^Done|^stat::' "$log"
  else
    tail -n 80 "$log"
    echo "the fuzzer failed; its whole log is $log"
    return 1
  fi
}

inicio_total=$SECONDS
etapa "packages" instalar_paquetes "${paquetes[@]}" || exit 1
elegir_sonido
etapa "Xvfb" arrancar_xvfb || exit 1

if etapa "main build (build-pruebas)" compilar pruebas; then
  etapa "all tests (build-pruebas)" ctest_en build-pruebas ctest || true
else
  saltar "all tests (build-pruebas)"
fi

if etapa "Windows build (build-windows)" compilar windows; then
  etapa "tests under Wine (build-windows)" ctest_en build-windows ctest || true
else
  saltar "tests under Wine (build-windows)"
fi

opciones_sanitizer
if etapa "ASan+UBSan build (build-asan)" compilar asan; then
  etapa "unit tests under ASan+UBSan (build-asan)" ctest_en build-asan ctest -LE e2e || true
  etapa "end-to-end cases under ASan+UBSan (build-asan)" ctest_en build-asan ctest -L e2e_sanitizado || true
else
  saltar "unit tests under ASan+UBSan (build-asan)"
  saltar "end-to-end cases under ASan+UBSan (build-asan)"
fi

if etapa "TSan build (build-tsan)" compilar tsan; then
  etapa "download tests under TSan (build-tsan)" ctest_en build-tsan sin_aleatorizar ctest -R 'Descarga|SalonFama' || true
else
  saltar "download tests under TSan (build-tsan)"
fi

if etapa "fuzz build (build-fuzz)" compilar fuzz; then
  etapa "fuzzer, 60 s (build-fuzz)" fuzz_ejecutar || true
else
  saltar "fuzzer, 60 s (build-fuzz)"
fi

echo
echo "=== summary ($((SECONDS - inicio_total)) s)"
pasadas=0
fallidas=0
saltadas=0
for i in "${!nombres[@]}"; do
  printf '  %-8s %-50s %5ss\n' "${resultados[$i]}" "${nombres[$i]}" "${duraciones[$i]}"
  if [ -f "$temporal/etapa-$i.log" ]; then
    grep -E 'tests passed|No tests were found' "$temporal/etapa-$i.log" | sed 's/^/             /' || true
  fi
  case ${resultados[$i]} in
    ok) pasadas=$((pasadas + 1)) ;;
    skipped) saltadas=$((saltadas + 1)) ;;
    *) fallidas=$((fallidas + 1)) ;;
  esac
done
for carpeta in build-pruebas build-windows build-asan; do
  if compgen -G "$raiz/$carpeta/tests/e2e/capturas/*" >/dev/null; then
    echo "screenshots of failed end-to-end cases: $raiz/$carpeta/tests/e2e/capturas/"
  fi
done
echo "stages: $pasadas passed, $fallidas failed, $saltadas skipped"
[ "$fallidas" -eq 0 ] && [ "$saltadas" -eq 0 ]
