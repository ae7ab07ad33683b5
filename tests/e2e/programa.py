"""The programs an end-to-end case runs: the menu (MENU), the sample score
server (SERVIDOR), and the X tools that drive and look at them.

Settings come from the environment, set by tests/e2e/CMakeLists.txt:
  VELMORA_CARPETA   the build folder, which is the run tree
  VELMORA_URL       the score server address compiled into the program
  VELMORA_SERVIDOR  the sample score server
  VELMORA_SONDA     the shim that fails and records calls (LD_PRELOAD)
  VELMORA_CIERRE    the tool that sends WM_DELETE_WINDOW
  VELMORA_CAPTURAS  where a failing case leaves its screenshots
  VELMORA_GUARDAR   when set, every case leaves its screenshots there
The menu gets the rest of the environment as it is, sound output included: on a
machine without sound ALSOFT_DRIVERS=null must be set (test.sh sets it).
"""

import contextlib
import ctypes
import os
import re
import select
import shutil
import struct
import subprocess
import tempfile
import time
import urllib.parse

import sanitizado
from imagen import IMAGEN, distancia, negros, oscuro, quieta

CARPETA = os.environ.get("VELMORA_CARPETA", "")
CAPTURAS = os.environ.get("VELMORA_CAPTURAS", os.path.join(CARPETA, "capturas-e2e"))
TITULO = "Velmora 2011"
FILAS = 15
# Polls look at the screen this often: three frames at 30 a second, so that two
# screenshots in a row never show the same frame.
PASO = 0.1


class FALLO(Exception):
    """A case that cannot go on: the program or a tool did not do what it needs."""


class CASO:
    """One case's outcome: the checks that failed and the screenshots taken."""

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
        except FALLO as error:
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


def esperar(que, prueba, limite, detalle=None):
    """Calls prueba until it gives something true, and returns that; after limite
    seconds the case cannot go on, and detalle() says what was there instead."""
    fin = time.monotonic() + limite
    while True:
        valor = prueba()
        if valor:
            return valor
        if time.monotonic() > fin:
            raise FALLO(f"waited {limite} s for {que} in vain" + (f": {detalle()}" if detalle else ""))
        time.sleep(PASO / 4)


# ---------------------------------------------------------------- X tools

def ejecutar(*orden, limite=10):
    try:
        hecho = subprocess.run(orden, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=limite)
    except subprocess.TimeoutExpired:
        raise FALLO(f"{' '.join(orden)} did not finish within {limite} s")
    return hecho


def xdotool(*argumentos, limite=10):
    hecho = ejecutar("xdotool", *argumentos, limite=limite)
    if hecho.returncode != 0:
        raise FALLO(f"xdotool {' '.join(argumentos)} failed: {hecho.stderr.decode(errors='replace').strip()}")
    return hecho.stdout.decode().split()


def ventanas(nombre):
    hecho = ejecutar("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(nombre)}$")
    return hecho.stdout.decode().split()


def nombres_visibles():
    nombres = []
    for ventana in ejecutar("xdotool", "search", "--onlyvisible", "--name", "").stdout.decode().split():
        nombres.append(ejecutar("xdotool", "getwindowname", ventana).stdout.decode().strip())
    return nombres


def leer_ppm(datos, nombre):
    cabecera = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", datos)
    if not cabecera or cabecera.group(3) != b"255":
        raise FALLO("import gave no 8-bit PPM picture")
    ancho, alto = int(cabecera.group(1)), int(cabecera.group(2))
    rgb = datos[cabecera.end():cabecera.end() + ancho * alto * 3]
    if len(rgb) != ancho * alto * 3:
        raise FALLO("import gave a truncated picture")
    return IMAGEN(ancho, alto, rgb, nombre)


# ---------------------------------------------------------------- an X server of the case's own

