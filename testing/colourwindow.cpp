// A window of another program for the capture tests: it shows the pattern of
// colourpattern.h in its inside at a place and size given in the X server's
// pixels, whatever scale the desktop's programs draw at. Like most programs
// it draws only when the server says a part of it was uncovered, and it can
// be slow to do so (not the first time it shows); until then the server
// leaves there whatever was shown.
//   mosvel-colourwindow <x> <y> <width> <height> [<title> [<ms before drawing>]]
// It writes its window id on a line once it has drawn itself the first time
// and runs until it is ended.
#include "testing/colourpattern.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

void draw(xcb_connection_t *c, xcb_window_t w, xcb_gcontext_t gc, int width, int height)
{
    // In strips of rows, each well within a request's largest size.
    const int rows = std::max(1, 60000 / width);
    std::vector<uint32_t> strip;
    for (int top = 0; top < height; top += rows) {
        const int n = std::min(rows, height - top);
        strip.resize(size_t(width) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < width; ++x)
                strip[size_t(y) * width + x] = testing::patternPixel(x, top + y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, gc, uint16_t(width), uint16_t(n), 0, int16_t(top), 0, 24,
                      uint32_t(strip.size() * 4), reinterpret_cast<const uint8_t *>(strip.data()));
    }
    xcb_flush(c);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s x y width height [title [delay-ms]]\n", argv[0]);
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]), width = atoi(argv[3]), height = atoi(argv[4]);
    const std::string title = argc > 5 ? argv[5] : "colour window";
    const int delayMs = argc > 6 ? atoi(argv[6]) : 0;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen->root_depth != 24)
        return 1;
    const xcb_window_t w = xcb_generate_id(c);
    // No background: what the server shows where the window is uncovered
    // stays until the window draws there.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(x), int16_t(y), uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                        title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8,
                        uint32_t(title.size()), title.data());
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // Placed and sized as asked (WM_NORMAL_HINTS: user position and size).
    uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 4 | 8 | 16 | 32; // USPosition USSize PPosition PSize PMinSize PMaxSize
    hints[1] = uint32_t(x);
    hints[2] = uint32_t(y);
    hints[3] = uint32_t(width);
    hints[4] = uint32_t(height);
    hints[5] = hints[7] = uint32_t(width);
    hints[6] = hints[8] = uint32_t(height);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, w, 0, nullptr);
    xcb_map_window(c, w);
    xcb_flush(c);
    bool told = false;
    while (xcb_generic_event_t *e = xcb_wait_for_event(c)) {
        const int type = e->response_type & 0x7f;
        if (type == XCB_EXPOSE && reinterpret_cast<xcb_expose_event_t *>(e)->count == 0) {
            if (delayMs > 0 && told)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            // Every uncovering that came meanwhile is answered by this drawing.
            while (xcb_generic_event_t *more = xcb_poll_for_event(c))
                free(more);
            draw(c, w, gc, width, height);
            if (!told) {
                printf("0x%x\n", unsigned(w));
                fflush(stdout);
                told = true;
            }
        }
        free(e);
    }
    return 0;
}
