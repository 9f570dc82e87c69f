// The converter's start: the toolkit on the desktop, then the converter.
#include "fontconv/fconv.h"
#include "platform/gtk/xvt_gtk.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) {
        std::fprintf(
            stderr, "morfconv: needs a graphical display (none could be opened; is DISPLAY or WAYLAND_DISPLAY set?)\n");
        return 1;
    }
    int result = fconv_main(argc, argv);
    xvt_gtk_close();
    return result;
}
