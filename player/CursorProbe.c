/* Prints how many pixels of the mouse cursor now shown on the X display are
 * not fully transparent: 0 when the cursor is hidden. For the window checks. */
#include <stdio.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

int main(void)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cursor probe: cannot open the display\n");
        return 2;
    }
    int event, error;
    if (!XFixesQueryExtension(display, &event, &error)) {
        fprintf(stderr, "cursor probe: the display has no XFIXES extension\n");
        return 2;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        fprintf(stderr, "cursor probe: no cursor image\n");
        return 2;
    }
    long visible = 0;
    for (long i = 0; i < (long)image->width * image->height; ++i)
        if ((image->pixels[i] >> 24) & 0xFF)
            ++visible;
    printf("%ld\n", visible);
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
