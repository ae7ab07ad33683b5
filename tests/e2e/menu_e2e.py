#!/usr/bin/env python3
"""End-to-end tests of the menu: the built program in a real X window, driven by
xdotool and looked at through screenshots taken with ImageMagick's import.

usage: menu_e2e.py [--wine] CASE     run one case (CTest runs each as its own test)
       menu_e2e.py [--wine] --list   print the case names, one a line

A case is a function caso_<name>(caso) in one of the modules casos_*.py beside
this file; programa.py describes the settings read from the environment. The
Windows build's cases, which play velmora.exe under Wine (wine.py), are those of
casos_wine.py and are reached with --wine; the other modules are the Linux build's.
"""

import glob
import importlib
import os
import shutil
import sys

from programa import CAPTURAS, CASO, FALLO, ejecutar

SALTAR = 77


def casos(wine):
    """Every case of the Windows build's module or of the Linux build's, by name.
    A name given twice is a mistake that would make one case hide the other."""
    encontrados = {}
    carpeta = os.path.dirname(os.path.abspath(__file__))
    for ruta in sorted(glob.glob(os.path.join(carpeta, "casos_*.py"))):
        if (os.path.basename(ruta) == "casos_wine.py") != wine:
            continue
        modulo = importlib.import_module(os.path.basename(ruta)[:-len(".py")])
        for nombre, funcion in vars(modulo).items():
            if not nombre.startswith("caso_") or getattr(funcion, "__module__", None) != modulo.__name__:
                continue
            nombre = nombre[len("caso_"):]
            if nombre in encontrados:
                raise SystemExit(f"case {nombre} is defined in both {encontrados[nombre].__module__} "
                                 f"and {modulo.__name__}")
            encontrados[nombre] = funcion
    return encontrados


def main(argumentos):
    wine = argumentos[:1] == ["--wine"]
    if wine:
        argumentos = argumentos[1:]
    todos = casos(wine)
    if argumentos == ["--list"]:
        print("\n".join(todos))
        return 0
    if len(argumentos) != 1 or argumentos[0] not in todos:
        print(__doc__, file=sys.stderr)
        return 2
    if not os.environ.get("DISPLAY") or ejecutar("xdpyinfo").returncode != 0:
        print(f"SKIPPED: no X display answers at DISPLAY={os.environ.get('DISPLAY', '')!r}; "
              "./test.sh starts an Xvfb for these tests", flush=True)
        return SALTAR
    caso = CASO(argumentos[0])
    shutil.rmtree(os.path.join(CAPTURAS, caso.nombre), ignore_errors=True)
    try:
        todos[caso.nombre](caso)
    except FALLO as error:
        caso.comprobar(False, str(error))
    if caso.fallos or os.environ.get("VELMORA_GUARDAR"):
        caso.guardar_capturas()
    if caso.fallos:
        print(f"{caso.nombre}: {len(caso.fallos)} check(s) failed", flush=True)
        return 1
    print(f"{caso.nombre}: ok", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
