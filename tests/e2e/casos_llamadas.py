"""What the menu asks of Allegro and libcurl, as the preloaded shim records it:
the tick's period, the flags the display is made with, the order of start-up and
shut-down, and hall of fame windows that get no thread or no mutex.

The shim (VELMORA_SONDA) appends one line a call to the file named by
VELMORA_REGISTRO: the function's name and its fields, tab-separated."""

import contextlib
import os
import tempfile
import time

from imagen import animada, oscuro
from programa import FILAS, MENU, SERVIDOR, abrir_salon

ALLEGRO_MEMORY_BITMAP = 0x1
ALLEGRO_MIN_LINEAR = 0x40
ALLEGRO_MAG_LINEAR = 0x80
LINEAL = ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR

FUNDIDO = "imagenes/fade.png"
PARTICULA = "menu_img/particula.png"
ESCENA = [f"MENU_img/{nombre}.png" for nombre in (
    "sunray", "fondo_dia", "nube_izq_dia", "nube_der_dia", "arena", "mar_dia", "nube_centro_dia",
    "tronco_palm_derecha", "tronco_palm_medio", "tronco_palm_izq",
    "rama_ext_palmera_derecha", "rama_int_palmera_derecha", "rama_ext_palmera_medio",
    "rama_int_palmera_medio", "rama_ext_palmera_izquierda", "rama_int_palmera_izquierda", "velmora")]
# The fade and the four particles are members made before the scene's own images.
CARGAS = [FUNDIDO] + [PARTICULA] * 4 + ESCENA
SALON = ["MENU_img/menu.png", "MENU_img/boton_menu.png"]

# Start-up as main makes it, one recorded call a step.
ARRANQUE = ["curl_global_init", "al_install_system", "al_create_timer", "al_set_new_bitmap_flags",
            "al_create_display", "al_create_event_queue", "al_start_timer", "al_set_window_title"]


def leer_registro(ruta):
    if not os.path.exists(ruta):
        return []
    with open(ruta, encoding="utf-8", errors="replace") as archivo:
        return [linea.split("\t") for linea in archivo.read().splitlines()]


@contextlib.contextmanager
def registrado(caso, fallar=None):
    """The menu under the shim, and a function that reads what it has recorded so far."""
    with tempfile.TemporaryDirectory() as temporal:
        ruta = os.path.join(temporal, "registro")
        entorno = {"LD_PRELOAD": os.environ["VELMORA_SONDA"], "VELMORA_REGISTRO": ruta}
        if fallar:
            entorno["VELMORA_FALLAR"] = fallar
        with MENU(caso, entorno=entorno) as menu:
            yield menu, lambda: leer_registro(ruta)


def llamada(llamadas, nombre):
    """The fields of the one call of that name, or None when it was made another
    number of times than once."""
    encontradas = [campos[1:] for campos in llamadas if campos[0] == nombre]
    return encontradas[0] if len(encontradas) == 1 else None


def comprobar_periodo(caso, llamadas):
    temporizador = llamada(llamadas, "al_create_timer")
    if not caso.comprobar(temporizador is not None, "not exactly one al_create_timer call was recorded"):
        return
    periodo = float.fromhex(temporizador[0])
    caso.comprobar(periodo == 1.0 / 30, f"the tick timer's period is {periodo!r} s ({1 / periodo:.6g} ticks "
                                        f"a second), not 1.0/30 = {1.0 / 30!r}")


def comprobar_filtrado(caso, llamadas):
    pantalla = llamada(llamadas, "al_create_display")
    if not caso.comprobar(pantalla is not None, "not exactly one al_create_display call was recorded"):
        return
    ancho, alto, banderas = int(pantalla[0]), int(pantalla[1]), int(pantalla[2], 16)
    caso.comprobar((ancho, alto) == (800, 600), f"the display was asked for at {ancho}x{alto}, not 800x600")
    caso.comprobar(banderas & LINEAL == LINEAL,
                   f"the new-bitmap flags were {banderas:#x} when al_create_display was called: linear "
                   f"filtering ({LINEAL:#x}) was not in force for the display's bitmaps")


