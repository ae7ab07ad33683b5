"""The Windows build: velmora.exe from velmora-windows.zip, played under Wine
(wine.py) and set against the Linux build of the same sources where both draw the
same. Only the Windows build registers these cases (menu_e2e.py --wine)."""

import contextlib
import os
import re
import time

from casos_archivos import truncar
from casos_salon import arrastrar, comprobar_posicion, esperar_sitio
from imagen import ARENA, MAR, TITULO_L, comprobar_escena, distancia, oscuro, texto
from programa import MENU, SERVIDOR, abrir_salon, ejecutar, esperar, esperar_lista, leer_ppm, puerto_configurado, xdotool
from wine import MENU_WINE, instalado

# The Linux build is run only to be looked at, with OpenAL's null output, which a
# machine without sound needs and which changes nothing it draws.
LINUX = {"ALSOFT_DRIVERS": "null"}
# Pictures are set side by side in blocks this many pixels wide and high.
LADO = 5
# The parts of the scene that no animation reaches, which two runs draw alike
# whenever they are looked at: not the sky, which the turning rays' far ends cross,
# nor the drifting clouds.
QUIETAS = [("sea", MAR), ("sand", ARENA), ("title", TITULO_L)]


def diferencia(a, region, b, x, y):
    """The largest difference of average colour between a's region and the region of
    the same size at x, y in b, block by block, and the block's offset in the region."""
    x0, y0, ancho, alto = region
    peor, donde = 0.0, None
    for dy in range(0, alto - LADO + 1, LADO):
        for dx in range(0, ancho - LADO + 1, LADO):
            cambio = distancia(a.media(x0 + dx, y0 + dy, LADO, LADO), b.media(x + dx, y + dy, LADO, LADO))
            if donde is None or cambio > peor:
                peor, donde = cambio, (dx, dy)
    return peor, donde


def caso_escena(caso):
    """velmora.exe uncovers the beach as the Linux build does, and the parts of it
    that hold still are drawn alike."""
    with MENU(caso, entorno=LINUX) as menu:
        linux = menu.escena()
        menu.salir()
    with instalado() as carpeta, MENU_WINE(caso, carpeta) as menu:
        windows = menu.escena()
        comprobar_escena(caso, windows)
        for nombre, region in QUIETAS:
            peor, donde = diferencia(linux, region, windows, *region[:2])
            caso.comprobar(peor < 2, f"{nombre} region {region} differs from the Linux build's by {peor:.1f} "
                                     f"at offset {donde}")
        menu.salir()


# A hall of fame window's text is set against the Linux build's in bands of this many
# rows: as many as one line of the list takes.
BANDA = 20


def texto_distinto(a, salon_a, b, salon_b):
    """Pixels dark in one window's text and not in the other's, band by band down the
    window, each window read where it stands: the title, the headings, the names and
    the times. The panel's rounded corners show the scene and are left out."""
    x, _, ancho, _ = salon_a.interior()
    distintos = []
    for banda in range(0, salon_a.alto, BANDA):
        marcas_a = a.marcas(x, salon_a.y + banda, ancho, BANDA, oscuro)
        marcas_b = b.marcas(x - salon_a.x + salon_b.x, salon_b.y + banda, ancho, BANDA, oscuro)
        distintos.append(sum(p != q for p, q in zip(marcas_a, marcas_b)))
    return distintos


