"""Leaving the menu, and the run tree's data files: a missing one is reported
once and the menu runs on without it."""

import os
import shutil
import tempfile
import time

from programa import CAPTURAS, MENU, SERVIDOR, abrir_salon, copiar_arbol, esperar


def caso_escape(caso):
    """Escape ends the menu at once with status 0; a whole run tree reports nothing."""
    with MENU(caso) as menu:
        menu.escena()
        inicio = time.monotonic()
        menu.salir(limite=2)
        caso.comprobar(menu.errores() == "", f"a complete run tree printed on stderr:\n{menu.errores()}")
        print(f"Escape to exit: {time.monotonic() - inicio:.2f} s")


def quitar(ruta):
    os.remove(ruta)


# Data files whose loss the menu must ride out.
AUSENTES = ["imagenes/fade.png", "MENU_img/arena.png", "MENU_img/velmora.png", "MENU_img/sunray.png",
            "MENU_img/menu.png", "font/consola.ttf"]


def aviso(ruta):
    clase = "font" if ruta.endswith(".ttf") else "image"
    return f'velmora: cannot load {clase} "{ruta}"'


def comprobar_arboles(caso, filas):
    """Each row breaks one file in a run tree of its own. The menu must show its
    scene, open a hall of fame window (the window's files are loaded only then),
    name the file once on stderr, and still leave at once on Escape."""
    temporal = tempfile.mkdtemp(prefix="arbol-", dir=os.path.dirname(CAPTURAS))
    try:
        with SERVIDOR("normal"):
            for numero, (ruta, como, estropear) in enumerate(filas):
                arbol = os.path.join(temporal, str(numero))
                copiar_arbol(arbol)
                estropear(os.path.join(arbol, ruta))
                fila = f"{ruta} {como}"
                with caso.fila(fila), MENU(caso, carpeta=arbol) as menu:
                    abrir_salon(menu)
                    esperado = aviso(ruta)
                    esperar(f"stderr to name {ruta}", lambda: esperado in menu.errores(), 2,
                            detalle=lambda: f"it says {menu.errores().splitlines()}")
                    menu.salir(limite=2)
                    lineas = menu.errores().splitlines()
                    caso.comprobar(lineas == [esperado], f"{fila}: stderr should say only {esperado!r}, "
                                                         f"but says {lineas}")
    finally:
        shutil.rmtree(temporal, ignore_errors=True)


def caso_archivo_ausente(caso):
    """A missing data file is reported once and the menu runs on without it."""
    comprobar_arboles(caso, [(ruta, "missing", quitar) for ruta in AUSENTES])
