"""Start-up: each step that can fail, with the box it shows and the status it ends with."""

import os
import tempfile

from programa import FALLO, MENU, xdotool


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
        entorno = {"LD_PRELOAD": os.environ["VELMORA_SONDA"], "VELMORA_CAJAS": cajas}

        # With nothing to fail the shim must change nothing, or the rows below
        # would prove little.
        with MENU(caso, entorno=entorno) as menu:
            menu.ventana()
            caso.comprobar(leer_cajas(cajas) == [], f"a box was shown with nothing failing: {leer_cajas(cajas)}")
            menu.salir()

        for numero, (funcion, mensaje) in enumerate(ARRANQUE):
            if os.path.exists(cajas):
                os.remove(cajas)
            with caso.fila(funcion), MENU(caso, entorno=dict(entorno, VELMORA_FALLAR=funcion)) as menu:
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
                codigo = menu.esperar_salida(10, "the box was dismissed")
                caso.comprobar(codigo == 255, f"{funcion}: exit status {codigo}, not 255")
                lineas = menu.errores().splitlines()
                caso.comprobar(lineas == [f"velmora: {mensaje}"],
                               f"{funcion}: stderr should say only 'velmora: {mensaje}', but says {lineas}")


def pantalla_libre():
    """A display number no X server holds: no lock file and no socket, named or abstract."""
    with open("/proc/net/unix", encoding="utf-8", errors="replace") as archivo:
        enchufes = archivo.read()
    for numero in range(200, 1000):
        if (not os.path.exists(f"/tmp/.X{numero}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{numero}")
                and f"/tmp/.X11-unix/X{numero}\n" not in enchufes):
            return f":{numero}"
    raise FALLO("no free X display number between :200 and :999")


# With no X server Allegro starts headless, and its keyboard installs without one:
# the mouse is the first step that needs the display.
PASO_SIN_PANTALLA = "velmora: Failed to initialize al_install_mouse!"


def caso_sin_pantalla(caso):
    """Without an X display the menu cannot show its box: stderr says which step
    failed and then why, and the menu ends with status 255."""
    libre = pantalla_libre()
    filas = [
        ("DISPLAY unset", None, "velmora: no X display could be opened (DISPLAY is not set)"),
        (f"DISPLAY={libre} with no server", libre, f'velmora: no X display could be opened (DISPLAY="{libre}")'),
    ]
    for nombre, pantalla, motivo in filas:
        with caso.fila(nombre), MENU(caso, entorno={"DISPLAY": pantalla}) as menu:
            codigo = menu.esperar_salida(5, "starting with no X display")
            caso.comprobar(codigo == 255, f"{nombre}: exit status {codigo}, not 255")
            lineas = menu.errores().splitlines()
            caso.comprobar(lineas == [PASO_SIN_PANTALLA, motivo],
                           f"{nombre}: stderr should say {[PASO_SIN_PANTALLA, motivo]}, but says {lineas}")
