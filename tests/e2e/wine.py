"""velmora.exe, the Windows build, played under Wine on the X display the Linux
build's cases use: the runner MENU_WINE, and the zip it is played from.

Settings come from the environment, set by tests/e2e/wine.cmake and the Windows
branch of tests/e2e/CMakeLists.txt:
  VELMORA_ZIP    velmora-windows.zip, unpacked afresh for every run, as a player would
  VELMORA_WINE   the wine launcher
  WINEPREFIX, HOME, WINEDEBUG, WINEDLLOVERRIDES   the prefix made by the fixture `wine`
and programa.py's VELMORA_CARPETA, VELMORA_SERVIDOR and VELMORA_URL name the Linux
build of the same sources, whose screenshots the cases compare with, and its sample
score server, which both builds reach on the same address.
"""

import contextlib
import os
import re
import tempfile
import zipfile

from programa import CAPTURAS, FALLO, MENU, ejecutar, esperar, xdotool

ZIP = os.environ.get("VELMORA_ZIP", "")
WINE = os.environ.get("VELMORA_WINE", "wine")
# The display size the program asks for.
ANCHO, ALTO = 800, 600


@contextlib.contextmanager
def instalado():
    """The zip unpacked into a scratch folder, for the span of a with block: the folder."""
    with tempfile.TemporaryDirectory(prefix="velmora-windows-", dir=os.path.dirname(CAPTURAS)) as carpeta:
        with zipfile.ZipFile(ZIP) as archivo:
            archivo.extractall(carpeta)
        if not os.path.isfile(os.path.join(carpeta, "velmora.exe")):
            raise FALLO(f"{ZIP} holds no velmora.exe at its top level")
        yield carpeta


def hijas(ventana):
    """The child windows of an X window, as (id, width, height)."""
    hecho = ejecutar("xwininfo", "-children", "-id", ventana)
    return [(hija, int(ancho), int(alto)) for hija, ancho, alto in
            re.findall(r"^\s+(0x[0-9a-f]+) .*?\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+-?\d+\+-?\d+$",
                       hecho.stdout.decode(errors="replace"), re.MULTILINE)]


class MENU_WINE(MENU):
    """velmora.exe under Wine, started from an unpacked zip. With no window manager
    Wine draws the window's frame itself: the titled X window holds the frame, and
    its child of the display's size shows what the program draws."""

    ORDEN = [WINE, "velmora.exe"]

    def __init__(self, caso, carpeta, entorno=None):
        super().__init__(caso, carpeta, entorno)
        self.dibujo = None

    def ventana(self):
        # No focus is asked for: without a window manager Wine's window does not
        # take it, and keys are sent to the window itself.
        if self.id is None:
            self.id = self.esperar_ventana()
        return self.id

    def lienzo(self):
        if self.dibujo is None:
            ventana = self.ventana()
            self.dibujo = esperar(
                f"a {ANCHO}x{ALTO} client area inside Wine's frame",
                lambda: next((hija for hija, ancho, alto in hijas(ventana) if (ancho, alto) == (ANCHO, ALTO)), None),
                5, detalle=lambda: f"the titled window's children are {hijas(ventana)}")
        return self.dibujo

    def teclas(self, *teclas):
        """Sends the keys to the window itself: with the focus nowhere, XTEST's would
        go to the window under the pointer. Escape takes the window away before its
        release is sent, which is no failure of the sending."""
        try:
            xdotool("key", "--window", self.ventana(), "--delay", "30", *teclas)
        except FALLO:
            if ejecutar("xwininfo", "-id", self.ventana()).returncode == 0:
                raise

    def rand(self, cuantos):
        """msvcrt's rand(), the Windows build's: a linear congruential step from
        seed 1, whose bits 16 to 30 are the value."""
        semilla, valores = 1, []
        for _ in range(cuantos):
            semilla = (semilla * 214013 + 2531011) & 0xFFFFFFFF
            valores.append(semilla >> 16 & 0x7FFF)
        return valores

    def captura(self, nombre, guardar=True):
        """Named apart from the Linux build's screenshots, which a case keeps beside these."""
        return super().captura(f"wine-{nombre}", guardar)
