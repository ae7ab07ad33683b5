#!/usr/bin/env python3
"""End-to-end tests of the menu: the built program in a real X window, driven by
xdotool and looked at through screenshots taken with ImageMagick's import.

usage: menu_e2e.py CASE     run one case (CTest runs each as its own test)
       menu_e2e.py --list   print the case names, one a line

Settings come from the environment, set by tests/e2e/CMakeLists.txt:
  VELMORA_CARPETA   the build folder, which is the run tree
  VELMORA_URL       the score server address compiled into the program
  VELMORA_SERVIDOR  the sample score server
  VELMORA_FALLO     the start-up failure shim (LD_PRELOAD)
  VELMORA_CIERRE    the tool that sends WM_DELETE_WINDOW
  VELMORA_CAPTURAS  where a failing case leaves its screenshots
  VELMORA_GUARDAR   when set, every case leaves its screenshots there
"""

import contextlib
import ctypes
import glob
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib

SALTAR = 77

CARPETA = os.environ.get("VELMORA_CARPETA", "")
CAPTURAS = os.environ.get("VELMORA_CAPTURAS", os.path.join(CARPETA, "capturas-e2e"))
TITULO = "Velmora 2011"
ESCENA_LISTA = 1.5  # the fade-in ends after 20 frames at 30 a second; this leaves room
FILAS = 15


class Fallo(Exception):
    pass


# ---------------------------------------------------------------- pictures

class Imagen:
    def __init__(self, ancho, alto, rgb, nombre):
        self.ancho, self.alto, self.rgb, self.nombre = ancho, alto, rgb, nombre

    @staticmethod
    def desde_ppm(datos, nombre):
        cabecera = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", datos)
        if not cabecera or cabecera.group(3) != b"255":
            raise Fallo("import gave no 8-bit PPM picture")
        ancho, alto = int(cabecera.group(1)), int(cabecera.group(2))
        rgb = datos[cabecera.end():cabecera.end() + ancho * alto * 3]
        if len(rgb) != ancho * alto * 3:
            raise Fallo("import gave a truncated picture")
        return Imagen(ancho, alto, rgb, nombre)

    def _filas(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.ancho, x + w), min(self.alto, y + h)
        for fila in range(y0, y1):
            inicio = (fila * self.ancho + x0) * 3
            yield self.rgb[inicio:inicio + (x1 - x0) * 3]

    def media(self, x, y, w, h):
        suma, n = [0, 0, 0], 0
        for fila in self._filas(x, y, w, h):
            for canal in range(3):
                suma[canal] += sum(fila[canal::3])
            n += len(fila) // 3
        if n == 0:
            raise Fallo(f"region {w}x{h}+{x}+{y} lies outside the picture")
        return tuple(s / n for s in suma)

    def contar(self, x, y, w, h, condicion):
        total = 0
        for fila in self._filas(x, y, w, h):
            total += sum(1 for i in range(0, len(fila), 3) if condicion(fila[i], fila[i + 1], fila[i + 2]))
        return total

    def bloques(self, lado):
        return {(x, y): self.media(x, y, lado, lado)
                for y in range(0, self.alto - lado + 1, lado)
                for x in range(0, self.ancho - lado + 1, lado)}

    def png(self):
        filas = b"".join(b"\0" + self.rgb[y * self.ancho * 3:(y + 1) * self.ancho * 3] for y in range(self.alto))

        def trozo(tipo, datos):
            return struct.pack(">I", len(datos)) + tipo + datos + struct.pack(">I", zlib.crc32(tipo + datos))

        return (b"\x89PNG\r\n\x1a\n"
                + trozo(b"IHDR", struct.pack(">IIBBBBB", self.ancho, self.alto, 8, 2, 0, 0, 0))
                + trozo(b"IDAT", zlib.compress(filas, 6)) + trozo(b"IEND", b""))


