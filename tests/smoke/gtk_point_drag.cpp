// The point editor on a real (virtual) display with the GTK backend: a
// document window with a square enters the editor, a corner of the square
// is dragged with the X server's own pointer (XTest), and the window is
// photographed (argument 1: where the photograph goes). The corner must
// have moved with the pointer, the move must be one undo step of the
// editor, and the photograph must show the corner's mark at its new place
// and nothing at its old one. Exit 0 when all holds, 1 with a message when
// not, 77 without a display.
#include "tests/support/temp_dir.h"
#include <cairo.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/app.h"
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/tempfile.h"
#include "pointedit/digi.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/logoobj.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/gtk/xvt_gtk.h"
#include "render/out.h"
#include "render/vcache.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/tool.h"
#include "document/view.h"
#include "ui/viewfill.h"
#include "ui/viewlayout.h"
#include "ui/floorserve.h"

#include "../support/xtest_pointer.h"

namespace {

int failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

// The pointer moves this far (window pixels) from the corner.
constexpr int MOVE_H = 40, MOVE_V = -30;

struct Run {
    std::string shot;
    DocContext* doc = nullptr;
    GtkWidget* area = nullptr;
    int stage = 0;  // what the driver waits for (below)
    int waited = 0;
    gint64 started = 0;         // monotonic time of the first tick
    int step = 0;               // steps of the drag done
    gint ox = -1, oy = -1;      // the area's place on the screen
    int width = 0, height = 0;  // and its size, the same two ticks running
    PNT corner{};               // the corner in the window
};

bool is_area(GtkWidget* w)
{
    return GTK_IS_DRAWING_AREA(w);
}

GtkWidget* find_area(GtkWidget* w)
{
    if (is_area(w)) return w;
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    GtkWidget* found = nullptr;
    for (GList* k = kids; k && !found; k = k->next) found = find_area(GTK_WIDGET(k->data));
    g_list_free(kids);
    return found;
}

// The drawing area of the document window.
GtkWidget* area_of(WINDOW win)
{
    GtkWidget* area = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !area; t = t->next)
        if (g_object_get_data(G_OBJECT(t->data), "xvt-win") == static_cast<gpointer>(win))
            area = find_area(GTK_WIDGET(t->data));
    g_list_free(tops);
    return area;
}

using xtest_pointer::button;
using xtest_pointer::pointer_to;

// A vector object of one black square (20..60 mm), selected alone.
DocObject* add_square(DocContext* d)
{
    DocObject* o = obj_create(d, OBJ_VECTOR);
    if (!o) return nullptr;
    PointPool* pool = pool_new(5);
    const PathPoint pts[5] = {
        {PT_MOVE, 20, 20}, {PT_LINE, 60, 20}, {PT_LINE, 60, 60}, {PT_LINE, 20, 60}, {PT_LINE, 20, 20}};
    for (const PathPoint& p : pts) pool_append_point(pool, &p);
    pool_update_bbox(pool);
    PathLayer* layer = layr_new(1);
    layr_append_pool(layer, &pool);
    ColorSpec cs{};
    col_rgb_to_spec(0x000000, &cs);
    layr_set_colour(layer, &cs);
    OutlineContainer* c = cnta_new(1);
    cnta_append_layer(c, &layer);
    DRect b{};
    cnta_query(c, CNTAQ_BBOX, &b);
    o->x = o->y = 0;
    o->width = b.right;
    o->height = b.top;
    o->width_factor = 1.0;
    o->color_spec = cs;
    logo_obj_set_container(d, o, c);
    obj_recompute(d, o);
    sel_clear(d, 0);
    sel_add(d, o, 0, 0);
    return o;
}

// Dark pixels of the photograph within r pixels of (h, v).
int dark_near(cairo_surface_t* s, int h, int v, int r)
{
    const int w = cairo_image_surface_get_width(s), ht = cairo_image_surface_get_height(s);
    int n = 0;
    for (int y = v - r; y <= v + r; ++y)
        for (int x = h - r; x <= h + r; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= ht) continue;
            uint32_t px;
            std::memcpy(&px, cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s) + 4 * x,
                        4);
            const int lum = int((px >> 16) & 0xFF) + int((px >> 8) & 0xFF) + int(px & 0xFF);
            n += lum < 3 * 128;
        }
    return n;
}

