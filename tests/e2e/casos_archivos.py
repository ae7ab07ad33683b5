"""Leaving the menu, and the run tree's data files."""

import os
import shutil
import tempfile
import time

from programa import CAPTURAS, MENU, copiar_arbol


def caso_escape(caso):
    """Escape ends the menu at once with status 0; a whole run tree reports nothing."""
    with MENU(caso) as menu:
        menu.escena()
        inicio = time.monotonic()
        menu.salir(limite=2)
        caso.comprobar(menu.errores() == "", f"a complete run tree printed on stderr:\n{menu.errores()}")
        print(f"Escape to exit: {time.monotonic() - inicio:.2f} s")


# A data file taken away, and what must be done for the program to load it.
AUSENTES = [
    ("imagenes/fade.png", []),
    ("MENU_img/arena.png", []),
    ("MENU_img/velmora.png", []),
    ("MENU_img/sunray.png", []),
    ("MENU_img/menu.png", ["a"]),
    ("font/consola.ttf", ["a"]),
]


def caso_archivo_ausente(caso):
    """A missing data file is reported once and the menu runs on without it."""
    temporal = tempfile.mkdtemp(prefix="arbol-", dir=os.path.dirname(CAPTURAS))
    try:
        for ruta, teclas in AUSENTES:
            arbol = os.path.join(temporal, ruta.replace("/", "_"))
            copiar_arbol(arbol)
            os.remove(os.path.join(arbol, ruta))
            with caso.fila(f"without {ruta}"), MENU(caso, carpeta=arbol) as menu:
                menu.escena()
                if teclas:
                    menu.teclas(*teclas)
                    time.sleep(0.5)
                menu.captura(ruta.replace("/", "_"))
                caso.comprobar(menu.vivo(), f"without {ruta} velmora exited with {menu.proceso.returncode}")
                if menu.vivo():
                    menu.salir()
                lineas = menu.errores().splitlines()
                caso.comprobar(len(lineas) == 1 and f'"{ruta}"' in lineas[0],
                               f"without {ruta}, stderr should name it once and say nothing else, "
                               f"but says {lineas}")
    finally:
        shutil.rmtree(temporal, ignore_errors=True)
