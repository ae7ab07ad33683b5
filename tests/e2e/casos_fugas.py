"""Leaks of the program's own, told apart from the libraries' by how they grow with
the number of hall of fame windows; tests/sanitizer/lsan.supp writes the rule down."""

import sys

from programa import MENU, SERVIDOR, abrir_salon, esperar_lista
from sanitizado import SANITIZADORES

SALTAR = 77

# Measured: whatever the number of windows, the same three allocations are left
# unsuppressed in every run, and a window that leaks one allocation adds five
# between one window and six. Two more pass as noise of the libraries'; three or
# more are a leak that comes with the windows.
CRECIMIENTO = 2
VENTANAS = (1, 6)


def fugas_con(caso, ventanas):
    """Opens that many hall of fame windows in turn, each listing and then closed
    by a key, leaves by Escape, and gives the run's leak report."""
    with SERVIDOR("normal"), MENU(caso) as menu:
        for _ in range(ventanas):
            salon, sin_ventana = abrir_salon(menu)
            viva, _ = esperar_lista(menu, salon)
            plena = salon.lejania(viva, sin_ventana)
            menu.teclas("x")
            menu.esperar_imagen("cerrada", lambda imagen, _: salon.lejania(imagen, sin_ventana) < 0.15 * plena,
                                f"x to close window {menu.salones}",
                                detalle=lambda imagen: f"{salon.lejania(imagen, sin_ventana):.0f} from the bare "
                                                       f"scene, {plena:.0f} when open")
        menu.salir()
    return menu.informe


def caso_fugas_por_ventana(caso):
    """The leaks left at exit do not grow with the number of hall of fame windows opened."""
    if "address" not in SANITIZADORES:
        print("SKIPPED: leaks are only counted in a build with VELMORA_SANITIZAR=address,...", flush=True)
        sys.exit(SALTAR)
    informes = {}
    for ventanas in VENTANAS:
        with caso.fila(f"{ventanas} window(s)"):
            informes[ventanas] = fugas_con(caso, ventanas)
            informe = informes[ventanas]
            print(f"{ventanas} window(s): {informe.objetos()} leaked allocation(s) not suppressed, "
                  f"suppressed {informe.suprimidas or 'none'}:\n  {informe.resumen()}", flush=True)
    if len(informes) < len(VENTANAS):
        return
    pocas, muchas = (informes[ventanas] for ventanas in VENTANAS)
    crecimiento = muchas.objetos() - pocas.objetos()
    caso.comprobar(crecimiento <= CRECIMIENTO,
                   f"{VENTANAS[1]} windows left {muchas.objetos()} leaked allocations and {VENTANAS[0]} left "
                   f"{pocas.objetos()}: {crecimiento} more, a leak that comes with the windows. With "
                   f"{VENTANAS[1]}:\n  {muchas.resumen()}")