void finish(Run* run)
{
    DocContext* d = run->doc;
    const DigiLoop* l = digi_loop(digi_state()->object, 0);
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, 0, &pts);
    const double x = pts ? pts[2].x : 0, y = pts ? pts[2].y : 0;
    digi_release_loop(digi_state()->object, idx, 0);
    const double sx = d->view.scale_x, sy = d->view.scale_y;
    std::printf("corner now at %.3f, %.3f mm (pointer moved %.3f, %.3f mm)\n", x, y, MOVE_H / sx, -MOVE_V / sy);
    check(l && l->count == 5, "the square lost or gained points");
    check(std::fabs(x - (60 + MOVE_H / sx)) <= 1.01 / sx, "the corner did not follow the pointer across");
    check(std::fabs(y - (60 - MOVE_V / sy)) <= 1.01 / sy, "the corner did not follow the pointer up");
    check(d->undo && d->undo->count == 1 && d->undo->entries[0].action == DIGI_UNDO_MOVE,
          "the drag is not one move step of the editor");
    check(!digi_state()->drag_active, "the drag did not end");

    const int w = gtk_widget_get_allocated_width(run->area), h = gtk_widget_get_allocated_height(run->area);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1));
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(run->area, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    check(cairo_surface_write_to_png(s, run->shot.c_str()) == CAIRO_STATUS_SUCCESS, "the photograph was not written");
    DPoint now{};
    now.x = x;
    now.y = y;
    const PNT at = view_world_to_window(d, &now);
    check(dark_near(s, at.h, at.v, 3) > 10, "the photograph shows no mark at the corner's new place");
    check(dark_near(s, run->corner.h, run->corner.v, 1) == 0, "the photograph still shows the corner at its old place");
    cairo_surface_destroy(s);
}

// The window pixel the pointer is to be at for step k of the drag.
PNT drag_point(const Run* run, int k)
{
    return PNT{short(run->corner.v + MOVE_V * k / 5), short(run->corner.h + MOVE_H * k / 5)};
}

void pointer_at(const Run* run, PNT p)
{
    pointer_to(run->ox + p.h, run->oy + p.v);
}

// Whether the window saw the pointer at p.
bool seen_at(const Run* run, PNT p)
{
    return docwin_of(run->doc)->last_h == p.h && docwin_of(run->doc)->last_v == p.v;
}

// Whether the view now puts the square's corner elsewhere than the pixel
// the driver took for it (the window was laid out again meanwhile).
bool corner_moved(const Run* run)
{
    DPoint corner{};
    corner.x = corner.y = 60;
    const PNT now = view_world_to_window(run->doc, &corner);
    return now.h != run->corner.h || now.v != run->corner.v;
}

// Each tick waits for the window to have taken the last step before the
// next one is made, so that a slow machine only makes the run longer.
gboolean drive(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    DocContext* d = run->doc;
    // A loaded machine only makes the run longer; give up after two minutes.
    if (run->started == 0) run->started = g_get_monotonic_time();
    if (g_get_monotonic_time() - run->started > 120 * G_USEC_PER_SEC) {
        std::fprintf(stderr, "stage %d, step %d, pointer seen at %d, %d\n", run->stage, run->step, docwin_of(d)->last_h,
                     docwin_of(d)->last_v);
        check(false, "the drag did not get through in time");
        xvt_app_destroy();
        return G_SOURCE_REMOVE;
    }
    switch (run->stage) {
    case 0: {
        // The window shown, its place and size settled.
        GtkWidget* area = area_of(d->window);
        if (!area || !gtk_widget_get_mapped(area)) return G_SOURCE_CONTINUE;
        gint ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
        const int w = gtk_widget_get_allocated_width(area), h = gtk_widget_get_allocated_height(area);
        // GTK's allocation alone is not enough: on a loaded machine two
        // ticks can run before the next layout pass, and the program lays
        // out its view only when its window has taken the new size. The
        // corner's pixel is taken once the window's size is the area's.
        RCT client{};
        xvt_vobj_get_client_rect(d->window, &client);
        const bool taken = xvt_rect_get_width(&client) == w && xvt_rect_get_height(&client) == h;
        const bool settled = taken && ox == run->ox && oy == run->oy && w == run->width && h == run->height && w >= 700;
        run->ox = ox;
        run->oy = oy;
        run->width = w;
        run->height = h;
        if (!settled) return G_SOURCE_CONTINUE;
        run->area = area;
        // The view as laid out for the window's size, from the page's corner.
        d->view.origin_x = d->view.origin_y = 0;
        view_layout(d, 1);
        xvt_dwin_invalidate_rect(d->window, nullptr);
        DPoint corner{};
        corner.x = corner.y = 60;
        run->corner = view_world_to_window(d, &corner);
        pointer_at(run, run->corner);
        run->stage = 1;
        return G_SOURCE_CONTINUE;
    }
    case 1:
        // The pointer on the corner: press. Should the window have been laid
        // out anew since the corner's pixel was taken, the corner is found
        // again first.
        if (corner_moved(run)) {
            run->stage = 0;
            run->ox = run->oy = -1;
            return G_SOURCE_CONTINUE;
        }
        if (!seen_at(run, run->corner)) {
            // Moved again now and then, in case the first motion was lost.
            if (++run->waited % 20 == 0) {
                pointer_at(run, PNT{short(run->corner.v + 1), short(run->corner.h + 1)});
                pointer_at(run, run->corner);
            }
            return G_SOURCE_CONTINUE;
        }
        button(true);
        run->stage = 2;
        return G_SOURCE_CONTINUE;
    case 2:
        // Pressed: five steps away, each seen before the next.
        if (!d->button_down) return G_SOURCE_CONTINUE;
        if (run->step > 0 && !seen_at(run, drag_point(run, run->step))) return G_SOURCE_CONTINUE;
        if (run->step == 5) {
            button(false);
            run->stage = 3;
            return G_SOURCE_CONTINUE;
        }
        ++run->step;
        pointer_at(run, drag_point(run, run->step));
        return G_SOURCE_CONTINUE;
    case 3:
        // Released: the drag ends.
        if (d->button_down || digi_state()->drag_active) return G_SOURCE_CONTINUE;
        run->stage = 4;
        return G_SOURCE_CONTINUE;
    default:
        finish(run);
        xvt_app_destroy();
        return G_SOURCE_REMOVE;
    }
}

