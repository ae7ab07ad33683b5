"""Hall of fame windows against the sample score server: the list, dragging,
dimming, closing, and a server that never answers."""

import time

from imagen import distancia
from programa import MENU, PASO, SERVIDOR, TITULO, abrir_salon, esperar, esperar_lista, ventanas, xdotool


def caso_salon_atascado(caso):
    """Against a server that never answers the window shows only "Cargando...",
    and Escape still ends the menu at once."""
    with SERVIDOR("stall"), MENU(caso) as menu:
        salon, _ = abrir_salon(menu)
        # The server sends nothing, so nothing may take the place of "Cargando...":
        # the window is watched for a second, many frames more than a reply made
        # up or a download given up too soon would need to show.
        fin = time.monotonic() + 1.0
        while True:
            imagen = menu.captura("cargando", guardar=False)
            filas = salon.filas(imagen)
            if filas[0] <= 40 or any(filas[1:]) or time.monotonic() > fin:
                break
            time.sleep(PASO)
        caso.capturas.append(imagen)
        caso.comprobar(filas[0] > 40, f"row 0 has {filas[0]} text pixels: no \"Cargando...\"")
        caso.comprobar(not any(filas[1:]), f"rows 1-14 should be empty while loading, text pixels: {filas[1:]}")
        xdotool("key", "Escape")
        inicio = time.monotonic()
        # What the player sees is the window going: the display is destroyed once
        # the scene, and with it the window and its download thread, is gone. The
        # process's own end comes later, and under a sanitizer only after its leak
        # scan, which says nothing about the download.
        esperar("the window to close after Escape", lambda: not ventanas(TITULO), 10)
        tardanza = time.monotonic() - inicio
        codigo = menu.esperar_salida(10, "Escape during a stalled download")
        caso.comprobar(codigo == 0, f"Escape during a stalled download: status {codigo}, not 0")
        # A woken download lets the window close within a frame or two (0.03 s
        # measured, under ASan too); a thread left sleeping in its one-second poll
        # holds it for whatever is left of that second.
        caso.comprobar(tardanza < 0.25,
                       f"Escape during a stalled download took {tardanza:.2f} s to close the window")
        print(f"window closed {tardanza:.2f} s after Escape with a stalled download")


def caso_salon_lista(caso):
    """Against the sample server the window lists fifteen names and times."""
    with SERVIDOR("normal"), MENU(caso) as menu:
        salon, _ = abrir_salon(menu)
        imagen, _ = esperar_lista(menu, salon)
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


def esperar_sitio(menu, antes, salon, dx, dy, nombre, que):
    """Waits for the window to show where it was in `antes`, moved by dx, dy."""
    return menu.esperar_imagen(nombre, lambda imagen, _: coincidencia(antes, imagen, salon, dx, dy) < 40, que,
                               detalle=lambda imagen: f"its match there is {coincidencia(antes, imagen, salon, dx, dy):.0f}")


def arrastrar(menu, x, y, dx, dy):
    """Holds the button down at x, y and moves the pointer by dx, dy in steps small
    enough that every one lands inside the window being dragged."""
    menu.raton(x, y)
    menu.boton(True)
    for paso in range(1, 13):
        menu.raton(x + dx * paso // 12, y + dy * paso // 12)
    menu.boton(False)


def caso_salon_arrastre(caso):
    """A drag moves the window by the dragged amount; a jump outside leaves it."""
    dx, dy = 60, 40
    with SERVIDOR("normal"), MENU(caso) as menu:
        salon, sin_ventana = abrir_salon(menu)
        antes, _ = esperar_lista(menu, salon)
        plena = salon.lejania(antes, sin_ventana)
        x, y = salon.x + 150, salon.y + 150
        arrastrar(menu, x, y, dx, dy)
        movida = esperar_sitio(menu, antes, salon, dx, dy, "arrastrada", f"the window to follow the drag by {dx}, {dy}")
        comprobar_posicion(caso, antes, movida, salon, dx, dy, "after a drag")

        # The grabbed point follows only a pointer that lands inside the window.
        x, y = x + dx, y + dy
        menu.raton(x, y)
        menu.boton(True)
        menu.raton(x + 300, y + 300)
        menu.raton(x - 100, y + 300)
        menu.boton(False)
        # Let go outside, the window dims where it stands: the sign that the jumps
        # were read. A click where it stood lights it again without moving it, so
        # that it can be matched as before.
        menu.esperar_imagen("suelta-fuera", lambda imagen, _: salon.lejania(imagen, sin_ventana, dx, dy) < 0.6 * plena,
                            "the window to dim where the drag left it, once let go outside",
                            detalle=lambda imagen: f"{salon.lejania(imagen, sin_ventana, dx, dy):.0f} from the bare "
                                                   f"scene there, {plena:.0f} when selected")
        menu.clic(x, y)
        quieta = esperar_sitio(menu, antes, salon, dx, dy, "salto-fuera",
                               "the window to light again where the drag left it")
        comprobar_posicion(caso, antes, quieta, salon, dx, dy, "after the pointer jumped outside")
        menu.salir()


def caso_salon_atenuado(caso):
    """A click outside dims the window, a click inside lights it again."""
    with SERVIDOR("normal"), MENU(caso) as menu:
        salon, sin_ventana = abrir_salon(menu)
        viva, _ = esperar_lista(menu, salon)
        plena = salon.lejania(viva, sin_ventana)
        caso.comprobar(plena > 30, f"the window barely shows: {plena:.0f} from the bare scene")
        menu.clic(100, 100)
        fuera = menu.esperar_imagen("fuera", lambda imagen, _: salon.lejania(imagen, sin_ventana) < 0.6 * plena,
                                    "a click outside to dim the window",
                                    detalle=lambda imagen: f"{salon.lejania(imagen, sin_ventana):.0f} from the bare "
                                                           f"scene, {plena:.0f} when selected")
        tenue = salon.lejania(fuera, sin_ventana)
        # Drawn at 100/255, the window keeps that share of its difference from the scene.
        caso.comprobar(0.2 * plena < tenue,
                       f"after a click outside the window is {tenue:.0f} from the bare scene, "
                       f"{plena:.0f} when selected")
        menu.clic(salon.x + 100, salon.y + 100)
        menu.esperar_imagen("dentro", lambda imagen, _: abs(salon.lejania(imagen, sin_ventana) - plena) < 0.15 * plena,
                            "a click inside to light the window again",
                            detalle=lambda imagen: f"{salon.lejania(imagen, sin_ventana):.0f} from the bare "
                                                   f"scene, not {plena:.0f}")
        menu.salir()


# Keys that close the open window: any key does, and S closes all.
CIERRAN = ["x", "s", "space", "Return", "1"]


def caso_salon_tecla_cierra(caso):
    """Any key closes the open window; each A opens the next one where rand() puts it."""
    with SERVIDOR("normal"), MENU(caso) as menu:
        for tecla in CIERRAN:
            if not menu.vivo():
                raise menu.muerto()
            with caso.fila(tecla):
                salon, sin_ventana = abrir_salon(menu)
                viva, _ = esperar_lista(menu, salon)
                plena = salon.lejania(viva, sin_ventana)
                menu.teclas(tecla)
                menu.esperar_imagen(f"tras-{tecla}", lambda imagen, _: salon.lejania(imagen, sin_ventana) < 0.15 * plena,
                                    f"{tecla} to close window {menu.salones}",
                                    detalle=lambda imagen: f"{salon.lejania(imagen, sin_ventana):.0f} from the bare "
                                                           f"scene, {plena:.0f} when open")
        menu.salir()
