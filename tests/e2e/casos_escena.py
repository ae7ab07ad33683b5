"""The menu's window and its beach scene: title, size, the fade, the close
button, the tuning keys."""

import os
import time

from imagen import ARENA, NUBE, TITULO_L, animada, comprobar_escena, distancia, quieta, texto
from programa import FALLO, MENU, TITULO, ejecutar, ventanas, xdotool


def caso_ventana(caso):
    """The window's title and size."""
    with MENU(caso) as menu:
        ventana = menu.ventana()
        nombre = ejecutar("xdotool", "getwindowname", ventana).stdout.decode().strip()
        caso.comprobar(nombre == TITULO, f"window title {nombre!r}, not {TITULO!r}")
        geometria = dict(linea.split("=", 1) for linea in xdotool("getwindowgeometry", "--shell", ventana))
        tamano = (int(geometria["WIDTH"]), int(geometria["HEIGHT"]))
        caso.comprobar(tamano == (800, 600), f"window is {tamano[0]}x{tamano[1]}, not 800x600")
        menu.salir()


def caso_escena(caso):
    """Once the fade is over the beach is fully visible."""
    with MENU(caso) as menu:
        comprobar_escena(caso, menu.escena())
        menu.salir()


def caso_cierre_ignorado(caso):
    """The close button asks for WM_DELETE_WINDOW; the menu goes on until Escape."""
    with MENU(caso) as menu:
        menu.escena()
        hecho = ejecutar(os.environ["VELMORA_CIERRE"], menu.ventana())
        if hecho.returncode != 0:
            raise FALLO(f"sending WM_DELETE_WINDOW failed: {hecho.stderr.decode(errors='replace')}")
        # Nothing on the screen tells that the request was read and set aside, so
        # the menu is watched for as long as acting on it would take many times
        # over: the event comes in with the next frame, 33 ms away.
        fin = time.monotonic() + 0.5
        while menu.vivo() and time.monotonic() < fin:
            time.sleep(0.02)
        if not caso.comprobar(menu.vivo(), f"velmora exited with {menu.proceso.returncode} on WM_DELETE_WINDOW"):
            return
        caso.comprobar(ventanas(TITULO) == [menu.ventana()], "the window is gone after WM_DELETE_WINDOW")
        antes = menu.captura("tras-cierre")
        despues = menu.esperar_imagen("animada", lambda imagen, _: animada(antes, imagen)[0],
                                      "the scene to go on animating after WM_DELETE_WINDOW",
                                      detalle=lambda imagen: f"no 40x40 block changed by more than "
                                                             f"{animada(antes, imagen)[1]:.1f}")
        comprobar_escena(caso, despues)
        menu.salir()


# Tuning keys: what is pressed and the tint the sand must then be drawn with.
# 255 + 5 wraps to 4 in the low byte, so one press upwards darkens a channel.
TINTES = [
    ("E x20 lowers red", ["e"] * 20, (155, 255, 255)),
    ("R wraps red", ["r"], (4, 255, 255)),
    ("F x20 lowers green", ["f"] * 20, (255, 155, 255)),
    ("G wraps green", ["g"], (255, 4, 255)),
    ("V x20 lowers blue", ["v"] * 20, (255, 255, 155)),
    ("B wraps blue", ["b"], (255, 255, 4)),
]


def caso_tintes(caso):
    """The tuning keys tint the sand and leave the untinted title and clouds alone."""
    for nombre, teclas, tinte in TINTES:
        with caso.fila(nombre), MENU(caso) as menu:
            antes = menu.escena()
            arena_antes = antes.media(*ARENA)
            menu.teclas(*teclas)
            # Every press moves the tint by a step the sand shows, and the keys
            # are all sent by now: the sand is done once it holds still.
            despues = menu.esperar_imagen(
                f"{teclas[0]}-despues",
                lambda imagen, anterior: distancia(imagen.media(*ARENA), arena_antes) > 3 and quieta(imagen, anterior, [ARENA]),
                f"{nombre}: the sand to take a new tint", detalle=lambda imagen: f"sand {texto(imagen.media(*ARENA))}")
            arena = despues.media(*ARENA)
            esperada = tuple(c * t / 255 for c, t in zip(arena_antes, tinte))
            caso.comprobar(distancia(arena, esperada) < 10,
                           f"{nombre}: sand {texto(arena_antes)} became {texto(arena)}, "
                           f"not {texto(esperada)} for tint {tinte}")
            for region_nombre, region in (("title", TITULO_L), ("cloud", NUBE)):
                a, d = antes.media(*region), despues.media(*region)
                caso.comprobar(distancia(a, d) < 6,
                               f"{nombre}: untinted {region_nombre} {texto(a)} became {texto(d)}")
            menu.salir()