def comprobar_arranque(caso, llamadas):
    nombres = [campos[0] for campos in llamadas]
    hasta = nombres.index("al_set_window_title") + 1 if "al_set_window_title" in nombres else len(nombres)
    caso.comprobar(nombres[:hasta] == ARRANQUE,
                   f"start-up calls {nombres[:hasta]}, not {ARRANQUE}")
    titulo = llamada(llamadas, "al_set_window_title")
    caso.comprobar(titulo == ["Velmora 2011"], f"the window title was set to {titulo}, not 'Velmora 2011'")


def comprobar_cargas(caso, llamadas):
    """Each image is loaded as a memory bitmap and, once loaded, converted with the
    display's linear filtering back in force."""
    cargas = [campos[1] for campos in llamadas if campos[0] == "al_load_bitmap"]
    caso.comprobar(cargas == CARGAS, f"images loaded {cargas}, not {CARGAS}")
    for numero, campos in enumerate(llamadas):
        if campos[0] != "al_load_bitmap":
            continue
        ruta, banderas, imagen = campos[1], int(campos[2], 16), campos[3]
        caso.comprobar(banderas & ALLEGRO_MEMORY_BITMAP, f"{ruta} was loaded with flags {banderas:#x}, not "
                                                         f"as a memory bitmap")
        caso.comprobar(imagen != "(null)", f"{ruta} did not load")
        conversion = next((otra for otra in llamadas[numero + 1:] if otra[0] in ("al_load_bitmap", "al_convert_bitmap")),
                          None)
        if caso.comprobar(conversion is not None and conversion[:2] == ["al_convert_bitmap", ruta],
                          f"{ruta} was not converted before the next load, but {conversion}"):
            convertida = int(conversion[2], 16)
            caso.comprobar(convertida == LINEAL, f"{ruta} was converted with flags {convertida:#x}, not "
                                                 f"{LINEAL:#x}")


def caso_llamadas_arranque(caso):
    """Start-up: libcurl first, then Allegro; a 1/30 s tick; linear filtering set
    before the display is made; the title; then the scene's images in order."""
    with registrado(caso) as (menu, registro):
        menu.escena()
        llamadas = registro()
        menu.salir()
    comprobar_periodo(caso, llamadas)
    comprobar_filtrado(caso, llamadas)
    comprobar_arranque(caso, llamadas)
    comprobar_cargas(caso, llamadas)


# Calls after Escape that the order below leaves out: flags set by the font's
# glyph cache, the glyph sheets it destroys, which the program never loaded, and
# the library's own clean-up at exit.
AJENAS = {"al_set_new_bitmap_flags", "al_uninstall_system"}


def caso_llamadas_cierre(caso):
    """Shut-down with a window waiting on a silent server: the scene's images in
    load order, the window (its thread joined first, then its images, then the
    mutex the thread used), the particles and the fade, and only then libcurl and
    Allegro in main's order."""
    with SERVIDOR("stall"), registrado(caso) as (menu, registro):
        abrir_salon(menu)
        antes = registro()
        menu.salir()
        llamadas = registro()
    creadas = {campos[0]: campos[1:] for campos in antes}
    hilo, mutex = llamada(antes, "al_create_thread"), llamada(antes, "al_create_mutex")
    if not caso.comprobar(hilo and mutex and "(null)" not in hilo + mutex,
                          f"the window's thread {hilo} and mutex {mutex}: not one of each made"):
        return
    esperado = ([["al_destroy_bitmap", ruta] for ruta in ESCENA]
                + [["al_destroy_thread"] + hilo]
                + [["al_destroy_bitmap", ruta] for ruta in SALON]
                + [["al_destroy_mutex"] + mutex]
                + [["al_destroy_bitmap", PARTICULA]] * 4 + [["al_destroy_bitmap", FUNDIDO]]
                + [["curl_global_cleanup"],
                   ["al_destroy_timer", creadas["al_create_timer"][1]],
                   ["al_destroy_display", creadas["al_create_display"][3]],
                   ["al_destroy_event_queue", creadas["al_create_event_queue"][0]],
                   ["al_uninstall_audio"]])
    cierre = [campos for campos in llamadas[len(antes):]
              if campos[0] not in AJENAS and campos[:2] != ["al_destroy_bitmap", "-"]]
    caso.comprobar(cierre == esperado, "shut-down calls after Escape:\n  "
                   + "\n  ".join(" ".join(campos) for campos in cierre)
                   + "\nnot:\n  " + "\n  ".join(" ".join(campos) for campos in esperado))


