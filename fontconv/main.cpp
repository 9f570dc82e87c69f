// The converter's start: the toolkit on the desktop, then the converter.
#include "fontconv/fconv.h"
#include "platform/gtk/xvt_gtk.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) {
        xvt_gtk_say_no_display("morfconv");
        return 1;
    }
    int result = fconv_main(argc, argv);
    xvt_gtk_close();
    return result;
}
