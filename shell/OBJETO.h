#ifndef VELMORA_OBJETO_H
#define VELMORA_OBJETO_H

// An on-screen window over the menu scene.
//
// The scene owns every window in its list and calls all of these on the main
// thread only, for every window in list order (oldest first):
// - dibujar: once per drawn frame; draws the window's frame onto the back buffer,
//   also when it returns true, which asks the scene to destroy the window right
//   after this call;
// - pulsar_raton: on every mouse button going down (true) or up (false), of any
//   button, with the pointer's position in display pixels;
// - mover_raton: on every mouse-axes event, wheel turns included;
// - pulsar_tecla: on every key-character event (auto-repeats included), with its
//   Allegro key code, before the scene's own key table sees it.
// There is no focus: every window gets every event, wherever the pointer is.
// A window never adds, removes or deletes a window itself; it asks to be closed
// only by returning true from dibujar.
class OBJETO {
public:
    virtual bool dibujar() = 0;
    virtual void pulsar_raton(bool pulsado, int x, int y) = 0;
    virtual void mover_raton(int x, int y) = 0;
    virtual void pulsar_tecla(int tecla) = 0;
    virtual ~OBJETO() {}
};

#endif