# Each way a window's download can be left without what it needs.
FALTAS = ["al_create_thread", "al_create_mutex"]


def nombres(salon, imagen):
    """Dark text pixels in each row's name, left of the divider at x + 255: the rows
    as SALON.filas reads them, without the time column."""
    return [imagen.contar(salon.x + 30, salon.y + 52 + 20 * fila, 220, 16, oscuro) for fila in range(FILAS)]


def aviso(salon, imagen):
    """The failure text read as a reply: its lines name rows 0 and 1, no other row
    has a name, and every row has a time (00:00), which no row has while loading.
    Row 0's long name runs into its time, so that one is left out."""
    filas = nombres(salon, imagen)
    return filas[0] > 40 and filas[1] > 40 and not any(filas[2:]) and all(salon.tiempos(imagen)[1:])


def describir_aviso(salon, imagen):
    return f"name pixels per row {nombres(salon, imagen)}, time pixels per row {salon.tiempos(imagen)}"


def caso_salon_sin_hilo(caso):
    """A window that gets no thread or no mutex lists the failure text at once, and
    the menu goes on: the scene animates, a key closes the window, Escape leaves."""
    for funcion in FALTAS:
        # Against a silent server a download that did start could never end, so
        # the failure text can only come from the window itself.
        with caso.fila(f"without {funcion}"), SERVIDOR("stall"), registrado(caso, fallar=funcion) as (menu, registro):
            salon, sin_ventana = abrir_salon(menu)
            caso.comprobar([funcion, "(null)"] in registro(), f"the shim did not make {funcion} fail: "
                                                             f"{[c for c in registro() if c[0] == funcion]}")
            imagen = menu.esperar_imagen(f"aviso-{funcion}", lambda imagen, _: aviso(salon, imagen),
                                         f"the window without {funcion} to list the failure text", limite=1,
                                         detalle=lambda imagen: describir_aviso(salon, imagen))
            plena = salon.lejania(imagen, sin_ventana)
            menu.esperar_imagen(f"animada-{funcion}", lambda otra, _: animada(imagen, otra)[0],
                                f"the scene to go on animating without {funcion}",
                                detalle=lambda otra: f"no 40x40 block changed by more than "
                                                     f"{animada(imagen, otra)[1]:.1f}")
            menu.teclas("x")
            menu.esperar_imagen(f"cerrada-{funcion}",
                                lambda otra, _: salon.lejania(otra, sin_ventana) < 0.15 * plena,
                                f"x to close the window without {funcion}",
                                detalle=lambda otra: f"{salon.lejania(otra, sin_ventana):.0f} from the bare "
                                                     f"scene, {plena:.0f} when open")
            menu.teclas("Escape")
            inicio = time.monotonic()
            codigo = menu.esperar_salida(3, f"Escape, without {funcion}")
            tardanza = time.monotonic() - inicio
            caso.comprobar(codigo == 0, f"without {funcion}: Escape ended velmora with status {codigo}, not 0")
            caso.comprobar(tardanza < 0.5, f"without {funcion}: Escape took {tardanza:.2f} s to exit")