def distancia(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def texto(color):
    return "(" + ", ".join(f"{c:.0f}" for c in color) + ")"


def oscuro(r, g, b):
    return max(r, g, b) < 70


# ---------------------------------------------------------------- the program

def ejecutar(*orden, limite=10):
    try:
        hecho = subprocess.run(orden, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=limite)
    except subprocess.TimeoutExpired:
        raise Fallo(f"{' '.join(orden)} did not finish within {limite} s")
    return hecho


def xdotool(*argumentos, limite=10):
    hecho = ejecutar("xdotool", *argumentos, limite=limite)
    if hecho.returncode != 0:
        raise Fallo(f"xdotool {' '.join(argumentos)} failed: {hecho.stderr.decode(errors='replace').strip()}")
    return hecho.stdout.decode().split()


def hay_sonido():
    if glob.glob("/dev/snd/pcmC*") or os.environ.get("PULSE_SERVER"):
        return True
    runtime = os.environ.get("XDG_RUNTIME_DIR", f"/run/user/{os.getuid()}")
    return os.path.exists(os.path.join(runtime, "pulse", "native"))


def ventanas(nombre):
    hecho = ejecutar("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(nombre)}$")
    return hecho.stdout.decode().split()


def nombres_visibles():
    nombres = []
    for ventana in ejecutar("xdotool", "search", "--onlyvisible", "--name", "").stdout.decode().split():
        nombres.append(ejecutar("xdotool", "getwindowname", ventana).stdout.decode().strip())
    return nombres


class Menu:
    """The program, started from a run tree, for the span of a with block."""

    def __init__(self, caso, carpeta=None, entorno=None):
        self.caso = caso
        self.carpeta = carpeta or CARPETA
        self.entorno = dict(os.environ)
        # Allegro's audio fails to start on a machine without sound unless
        # OpenAL is told to use its null output.
        if "ALSOFT_DRIVERS" not in self.entorno and not hay_sonido():
            self.entorno["ALSOFT_DRIVERS"] = "null"
        self.entorno.update(entorno or {})
        self.proceso = None
        self.id = None
        self.visible = False
        self.salones = 0
        self.stderr = tempfile.TemporaryFile()

    def __enter__(self):
        if ventanas(TITULO):
            raise Fallo(f"a window titled {TITULO!r} is already open on {os.environ['DISPLAY']}")
        self.proceso = subprocess.Popen(["./velmora"], cwd=self.carpeta, env=self.entorno,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr)
        return self

    def __exit__(self, *error):
        if self.proceso.poll() is None:
            self.proceso.kill()
            self.proceso.wait(10)
        self.stderr.close()

    def vivo(self):
        return self.proceso.poll() is None

    def errores(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def esperar_ventana(self, nombre=TITULO, limite=20):
        fin = time.monotonic() + limite
        while time.monotonic() < fin:
            encontradas = ventanas(nombre)
            if encontradas:
                return encontradas[0]
            if not self.vivo():
                raise Fallo(f"velmora exited with {self.proceso.returncode} before a window titled "
                            f"{nombre!r} appeared; its stderr:\n{self.errores()}")
            if nombre != "Error":
                self.fallo_inesperado()
            time.sleep(0.05)
        raise Fallo(f"no window titled {nombre!r} within {limite} s; the visible windows are named "
                    f"{nombres_visibles()}")

    def fallo_inesperado(self):
        """A start-up step that failed on its own shows its box and waits: the
        box's text is only on the screen, so the whole screen is kept."""
        for caja in ventanas("Error"):
            pid = ejecutar("xdotool", "getwindowpid", caja).stdout.decode().strip()
            if pid == str(self.proceso.pid):
                hecho = ejecutar("import", "-window", "root", "-depth", "8", "ppm:-")
                if hecho.returncode == 0:
                    self.caso.capturas.append(Imagen.desde_ppm(hecho.stdout, "caja-de-error"))
                raise Fallo(f"velmora showed an error box at start-up (screenshot caja-de-error); "
                            f"its stderr:\n{self.errores()}")

    def ventana(self):
        if self.id is None:
            self.id = self.esperar_ventana()
            xdotool("windowfocus", "--sync", self.id)
        return self.id

    def escena(self):
        """Waits for the window and for the fade-in to be over: a slow renderer
        draws its twenty frames later than the timer would."""
        self.ventana()
        fin = time.monotonic() + ESCENA_LISTA + 5
        time.sleep(0 if self.visible else ESCENA_LISTA)
        while not self.visible and time.monotonic() < fin:
            self.visible = negros(self.captura("fundido", guardar=False)) == 0
        if not self.visible:
            raise Fallo(f"the scene is still covered {ESCENA_LISTA + 5:.1f} s after the window appeared")

    def teclas(self, *teclas):
        xdotool("windowfocus", "--sync", self.ventana())
        xdotool("key", "--delay", "30", *teclas)

    def raton(self, x, y):
        xdotool("mousemove", "--window", self.ventana(), str(x), str(y))

    def boton(self, abajo):
        xdotool("mousedown" if abajo else "mouseup", "1")

    def clic(self, x, y):
        self.raton(x, y)
        time.sleep(0.1)
        self.boton(True)
        time.sleep(0.1)
        self.boton(False)

    def muerto(self):
        return Fallo(f"velmora exited with {self.proceso.returncode}; its stderr:\n{self.errores()}")

    def captura(self, nombre, guardar=True):
        ventana = self.ventana()
        if not self.vivo():
            raise self.muerto()
        try:
            hecho = ejecutar("import", "-window", ventana, "-depth", "8", "ppm:-")
        except Fallo:
            # import waits on a window that vanished under it.
            if not self.vivo():
                raise self.muerto()
            raise
        if hecho.returncode != 0:
            if not self.vivo():
                raise self.muerto()
            raise Fallo(f"import failed: {hecho.stderr.decode(errors='replace').strip()}")
        imagen = Imagen.desde_ppm(hecho.stdout, nombre)
        if guardar:
            self.caso.capturas.append(imagen)
        return imagen

    def esperar_salida(self, limite):
        try:
            return self.proceso.wait(limite)
        except subprocess.TimeoutExpired:
            raise Fallo(f"velmora still running {limite} s later")

    def salir(self, limite=3):
        """Escape, and the exit status must be 0."""
        self.teclas("Escape")
        codigo = self.esperar_salida(limite)
        self.caso.comprobar(codigo == 0, f"Escape ended velmora with status {codigo}, not 0")


class Caso:
    def __init__(self, nombre):
        self.nombre = nombre
        self.fallos = []
        self.capturas = []

    def comprobar(self, cierto, mensaje):
        if not cierto:
            self.fallos.append(mensaje)
            print("FAIL:", mensaje, flush=True)
        return cierto

    @contextlib.contextmanager
    def fila(self, nombre):
        """One row of a table: a row that cannot go on is recorded and the next one runs."""
        try:
            yield
        except Fallo as error:
            self.comprobar(False, f"{nombre}: {error}")

    def guardar_capturas(self):
        carpeta = os.path.join(CAPTURAS, self.nombre)
        if not self.capturas:
            return
        os.makedirs(carpeta)
        for numero, imagen in enumerate(self.capturas):
            ruta = os.path.join(carpeta, f"{numero:02d}-{imagen.nombre}.png")
            with open(ruta, "wb") as archivo:
                archivo.write(imagen.png())
        print(f"screenshots in {carpeta}", flush=True)


# ---------------------------------------------------------------- the scene

# Regions whose top layer is one opaque image, as (x, y, w, h) in window pixels.
CIELO = (0, 0, 50, 50)
MAR = (0, 500, 80, 30)
ARENA = (0, 565, 800, 35)
TITULO_L = (303, 30, 12, 85)  # inside the lettering of the title's "l"
NUBE = (150, 190, 40, 15)

# What each region must look like: a test on its average colour, and its meaning.
FIRMA = [
    ("sky", CIELO, lambda r, g, b: b > 140 and b > r + 80, "blue sky"),
    ("sea", MAR, lambda r, g, b: b > 120 and b > r + 60 and g > r + 40, "blue-green sea"),
    ("sand", ARENA, lambda r, g, b: r > 170 and r > g > b and r - b > 40, "sandy yellow"),
    ("title", TITULO_L, lambda r, g, b: r > 180 and r - b > 100, "orange lettering"),
    ("cloud", NUBE, lambda r, g, b: min(r, g, b) > 170, "white cloud"),
]


def negros(imagen):
    """Near-black pixels beyond what the beach itself has: none."""
    cuantos = imagen.contar(0, 0, imagen.ancho, imagen.alto, lambda r, g, b: max(r, g, b) < 25)
    return max(0, cuantos - imagen.ancho * imagen.alto // 100)


def comprobar_escena(caso, imagen):
    caso.comprobar(negros(imagen) == 0, f"{negros(imagen)} near-black pixels too many: "
                   "the fade has not uncovered the scene")
    for nombre, region, prueba, sentido in FIRMA:
        media = imagen.media(*region)
        caso.comprobar(prueba(*media), f"{nombre} region {region} averages {texto(media)}, not {sentido}")


def caso_ventana(caso):
    """The window's title and size."""
    with Menu(caso) as menu:
        ventana = menu.ventana()
        nombre = ejecutar("xdotool", "getwindowname", ventana).stdout.decode().strip()
        caso.comprobar(nombre == TITULO, f"window title {nombre!r}, not {TITULO!r}")
        geometria = dict(linea.split("=", 1) for linea in xdotool("getwindowgeometry", "--shell", ventana))
        tamano = (int(geometria["WIDTH"]), int(geometria["HEIGHT"]))
        caso.comprobar(tamano == (800, 600), f"window is {tamano[0]}x{tamano[1]}, not 800x600")
        menu.salir()


def caso_escena(caso):
    """Once the fade is over the beach is fully visible."""
    with Menu(caso) as menu:
        menu.ventana()
        time.sleep(ESCENA_LISTA)
        comprobar_escena(caso, menu.captura("escena"))
        menu.salir()


def animada(antes, despues):
    cambio = max(distancia(a, despues_b) for a, despues_b in zip(antes.bloques(40).values(),
                                                                  despues.bloques(40).values()))
    return cambio > 4, cambio


def caso_cierre_ignorado(caso):
    """The close button asks for WM_DELETE_WINDOW; the menu goes on until Escape."""
    with Menu(caso) as menu:
        menu.escena()
        hecho = ejecutar(os.environ["VELMORA_CIERRE"], menu.ventana())
        if hecho.returncode != 0:
            raise Fallo(f"sending WM_DELETE_WINDOW failed: {hecho.stderr.decode(errors='replace')}")
        time.sleep(1.0)
        if not caso.comprobar(menu.vivo(), f"velmora exited with {menu.proceso.returncode} on WM_DELETE_WINDOW"):
            return
        caso.comprobar(ventanas(TITULO) == [menu.ventana()], "the window is gone after WM_DELETE_WINDOW")
        antes = menu.captura("tras-cierre-1")
        time.sleep(0.5)
        despues = menu.captura("tras-cierre-2")
        movida, cambio = animada(antes, despues)
        caso.comprobar(movida, f"the scene stopped animating: no 40x40 block changed by more than {cambio:.1f}")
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
        with caso.fila(nombre), Menu(caso) as menu:
            menu.escena()
            antes = menu.captura(f"{teclas[0]}-antes")
            menu.teclas(*teclas)
            time.sleep(0.5)
            despues = menu.captura(f"{teclas[0]}-despues")
            arena_antes, arena = antes.media(*ARENA), despues.media(*ARENA)
            esperada = tuple(c * t / 255 for c, t in zip(arena_antes, tinte))
            caso.comprobar(distancia(arena, esperada) < 10,
                           f"{nombre}: sand {texto(arena_antes)} became {texto(arena)}, "
                           f"not {texto(esperada)} for tint {tinte}")
            for region_nombre, region in (("title", TITULO_L), ("cloud", NUBE)):
                a, d = antes.media(*region), despues.media(*region)
                caso.comprobar(distancia(a, d) < 6,
                               f"{nombre}: untinted {region_nombre} {texto(a)} became {texto(d)}")
            menu.salir()


# ---------------------------------------------------------------- start-up failures

# Each start-up step, the function the shim makes fail and the message shown.
ARRANQUE = [
    ("al_install_system", "Failed to initialize allegro!"),
    ("al_init_image_addon", "Failed to initialize al_init_image_addon!"),
    ("al_init_ttf_addon", "Failed to initialize al_init_ttf_addon!"),
    ("al_init_primitives_addon", "Failed to initialize al_init_primitives_addon!"),
    ("al_install_audio", "Failed to initialize al_install_audio!"),
    ("al_init_acodec_addon", "Failed to initialize al_init_acodec_addon!"),
    ("al_reserve_samples", "Failed to initialize al_reserve_samples!"),
    ("al_create_timer", "Failed to initialize FPS!"),
    ("al_install_keyboard", "Failed to initialize al_install_keyboard!"),
    ("al_install_mouse", "Failed to initialize al_install_mouse!"),
    ("al_create_display", "Failed to initialize display!"),
    ("al_create_event_queue", "Failed to initialize event_queue!"),
]
# Only the event queue's box has an owner: the display exists by then.
CON_DUENO = {"al_create_event_queue"}
ALLEGRO_MESSAGEBOX_ERROR = 1 << 1


def leer_cajas(ruta):
    if not os.path.exists(ruta):
        return []
    cajas, actual = [], {}
    with open(ruta, encoding="utf-8", errors="replace") as archivo:
        for linea in archivo.read().splitlines():
            if linea == "end":
                cajas.append(actual)
                actual = {}
            else:
                campo, _, valor = linea.partition("=")
                actual[campo] = valor
    return cajas


def caso_arranque_fallido(caso):
    """Every failing start-up step shows its error box and ends with status 255."""
    with tempfile.TemporaryDirectory() as temporal:
        cajas = os.path.join(temporal, "cajas")
        entorno = {"LD_PRELOAD": os.environ["VELMORA_FALLO"], "VELMORA_CAJAS": cajas}

        # With nothing to fail the shim must change nothing, or the rows below
        # would prove little.
        with Menu(caso, entorno=entorno) as menu:
            menu.ventana()
            caso.comprobar(leer_cajas(cajas) == [], f"a box was shown with nothing failing: {leer_cajas(cajas)}")
            menu.salir()

        for numero, (funcion, mensaje) in enumerate(ARRANQUE):
            if os.path.exists(cajas):
                os.remove(cajas)
            with caso.fila(funcion), Menu(caso, entorno=dict(entorno, VELMORA_FALLAR=funcion)) as menu:
                caja = menu.esperar_ventana("Error")
                registro = leer_cajas(cajas)
                esperado = {"title": "Error", "heading": "Error", "text": mensaje, "buttons": "(null)",
                            "flags": str(ALLEGRO_MESSAGEBOX_ERROR),
                            "owner": "display" if funcion in CON_DUENO else "(null)"}
                caso.comprobar(registro == [esperado], f"{funcion}: boxes shown {registro}, not [{esperado}]")
                caso.comprobar(menu.vivo(), f"{funcion}: velmora did not wait for the box to be dismissed")
                xdotool("windowfocus", "--sync", caja)
                # Both ways of dismissing the box must end the program the same.
                xdotool("key", "Escape" if numero % 2 == 0 else "Return")
                codigo = menu.esperar_salida(10)
                caso.comprobar(codigo == 255, f"{funcion}: exit status {codigo}, not 255")


# ---------------------------------------------------------------- exit and data files

def caso_escape(caso):
    """Escape ends the menu at once with status 0; a whole run tree reports nothing."""
    with Menu(caso) as menu:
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


def copiar_arbol(destino):
    os.makedirs(destino)
    shutil.copy2(os.path.join(CARPETA, "velmora"), destino)
    for carpeta in ("imagenes", "menu_img", "MENU_img", "font"):
        shutil.copytree(os.path.join(CARPETA, carpeta), os.path.join(destino, carpeta))


def caso_archivo_ausente(caso):
    """A missing data file is reported once and the menu runs on without it."""
    temporal = tempfile.mkdtemp(prefix="arbol-", dir=os.path.dirname(CAPTURAS))
    try:
        for ruta, teclas in AUSENTES:
            arbol = os.path.join(temporal, ruta.replace("/", "_"))
            copiar_arbol(arbol)
            os.remove(os.path.join(arbol, ruta))
            with caso.fila(f"without {ruta}"), Menu(caso, carpeta=arbol) as menu:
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


# ---------------------------------------------------------------- hall of fame

def puerto_configurado():
    direccion = urllib.parse.urlsplit(os.environ["VELMORA_URL"])
    return direccion.port or 80


class Servidor:
    """The sample score server on the port the program was built to use."""

    def __init__(self, modo):
        self.modo = modo
        self.proceso = None

    def __enter__(self):
        puerto = puerto_configurado()
        self.proceso = subprocess.Popen([os.environ["VELMORA_SERVIDOR"], "--puerto", str(puerto),
                                         "--modo", self.modo],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        fin = time.monotonic() + 10
        linea = b""
        while time.monotonic() < fin and b"\n" not in linea:
            listo, _, _ = select.select([self.proceso.stdout], [], [], 0.2)
            if listo:
                trozo = os.read(self.proceso.stdout.fileno(), 100)
                if not trozo:
                    break
                linea += trozo
        if linea.strip() != f"puerto {puerto}".encode():
            self.proceso.kill()
            self.proceso.wait(5)
            motivo = self.proceso.stderr.read().decode(errors="replace").strip()
            raise Fallo(f"the score server could not listen on 127.0.0.1:{puerto} ({motivo or linea!r}). "
                        f"The program was built for {os.environ['VELMORA_URL']}; configure the build with "
                        f"-DVELMORA_URL_PUNTUACIONES=http://127.0.0.1:<a free port>/script.php")
        return self

    def __exit__(self, *error):
        self.proceso.terminate()
        try:
            self.proceso.wait(5)
        except subprocess.TimeoutExpired:
            self.proceso.kill()
            self.proceso.wait(5)


def posiciones_salon(cuantas):
    """Where the menu's hall of fame windows open, in order: x comes from the
    program's unseeded rand(), the same sequence as glibc's after srand(1)."""
    libc = ctypes.CDLL("libc.so.6")
    libc.srand(1)
    return [(200 + libc.rand() % 100, 200) for _ in range(cuantas)]


class Salon:
    """A hall of fame window as the screen shows it, at x, y, of the panel image's size."""

    def __init__(self, x, y):
        self.x, self.y = x, y
        with open(os.path.join(CARPETA, "MENU_img", "menu.png"), "rb") as archivo:
            self.ancho, self.alto = struct.unpack(">II", archivo.read(24)[16:24])

    def panel(self):
        return (self.x, self.y, self.ancho, self.alto)

    def interior(self):
        return (self.x + 20, self.y + 50, self.ancho - 40, self.alto - 80)

    def filas(self, imagen):
        """Dark text pixels in each row of the list, names and times. The list's
        divider, a mid grey line, is too light to count."""
        return [imagen.contar(self.x + 30, self.y + 52 + 20 * fila, 285, 16, oscuro) for fila in range(FILAS)]

    def tiempos(self, imagen):
        return [imagen.contar(self.x + 260, self.y + 52 + 20 * fila, 55, 16, oscuro) for fila in range(FILAS)]


def abrir_salon(menu):
    """Presses A over the visible scene: the new window and the scene without it."""
    menu.escena()
    sin_ventana = menu.captura("sin-ventana")
    menu.salones += 1
    menu.teclas("a")
    return Salon(*posiciones_salon(menu.salones)[-1]), sin_ventana


def esperar_lista(menu, salon, limite=8):
    fin = time.monotonic() + limite
    while True:
        imagen = menu.captura("lista")
        filas = salon.filas(imagen)
        if all(filas) or time.monotonic() > fin:
            return imagen, filas
        time.sleep(0.2)


def caso_salon_atascado(caso):
    """Against a server that never answers the window shows only "Cargando...",
    and Escape still ends the menu at once."""
    with Servidor("stall"), Menu(caso) as menu:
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
    with Servidor("normal"), Menu(caso) as menu:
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
    with Servidor("normal"), Menu(caso) as menu:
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
    with Servidor("normal"), Menu(caso) as menu:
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
    with Servidor("normal"), Menu(caso) as menu:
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


CASOS = {nombre[len("caso_"):]: funcion for nombre, funcion in globals().items() if nombre.startswith("caso_")}


def main(argumentos):
    if argumentos == ["--list"]:
        print("\n".join(CASOS))
        return 0
    if len(argumentos) != 1 or argumentos[0] not in CASOS:
        print(__doc__, file=sys.stderr)
        return 2
    if not os.environ.get("DISPLAY") or ejecutar("xdpyinfo").returncode != 0:
        print(f"SKIPPED: no X display answers at DISPLAY={os.environ.get('DISPLAY', '')!r}; "
              "./test.sh starts an Xvfb for these tests", flush=True)
        return SALTAR
    caso = Caso(argumentos[0])
    shutil.rmtree(os.path.join(CAPTURAS, caso.nombre), ignore_errors=True)
    try:
        CASOS[caso.nombre](caso)
    except Fallo as error:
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
