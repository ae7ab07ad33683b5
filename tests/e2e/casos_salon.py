"""Hall of fame windows against the sample score server: the list, dragging,
dimming, closing, and a server that never answers."""

import time

from imagen import distancia
from programa import MENU, SERVIDOR, abrir_salon, esperar_lista, xdotool


def caso_salon_atascado(caso):
    """Against a server that never answers the window shows only "Cargando...",
    and Escape still ends the menu at once."""
    with SERVIDOR("stall"), MENU(caso) as menu:
        salon, sin_ventana = abrir_salon(menu)
        time.sleep(1.5)
        imagen = menu.captura("cargando")
        caso.comprobar(distancia(imagen.media(*salon.panel()), sin_ventana.media(*salon.panel())) > 15,
                       "A showed no hall of fame window")
        filas = salon.filas(imagen)
        caso.comprobar(filas[0] > 40, f"row 0 has {filas[0]} text pixels: no \"Cargando...\"")
        caso.comprobar(not any(filas[1:]), f"rows 1-14 should be empty while loading, text pixels: {filas[1:]}")
        xdotool("key", "Escape")
        inicio = time.monotonic()
        codigo = menu.esperar_salida(10)
        tardanza = time.monotonic() - inicio
        caso.comprobar(codigo == 0, f"Escape during a stalled download: status {codigo}, not 0")
        # A normal exit takes under 0.2 s; a download thread left sleeping in its
        # one-second poll instead of being woken shows up as 0.5 s or more.
        caso.comprobar(tardanza < 0.5, f"Escape during a stalled download took {tardanza:.2f} s to exit")
        print(f"exit with a stalled download: {tardanza:.2f} s")


def caso_salon_lista(caso):
    """Against the sample server the window lists fifteen names and times."""
    with SERVIDOR("normal"), MENU(caso) as menu:
        salon, _ = abrir_salon(menu)
        imagen, filas = esperar_lista(menu, salon)
        caso.comprobar(all(filas), f"text pixels per row: {filas}: not all fifteen rows are filled")
        tiempos = salon.tiempos(imagen)
        caso.comprobar(all(tiempos), f"text pixels in the time column per row: {tiempos}")
        menu.salir()


def coincidencia(antes, despues, salon, dx, dy):
    """How far the window in `despues`, taken as moved by dx, dy, is from the one in
    `antes`: the largest difference over 10x10 blocks of the panel's list."""
    peor = 0.0
    x0, y0, ancho, alto = salon.interior()
    for y in range(y0, y0 + alto - 9, 10):
        for x in range(x0, x0 + ancho - 9, 10):
            peor = max(peor, distancia(antes.media(x, y, 10, 10), despues.media(x + dx, y + dy, 10, 10)))
    return peor


def comprobar_posicion(caso, antes, despues, salon, dx, dy, que):
    esperada = coincidencia(antes, despues, salon, dx, dy)
    rivales = {(ox, oy): coincidencia(antes, despues, salon, ox, oy)
               for ox, oy in ((0, 0), (dx - 10, dy), (dx + 10, dy), (dx, dy - 10), (dx, dy + 10))
               if (ox, oy) != (dx, dy)}
    mejor_rival = min(rivales.values())
    caso.comprobar(esperada < 40 and esperada < mejor_rival / 2,
                   f"{que}: the window should sit {dx}, {dy} from where it was; its match there is "
                   f"{esperada:.0f}, elsewhere {', '.join(f'{k}: {v:.0f}' for k, v in rivales.items())}")


def caso_salon_arrastre(caso):
    """A drag moves the window by the dragged amount; a jump outside leaves it."""
    dx, dy = 60, 40
    with SERVIDOR("normal"), MENU(caso) as menu:
        salon, _ = abrir_salon(menu)
        antes, _ = esperar_lista(menu, salon)
        x, y = salon.x + 150, salon.y + 150
        menu.raton(x, y)
        time.sleep(0.1)
        menu.boton(True)
        for paso in range(1, 13):
            menu.raton(x + dx * paso // 12, y + dy * paso // 12)
            time.sleep(0.03)
        menu.boton(False)
        time.sleep(0.3)
        movida = menu.captura("arrastrada")
        comprobar_posicion(caso, antes, movida, salon, dx, dy, "after a drag")

        # The grabbed point follows only a pointer that lands inside the window.
        x, y = x + dx, y + dy
        menu.raton(x, y)
        time.sleep(0.1)
        menu.boton(True)
        menu.raton(x + 300, y + 300)
        time.sleep(0.1)
        menu.raton(x - 100, y + 300)
        time.sleep(0.1)
        menu.boton(False)
        # Let go outside, the window is dimmed; a click where it now is lights it
        # again without moving it, so that it can be matched as before.
        menu.clic(x, y)
        time.sleep(0.3)
        quieta = menu.captura("salto-fuera")
        comprobar_posicion(caso, antes, quieta, salon, dx, dy, "after the pointer jumped outside")
        menu.salir()


def caso_salon_atenuado(caso):
    """A click outside dims the window, a click inside lights it again."""
    with SERVIDOR("normal"), MENU(caso) as menu:
        salon, sin_ventana = abrir_salon(menu)
        viva, _ = esperar_lista(menu, salon)
        fondo = sin_ventana.media(*salon.interior())
        plena = distancia(viva.media(*salon.interior()), fondo)
        caso.comprobar(plena > 30, f"the window barely shows: {plena:.0f} from the bare scene")
        menu.clic(100, 100)
        time.sleep(0.3)
        tenue = distancia(menu.captura("fuera").media(*salon.interior()), fondo)
        # Drawn at 100/255, the window keeps that share of its difference from the scene.
        caso.comprobar(0.2 * plena < tenue < 0.6 * plena,
                       f"after a click outside the window is {tenue:.0f} from the bare scene, "
                       f"{plena:.0f} when selected")
        menu.clic(salon.x + 100, salon.y + 100)
        time.sleep(0.3)
        otra_vez = distancia(menu.captura("dentro").media(*salon.interior()), fondo)
        caso.comprobar(abs(otra_vez - plena) < 0.15 * plena,
                       f"after a click inside the window is {otra_vez:.0f} from the bare scene, not {plena:.0f}")
        menu.salir()


# Keys that close the open window: any key does, and S closes all.
CIERRAN = ["x", "s", "space", "Return", "1"]


def caso_salon_tecla_cierra(caso):
    """Any key closes the open window; each A opens the next one where rand() puts it."""
    with SERVIDOR("normal"), MENU(caso) as menu:
        for tecla in CIERRAN:
            if not menu.vivo():
                raise menu.muerto()
            salon, sin_ventana = abrir_salon(menu)
            viva, filas = esperar_lista(menu, salon)
            if not caso.comprobar(all(filas), f"{tecla}: window {menu.salones} at {salon.x}, {salon.y} "
                                              f"never filled its list: {filas}"):
                continue
            plena = distancia(viva.media(*salon.interior()), sin_ventana.media(*salon.interior()))
            menu.teclas(tecla)
            time.sleep(0.3)
            cerrada = menu.captura(f"tras-{tecla}")
            resto = distancia(cerrada.media(*salon.interior()), sin_ventana.media(*salon.interior()))
            caso.comprobar(resto < 0.15 * plena,
                           f"{tecla}: the window is still there ({resto:.0f} from the bare scene, "
                           f"{plena:.0f} when open)")
        menu.salir()
