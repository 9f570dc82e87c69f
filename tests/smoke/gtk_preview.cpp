// The open dialog with the bitmap preview on a real (virtual) display with
// the GTK backend: a PNG chosen in the GTK file chooser is decoded by the
// worker and drawn into the chooser's preview widget, which is photographed
// (argument 1: where the photograph goes); Cancel then stops the painter.
// Exit 0 when all holds, 1 with a message when not, 77 without a display.
#include "docfile/filepreview.h"
#include "tests/support/temp_dir.h"
#include "platform/gtk/xvt_gtk.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

// Depth-first search that returns the first widget the predicate accepts, w itself included, or
// null. T appears in no parameter, so it cannot be deduced and callers have to write it out, as in
// find<void>. Only the list of children is freed here; the widgets stay with their container.
template <class T>
GtkWidget* find(GtkWidget* w, bool (*is)(GtkWidget*))
{
    if (is(w)) return w;
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    GtkWidget* found = nullptr;
    for (GList* k = kids; k && !found; k = k->next) found = find<T>(GTK_WIDGET(k->data), is);
    g_list_free(kids);
    return found;
}

bool is_chooser(GtkWidget* w)
{
    return GTK_IS_FILE_CHOOSER_DIALOG(w);
}
// A hidden drawing area is passed over, since its drawing would give an empty photograph.
bool is_area(GtkWidget* w)
{
    return GTK_IS_DRAWING_AREA(w) && gtk_widget_get_visible(w);
}

// Shared by main and the timer callback. The painter belongs to main and has to outlive the timer.
struct Run {
    std::string png, shot;
    CSnowboundPreview* painter;
    int step = 0;
    int reds = 0;
};

// Runs every 100 ms inside the dialog's own event loop. Steps are counted only once the chooser
// exists, so a slow start uses up none of the waiting time.
gboolean drive(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    GtkWidget* dialog = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !dialog; t = t->next) dialog = find<void>(GTK_WIDGET(t->data), is_chooser);
    g_list_free(tops);
    if (!dialog) return G_SOURCE_CONTINUE;
    run->step++;
    if (run->step == 5) gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), run->png.c_str());
    const bool loaded = run->painter->IsLoaded();
    // Goes on at step 11 at the earliest, even if the picture is decoded sooner, which leaves time
    // to draw it. At step 151, about 15 seconds in, it goes on without a picture, so the failure
    // is reported and the dialog still closes.
    if ((loaded && run->step > 10) || run->step > 150) {
        GtkWidget* area = find<void>(dialog, is_area);
        check(loaded, "the picture was not decoded");
        check(area != nullptr, "no preview widget");
        if (area) {
            const int w = gtk_widget_get_allocated_width(area), h = gtk_widget_get_allocated_height(area);
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1));
            cairo_t* cr = cairo_create(s);
            gtk_widget_draw(area, cr);
            cairo_destroy(cr);
            cairo_surface_flush(s);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t v;
                    std::memcpy(
                        &v, cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s) + 4 * x, 4);
                    // The top byte of an RGB24 pixel is undefined, so it is masked off before
                    // comparing.
                    run->reds += (v & 0xFFFFFF) == 0xFF0000;
                }
            cairo_surface_write_to_png(s, run->shot.c_str());
            cairo_surface_destroy(s);
        }
        // Cancel comes last, as the preview has to be photographed while the dialog is still up.
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }
    return run->step > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string out = argc > 1 ? argv[1] : test_files::temp_root();
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    // mkdtemp replaces the X's in place, so dir then holds the real name.
    std::string dir = test_files::temp_root() + "/morvek-gtkpreview-XXXXXX";
    if (!mkdtemp(dir.data())) return 1;
    Run run;
    run.png = std::string(dir) + "/rot.png";
    run.shot = out + "/preview.png";
    cairo_surface_t* red = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 100);
    cairo_t* cr = cairo_create(red);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(red, run.png.c_str());
    cairo_surface_destroy(red);

    CSnowboundPreview painter;
    run.painter = &painter;
    CFileDialogPreview dlg(&painter, true, "png", run.png.c_str(), 0, "Bilder (*.png)|*.png|", NULL_WIN);
    dlg.title = "Bild laden";
    // Set before DoModal, which does not return until the dialog is closed; the callback is what
    // closes it.
    g_timeout_add(100, drive, &run);
    const int rc = dlg.DoModal();
    check(rc == 2, "the dialog was not cancelled");
    check(run.reds > 500, "the preview widget shows no red picture");
    check(!painter.IsLoaded(), "the picture outlived Cancel");
    std::printf("red pixels in the preview: %d\n", run.reds);
    // The picture goes first because rmdir removes only an empty directory.
    std::remove(run.png.c_str());
    rmdir(dir.c_str());
    xvt_gtk_close();
    if (!failures) std::printf("preview dialog on GTK: passed\n");
    return failures ? 1 : 0;
}