Run run;

long task_handler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_COMMAND) menu_command(win, ep->v.cmd.tag, ep->v.cmd.shift, ep->v.cmd.control);
    if (ep->type != E_CREATE) return 0;
    check(menu_init() == 0, "no menus");
    menu_init_task_menu();
    app_init_done = 1;
    DocContext* d = docwin_create(nullptr, DOC_NO_LAYOUT);
    check(d != nullptr, "no document window");
    if (!d) {
        xvt_app_destroy();
        return 0;
    }
    RCT outer{20, 20, 20 + 700, 20 + 900};
    xvt_vobj_move(d->window, &outer);
    check(add_square(d) != nullptr, "no object");
    check(tool_select(d, TOOL_DIGITIZE) == 0 && digi_state() && digi_state()->object, "the point editor did not start");
    d->tool = DIGI_TOOL_SELECT;
    // The outline view: the editor's drawing goes straight into the window.
    d->view_flags &= ~VIEW_FILLED;
    if (digi_state() && digi_state()->object) digi_select_loop(d, 0, 0, 1);
    run.doc = d;
    g_timeout_add(50, drive, &run);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string out = argc > 1 ? argv[1] : test_files::temp_root();
    if (!xtest_pointer::open_toolkit(&argc, &argv)) return 77;
    std::string tmpl = test_files::temp_root() + "/morvek-pointdrag-XXXXXX";
    const std::string root = mkdtemp(tmpl.data());
    for (const char* dir : {"/config", "/data", "/run"}) {
        const std::string p = root + dir;
        mkdir(p.c_str(), 0700);
    }
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    run.shot = out + "/point-drag.png";

    bool up = init_app_record() == 0 && layr_init() == 0 && message_initModule() == 0 && sys_init_temp_dir() == 0 &&
              docwin_list_init(1280) == 0 && out_screen_init() == 0 && vcache_init() == 0;
    check(up, "the program's modules did not start");
    if (up) {
        floors_serve_document();
        view_fill_init();
        check(digi_init() == 0, "the point editor's module did not start");
        XVT_CONFIG config{};
        config.menu_bar_id = 9001;
        config.taskwin_title = "Morvek7";
        xvt_app_create(0, nullptr, 0, task_handler, &config);
        digi_exit();
        out_screen_exit();
        app_init_done = 0;
        menu_exit();
        docwin_list_exit();
        message_cleanupModule();
        layr_exit();
        view_fill_exit();
        vcache_exit();
        app_free_record();
    }
    xvt_gtk_close();
    const std::string rm = "rm -rf '" + root + "'";
    if (std::system(rm.c_str()) != 0) {}
    if (!failures) std::printf("point drag on GTK: passed (%s)\n", run.shot.c_str());
    return failures ? 1 : 0;
}