def caso_salon_lista(caso):
    """A lists the sample server's fifteen names and times in a window drawn as the
    Linux build draws it, each where its C library's rand() puts it."""
    with SERVIDOR("normal"):
        with MENU(caso, entorno=LINUX) as menu:
            salon_linux, _ = abrir_salon(menu)
            linux, _ = esperar_lista(menu, salon_linux)
            menu.salir()
        with instalado() as carpeta, MENU_WINE(caso, carpeta) as menu:
            salon, _ = abrir_salon(menu)
            windows, _ = esperar_lista(menu, salon)
            # Measured: at most 3 pixels a band differ, where FreeType's edges fall
            # either side of dark; a letter changed, added or lost is tens.
            distintos = texto_distinto(linux, salon_linux, windows, salon)
            print(f"pixels dark in only one window, band by band: {distintos}")
            caso.comprobar(max(distintos) <= 12,
                           f"the text of the window at {salon.x}, {salon.y} differs from the Linux build's at "
                           f"{salon_linux.x}, {salon_linux.y}; pixels dark in only one, band by band of "
                           f"{BANDA} rows: {distintos}")
            # The panel lets the sun rays through a little, and they turn.
            a, b = linux.media(*salon_linux.interior()), windows.media(*salon.interior())
            caso.comprobar(distancia(a, b) < 3, f"the window's inside averages {texto(b)}, the Linux "
                                                f"build's {texto(a)}")
            menu.salir()


def caso_salon_arrastre(caso):
    """A drag moves the window by the dragged amount, and a key then closes it."""
    dx, dy = 60, 40
    with SERVIDOR("normal"), instalado() as carpeta, MENU_WINE(caso, carpeta) as menu:
        salon, sin_ventana = abrir_salon(menu)
        antes, _ = esperar_lista(menu, salon)
        plena = salon.lejania(antes, sin_ventana)
        arrastrar(menu, salon.x + 150, salon.y + 150, dx, dy)
        movida = esperar_sitio(menu, antes, salon, dx, dy, "arrastrada", f"the window to follow the drag by {dx}, {dy}")
        comprobar_posicion(caso, antes, movida, salon, dx, dy, "after a drag")
        menu.teclas("x")
        menu.esperar_imagen("cerrada", lambda imagen, _: salon.lejania(imagen, sin_ventana, dx, dy) < 0.15 * plena,
                            "x to close the dragged window",
                            detalle=lambda imagen: f"{salon.lejania(imagen, sin_ventana, dx, dy):.0f} from the bare "
                                                   f"scene, {plena:.0f} when open")
        menu.salir()


def conectado(puerto):
    """Whether a client holds a connection to 127.0.0.1:puerto open, as the kernel
    lists it: remote address 0100007F:<port in hex>, state 01, established."""
    with open("/proc/net/tcp", encoding="ascii") as tabla:
        return any(campos[2] == f"0100007F:{puerto:04X}" and campos[3] == "01"
                   for campos in (linea.split() for linea in tabla.readlines()[1:]))


# Leaving with nothing open, and with a window whose download the server stalls: the
# download thread must then be woken, not waited for. Measured 0.11 to 0.17 s from
# Escape to the process's end; a thread left in its one-second poll would add
# whatever is left of that second.
SALIDAS = [("with nothing open", None), ("during a stalled download", "stall")]
PRONTO = 0.4


def caso_salida(caso):
    """Escape ends velmora.exe at once with status 0 and nothing on stderr."""
    for nombre, modo in SALIDAS:
        servidor = SERVIDOR(modo) if modo else contextlib.nullcontext()
        with caso.fila(nombre), servidor, instalado() as carpeta, MENU_WINE(caso, carpeta) as menu:
            menu.escena()
            if modo:
                abrir_salon(menu)
                esperar("the window's download to connect to the server",
                        lambda: conectado(puerto_configurado()), 5)
            menu.teclas("Escape")
            inicio = time.monotonic()
            codigo = menu.esperar_salida(10, f"Escape {nombre}")
            tardanza = time.monotonic() - inicio
            print(f"{nombre}: velmora.exe exited {tardanza:.2f} s after Escape")
            caso.comprobar(codigo == 0, f"Escape {nombre}: status {codigo}, not 0")
            caso.comprobar(tardanza < PRONTO, f"Escape {nombre}: velmora.exe took {tardanza:.2f} s to exit")
            caso.comprobar(menu.errores() == "", f"Escape {nombre}: stderr says:\n{menu.errores()}")


# The scene's sand, loaded at start, and the window's panel, loaded as the window opens.
TRUNCADOS = ["MENU_img/arena.png", "MENU_img/menu.png"]


