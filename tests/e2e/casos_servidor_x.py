"""The X server going away under the running menu, as when it crashes or is killed."""

import contextlib
import signal
import time

from programa import MENU, SERVIDOR, XVFB, abrir_salon

AVISO = "velmora: the connection to the X server was lost"
# What the menu is doing when its server goes: drawing its scene alone, or with a
# hall of fame window whose download waits on a server that never answers.
VARIANTES = [("the scene alone", False), ("a download in flight", True)]
# Left to Xlib, a lost server ended the menu by exit() from Allegro's event thread,
# racing the main thread: now a crash, now a hang, now and then a clean end. Each
# variant is run several times so that a race lost once in a while still shows.
VECES = 4
# The handler ends the process within milliseconds of the loss.
PLAZO = 2


def caso_servidor_x_perdido(caso):
    """Whatever the menu is doing when its X server goes away, it ends within a
    couple of seconds with status 1 and a line on stderr that says why: never
    killed by a signal, never left running."""
    for nombre, descargando in VARIANTES:
        for vez in range(1, VECES + 1):
            fila = f"{nombre}, run {vez}"
            descarga = SERVIDOR("stall") if descargando else contextlib.nullcontext()
            with caso.fila(fila), XVFB() as servidor_x, descarga, MENU(caso) as menu:
                if descargando:
                    abrir_salon(menu)
                else:
                    menu.escena()
                servidor_x.matar()
                inicio = time.monotonic()
                codigo = menu.esperar_salida(PLAZO, "its X server was killed")
                tardanza = time.monotonic() - inicio
                if codigo < 0:
                    caso.comprobar(False, f"{fila}: velmora was killed by {signal.Signals(-codigo).name}; "
                                          f"its stderr:\n{menu.errores()}")
                    continue
                caso.comprobar(codigo == 1, f"{fila}: exit status {codigo}, not 1")
                # Two threads may notice the loss at once and both write the line
                # before the first one's _exit takes the process down.
                lineas = menu.errores().splitlines()
                caso.comprobar(lineas and set(lineas) == {AVISO},
                               f"{fila}: stderr should say only {AVISO!r}, but says {lineas}")
                print(f"{fila}: status {codigo} {tardanza:.2f} s after the X server was killed", flush=True)
