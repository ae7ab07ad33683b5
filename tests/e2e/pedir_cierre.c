/* Asks an X window to close as a window manager's close button does: a
 * WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
 *
 * usage: pedir_cierre WINDOW_ID   (decimal or 0x hex, as xdotool prints it)
 */
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
        return 2;
    }
    char *fin = NULL;
    const unsigned long ventana = strtoul(argv[1], &fin, 0);
    if (*argv[1] == '\0' || *fin != '\0') {
        fprintf(stderr, "%s: not a window id: %s\n", argv[0], argv[1]);
        return 2;
    }
    Display *pantalla = XOpenDisplay(NULL);
    if (pantalla == NULL) {
        fprintf(stderr, "%s: cannot open display %s\n", argv[0], XDisplayName(NULL));
        return 1;
    }

    XEvent evento;
    memset(&evento, 0, sizeof evento);
    evento.xclient.type = ClientMessage;
    evento.xclient.window = (Window)ventana;
    evento.xclient.message_type = XInternAtom(pantalla, "WM_PROTOCOLS", False);
    evento.xclient.format = 32;
    evento.xclient.data.l[0] = (long)XInternAtom(pantalla, "WM_DELETE_WINDOW", False);
    evento.xclient.data.l[1] = CurrentTime;
    const Status enviado = XSendEvent(pantalla, (Window)ventana, False, NoEventMask, &evento);
    XSync(pantalla, False);
    XCloseDisplay(pantalla);
    if (!enviado) {
        fprintf(stderr, "%s: the X server refused the message\n", argv[0]);
        return 1;
    }
    return 0;
}