class XVFB:
    """An Xvfb of the case's own, for a case that takes the X server away under the
    menu: for the span of a with block its display is DISPLAY, so that the menu
    started in the block and the X tools above use it. It picks a free display
    number itself, like test.sh's, and for the same reason never resets."""

    def __init__(self):
        self.proceso = None
        self.numero = None
        self.enchufe = None
        self.anterior = None
        self.stderr = tempfile.TemporaryFile()

    def __enter__(self):
        lector, escritor = os.pipe()
        try:
            self.proceso = subprocess.Popen(["Xvfb", "-displayfd", str(escritor), "-screen", "0", "1024x768x24",
                                             "-nolisten", "tcp", "-noreset"],
                                            pass_fds=(escritor,), stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=self.stderr)
        finally:
            os.close(escritor)
        # The number comes once the server takes connections.
        leido = b""
        try:
            fin = time.monotonic() + 10
            while b"\n" not in leido and time.monotonic() < fin:
                listo, _, _ = select.select([lector], [], [], 0.2)
                if listo:
                    trozo = os.read(lector, 16)
                    if not trozo:
                        break
                    leido += trozo
        finally:
            os.close(lector)
        if b"\n" not in leido:
            self.cerrar()
            self.stderr.seek(0)
            motivo = self.stderr.read().decode(errors="replace")
            self.stderr.close()
            raise FALLO(f"Xvfb gave no display number; its stderr:\n{motivo}")
        self.numero = int(leido)
        ruta = f"/tmp/.X11-unix/X{self.numero}"
        with contextlib.suppress(FileNotFoundError):
            self.enchufe = (ruta, os.stat(ruta).st_ino)
        self.anterior = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = f":{self.numero}"
        return self

    def matar(self):
        """The server goes at once, as a crashed one would."""
        self.proceso.kill()
        self.proceso.wait(10)

    def cerrar(self):
        if self.proceso.poll() is None:
            self.proceso.terminate()
            try:
                self.proceso.wait(5)
            except subprocess.TimeoutExpired:
                self.matar()
        # A killed server leaves its socket file behind. It goes only while it is
        # still that file: a server started since on the same number made its own.
        if self.enchufe is not None:
            with contextlib.suppress(FileNotFoundError):
                if os.stat(self.enchufe[0]).st_ino == self.enchufe[1]:
                    os.remove(self.enchufe[0])

    def __exit__(self, *error):
        if self.anterior is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.anterior
        self.cerrar()
        self.stderr.close()


# ---------------------------------------------------------------- the menu

def copiar_arbol(destino):
    """A run tree of its own, for a case that takes data files away or breaks them."""
    os.makedirs(destino)
    shutil.copy2(os.path.join(CARPETA, "velmora"), destino)
    for carpeta in ("imagenes", "menu_img", "MENU_img", "font"):
        shutil.copytree(os.path.join(CARPETA, carpeta), os.path.join(destino, carpeta))


