"""Leaving the menu, and the run tree's data files: missing or damaged, each is
reported as it fails to load and the menu runs on without it."""

import os
import random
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


def truncar(ruta):
    with open(ruta, "r+b") as archivo:
        archivo.truncate(os.path.getsize(ruta) // 2)


def revolver(ruta):
    """Bytes of the same length, the same on every run, so that a failure repeats."""
    tamano = os.path.getsize(ruta)
    with open(ruta, "wb") as archivo:
        archivo.write(random.Random(tamano).randbytes(tamano))


def vaciar(ruta):
    open(ruta, "wb").close()


def carpeta_en_su_lugar(ruta):
    os.remove(ruta)
    os.mkdir(ruta)


# The ways an install goes wrong, and one file of each kind the program loads:
# the scene's images, the fade, the particle, the window's panel and the font.
DANOS = [
    ("truncated to half", truncar),
    ("random bytes", revolver),
    ("empty", vaciar),
    ("a folder in its place", carpeta_en_su_lugar),
]
DANADOS = ["MENU_img/arena.png", "imagenes/fade.png", "menu_img/particula.png", "MENU_img/menu.png",
           "font/consola.ttf"]
AUSENTES = ["imagenes/fade.png", "MENU_img/arena.png", "MENU_img/velmora.png", "MENU_img/sunray.png",
            "MENU_img/menu.png", "font/consola.ttf"]


def aviso(ruta):
    clase = "font" if ruta.endswith(".ttf") else "image"
    return f'velmora: cannot load {clase} "{ruta}"'


# Every failed load is reported, and each of the four particles loads its own copy
# of its image; every other file is loaded once by the time one window is open.
CARGAS = {"menu_img/particula.png": 4}


def comprobar_arboles(caso, filas):
    """Each row breaks one file in a run tree of its own. The menu must show its
    scene, open a hall of fame window (the window's files are loaded only then),
    name the file once for each time it is loaded, and still leave at once on Escape."""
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
                    veces = CARGAS.get(ruta, 1)
                    caso.comprobar(lineas == [esperado] * veces,
                                   f"{fila}: stderr should say only {esperado!r}, {veces} time(s), "
                                   f"but says {lineas}")
    finally:
        shutil.rmtree(temporal, ignore_errors=True)


def caso_archivo_ausente(caso):
    """A missing data file is reported for each load of it and the menu runs on without it."""
    comprobar_arboles(caso, [(ruta, "missing", quitar) for ruta in AUSENTES])


def caso_archivo_danado(caso):
    """A damaged data file is reported as a missing one is, and the menu runs on."""
    comprobar_arboles(caso, [(ruta, como, estropear) for ruta in DANADOS for como, estropear in DANOS])
