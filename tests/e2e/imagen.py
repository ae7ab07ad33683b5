"""Screenshots as the end-to-end cases read them, and the checks made on them."""

import struct
import zlib


class IMAGEN:
    """An 8-bit RGB picture, rows top to bottom; written out as PNG when kept."""

    def __init__(self, ancho, alto, rgb, nombre):
        self.ancho, self.alto, self.rgb, self.nombre = ancho, alto, rgb, nombre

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
            raise ValueError(f"region {w}x{h}+{x}+{y} lies outside the picture")
        return tuple(s / n for s in suma)

    def contar(self, x, y, w, h, condicion):
        total = 0
        for fila in self._filas(x, y, w, h):
            total += sum(1 for i in range(0, len(fila), 3) if condicion(fila[i], fila[i + 1], fila[i + 2]))
        return total

    def marcas(self, x, y, w, h, condicion):
        """Whether each pixel of the region meets the condition, row by row, as bytes of 0 and 1."""
        return bytes(condicion(fila[i], fila[i + 1], fila[i + 2])
                     for fila in self._filas(x, y, w, h) for i in range(0, len(fila), 3))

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


# A byte below 25 becomes 1, any other 0.
_BAJO = bytes(1 if valor < 25 else 0 for valor in range(256))


REGIONES = tuple(region for _, region, _, _ in FIRMA)


def quieta(imagen, anterior, regiones=REGIONES):
    """Whether one of the regions looks as it did in the screenshot before. While
    the fade lasts each frame uncovers another twentieth of all of them, so any
    one held still says it is over, whichever image a damaged run tree lacks."""
    return anterior is not None and any(distancia(imagen.media(*region), anterior.media(*region)) < 2
                                        for region in regiones)


def negros(imagen):
    """Near-black pixels beyond what the beach itself has: none. Polls count them
    on every screenshot, so the three channels are marked and ANDed as whole
    integers rather than pixel by pixel."""
    marcas = imagen.rgb.translate(_BAJO)
    r, g, b = (int.from_bytes(marcas[canal::3], "big") for canal in range(3))
    cuantos = (r & g & b).bit_count()
    return max(0, cuantos - imagen.ancho * imagen.alto // 100)


def comprobar_escena(caso, imagen):
    caso.comprobar(negros(imagen) == 0, f"{negros(imagen)} near-black pixels too many: "
                   "the fade has not uncovered the scene")
    for nombre, region, prueba, sentido in FIRMA:
        media = imagen.media(*region)
        caso.comprobar(prueba(*media), f"{nombre} region {region} averages {texto(media)}, not {sentido}")


def animada(antes, despues):
    cambio = max(distancia(a, despues_b) for a, despues_b in zip(antes.bloques(40).values(),
                                                                  despues.bloques(40).values()))
    return cambio > 4, cambio