class MENU:
    """The program, started from a run tree, for the span of a with block."""

    ORDEN = ["./velmora"]

    def __init__(self, caso, carpeta=None, entorno=None):
        self.caso = caso
        self.carpeta = carpeta or CARPETA
        # A variable given as None is taken out of the program's environment.
        self.entorno = {nombre: valor for nombre, valor in dict(os.environ, **(entorno or {})).items()
                        if valor is not None}
        # With no runtime folder, PulseAudio's client library, which Allegro's audio
        # tries first, makes one under HOME whose name it draws from the C library's
        # rand(), as often as the state of HOME makes it retry: the hall of fame
        # windows, which open where the program's own rand() says, would then open
        # elsewhere. A folder of the run's own keeps rand() the program's.
        self.ejecucion = tempfile.TemporaryDirectory()
        self.entorno.setdefault("XDG_RUNTIME_DIR", self.ejecucion.name)
        self.proceso = None
        self.id = None
        self.visible = None
        self.salones = 0
        self.stderr = tempfile.TemporaryFile()
        self.informes = sanitizado.preparar(self.entorno)
        self.informe = None

    def __enter__(self):
        if ventanas(TITULO):
            raise FALLO(f"a window titled {TITULO!r} is already open on {os.environ['DISPLAY']}")
        self.proceso = subprocess.Popen(self.ORDEN, cwd=self.carpeta, env=self.entorno,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr)
        return self

    def __exit__(self, *error):
        if self.proceso.poll() is None:
            self.proceso.kill()
            self.proceso.wait(10)
        if self.informes:
            self.informe = sanitizado.revisar(self.caso, self.informes, self.errores())
        self.stderr.close()
        self.ejecucion.cleanup()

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
                raise FALLO(f"velmora exited with {self.proceso.returncode} before a window titled "
                            f"{nombre!r} appeared; its stderr:\n{self.errores()}")
            if nombre != "Error":
                self.fallo_inesperado()
            time.sleep(0.05)
        raise FALLO(f"no window titled {nombre!r} within {limite} s; the visible windows are named "
                    f"{nombres_visibles()}")

    def fallo_inesperado(self):
        """A start-up step that failed on its own shows its box and waits: the
        box's text is only on the screen, so the whole screen is kept."""
        for caja in ventanas("Error"):
            pid = ejecutar("xdotool", "getwindowpid", caja).stdout.decode().strip()
            if pid == str(self.proceso.pid):
                hecho = ejecutar("import", "-window", "root", "-depth", "8", "ppm:-")
                if hecho.returncode == 0:
                    self.caso.capturas.append(leer_ppm(hecho.stdout, "caja-de-error"))
                raise FALLO(f"velmora showed an error box at start-up (screenshot caja-de-error); "
                            f"its stderr:\n{self.errores()}")

    def ventana(self):
        if self.id is None:
            self.id = self.esperar_ventana()
            xdotool("windowfocus", "--sync", self.id)
        return self.id

    def lienzo(self):
        """The X window that shows what the program draws, in its own coordinates."""
        return self.ventana()

    def rand(self, cuantos):
        """The first values of the program's unseeded rand(): glibc's sequence after srand(1)."""
        libc = ctypes.CDLL("libc.so.6")
        libc.srand(1)
        return [libc.rand() for _ in range(cuantos)]

    def escena(self):
        """Waits for the window and for the fade-in to be over, and returns the
        first picture of the uncovered scene. The fade darkens every pixel less on
        each frame until its twentieth, so it is over once nothing is left dark and
        two screenshots a few frames apart agree on a region that does not move."""
        if self.visible is None:
            self.ventana()
            self.visible = self.esperar_imagen(
                "escena", lambda imagen, anterior: negros(imagen) == 0 and quieta(imagen, anterior),
                "the fade to uncover the scene", limite=5,
                detalle=lambda imagen: f"{negros(imagen)} near-black pixels too many")
        return self.visible

    def esperar_imagen(self, nombre, listo, que, limite=3, detalle=None):
        """Screenshots until listo(imagen, anterior) holds, anterior being the
        screenshot before, and returns the picture that showed it. After limite
        seconds the last one is kept and the case cannot go on; detalle(imagen)
        says what that picture shows instead."""
        fin = time.monotonic() + limite
        anterior = None
        while True:
            imagen = self.captura(nombre, guardar=False)
            if listo(imagen, anterior):
                self.caso.capturas.append(imagen)
                return imagen
            if time.monotonic() > fin:
                self.caso.capturas.append(imagen)
                raise FALLO(f"waited {limite} s for {que} in vain (screenshot {nombre})"
                            + (f": {detalle(imagen)}" if detalle else ""))
            anterior = imagen
            time.sleep(PASO)

    def teclas(self, *teclas):
        xdotool("windowfocus", "--sync", self.ventana())
        xdotool("key", "--delay", "30", *teclas)

    def raton(self, x, y):
        xdotool("mousemove", "--window", self.lienzo(), str(x), str(y))

    def boton(self, abajo):
        xdotool("mousedown" if abajo else "mouseup", "1")

    def clic(self, x, y):
        """X delivers the move, the press and the release in the order sent, so the
        menu sees the press where the pointer was moved."""
        self.raton(x, y)
        self.boton(True)
        self.boton(False)

    def muerto(self):
        return FALLO(f"velmora exited with {self.proceso.returncode}; its stderr:\n{self.errores()}")

    def captura(self, nombre, guardar=True):
        lienzo = self.lienzo()
        if not self.vivo():
            raise self.muerto()
        try:
            hecho = ejecutar("import", "-window", lienzo, "-depth", "8", "ppm:-")
        except FALLO:
            # import waits on a window that vanished under it.
            if not self.vivo():
                raise self.muerto()
            raise
        if hecho.returncode != 0:
            if not self.vivo():
                raise self.muerto()
            raise FALLO(f"import failed: {hecho.stderr.decode(errors='replace').strip()}")
        imagen = leer_ppm(hecho.stdout, nombre)
        if guardar:
            self.caso.capturas.append(imagen)
        return imagen

    def esperar_salida(self, limite, tras):
        try:
            return self.proceso.wait(limite)
        except subprocess.TimeoutExpired:
            raise FALLO(f"velmora still running {limite} s after {tras}")

    def salir(self, limite=3):
        """Escape, and the exit status must be 0."""
        self.teclas("Escape")
        codigo = self.esperar_salida(limite, "Escape")
        self.caso.comprobar(codigo == 0, f"Escape ended velmora with status {codigo}, not 0")