def caso_archivo_danado(caso):
    """With an image cut to half velmora.exe still runs: its window opens, a hall of
    fame window too, stderr names the file as the Linux build does, and Escape ends
    it at once with status 0."""
    with SERVIDOR("normal"):
        for ruta in TRUNCADOS:
            with caso.fila(ruta), instalado() as carpeta:
                truncar(os.path.join(carpeta, ruta))
                with MENU_WINE(caso, carpeta) as menu:
                    abrir_salon(menu)
                    menu.salir(limite=2)
                    aviso = f'velmora: cannot load image "{ruta}"'
                    caso.comprobar(aviso in menu.errores().splitlines(),
                                   f"{ruta} cut to half: stderr says {menu.errores().splitlines()}, not {aviso!r}")


# Wine's sound drivers, every one it may have been built with: with none loaded
# there is no sound output whatever the machine has.
SONIDO = ["winealsa.drv", "winepulse.drv", "wineoss.drv"]
# Wine's +msgbox channel traces the text that MessageBox puts in the box, as a
# wide-string literal.
TRAZA_CAJA = re.compile(r'^[0-9a-f]+:trace:msgbox:MSGBOX_OnInit L"(.*)"$', re.MULTILINE)
FALLO_SONIDO = "Failed to initialize al_install_audio!"


def literal(texto):
    """The text of one of Wine's debugstr_w literals: C escapes and \\xNNNN."""
    return re.sub(r"\\(x[0-9a-fA-F]{4}|.)",
                  lambda escape: chr(int(escape.group(1)[1:], 16)) if len(escape.group(1)) == 5
                  else {"n": "\n", "r": "\r", "t": "\t"}.get(escape.group(1), escape.group(1)), texto)


def caso_sin_sonido(caso):
    """With no sound output the box titled "Error" says which step failed, and OK
    ends velmora.exe with status 255."""
    entorno = {"WINEDLLOVERRIDES": f"{os.environ['WINEDLLOVERRIDES']};{','.join(SONIDO)}=d",
               "WINEDEBUG": f"{os.environ['WINEDEBUG']},+msgbox",
               # OpenAL's null output would be sound enough for Allegro to start.
               "ALSOFT_DRIVERS": None}
    with instalado() as carpeta, MENU_WINE(caso, carpeta, entorno) as menu:
        caja = menu.esperar_ventana("Error")
        textos = esperar("Wine to trace the box's text", lambda: TRAZA_CAJA.findall(menu.errores()), 5,
                         detalle=lambda: f"stderr says:\n{menu.errores()}")
        hecho = ejecutar("import", "-window", caja, "-depth", "8", "ppm:-")
        if hecho.returncode == 0:
            caso.capturas.append(leer_ppm(hecho.stdout, "wine-caja"))
        # Allegro sets the heading above the message, in the one text MessageBox shows.
        dichos = [literal(texto) for texto in textos]
        caso.comprobar(dichos == [f"Error\n\n{FALLO_SONIDO}"],
                       f"the boxes shown say {dichos}, not one saying the heading \"Error\" and {FALLO_SONIDO!r}")
        caso.comprobar(menu.vivo(), "velmora.exe did not wait for the box to be dismissed")
        # A key sent to the box's window itself was lost one time in two within
        # 0.1 s of the box's showing, never after 0.3 s. Wine gives the box the
        # keyboard focus, and a key from XTEST, which goes to the focus, was never
        # lost once the focus was there.
        esperar("the box to take the keyboard focus",
                lambda: ejecutar("xdotool", "getwindowfocus").stdout.decode().split() == [caja], 5)
        xdotool("key", "Return")
        codigo = menu.esperar_salida(5, "Return on the box's OK")
        caso.comprobar(codigo == 255, f"exit status {codigo}, not 255")
        lineas = [linea for linea in menu.errores().splitlines() if ":trace:" not in linea]
        caso.comprobar(lineas == [f"velmora: {FALLO_SONIDO}"],
                       f"stderr should say only 'velmora: {FALLO_SONIDO}', but says {lineas}")
