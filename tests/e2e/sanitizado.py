"""The menu under AddressSanitizer and UndefinedBehaviorSanitizer.

When VELMORA_SANITIZADO names the build's sanitizers (tests/e2e/CMakeLists.txt sets
it from VELMORA_SANITIZAR), every run of the menu sends its reports to a folder of
its own, and the case fails on any error report (an ASan error or a UBSan runtime
error) once that run has ended. Leaks at exit are not errors there: Allegro, Mesa
and the X libraries leave some behind in every run, so a leak of the program's is
told apart by how it grows (casos_fugas.py); tests/sanitizer/lsan.supp writes the
rule down.
"""

import os
import re
import shutil
import tempfile

SANITIZADORES = set(filter(None, os.environ.get("VELMORA_SANITIZADO", "").split(",")))
SUPRESIONES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                            "..", "sanitizer", "lsan.supp"))

# The options test.sh runs the sanitizer builds with, unless the environment has its own.
OPCIONES = {
    "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1",
    "LSAN_OPTIONS": f"suppressions={SUPRESIONES}:print_suppressions=1",
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
}


def opciones(entorno, carpeta):
    """The sanitizer options for one run, its reports going to files in carpeta.
    Leaks are judged by their growth, so they must not change the exit status a
    case checks: exitcode=0 leaves the program's own status alone, and the error
    reports that it would also hide are read from the files. A preloaded shim,
    itself built with ASan here, comes before the ASan runtime, which then must
    not insist on coming first."""
    nuevas = {nombre: entorno.get(nombre) or valor for nombre, valor in OPCIONES.items()}
    nuevas["ASAN_OPTIONS"] += f":log_path={carpeta}/asan:exitcode=0:verify_asan_link_order=0"
    return nuevas


# ---------------------------------------------------------------- reading the reports

ERROR = re.compile(r"==\d+==ERROR: (?!LeakSanitizer)|: runtime error: ")
FUGA = re.compile(r"^(Direct|Indirect) leak of (\d+) byte\(s\) in (\d+) object\(s\) allocated from:$")
SUPRIMIDA = re.compile(r"^\s+(\d+)\s+(\d+)\s+(\S+)$")


class INFORME:
    """What one run's report files say: the error reports whole, and the leaks at
    exit that no suppression matched, as (objects, bytes, allocation stack)."""

    def __init__(self, carpeta):
        self.errores = []
        self.fugas = []
        self.suprimidas = {}
        for nombre in sorted(os.listdir(carpeta)):
            with open(os.path.join(carpeta, nombre), encoding="utf-8", errors="replace") as archivo:
                self.leer(nombre, archivo.read())

    def leer(self, nombre, texto):
        if ERROR.search(texto):
            self.errores.append((nombre, texto))
        lineas = texto.splitlines()
        en_supresiones = False
        for numero, linea in enumerate(lineas):
            fuga = FUGA.match(linea)
            if fuga:
                pila = []
                for marco in lineas[numero + 1:]:
                    if not marco.strip().startswith("#"):
                        break
                    pila.append(" ".join(re.sub(r"0x[0-9a-f]+ (in )?", "", marco).split())[:160])
                self.fugas.append((int(fuga.group(3)), int(fuga.group(2)), pila))
            elif linea.startswith("Suppressions used:"):
                en_supresiones = True
            elif en_supresiones and SUPRIMIDA.match(linea):
                cuantas, _, plantilla = SUPRIMIDA.match(linea).groups()
                self.suprimidas[plantilla] = int(cuantas)

    def objetos(self):
        return sum(objetos for objetos, _, _ in self.fugas)

    def resumen(self):
        lineas = [f"{objetos} object(s), {tamano} bytes: {' < '.join(pila[1:3]) or '?'}"
                  for objetos, tamano, pila in sorted(self.fugas, key=lambda fuga: -fuga[0])]
        return "\n  ".join(lineas) if lineas else "none"


def preparar(entorno):
    """In a sanitizer build, points the run's reports at a folder of their own and
    gives that folder; otherwise None."""
    if not SANITIZADORES & {"address", "undefined"}:
        return None
    carpeta = tempfile.mkdtemp(prefix="informes-")
    entorno.update(opciones(entorno, carpeta))
    return carpeta


def revisar(caso, carpeta, salida):
    """Fails the case on every error report of the run that has just ended, and
    gives what the reports say. UBSan's runtime, a library of its own beside ASan's,
    writes to stderr whatever its log_path says, so the program's stderr is read as
    one more report."""
    informe = INFORME(carpeta)
    informe.leer("stderr", salida)
    shutil.rmtree(carpeta, ignore_errors=True)
    for nombre, texto in informe.errores:
        lineas = texto.splitlines()
        primera = next((linea for linea in lineas if linea.startswith("SUMMARY: ")),
                       next((linea for linea in lineas if ERROR.search(linea)), ""))
        print(f"sanitizer report in {nombre} of velmora's run:\n{texto}", flush=True)
        caso.comprobar(False, f"the sanitizer reported an error: {primera.strip()}")
    return informe