# ---------------------------------------------------------------- the score server

def puerto_configurado():
    direccion = urllib.parse.urlsplit(os.environ["VELMORA_URL"])
    return direccion.port or 80


class SERVIDOR:
    """The sample score server on the port the program was built to use."""

    def __init__(self, modo):
        self.modo = modo
        self.proceso = None

    def __enter__(self):
        puerto = puerto_configurado()
        self.proceso = subprocess.Popen([os.environ["VELMORA_SERVIDOR"], "--port", str(puerto),
                                         "--mode", self.modo],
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
        if linea.strip() != f"port {puerto}".encode():
            self.proceso.kill()
            self.proceso.wait(5)
            motivo = self.proceso.stderr.read().decode(errors="replace").strip()
            raise FALLO(f"the score server could not listen on 127.0.0.1:{puerto} ({motivo or linea!r}). "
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


# ---------------------------------------------------------------- hall of fame windows

def posiciones_salon(menu, cuantas):
    """Where the menu's hall of fame windows open, in order: x comes from the
    program's unseeded rand()."""
    return [(200 + valor % 100, 200) for valor in menu.rand(cuantas)]


class SALON:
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

    def a_la_vista(self, imagen, sin_ventana):
        """The window shows on the scene by its panel or, with no panel image, by
        its text; the scene behind moves, so a few pixels more or less prove nothing."""
        panel, texto = self.cambio(imagen, sin_ventana)
        return panel > 15 or texto > 200

    def cambio(self, imagen, sin_ventana):
        panel = distancia(imagen.media(*self.panel()), sin_ventana.media(*self.panel()))
        return panel, sum(self.filas(imagen)) - sum(self.filas(sin_ventana))

    def describir(self, imagen, sin_ventana):
        panel, texto = self.cambio(imagen, sin_ventana)
        return (f"the panel's area is {panel:.0f} from the bare scene and has {texto} dark pixels "
                f"more in its rows")

    def lejania(self, imagen, sin_ventana, dx=0, dy=0):
        """How far the window's inside, moved by dx, dy, stands from the bare scene."""
        x, y, ancho, alto = self.interior()
        return distancia(imagen.media(x + dx, y + dy, ancho, alto), sin_ventana.media(x + dx, y + dy, ancho, alto))


def abrir_salon(menu):
    """Presses A over the uncovered scene and waits for the new window to show:
    the window and the scene as it was without it."""
    menu.escena()
    sin_ventana = menu.captura("sin-ventana")
    menu.salones += 1
    salon = SALON(*posiciones_salon(menu, menu.salones)[-1])
    menu.teclas("a")
    menu.esperar_imagen("ventana", lambda imagen, _: salon.a_la_vista(imagen, sin_ventana),
                        f"A to open hall of fame window {menu.salones} at {salon.x}, {salon.y}",
                        detalle=lambda imagen: salon.describir(imagen, sin_ventana))
    return salon, sin_ventana


def esperar_lista(menu, salon, limite=8):
    """Waits for the window's list to fill all its rows: the picture, and the
    text pixels in each row."""
    imagen = menu.esperar_imagen("lista", lambda imagen, _: all(salon.filas(imagen)),
                                 f"window {menu.salones} to list all {FILAS} rows", limite=limite,
                                 detalle=lambda imagen: f"text pixels per row {salon.filas(imagen)}")
    return imagen, salon.filas(imagen)
