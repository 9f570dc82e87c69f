// The toolkit on GTK 3. Every top-level window of the model becomes a
// GtkWindow holding its menu bar and a drawing area that shows the window's
// client pixels; the controls of a window are GTK widgets placed at their
// rectangles over the drawing area. What the user does goes back into the
// model through the xvt_input_* calls, followed by a run of the events
// that follow from it.
#include "platform/gtk/xvt_gtk.h"

#include "platform/gtk/gtk_keyboard.h"
#include "platform/gtk/gtk_probe.h"
#include "platform/gtk/gtk_widgets.h"
#include "platform/os/charset.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/print/printers.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/model.h"
#include "platform/toolkit/res.h"
#include "platform/toolkit/userev.h"

#include <gtk/gtk.h>

#include <climits>
#include <clocale>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::string& cp1252)
{
    return cp1252_to_utf8(cp1252);
}

// A list entry in the font the program gave its list (xvt_ctl_set_font);
// lists left with the controls' default font keep the desktop's.
void set_list_font(GtkLabel* label, const XvtFont& font)
{
    if (font.family == XvtFont{}.family) return;
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_family_new(utf8(font.family).c_str()));
    if (font.size > 0) pango_attr_list_insert(attrs, pango_attr_size_new(static_cast<int>(font.size * PANGO_SCALE)));
    gtk_label_set_attributes(label, attrs);
    pango_attr_list_unref(attrs);
}
std::string prog(const char* utf8_text)
{
    return utf8_to_cp1252(utf8_text ? utf8_text : "");
}

// A stock label in the language GTK speaks (the locale the program set).
const char* gtk_word(const char* msgid)
{
    return g_dgettext("gtk30", msgid);
}

// The toolkit's own words that GTK has no translation of: the text of the
// resources in use (a language pack's), the built-in one without them.
enum : int { TXT_ALL_FILES = 9801, TXT_COLOUR, TXT_PRINTER_SETUP, TXT_PRINTER, TXT_NO_PRINTER };
std::string own_text(int id, const char* builtin)
{
    const std::string* t = res_find_string(id);
    return utf8(t && !t->empty() ? *t : std::string(builtin));
}

// A resource text for a GTK label, button or menu item: '~' and '&' mark
// the mnemonic (as the original platform's menus and dialogs have them),
// GTK's mark is '_'; "&&" is a plain '&' and a plain '_' is doubled.
std::string mnemonic_text(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_')
            out += "__";
        else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&')
            out += '&', ++i;
        else if (c == '~' || c == '&')
            out += '_';
        else
            out += c;
    }
    return utf8(out);
}

// The text without its mnemonic marks, for widgets that show none.
std::string plain_text(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&' && i + 1 < text.size() && text[i + 1] == '&')
            out += '&', ++i;
        else if (c != '~' && c != '&')
            out += c;
    }
    return utf8(out);
}

std::string menu_label(const std::string& text)
{
    return mnemonic_text(text);
}

struct Shown {
    WINDOW win = NULL_WIN;
    GtkWidget* top = nullptr;  // GtkWindow of a top-level window
    GtkWidget* box = nullptr;  // vertical box: menu bar, client
    GtkWidget* menubar = nullptr;
    std::string menu_sig;         // what the menu bar was built from
    GtkWidget* area = nullptr;    // client pixels
    GtkWidget* fixed = nullptr;   // controls
    GtkWidget* hbar = nullptr;    // the window's own scroll bars (WSF_HSCROLL, WSF_VSCROLL)
    GtkWidget* vbar = nullptr;
    GtkWidget* widget = nullptr;  // the widget of a control
    int w = 0, h = 0;
    // Where a top-level window was last put or reported: only a place the
    // program gives anew moves it (the task window: the window manager's
    // frame stands between the two, so following the model every time
    // would walk it; any window: a place the desktop reported before it
    // carried out the program's move would send it back there).
    int placed_x = INT_MIN, placed_y = INT_MIN;
    // A window the user sizes (a document window) holds its drawing area
    // to the program's size only until it first shows; from then on only
    // to a small minimum (the canvas scrolls), and a size the program
    // gives resizes the window by as much.
    bool free_size = false;
};

// The smallest drawing area of a window the user sizes.
constexpr int FREE_AREA_MIN_WIDTH = 320;
constexpr int FREE_AREA_MIN_HEIGHT = 200;

bool user_sized(const XvtWin* x)
{
    return x && x->type == W_DOC && (x->flags & WSF_SIZE);
}

class GtkBackend;
GtkBackend* self = nullptr;
// Set while the model's state is written into the widgets, so that the
// widgets' signals are not taken for the user's doing.
int syncing = 0;
// Set while a geometry change that GTK reported is written into the model.
int from_gtk = 0;

void sync_grab();

// Runs what the user's doing set off; a window that captured the pointer
// then gets it for real. (GTK is dispatching already: the model's queue
// alone.)
void run_events()
{
    xvt_app_run_queue();
    sync_grab();
}

int key_code(guint kv, guint32 uni)
{
    switch (kv) {
    case GDK_KEY_Up:
        return K_UP;
    case GDK_KEY_Down:
        return K_DOWN;
    case GDK_KEY_Right:
        return K_RIGHT;
    case GDK_KEY_Left:
        return K_LEFT;
    case GDK_KEY_Page_Up:
        return K_PREV;
    case GDK_KEY_Page_Down:
        return K_NEXT;
    case GDK_KEY_Home:
        return K_HOME;
    case GDK_KEY_End:
        return K_END;
    case GDK_KEY_Insert:
        return K_INS;
    case GDK_KEY_Delete:
        return K_DEL;
    case GDK_KEY_BackSpace:
        return K_BS;
    case GDK_KEY_Tab:
        return K_TAB;
    case GDK_KEY_ISO_Left_Tab:
        return K_BTAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return K_ENTER;
    case GDK_KEY_Escape:
        return K_ESC;
    case GDK_KEY_Help:
        return K_HELP;
    default:
        break;
    }
    if (kv >= GDK_KEY_F1 && kv <= GDK_KEY_F12) return K_F1 + (int)(kv - GDK_KEY_F1);
    if (uni) {
        int c = unicode_to_cp1252(uni);
        return c > 0 ? c : 0;
    }
    return 0;
}

const char* cursor_name(int cursor)
{
    switch (cursor) {
    case CURSOR_IBEAM:
        return "text";
    case CURSOR_CROSS:
        return "crosshair";
    case CURSOR_PLUS:
        return "cell";
    case CURSOR_WAIT:
        return "wait";
    case CURSOR_HAND:
        return "pointer";
    case CURSOR_SIZE_H:
        return "ew-resize";
    case CURSOR_SIZE_V:
        return "ns-resize";
    case CURSOR_MOVE:
        return "move";
    default:
        return "default";
    }
}

cairo_status_t read_png_bytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* src = static_cast<std::pair<const std::string*, size_t>*>(closure);
    if (length > src->first->size() - src->second) return CAIRO_STATUS_READ_ERROR;
    memcpy(out, src->first->data() + src->second, length);
    src->second += length;
    return CAIRO_STATUS_SUCCESS;
}

// The pointer shape of a cursor number: a standard shape, or the program's
// cursor resource of that number with its hot spot. Made once and kept.
GdkCursor* cursor_for(GdkDisplay* display, int cursor)
{
    static std::map<int, GdkCursor*> made;
    auto it = made.find(cursor);
    if (it != made.end()) return it->second;
    GdkCursor* c = nullptr;
    if (const ResImage* img = cursor >= 128 ? res_find_image_entry(RES_CURSOR, cursor) : nullptr) {
        if (const std::string* png = res_find_file(img->file)) {
            std::pair<const std::string*, size_t> src{png, 0};
            cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read_png_bytes, &src);
            if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
                c = gdk_cursor_new_from_surface(display, s, img->hot_x, img->hot_y);
            cairo_surface_destroy(s);
        }
    }
    if (!c) c = gdk_cursor_new_from_name(display, cursor_name(cursor));
    made[cursor] = c;
    return c;
}

bool is_top_kind(WIN_TYPE t)
{
    return t == W_TASK || t == W_DOC || t == W_PLAIN || t == W_DBL || t == W_NO_BORDER || t == WD_MODAL ||
           t == WD_MODELESS;
}

// The file chooser dialog that runs now, null when none.
GtkWidget* open_chooser = nullptr;

// Whether the desktop keeps a stacking list of its windows (a window
// manager that keeps a window's dialogs in front of it).
bool desktop_stacks()
{
    GdkScreen* screen = gdk_screen_get_default();
    GList* stack = screen ? gdk_screen_get_window_stack(screen) : nullptr;
    g_list_free_full(stack, g_object_unref);
    return stack != nullptr;
}

// Brings a window to the front with the keyboard. Without a window
// manager nobody keeps the dialogs that stand over it there: those that
// belong to it, and those that belong to no window (the converter's main
// dialog over its task window, which went behind the task window when a
// box closed), come up with it, as a window manager keeps them.
void bring_to_front(GtkWindow* w)
{
    gtk_window_present(w);
    if (desktop_stacks()) return;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t; t = t->next) {
        GtkWindow* d = GTK_WINDOW(t->data);
        GtkWindow* owner = gtk_window_get_transient_for(d);
        GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(d));
        if (d != w && gw && gtk_widget_get_visible(GTK_WIDGET(d)) &&
            gtk_window_get_window_type(d) == GTK_WINDOW_TOPLEVEL &&
            gtk_window_get_type_hint(d) == GDK_WINDOW_TYPE_HINT_DIALOG && (owner == w || !owner))
            gdk_window_raise(gw);
    }
    g_list_free(tops);
}

// A dialog of the desktop's (a question, a file or colour choice) is done:
// it goes, and the keyboard goes back to the window it belonged to, as a
// window manager would hand it back; without one the next keys would go
// to whatever lies under the pointer.
void close_desktop_dialog(GtkWidget* d)
{
    GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(d));
    if (owner) g_object_ref(owner);
    gtk_widget_destroy(d);
    if (!owner) return;
    if (gtk_widget_get_visible(GTK_WIDGET(owner))) bring_to_front(owner);
    g_object_unref(owner);
}

// Whether the OK of an open chooser stands: every file it names can be
// read. A name typed into it (GTK takes it whatever the filter shows, "~"
// standing for the home folder) may name no file, a folder or a file that
// cannot be read: the user is told why, in the system's words, and the
// chooser stays open. It closed, and nothing was taken and nothing said.
bool chosen_files_readable(GtkWidget* d)
{
    GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
    if (gtk_file_chooser_get_action(fc) != GTK_FILE_CHOOSER_ACTION_OPEN) return true;
    GSList* files = gtk_file_chooser_get_files(fc);
    std::string why;
    for (GSList* f = files; f && why.empty(); f = f->next) {
        GError* error = nullptr;
        if (GFileInputStream* in = g_file_read(G_FILE(f->data), nullptr, &error))
            g_object_unref(in);
        else
            why = error ? error->message : "?";
        g_clear_error(&error);
    }
    g_slist_free_full(files, g_object_unref);
    if (why.empty()) return true;
    xvt_dm_post_error("%s", prog(why.c_str()).c_str());
    return false;
}

// Runs a file chooser dialog: after "accept" with a file chosen, path is
// that file (as the program names files), on_chosen sees the chooser and
// the answer is true. The dialog is destroyed either way.
template <class F>
bool run_file_chooser(GtkWidget* d, std::string& path, F&& on_chosen)
{
    GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
    bool ok = false;
    open_chooser = d;
    gint answer = gtk_dialog_run(GTK_DIALOG(d));
    while (answer == GTK_RESPONSE_ACCEPT && !chosen_files_readable(d)) answer = gtk_dialog_run(GTK_DIALOG(d));
    open_chooser = nullptr;
    if (answer == GTK_RESPONSE_ACCEPT) {
        if (gchar* chosen = gtk_file_chooser_get_filename(fc)) {
            path = os_path_from_native(chosen);
            g_free(chosen);
            ok = true;
            on_chosen(fc);
        }
    }
    close_desktop_dialog(d);
    return ok;
}
bool run_file_chooser(GtkWidget* d, std::string& path)
{
    return run_file_chooser(d, path, [](GtkFileChooser*) {});
}

class GtkBackend : public XvtBackend {
  public:
    std::map<WINDOW, Shown> shown;
    std::map<long, guint> timers;
    std::map<std::string, std::string> clip;  // what we put on the clipboard

    ~GtkBackend() override
    {
        for (auto& [id, src] : timers) g_source_remove(src);
        for (auto& [w, s] : shown)
            if (s.top) gtk_widget_destroy(s.top);
    }

    void screen_size(int* width, int* height) override
    {
        *width = 1280;
        *height = 1024;
        GdkDisplay* d = gdk_display_get_default();
        if (!d) return;
        GdkMonitor* m = gdk_display_get_primary_monitor(d);
        if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
        if (!m) return;
        GdkRectangle r;
        gdk_monitor_get_geometry(m, &r);
        *width = r.width;
        *height = r.height;
    }

    void screen_resolution(int* hres, int* vres) override
    {
        // What the monitor reports of its size; without that the desktop's
        // font resolution, and 96 when neither is known.
        *hres = *vres = 96;
        GdkDisplay* d = gdk_display_get_default();
        if (!d) return;
        if (GdkScreen* sc = gdk_display_get_default_screen(d)) {
            double dpi = gdk_screen_get_resolution(sc);
            if (dpi > 0) *hres = *vres = (int)(dpi + 0.5);
        }
        GdkMonitor* m = gdk_display_get_primary_monitor(d);
        if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
        if (!m) return;
        GdkRectangle r;
        gdk_monitor_get_geometry(m, &r);
        int wmm = gdk_monitor_get_width_mm(m), hmm = gdk_monitor_get_height_mm(m);
        if (wmm > 0 && hmm > 0 && r.width > 0 && r.height > 0) {
            *hres = (int)(r.width * 25.4 / wmm + 0.5);
            *vres = (int)(r.height * 25.4 / hmm + 0.5);
        }
    }

    // ---------------------------------------------------------- windows

    Shown* find(WINDOW w)
    {
        auto it = shown.find(w);
        return it == shown.end() ? nullptr : &it->second;
    }

    void window_created(WINDOW w) override { ensure(w); }

    bool control_min_size(WINDOW w, int* width, int* height) override
    {
        Shown* s = find(w);
        if (!s || !s->widget) return false;
        int min_w = 0, nat_w = 0, min_h = 0, nat_h = 0;
        gtk_widget_get_preferred_width(s->widget, &min_w, &nat_w);
        gtk_widget_get_preferred_height(s->widget, &min_h, &nat_h);
        *width = min_w;
        *height = min_h;
        return true;
    }

    bool control_shown_rect(WINDOW w, RCT* r) override
    {
        Shown* s = find(w);
        XvtWin* x = xvt_live(w);
        Shown* p = s && x && x->parent ? find(xvt_handle(x->parent)) : nullptr;
        if (!s || !s->widget || !p || !p->area || !gtk_widget_get_realized(s->widget)) return false;
        int left = 0, top = 0;
        if (!gtk_widget_translate_coordinates(s->widget, p->area, 0, 0, &left, &top)) return false;
        GtkAllocation a;
        gtk_widget_get_allocation(s->widget, &a);
        *r = RCT{short(top), short(left), short(top + a.height), short(left + a.width)};
        return true;
    }

    bool list_entry_shown_rect(WINDOW w, int index, RCT* r) override
    {
        RCT list{};
        Shown* s = find(w);
        if (!control_shown_rect(w, &list) || !GTK_IS_SCROLLED_WINDOW(s->widget)) return false;
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(s->widget));
        GtkWidget* lb = view ? gtk_bin_get_child(GTK_BIN(view)) : nullptr;
        GtkListBoxRow* row = lb && GTK_IS_LIST_BOX(lb) ? gtk_list_box_get_row_at_index(GTK_LIST_BOX(lb), index) : nullptr;
        int left = 0, top = 0;
        if (!row || !gtk_widget_get_mapped(GTK_WIDGET(row)) ||
            !gtk_widget_translate_coordinates(GTK_WIDGET(row), view, 0, 0, &left, &top))
            return false;
        // The row in its list's visible part, whole.
        const int height = gtk_widget_get_allocated_height(GTK_WIDGET(row));
        if (top < 0 || top + height > gtk_widget_get_allocated_height(view)) return false;
        int vx = 0, vy = 0;
        gtk_widget_translate_coordinates(view, s->widget, 0, 0, &vx, &vy);
        *r = RCT{short(list.top + vy + top), short(list.left + vx + left), short(list.top + vy + top + height),
                 short(list.left + vx + left + gtk_widget_get_allocated_width(GTK_WIDGET(row)))};
        return true;
    }

    // Measured once in the font GTK gives its labels and buttons: the
    // letters' average width, rounded as the original platform rounds it,
    // and the height of a line.
    void dialog_base_units(int* cx, int* cy) override
    {
        static int width = 0, height = 0;
        if (!width) {
            GtkWidget* label = GTK_WIDGET(g_object_ref_sink(gtk_label_new("")));
            PangoLayout* layout =
                gtk_widget_create_pango_layout(label, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            g_object_unref(layout);
            g_object_unref(label);
            width = std::max(1, (w / 26 + 1) / 2);
            height = std::max(1, h);
        }
        *cx = width;
        *cy = height;
    }

    // The width of a text on one line in the widget's font.
    static int text_width(GtkWidget* wd, const std::string& utf8_text)
    {
        PangoLayout* layout = gtk_widget_create_pango_layout(wd, utf8_text.c_str());
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        return w;
    }

    // The frame and padding an entry puts around its text, across.
    static int entry_frame(GtkWidget* entry)
    {
        GtkStyleContext* sc = gtk_widget_get_style_context(entry);
        const GtkStateFlags state = gtk_style_context_get_state(sc);
        GtkBorder pad{}, border{};
        gtk_style_context_get_padding(sc, state, &pad);
        gtk_style_context_get_border(sc, state, &border);
        return pad.left + pad.right + border.left + border.right;
    }

    bool control_text_need(WINDOW w, int* width, int* height) override
    {
        Shown* s = find(w);
        XvtWin* x = xvt_live(w);
        if (!s || !s->widget || !x || !gtk_widget_get_realized(s->widget) || x->title.empty()) return false;
        GtkWidget* wd = s->widget;
        const int own_w = std::max(1, x->rect.right - x->rect.left);
        int min = 0, nat = 0, min_h = 0, nat_h = 0;
        switch (x->type) {
        case WC_PUSHBUTTON:
        case WC_CHECKBOX:
        case WC_RADIOBUTTON:
        case WC_GROUPBOX:
        case WC_LISTBUTTON:
        case WC_LISTEDIT:
            gtk_widget_get_preferred_width(wd, &min, &nat);
            gtk_widget_get_preferred_height_for_width(wd, own_w, &min_h, &nat_h);
            *width = nat;
            *height = min_h;
            return true;
        case WC_EDIT:
            *width = text_width(wd, utf8(x->title)) + entry_frame(wd);
            gtk_widget_get_preferred_height_for_width(wd, own_w, &min_h, &nat_h);
            *height = min_h;
            return true;
        case WC_TEXT:
            // A label wraps: the height it takes at its width tells whether
            // its text fits.
            *width = text_width(wd, plain_text(x->title));
            gtk_widget_get_preferred_height_for_width(wd, own_w, &min_h, &nat_h);
            *height = min_h;
            return true;
        default:
            return false;
        }
    }

    bool client_origin(WINDOW w, int* x, int* y) override
    {
        Shown* s = find(w);
        GtkWidget* area = s ? s->area : nullptr;
        GdkWindow* gw = area ? gtk_widget_get_window(area) : nullptr;
        if (!gw) return false;
        GtkAllocation a;
        gtk_widget_get_allocation(area, &a);
        int ox = 0, oy = 0;
        gdk_window_get_origin(gw, &ox, &oy);
        // A drawing area without a window of its own lies at its allocation
        // inside its parent's window.
        if (!gtk_widget_get_has_window(area)) ox += a.x, oy += a.y;
        *x = ox;
        *y = oy;
        return true;
    }

    Shown* ensure(WINDOW w)
    {
        if (Shown* s = find(w)) return s;
        XvtWin* x = xvt_live(w);
        if (!x) return nullptr;
        if (is_top_kind(x->type)) return make_top(w, x);
        if (xvt_is_control(x->type)) return make_control(w, x);
        return nullptr;
    }

    Shown* make_top(WINDOW w, XvtWin* x)
    {
        Shown& s = shown[w];
        s.win = w;
        s.top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // The model's place of a window is where its own area lies on the
        // screen, as the configure events tell it: a window is placed the
        // same way, its area at that point and a window manager's frame
        // round it. (By the frame's corner, a window put back where one
        // was would lie lower and further right by the frame's title bar
        // and border each time.)
        gtk_window_set_gravity(GTK_WINDOW(s.top), GDK_GRAVITY_STATIC);
        g_object_set_data(G_OBJECT(s.top), "xvt-win", w);
        s.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(s.top), s.box);
        GtkWidget* overlay = gtk_overlay_new();
        s.area = gtk_drawing_area_new();
        gtk_widget_set_can_focus(s.area, TRUE);
        gtk_widget_add_events(s.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                          GDK_KEY_PRESS_MASK | GDK_SCROLL_MASK);
        gtk_container_add(GTK_CONTAINER(overlay), s.area);
        s.fixed = gtk_fixed_new();
        gtk_style_context_add_class(gtk_widget_get_style_context(s.fixed), "xvt-placed");
        gtk_widget_set_halign(s.fixed, GTK_ALIGN_START);
        gtk_widget_set_valign(s.fixed, GTK_ALIGN_START);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), s.fixed);
        // The layer of controls spans from the corner to its farthest
        // control; its own window must not take the clicks meant for the
        // drawing area under it (the tool strip lies there), and the
        // controls in it keep their input: the window takes input only
        // where a control lies. (GTK's pass-through overlay lets the
        // clicks through, but not to every control: a list box in it
        // never saw its clicks.)
        g_signal_connect_after(s.fixed, "size-allocate", G_CALLBACK(on_controls_placed), nullptr);
        gtk_box_pack_end(GTK_BOX(s.box), with_scroll_bars(s, x, overlay), TRUE, TRUE, 0);

        // The drawing area's signals and the top window's.
        const struct {
            GtkWidget* widget;
            const char* signal;
            GCallback handler;
        } signals[] = {
            {s.area, "draw", G_CALLBACK(on_draw)},
            {s.area, "size-allocate", G_CALLBACK(on_size)},
            {s.area, "button-press-event", G_CALLBACK(on_button)},
            {s.area, "button-release-event", G_CALLBACK(on_button)},
            {s.area, "motion-notify-event", G_CALLBACK(on_motion)},
            {s.top, "key-press-event", G_CALLBACK(on_key)},
            {s.top, "scroll-event", G_CALLBACK(on_wheel)},
            {s.top, "delete-event", G_CALLBACK(on_delete)},
            {s.top, "configure-event", G_CALLBACK(on_configure)},
            {s.top, "window-state-event", G_CALLBACK(on_state)},
            {s.top, "focus-in-event", G_CALLBACK(on_focus)},
            {s.top, "focus-out-event", G_CALLBACK(on_focus)},
        };
        for (const auto& c : signals) g_signal_connect(c.widget, c.signal, c.handler, w);
        // (After GTK has moved its focus.)
        g_signal_connect_after(s.top, "set-focus", G_CALLBACK(on_set_focus), w);

        if (x->type == WD_MODAL || x->type == WD_MODELESS || x->type == W_DBL || x->type == W_NO_BORDER) {
            gtk_window_set_resizable(GTK_WINDOW(s.top), FALSE);
            if (GtkWindow* owner = parent_window(s.top)) gtk_window_set_transient_for(GTK_WINDOW(s.top), owner);
            if (x->type == WD_MODAL) gtk_window_set_modal(GTK_WINDOW(s.top), TRUE);
            if (x->type == W_NO_BORDER || x->title.empty()) gtk_window_set_decorated(GTK_WINDOW(s.top), FALSE);
            gtk_window_set_type_hint(GTK_WINDOW(s.top), GDK_WINDOW_TYPE_HINT_DIALOG);
        }
        if (x->type == W_TASK) {
            // Files dropped on the task window.
            static const GtkTargetEntry uri = {(gchar*)"text/uri-list", 0, 0};
            gtk_drag_dest_set(s.top, GTK_DEST_DEFAULT_ALL, &uri, 1, GDK_ACTION_COPY);
            g_signal_connect(s.top, "drag-data-received", G_CALLBACK(on_drop), w);
            // The task window opens at a sensible size; the program places it.
            int sw = 0, sh = 0;
            screen_size(&sw, &sh);
            gtk_window_set_default_size(GTK_WINDOW(s.top), sw * 8 / 10, sh * 8 / 10);
        }
        sync_top(s, x);
        return &s;
    }

    // The client area with the window's own scroll bars right of it and
    // below it, as its flags ask; the client area alone without them.
    GtkWidget* with_scroll_bars(Shown& s, XvtWin* x, GtkWidget* client)
    {
        if (!(x->flags & (WSF_HSCROLL | WSF_VSCROLL))) return client;
        GtkWidget* grid = gtk_grid_new();
        gtk_widget_set_hexpand(client, TRUE);
        gtk_widget_set_vexpand(client, TRUE);
        gtk_grid_attach(GTK_GRID(grid), client, 0, 0, 1, 1);
        if (x->flags & WSF_VSCROLL) {
            s.vbar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, nullptr);
            gtk_grid_attach(GTK_GRID(grid), s.vbar, 1, 0, 1, 1);
            g_signal_connect(s.vbar, "change-value", G_CALLBACK(on_window_scroll), s.win);
            g_signal_connect(s.vbar, "scroll-event", G_CALLBACK(on_bar_wheel), s.win);
        }
        if (x->flags & WSF_HSCROLL) {
            s.hbar = gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, nullptr);
            gtk_grid_attach(GTK_GRID(grid), s.hbar, 0, 1, 1, 1);
            g_signal_connect(s.hbar, "change-value", G_CALLBACK(on_window_scroll), s.win);
            g_signal_connect(s.hbar, "scroll-event", G_CALLBACK(on_bar_wheel), s.win);
        }
        return grid;
    }

    // The window's scroll bars show the model's range and position; the
    // thumb is as small as GTK draws it (the range stands for positions,
    // not for a share of the document).
    static void sync_window_bars(Shown& s, XvtWin* x)
    {
        const std::pair<GtkWidget*, const ScrollState*> bars[] = {{s.hbar, &x->hsbar}, {s.vbar, &x->vsbar}};
        for (const auto& [bar, state] : bars) {
            if (!bar) continue;
            GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(bar));
            gtk_adjustment_configure(a, state->pos, state->min, state->max, 1, 10, 0);
            gtk_widget_set_sensitive(bar, state->max > state->min);
        }
    }

    bool window_sbar_shown_rect(WINDOW w, WIN_TYPE bar, RCT* r) override
    {
        Shown* s = find(w);
        GtkWidget* wd = !s ? nullptr : bar == WC_HSCROLL ? s->hbar : bar == WC_VSCROLL ? s->vbar : nullptr;
        int left = 0, top = 0;
        if (!wd || !s->area || !gtk_widget_get_realized(wd) ||
            !gtk_widget_translate_coordinates(wd, s->area, 0, 0, &left, &top))
            return false;
        GtkAllocation a;
        gtk_widget_get_allocation(wd, &a);
        *r = RCT{short(top), short(left), short(top + a.height), short(left + a.width)};
        return true;
    }

    Shown* make_control(WINDOW w, XvtWin* x)
    {
        Shown* parent = x->parent ? ensure(xvt_handle(x->parent)) : nullptr;
        if (!parent || !parent->fixed) return nullptr;
        Shown& s = shown[w];
        s.win = w;
        GtkWidget* wd = nullptr;
        switch (x->type) {
        case WC_PUSHBUTTON:
            wd = gtk_button_new_with_mnemonic("");
            g_signal_connect(wd, "clicked", G_CALLBACK(on_click), w);
            break;
        case WC_CHECKBOX:
            wd = gtk_check_button_new_with_mnemonic("");
            g_signal_connect(wd, "toggled", G_CALLBACK(on_click), w);
            break;
        case WC_RADIOBUTTON: {
            // A radio button in the group the model gives it.
            GtkWidget* none = radio_none_of(w);
            wd = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(none), "");
            g_object_set_data_full(G_OBJECT(wd), "xvt-none", none, g_object_unref);
            g_signal_connect(wd, "clicked", G_CALLBACK(on_radio), w);
            break;
        }
        case WC_EDIT:
            wd = gtk_entry_new();
            // No minimum of characters: the field takes the width the
            // dialog gives it, not GTK's default of about twenty.
            gtk_entry_set_width_chars(GTK_ENTRY(wd), 1);
            g_signal_connect(wd, "changed", G_CALLBACK(on_entry), w);
            g_object_set_data(G_OBJECT(wd), "xvt-field", w);
            break;
        case WC_TEXTEDIT: {
            wd = gtk_scrolled_window_new(nullptr, nullptr);
            GtkWidget* tv = gtk_text_view_new();
            gtk_container_add(GTK_CONTAINER(wd), tv);
            g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(tv)), "changed", G_CALLBACK(on_textbuf), w);
            g_object_set_data(G_OBJECT(tv), "xvt-field", w);
            break;
        }
        case WC_LISTBUTTON:
        case WC_LISTEDIT:
            wd = x->type == WC_LISTEDIT ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
            g_signal_connect(wd, "changed", G_CALLBACK(on_combo), w);
            if (x->type == WC_LISTEDIT) g_object_set_data(G_OBJECT(gtk_bin_get_child(GTK_BIN(wd))), "xvt-field", w);
            break;
        case WC_LBOX: {
            wd = gtk_scrolled_window_new(nullptr, nullptr);
            GtkWidget* lb = gtk_list_box_new();
            // One click selects, a double click (or Enter) activates: the
            // program takes an activation for its list's double click.
            gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(lb), FALSE);
            gtk_container_add(GTK_CONTAINER(wd), lb);
            // Clicks go to the model, which selects as the program's lists
            // select (in a list of several choices a click turns an entry
            // on or off); the list shows what the model holds.
            // (Taken on the scrolled window, before the list's own gesture
            // sees them.)
            GtkGesture* press = gtk_gesture_multi_press_new(wd);
            gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
            gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), GDK_BUTTON_PRIMARY);
            g_signal_connect(press, "pressed", G_CALLBACK(on_list_press), w);
            g_object_set_data_full(G_OBJECT(wd), "xvt-press", press, g_object_unref);
            break;
        }
        case WC_GROUPBOX:
            wd = gtk_frame_new("");
            break;
        case WC_HSCROLL:
        case WC_VSCROLL:
            wd = gtk_scrollbar_new(x->type == WC_HSCROLL ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL,
                                   gtk_adjustment_new(0, 0, 100, 1, 10, 0));
            g_signal_connect(wd, "value-changed", G_CALLBACK(on_scroll), w);
            break;
        case WC_SLIDER:
            wd = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, gtk_adjustment_new(0, 0, 9, 1, 1, 0));
            gtk_scale_set_draw_value(GTK_SCALE(wd), FALSE);
            gtk_range_set_round_digits(GTK_RANGE(wd), 0);
            g_signal_connect(wd, "value-changed", G_CALLBACK(on_scroll), w);
            break;
        case WC_COLORPICKER:
            // The chooser's editor: the spectrum with its hue and entry.
            wd = gtk_color_chooser_widget_new();
            g_object_set(wd, "show-editor", TRUE, nullptr);
            gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(wd), FALSE);
            g_signal_connect(wd, "notify::rgba", G_CALLBACK(on_pick), w);
            break;
        case WC_ICON:
        case WC_PICTURE:
            // The program draws these into its window's pixels.
            shown.erase(w);
            return nullptr;
        case WC_TEXT:
        default:
            wd = gtk_label_new("");
            gtk_label_set_line_wrap(GTK_LABEL(wd), TRUE);
            gtk_label_set_xalign(GTK_LABEL(wd), 0);
            gtk_label_set_yalign(GTK_LABEL(wd), 0);
            break;
        }
        s.widget = wd;
        gtk_fixed_put(GTK_FIXED(parent->fixed), wd, x->rect.left, x->rect.top);
        sync_control(s, x);
        return &s;
    }

    // Every group of radio buttons holds a hidden button of its own that is
    // checked while the model checks none of the group (GTK keeps one
    // button of a group checked). It is made with the group's first radio
    // button; the others find it there. A reference for the caller.
    GtkWidget* radio_none_of(WINDOW radio)
    {
        const WINDOW first = xvt_radio_group_first(radio);
        const Shown* f = first && first != radio ? find(first) : nullptr;
        if (f && f->widget)
            if (auto* none = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(f->widget), "xvt-none")))
                return GTK_WIDGET(g_object_ref(none));
        return GTK_WIDGET(g_object_ref_sink(gtk_radio_button_new(nullptr)));
    }

    static std::string menu_signature(const std::vector<ResMenuNode>& nodes)
    {
        std::string sig;
        for (const ResMenuNode& n : nodes) {
            sig += std::to_string(n.tag) + "\x1f" + n.text + "\x1f" + (n.enabled ? "e" : "d") +
                   (n.checked ? "c" : "u") + (n.separator ? "s" : "") + "{" + menu_signature(n.children) + "}";
        }
        return sig;
    }

    GtkWidget* build_menu(WINDOW w, const std::vector<ResMenuNode>& nodes, bool bar)
    {
        GtkWidget* menu = bar ? gtk_menu_bar_new() : gtk_menu_new();
        for (const ResMenuNode& n : nodes) {
            GtkWidget* item;
            if (n.separator) {
                item = gtk_separator_menu_item_new();
            } else {
                // "Text\tShortcut": the shortcut stands at the right.
                size_t tab = n.text.find('\t');
                std::string text = n.text.substr(0, tab);
                // As on the original platform, a checkable item shows its
                // mark only while it is checked: an unchecked one (the
                // recent files' entries) shows no empty box.
                bool check = n.checkable && n.checked && n.children.empty();
                item = check ? gtk_check_menu_item_new() : gtk_menu_item_new();
                GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
                GtkWidget* label = gtk_label_new_with_mnemonic(menu_label(text).c_str());
                gtk_label_set_xalign(GTK_LABEL(label), 0);
                gtk_label_set_mnemonic_widget(GTK_LABEL(label), item);
                gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
                if (tab != std::string::npos) {
                    GtkWidget* keys = gtk_label_new(utf8(n.text.substr(tab + 1)).c_str());
                    gtk_style_context_add_class(gtk_widget_get_style_context(keys), "accelerator");
                    gtk_box_pack_end(GTK_BOX(box), keys, FALSE, FALSE, 0);
                }
                gtk_container_add(GTK_CONTAINER(item), box);
                if (check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), n.checked);
            }
            gtk_widget_set_sensitive(item, n.enabled);
            if (!n.children.empty()) {
                GtkWidget* sub = build_menu(w, n.children, false);
                g_signal_connect(sub, "show", G_CALLBACK(on_menu_shown), w);
                g_signal_connect(sub, "hide", G_CALLBACK(on_menu_hidden), w);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
            } else if (!n.separator) {
                g_object_set_data(G_OBJECT(item), "xvt-tag", (gpointer)(intptr_t)n.tag);
                g_signal_connect(item, "activate", G_CALLBACK(on_menu), w);
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        return menu;
    }

    // The height the menu bar of a top-level window takes, 0 without one.
    static int menu_height(const Shown& s)
    {
        if (!s.menubar) return 0;
        int least = 0, natural = 0;
        gtk_widget_get_preferred_height(s.menubar, &least, &natural);
        return natural;
    }

    // The task window appears once the program has placed it, after the
    // windows its start opened (the start picture, documents): those that
    // show come back in front of it, in their order. The task window is
    // not lowered behind them: that would put it behind other programs'
    // windows too.
    void own_windows_in_front(const Shown& task)
    {
        for (int i = 0, n = xvt_count_top_windows(); i < n; ++i) {
            Shown* s = find(xvt_get_top_window(i));
            if (s && s->top && s->top != task.top && gtk_widget_get_visible(s->top))
                if (GdkWindow* w = gtk_widget_get_window(s->top)) gdk_window_raise(w);
        }
    }

    void sync_top(Shown& s, XvtWin* x)
    {
        ++syncing;
        gtk_window_set_title(GTK_WINDOW(s.top), utf8(x->title).c_str());
        int cw = x->rect.right - x->rect.left, ch = x->rect.bottom - x->rect.top;
        if (!from_gtk) {
            if (x->type != W_TASK) {
                if (!s.free_size)
                    gtk_widget_set_size_request(s.area, cw > 0 ? cw : 1, ch > 0 ? ch : 1);
                else if (cw != s.w || ch != s.h)
                    resize_by(s, cw - s.w, ch - s.h);
                if (x->rect.left != s.placed_x || x->rect.top != s.placed_y)
                    gtk_window_move(GTK_WINDOW(s.top), x->rect.left, x->rect.top);
            } else if (!gtk_widget_get_visible(s.top)) {
                // The program places the task window before it is shown.
                // Its rectangle is the client area, below the menu bar.
                gtk_window_set_default_size(GTK_WINDOW(s.top), cw > 0 ? cw : 1, (ch > 0 ? ch : 1) + menu_height(s));
                gtk_window_move(GTK_WINDOW(s.top), x->rect.left, x->rect.top);
            } else if (!(x->flags & WSF_MAXIMIZED)) {
                // Shown, it goes where the program places it anew (the
                // window manager may have put it elsewhere when it appeared).
                if (x->rect.left != s.placed_x || x->rect.top != s.placed_y)
                    gtk_window_move(GTK_WINDOW(s.top), x->rect.left, x->rect.top);
                if (cw != s.w || ch != s.h)
                    gtk_window_resize(GTK_WINDOW(s.top), cw > 0 ? cw : 1, (ch > 0 ? ch : 1) + menu_height(s));
            }
            s.placed_x = x->rect.left, s.placed_y = x->rect.top;
        }
        sync_window_bars(s, x);
        std::string sig = menu_signature(x->menu);
        if (sig != s.menu_sig) {
            if (s.menubar) gtk_widget_destroy(s.menubar);
            s.menubar = nullptr;
            if (!x->menu.empty()) {
                s.menubar = build_menu(s.win, x->menu, true);
                gtk_box_pack_start(GTK_BOX(s.box), s.menubar, FALSE, FALSE, 0);
                gtk_widget_show_all(s.menubar);
            }
            s.menu_sig = sig;
        }
        if (GdkWindow* gw = gtk_widget_get_window(s.area)) {
            gdk_window_set_cursor(gw, cursor_for(gdk_window_get_display(gw), x->cursor));
        }
        // WSF_INVISIBLE only gives the first state (xvt_win_create): a window
        // made visible later is shown.
        bool show = x->visible;
        if (show && !gtk_widget_get_visible(s.top)) {
            if (x->type == W_TASK && (x->flags & WSF_MAXIMIZED)) gtk_window_maximize(GTK_WINDOW(s.top));
            gtk_widget_show_all(s.top);
            if (x->type == W_TASK) own_windows_in_front(s);
            // A document or tool window the user opened comes to the front
            // with the keyboard, in front of the window it was opened from
            // (the model gives it the focus as it opens).
            if (x->type == W_DOC) gtk_window_present(GTK_WINDOW(s.top));
            // Controls the model hides stay hidden.
            for (XvtWin* c : x->children)
                if (Shown* cs = find(xvt_handle(c)))
                    if (cs->widget) sync_control(*cs, c);
        } else if (!show && gtk_widget_get_visible(s.top)) {
            gtk_widget_hide(s.top);
        }
        gtk_widget_set_sensitive(s.top, x->enabled);
        --syncing;
    }

    void sync_control(Shown& s, XvtWin* x)
    {
        ++syncing;
        GtkWidget* wd = s.widget;
        int cw = x->rect.right - x->rect.left, ch = x->rect.bottom - x->rect.top;
        // A drop-down list's rectangle includes its open list (as on the
        // original platform); GTK's combo box opens its own list, so the
        // closed box keeps its natural height instead of covering what
        // lies below it.
        const bool combo = x->type == WC_LISTBUTTON || x->type == WC_LISTEDIT;
        gtk_widget_set_size_request(wd, cw > 0 ? cw : 1, combo ? -1 : ch > 0 ? ch : 1);
        if (GtkWidget* p = gtk_widget_get_parent(wd)) gtk_fixed_move(GTK_FIXED(p), wd, x->rect.left, x->rect.top);
        std::string text = utf8(x->title);
        switch (x->type) {
        case WC_PUSHBUTTON:
        case WC_CHECKBOX:
        case WC_RADIOBUTTON:
            sync_button(wd, x);
            break;
        case WC_EDIT:
            if (text != gtk_entry_get_text(GTK_ENTRY(wd))) gtk_entry_set_text(GTK_ENTRY(wd), text.c_str());
            gtk_editable_set_editable(GTK_EDITABLE(wd), !(x->flags & CTL_FLAG_READONLY));
            gtk_entry_set_visibility(GTK_ENTRY(wd), !(x->flags & CTL_FLAG_PASSWORD));
            break;
        case WC_TEXTEDIT:
            sync_text_view(wd, text);
            break;
        case WC_LISTBUTTON:
        case WC_LISTEDIT:
            sync_combo(s, x, text);
            break;
        case WC_LBOX:
            sync_list(s, x);
            break;
        case WC_GROUPBOX:
            gtk_frame_set_label(GTK_FRAME(wd), plain_text(x->title).c_str());
            break;
        case WC_COLORPICKER:
            sync_colour_picker(wd, x);
            break;
        case WC_SLIDER:
            sync_slider(wd, x);
            break;
        case WC_HSCROLL:
        case WC_VSCROLL: {
            GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(wd));
            gtk_adjustment_configure(a, x->sbar.pos, x->sbar.min, x->sbar.max + 1, 1, 10, 1);
            break;
        }
        default:
            sync_label(wd, x);
            break;
        }
        gtk_widget_set_sensitive(wd, x->enabled);
        gtk_widget_set_visible(wd, x->visible);
        if (x->visible) gtk_widget_show_all(wd);
        // The keyboard follows the program's focus: a field it gives the
        // focus takes what is typed next.
        if (x->visible && x->enabled && xvt_scr_get_focus_vobj() == s.win) focus_widget(wd, x->type);
        --syncing;
    }

    static void sync_button(GtkWidget* wd, XvtWin* x)
    {
        gtk_button_set_label(GTK_BUTTON(wd), mnemonic_text(x->title).c_str());
        gtk_button_set_use_underline(GTK_BUTTON(wd), TRUE);
        if (x->type == WC_RADIOBUTTON && !x->checked) {
            // Unchecked by the model: its group's hidden button takes
            // the check when this one has it.
            auto* none = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(wd), "xvt-none"));
            if (none && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(wd)))
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(none), TRUE);
        } else if (x->type != WC_PUSHBUTTON) {
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(wd), x->checked);
        }
        if (x->type == WC_PUSHBUTTON && x->is_default) {
            gtk_widget_set_can_default(wd, TRUE);
            gtk_style_context_add_class(gtk_widget_get_style_context(wd), "suggested-action");
        }
    }

    static void sync_text_view(GtkWidget* wd, const std::string& text)
    {
        GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(wd))));
        GtkTextIter a, e;
        gtk_text_buffer_get_bounds(b, &a, &e);
        gchar* have = gtk_text_buffer_get_text(b, &a, &e, FALSE);
        if (text != have) gtk_text_buffer_set_text(b, text.c_str(), -1);
        g_free(have);
    }

    void sync_combo(Shown& s, XvtWin* x, const std::string& text)
    {
        GtkWidget* wd = s.widget;
        GtkComboBoxText* cb = GTK_COMBO_BOX_TEXT(wd);
        if (x->type == WC_LISTBUTTON) owner_draw_combo(s, x);
        // The same entries are only drawn again: an open list stays open
        // while the program redraws what its entries show.
        std::string sig;
        int sel = -1;
        for (size_t i = 0; i < x->items.size(); ++i) {
            sig += x->items[i].text + '\x1f';
            if (x->items[i].selected && sel < 0) sel = (int)i;
        }
        sig += std::to_string(sel);
        const char* had = (const char*)g_object_get_data(G_OBJECT(cb), "xvt-entries");
        if (had && sig == had) {
            gtk_widget_queue_draw(wd);
        } else {
            gtk_combo_box_text_remove_all(cb);
            for (const XvtListItem& e : x->items) gtk_combo_box_text_append_text(cb, utf8(e.text).c_str());
            gtk_combo_box_set_active(GTK_COMBO_BOX(cb), sel);
            g_object_set_data_full(G_OBJECT(cb), "xvt-entries", g_strdup(sig.c_str()), g_free);
        }
        if (x->type == WC_LISTEDIT) gtk_entry_set_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(cb))), text.c_str());
    }

    static void sync_colour_picker(GtkWidget* wd, XvtWin* x)
    {
        GdkRGBA have;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(wd), &have);
        if (to_color(have) != x->picked) {
            GdkRGBA want{XVT_COLOR_GET_RED(x->picked) / 255.0, XVT_COLOR_GET_GREEN(x->picked) / 255.0,
                         XVT_COLOR_GET_BLUE(x->picked) / 255.0, 1.0};
            gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(wd), &want);
        }
    }

    // A mark under every step of the range.
    static void sync_slider(GtkWidget* wd, XvtWin* x)
    {
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(wd));
        const std::string range = std::to_string(x->sbar.min) + ".." + std::to_string(x->sbar.max);
        const char* marked = (const char*)g_object_get_data(G_OBJECT(wd), "morvek-marks");
        if (!marked || range != marked) {
            g_object_set_data_full(G_OBJECT(wd), "morvek-marks", g_strdup(range.c_str()), g_free);
            gtk_scale_clear_marks(GTK_SCALE(wd));
            for (int i = x->sbar.min; i <= x->sbar.max && i - x->sbar.min <= 100; ++i)
                gtk_scale_add_mark(GTK_SCALE(wd), i, GTK_POS_BOTTOM, nullptr);
        }
        gtk_adjustment_configure(a, x->sbar.pos, x->sbar.min, x->sbar.max, 1, 1, 0);
    }

    // A static text's mnemonic marks its field, as on the original
    // platform's dialogs.
    static void sync_label(GtkWidget* wd, XvtWin* x)
    {
        gtk_label_set_text_with_mnemonic(GTK_LABEL(wd), mnemonic_text(x->title).c_str());
        if (x->back != COLOR_INVALID) paint_background(wd, x->back);
        if (x->flags & CTL_FLAG_CENTER)
            gtk_label_set_justify(GTK_LABEL(wd), GTK_JUSTIFY_CENTER), gtk_label_set_xalign(GTK_LABEL(wd), 0.5f);
        if (x->flags & CTL_FLAG_RIGHT) gtk_label_set_xalign(GTK_LABEL(wd), 1.0f);
    }

    static void focus_widget(GtkWidget* wd, WIN_TYPE type)
    {
        GtkWidget* target = wd;
        if (type == WC_LISTEDIT)
            target = gtk_bin_get_child(GTK_BIN(wd));
        else if (type == WC_LBOX || type == WC_TEXTEDIT)
            target = gtk_bin_get_child(GTK_BIN(wd));
        if (GTK_IS_VIEWPORT(target)) target = gtk_bin_get_child(GTK_BIN(target));
        if (target && gtk_widget_get_can_focus(target) && !gtk_widget_has_focus(target)) gtk_widget_grab_focus(target);
    }

    // A text with a background colour of its own (colour swatches).
    static void paint_background(GtkWidget* wd, COLOR back)
    {
        char css[96];
        std::snprintf(css, sizeof css, "label { background-color: #%02x%02x%02x; }", XVT_COLOR_GET_RED(back),
                      XVT_COLOR_GET_GREEN(back), XVT_COLOR_GET_BLUE(back));
        auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(wd), "xvt-back"));
        if (!provider) {
            provider = gtk_css_provider_new();
            gtk_style_context_add_provider(gtk_widget_get_style_context(wd), GTK_STYLE_PROVIDER(provider),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            g_object_set_data_full(G_OBJECT(wd), "xvt-back", provider, g_object_unref);
        }
        gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    }

    // An owner-drawn drop-down list: its field and its list show each
    // entry as a picture that the program draws (once set, for the
    // widget's life).
    void owner_draw_combo(Shown& s, XvtWin* x)
    {
        GtkWidget* wd = s.widget;
        if (!(x->flags & CTL_FLAG_OWNER_DRAW) || xvt_list_item_height(s.win) <= 0 ||
            g_object_get_data(G_OBJECT(wd), "xvt-owner-draw"))
            return;
        gtk_cell_layout_clear(GTK_CELL_LAYOUT(wd));
        GtkCellRenderer* cell = gtk_cell_renderer_pixbuf_new();
        gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(wd), cell, TRUE);
        gtk_cell_layout_set_cell_data_func(GTK_CELL_LAYOUT(wd), cell, on_combo_cell, s.win, nullptr);
        g_object_set_data(G_OBJECT(wd), "xvt-owner-draw", (gpointer)1);
    }

    static void on_combo_cell(GtkCellLayout*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter,
                              gpointer data)
    {
        WINDOW ctl = (WINDOW)data;
        XvtCtlView v;
        const int h = xvt_list_item_height(ctl);
        GtkTreePath* path = gtk_tree_model_get_path(model, iter);
        const int index = path && gtk_tree_path_get_depth(path) > 0 ? gtk_tree_path_get_indices(path)[0] : -1;
        if (path) gtk_tree_path_free(path);
        if (h <= 0 || !xvt_ctl_view(ctl, &v)) {
            g_object_set(cell, "surface", nullptr, nullptr);
            return;
        }
        // As wide as the field leaves beside its arrow.
        const int w = std::max(8, v.rect.right - v.rect.left - 40);
        cairo_surface_t* pic = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(pic);
        RCT r{0, 0, (short)h, (short)w};
        xvt_list_draw_entry(ctl, cr, index, r, 0);
        cairo_destroy(cr);
        g_object_set(cell, "surface", pic, nullptr);
        cairo_surface_destroy(pic);
    }

    // A list's rows are made anew only when its entries changed; otherwise
    // the rows show the model's selection (the one selected last is
    // scrolled into view) and owner-drawn rows are drawn again.
    void sync_list(Shown& s, XvtWin* x)
    {
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(s.widget));
        GtkListBox* lb = GTK_LIST_BOX(gtk_bin_get_child(GTK_BIN(view)));
        gtk_list_box_set_selection_mode(lb, (x->flags & CTL_FLAG_MULTIPLE) ? GTK_SELECTION_MULTIPLE
                                                                           : GTK_SELECTION_SINGLE);
        const int item_height = xvt_list_item_height(s.win);
        std::string sig = std::to_string(item_height) + '\x1e' + x->ctl_font.family + '\x1e' +
                          std::to_string(x->ctl_font.size) + '\x1e' + std::to_string(x->ctl_font.style) + '\x1e';
        for (const XvtListItem& e : x->items) sig += e.text + '\x1f';
        const char* had = static_cast<const char*>(g_object_get_data(G_OBJECT(lb), "xvt-entries"));
        if (!had || sig != had) {
            GList* rows = gtk_container_get_children(GTK_CONTAINER(lb));
            for (GList* r = rows; r; r = r->next) gtk_widget_destroy(GTK_WIDGET(r->data));
            g_list_free(rows);
            for (size_t i = 0; i < x->items.size(); ++i) {
                GtkWidget* l;
                if (item_height > 0) {
                    // The program draws the entry.
                    l = gtk_drawing_area_new();
                    gtk_widget_set_size_request(l, -1, item_height);
                    g_object_set_data(G_OBJECT(l), "xvt-index", (gpointer)(intptr_t)i);
                    g_signal_connect(l, "draw", G_CALLBACK(on_draw_row), s.win);
                } else {
                    l = gtk_label_new(utf8(x->items[i].text).c_str());
                    gtk_label_set_xalign(GTK_LABEL(l), 0);
                    set_list_font(GTK_LABEL(l), x->ctl_font);
                }
                gtk_list_box_insert(lb, l, -1);
                gtk_widget_show_all(GTK_WIDGET(gtk_list_box_get_row_at_index(lb, (int)i)));
            }
            g_object_set_data_full(G_OBJECT(lb), "xvt-entries", g_strdup(sig.c_str()), g_free);
        }
        GtkListBoxRow* shown = nullptr;
        for (size_t i = 0; i < x->items.size(); ++i) {
            GtkListBoxRow* row = gtk_list_box_get_row_at_index(lb, (int)i);
            if (!row) break;
            const bool want = x->items[i].selected;
            if (want != (gtk_list_box_row_is_selected(row) != FALSE)) {
                if (want)
                    gtk_list_box_select_row(lb, row), shown = row;
                else
                    gtk_list_box_unselect_row(lb, row);
            }
            if (item_height > 0) gtk_widget_queue_draw(GTK_WIDGET(row));
        }
        if (shown) scroll_to_row(view, lb, shown);
    }

    static void scroll_to_row(GtkWidget* view, GtkListBox* lb, GtkListBoxRow* row)
    {
        GtkAdjustment* adj = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
        int y = 0;
        if (!adj || !gtk_widget_translate_coordinates(GTK_WIDGET(row), GTK_WIDGET(lb), 0, 0, nullptr, &y)) return;
        gtk_adjustment_clamp_page(adj, y, y + gtk_widget_get_allocated_height(GTK_WIDGET(row)));
    }

    // A press on a list (once or twice in a row): the entry under the
    // pointer.
    static void on_list_press(GtkGestureMultiPress* press, gint times, gdouble x, gdouble y, gpointer data)
    {
        gtk_gesture_set_state(GTK_GESTURE(press), GTK_EVENT_SEQUENCE_CLAIMED);
        GtkWidget* sw = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(press));
        GtkWidget* lb = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(sw))));
        gtk_widget_grab_focus(lb);
        int lx = 0, ly = 0;
        if (!gtk_widget_translate_coordinates(sw, lb, int(x), int(y), &lx, &ly)) return;
        GtkListBoxRow* row = gtk_list_box_get_row_at_y(GTK_LIST_BOX(lb), ly);
        if (!row || syncing || times > 2) return;
        xvt_input_list_select((WINDOW)data, gtk_list_box_row_get_index(row), times == 2);
        run_events();
    }

    static gboolean on_draw_row(GtkWidget* area, cairo_t* cr, gpointer data)
    {
        WINDOW ctl = (WINDOW)data;
        const int index = (int)(intptr_t)g_object_get_data(G_OBJECT(area), "xvt-index");
        RCT r{0, 0, (short)gtk_widget_get_allocated_height(area), (short)gtk_widget_get_allocated_width(area)};
        xvt_list_draw_entry(ctl, cr, index, r, xvt_list_is_sel(ctl, index) ? unsigned(XVT_ODS_SELECTED) : 0u);
        return TRUE;
    }

    void list_drop_down(WINDOW w, bool open) override
    {
        Shown* s = find(w);
        if (!s || !s->widget || !GTK_IS_COMBO_BOX(s->widget)) return;
        if (open) {
            gtk_widget_grab_focus(s->widget);
            gtk_combo_box_popup(GTK_COMBO_BOX(s->widget));
        } else {
            gtk_combo_box_popdown(GTK_COMBO_BOX(s->widget));
        }
    }

    void window_activate(WINDOW w) override
    {
        Shown* s = find(w);
        if (s && s->top) bring_to_front(GTK_WINDOW(s->top));
    }

    // A display the program cannot ask (not X) cannot tell: the caller
    // goes by its own focus, never by a guess that the keyboard left.
    bool desktop_keyboard(WINDOW* top) override
    {
        GdkWindow* holder = nullptr;
        if (!gtk_keyboard_holder(&holder)) return false;
        *top = NULL_WIN;
        for (const auto& [w, s] : shown)
            if (holder && s.top && gtk_widget_get_window(s.top) == holder) *top = w;
        return true;
    }

    void window_changed(WINDOW w) override
    {
        XvtWin* x = xvt_live(w);
        Shown* s = ensure(w);
        if (!x || !s) return;
        if (s->top)
            sync_top(*s, x);
        else if (s->widget)
            sync_control(*s, x);
    }

    void window_destroyed(WINDOW w) override
    {
        auto it = shown.find(w);
        if (it == shown.end()) return;
        GtkWidget* wd = it->second.top ? it->second.top : it->second.widget;
        shown.erase(it);
        // A control goes with its window's GtkWindow.
        if (wd && GTK_IS_WIDGET(wd)) gtk_widget_destroy(wd);
    }

    // A window the program raised comes to the front with the keyboard; with
    // a window manager it decides, without one the window takes the input
    // focus itself. Not while a modal dialog runs: that stays in front.
    void window_raised(WINDOW w) override
    {
        Shown* s = find(w);
        if (!s || !s->top || modal_depth > 0 || !gtk_widget_get_visible(s->top)) return;
        bring_to_front(GTK_WINDOW(s->top));
    }

    void pixels_changed(WINDOW w, const RCT& r) override
    {
        Shown* s = find(w);
        if (s && s->area) gtk_widget_queue_draw_area(s->area, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    // ---------------------------------------------------------- loops

    void run_app() override
    {
        run_events();
        xvt_app_run_at_rest();
        // The application ends when it is destroyed or its task window is gone.
        while (xvt_app_running() && xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)) {
            iterate();
            run_events();
            xvt_app_run_at_rest();
        }
    }

    void run_modal(WINDOW dlg) override
    {
        ++modal_depth;
        run_events();
        while (xvt_vobj_is_valid(dlg) && xvt_app_running()) {
            iterate();
            run_events();
        }
        --modal_depth;
    }
    int modal_depth = 0;

    // Whether what GLib dispatches now was dispatched by one of the loops
    // above, which run the model's queue right after it (a message box or
    // a file chooser runs GTK's own loop, which does not).
    bool in_own_iteration() const { return !own_iterations.empty() && own_iterations.back() == g_main_depth(); }

    // One iteration of GLib's loop (waiting for an event with block), its
    // dispatch depth noted for in_own_iteration.
    void iterate(bool block = true)
    {
        own_iterations.push_back(g_main_depth() + 1);
        gtk_main_iteration_do(block);
        own_iterations.pop_back();
    }
    std::vector<int> own_iterations;

    // The program works or waits outside GLib's loop (a plot job's output
    // to a slow device, a long piece of work): what the desktop has ready
    // goes through GTK meanwhile, so that the windows take the user's
    // input (a stop button, Escape, a close box), paint, and answer the
    // state report. At most every few milliseconds (the writers ask at
    // every tenth point of a job), a bounded number of GLib's iterations.
    //
    // The pointer is first held as the model holds it: work started by a
    // button's release (which let the pointer go in the model) runs before
    // the handler of that release returns, and the desktop's hold would
    // otherwise keep every click of the work's own windows (the print's
    // "Abbrechen") for the window of that button.
    void pump() override
    {
        const gint64 now = g_get_monotonic_time();
        if (pumping || now - last_pump < PUMP_EVERY_US) return;
        last_pump = now;
        pumping = true;
        sync_grab();
        for (int i = 0; i < PUMP_ITERATIONS_MAX && gtk_events_pending(); ++i) iterate(false);
        pumping = false;
    }
    static constexpr gint64 PUMP_EVERY_US = 5000;
    static constexpr int PUMP_ITERATIONS_MAX = 64;
    gint64 last_pump = 0;
    bool pumping = false;

    // ---------------------------------------------------------- message boxes

    // The window a dialog or message box belongs to, which a window manager
    // keeps below it: the program's window in front of its others on the
    // desktop, so that the new one stands in front of all of them (a window
    // manager keeps a dialog in front of its own window only, and the
    // window in front may be another one of the program's: a dialog that
    // floats over the window with the keyboard, such as the converter's main
    // dialog over its task window, or a file chooser that asks). Without a
    // window manager to tell the order, the shown top-level window that
    // holds the focus (the document it serves), else the task window; the
    // task window is not raised so, which would cover the documents.
    GtkWindow* parent_window(GtkWidget* except = nullptr)
    {
        if (GtkWindow* front = front_window(except)) return front;
        WINDOW top = xvt_scr_get_focus_vobj();
        while (top && xvt_vobj_get_parent(top) && xvt_vobj_get_type(xvt_vobj_get_parent(top)) != W_SCREEN &&
               xvt_vobj_get_type(xvt_vobj_get_parent(top)) != W_TASK)
            top = xvt_vobj_get_parent(top);
        for (WINDOW w : {top, (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)}) {
            Shown* t = w ? find(w) : nullptr;
            if (t && t->top && t->top != except && gtk_widget_get_visible(t->top)) return GTK_WINDOW(t->top);
        }
        return nullptr;
    }

    // The program's shown window in front of its others, as the window
    // manager stacks them; null without one (the desktop then keeps no
    // stacking list).
    static GtkWindow* front_window(GtkWidget* except)
    {
        GdkScreen* screen = gdk_screen_get_default();
        GList* stack = screen ? gdk_screen_get_window_stack(screen) : nullptr;
        GtkWindow* front = nullptr;
        for (GList* l = g_list_last(stack); l && !front; l = l->prev) {
            gpointer widget = nullptr;
            gdk_window_get_user_data(GDK_WINDOW(l->data), &widget);
            if (widget && widget != except && GTK_IS_WINDOW(widget) && gtk_widget_get_visible(GTK_WIDGET(widget)) &&
                gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_TOPLEVEL)
                front = GTK_WINDOW(widget);
        }
        g_list_free_full(stack, g_object_unref);
        return front;
    }

    int ask(const char* b1, const char* b2, const char* b3, const char* message, int cancel) override
    {
        GtkWidget* d = gtk_message_dialog_new(parent_window(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                              "%s", utf8(message ? message : "").c_str());
        gtk_window_set_title(GTK_WINDOW(d), utf8(xvt_box_title(true)).c_str());
        const char* b[3] = {b1, b2, b3};
        for (int i = 0; i < 3; ++i)
            if (b[i] && *b[i]) gtk_dialog_add_button(GTK_DIALOG(d), utf8(b[i]).c_str(), i + 1);
        gtk_dialog_set_default_response(GTK_DIALOG(d), 1);
        int r = gtk_dialog_run(GTK_DIALOG(d));
        close_desktop_dialog(d);
        // Escape and the close box: the answer that changes nothing.
        if (r < 1 || r > 3) r = cancel;
        return r;
    }

    void message(Note kind, const char* text) override
    {
        GtkMessageType t = kind == NOTE ? GTK_MESSAGE_INFO : kind == WARNING ? GTK_MESSAGE_WARNING : GTK_MESSAGE_ERROR;
        GtkWidget* d = gtk_message_dialog_new(parent_window(), GTK_DIALOG_MODAL, t, GTK_BUTTONS_OK, "%s",
                                              utf8(text ? text : "").c_str());
        gtk_window_set_title(GTK_WINDOW(d), utf8(xvt_box_title(false)).c_str());
        gtk_dialog_run(GTK_DIALOG(d));
        close_desktop_dialog(d);
    }

    bool string_prompt(const char* text, std::string& inout) override
    {
        GtkWidget* d = gtk_dialog_new_with_buttons(utf8(xvt_box_title(false)).c_str(), parent_window(),
                                                   GTK_DIALOG_MODAL, gtk_word("_OK"), GTK_RESPONSE_OK,
                                                   gtk_word("_Cancel"), GTK_RESPONSE_CANCEL, nullptr);
        GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(d));
        gtk_container_add(GTK_CONTAINER(area), gtk_label_new(utf8(text ? text : "").c_str()));
        GtkWidget* e = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(e), utf8(inout).c_str());
        gtk_entry_set_activates_default(GTK_ENTRY(e), TRUE);
        gtk_container_add(GTK_CONTAINER(area), e);
        gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
        gtk_widget_show_all(d);
        bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
        if (ok) inout = prog(gtk_entry_get_text(GTK_ENTRY(e)));
        close_desktop_dialog(d);
        return ok;
    }

    // ---------------------------------------------------------- choosers

    // Files whose extension is the type, without regard to case.
    static gboolean has_type(const GtkFileFilterInfo* info, gpointer data)
    {
        const char* type = static_cast<const char*>(data);
        const char* name = info->display_name ? info->display_name : info->filename;
        if (!name) return FALSE;
        const char* dot = std::strrchr(name, '.');
        return dot && g_ascii_strcasecmp(dot + 1, type) == 0;
    }

    bool file_dialog(bool save, const char* message, const std::string& type, std::string& path) override
    {
        GtkWidget* d = gtk_file_chooser_dialog_new(
            utf8(message ? message : "").c_str(), parent_window(),
            save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, gtk_word("_Cancel"),
            GTK_RESPONSE_CANCEL, gtk_word(save ? "_Save" : "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
        gtk_file_chooser_set_local_only(fc, TRUE);
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        const std::string name = start_in_folder(fc, path);
        if (save && !name.empty()) gtk_file_chooser_set_current_name(fc, utf8(name).c_str());
        if (!save && !name.empty()) gtk_file_chooser_set_filename(fc, os_path_to_native(path).c_str());
        if (!type.empty()) {
            GtkFileFilter* f = gtk_file_filter_new();
            gtk_file_filter_set_name(f, utf8("*." + type).c_str());
            gtk_file_filter_add_custom(f, GTK_FILE_FILTER_DISPLAY_NAME, has_type, g_strdup(type.c_str()), g_free);
            gtk_file_chooser_add_filter(fc, f);
        }
        GtkFileFilter* all = gtk_file_filter_new();
        gtk_file_filter_set_name(all, own_text(TXT_ALL_FILES, "Alle Dateien").c_str());
        gtk_file_filter_add_pattern(all, "*");
        gtk_file_chooser_add_filter(fc, all);
        return run_file_chooser(d, path);
    }

    // Files that match one of a filter's patterns, without regard to case.
    static gboolean matches_patterns(const GtkFileFilterInfo* info, gpointer data)
    {
        const char* name = info->display_name ? info->display_name : info->filename;
        if (!name) return FALSE;
        const std::string program_name = prog(name);
        const std::string patterns = static_cast<const char*>(data);
        size_t from = 0;
        while (from <= patterns.size()) {
            size_t semi = patterns.find(';', from);
            std::string one = patterns.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
            if (!one.empty() && os_name_matches(one.c_str(), program_name.c_str())) return TRUE;
            if (semi == std::string::npos) break;
            from = semi + 1;
        }
        return FALSE;
    }

    // The chooser opens in the folder of the path; the path's file name.
    static std::string start_in_folder(GtkFileChooser* fc, const std::string& path)
    {
        const size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
        if (!dir.empty()) gtk_file_chooser_set_current_folder(fc, os_path_to_native(dir).c_str());
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // A filter of the program's patterns ("*.a;*.b") added to the chooser.
    static GtkFileFilter* add_pattern_filter(GtkFileChooser* fc, const std::string& description, const char* patterns)
    {
        GtkFileFilter* ff = gtk_file_filter_new();
        gtk_file_filter_set_name(ff, utf8(description).c_str());
        gtk_file_filter_add_custom(ff, GTK_FILE_FILTER_DISPLAY_NAME, matches_patterns, g_strdup(patterns), g_free);
        gtk_file_chooser_add_filter(fc, ff);
        return ff;
    }

    bool open_dialog(const char* title, const std::vector<Filter>& filters, int& index, std::string& path) override
    {
        // The buttons in the program's language, from GTK's own translations.
        GtkWidget* d =
            gtk_file_chooser_dialog_new(utf8(title ? title : "").c_str(), parent_window(), GTK_FILE_CHOOSER_ACTION_OPEN,
                                        gtk_word("_Cancel"), GTK_RESPONSE_CANCEL, gtk_word("_Open"),
                                        GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
        gtk_file_chooser_set_local_only(fc, TRUE);
        start_in_folder(fc, path);
        std::vector<GtkFileFilter*> made;
        for (const Filter& f : filters) made.push_back(add_pattern_filter(fc, f.description, f.patterns.c_str()));
        if (index >= 0 && size_t(index) < made.size()) gtk_file_chooser_set_filter(fc, made[size_t(index)]);
        return run_file_chooser(d, path, [&](GtkFileChooser* chooser) {
            GtkFileFilter* in_use = gtk_file_chooser_get_filter(chooser);
            for (size_t i = 0; i < made.size(); ++i)
                if (made[i] == in_use) index = int(i);
        });
    }

    // The program's full chooser: filters, multiple selection, the preview
    // area (a drawing area the program paints) with its check box and the
    // extra list as the chooser's extra widget.
    struct ChooserRun {
        XvtFileChooser* fc;
        GtkFileChooser* chooser;
        GtkWidget* preview;
        GtkWidget* check;
        GtkWidget* path = nullptr;  // the text of the path row
        GtkWidget* dialog = nullptr;
        const std::vector<GtkFileFilter*>* made = nullptr;
    };

    // A label of the program's text just before a part of the chooser (in
    // its box).
    static void label_before(GtkWidget* part, const std::string& text)
    {
        GtkWidget* box = part ? gtk_widget_get_parent(part) : nullptr;
        if (text.empty() || !box || !GTK_IS_BOX(box)) return;
        gint at = 0;
        gtk_container_child_get(GTK_CONTAINER(box), part, "position", &at, nullptr);
        GtkWidget* label = gtk_label_new_with_mnemonic(mnemonic_text(text).c_str());
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), part);
        gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(box), label, at);
        gtk_widget_show(label);
    }

    // The chooser's own parts in the program's words: the file name's
    // label, and labels before the filter list and the folder bar. `own`
    // holds the program's added controls.
    static void label_chooser_parts(GtkWidget* dialog, const XvtFileChooser& x, GtkWidget* own)
    {
        GtkWidget *name = nullptr, *filters = nullptr, *folder = nullptr;
        gtk_each_widget(dialog, [&](GtkWidget* w) {
            if (GTK_IS_LABEL(w) && GTK_IS_ENTRY(gtk_label_get_mnemonic_widget(GTK_LABEL(w)))) name = w;
            if (GTK_IS_COMBO_BOX(w) && !filters && !(own && gtk_widget_is_ancestor(w, own))) filters = w;
            if (!folder && std::strcmp(G_OBJECT_TYPE_NAME(w), "GtkPathBar") == 0) folder = w;
        });
        if (name && !x.name_label.empty())
            gtk_label_set_text_with_mnemonic(GTK_LABEL(name), mnemonic_text(x.name_label).c_str());
        label_before(filters, x.type_label);
        label_before(folder, x.folder_label);
    }

    // A selection the desktop's chooser made itself (its folder's first
    // file, as it shows the folder), with no input of the user's behind it,
    // is taken back. The chooser runs inside the handling of the key or
    // click that called it, which stays the current event until the user
    // gives one of their own (data: that event's time).
    static void chooser_own_selection(GtkFileChooser* fc, gpointer called_at)
    {
        const guint32 now = gtk_get_current_event_time();
        if (now != GDK_CURRENT_TIME && now != GPOINTER_TO_UINT(called_at)) return;
        gtk_file_chooser_unselect_all(fc);  // (nothing more is reported when nothing was selected)
    }

    static void chooser_selection(GtkFileChooser* fc, gpointer data)
    {
        auto* run = static_cast<ChooserRun*>(data);
        if (run->preview || !run->fc->selection_changed) return;  // the preview's update reports it
        chooser_selected(*run->fc, fc);
        run->fc->selection_changed(run->fc->paths.empty() ? std::string() : run->fc->paths.front());
    }
    ChooserRun* chooser_run_ = nullptr;

    static gboolean chooser_draw(GtkWidget* w, cairo_t* cr, gpointer data)
    {
        auto* run = static_cast<ChooserRun*>(data);
        if (run->fc->draw_preview)
            run->fc->draw_preview(cr, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w));
        return TRUE;
    }
    static void chooser_update_preview(GtkFileChooser* fc, gpointer data)
    {
        auto* run = static_cast<ChooserRun*>(data);
        gchar* name = gtk_file_chooser_get_preview_filename(fc);
        const std::string path = name && !g_file_test(name, G_FILE_TEST_IS_DIR) ? os_path_from_native(name) : "";
        g_free(name);
        gtk_file_chooser_set_preview_widget_active(fc, run->fc->preview_on);
        chooser_selected(*run->fc, fc);
        if (run->fc->selection_changed) run->fc->selection_changed(path);
    }
    static void chooser_folder_changed(GtkFileChooser* fc, gpointer data)
    {
        auto* run = static_cast<ChooserRun*>(data);
        gchar* name = gtk_file_chooser_get_current_folder(fc);
        const std::string folder = name ? os_path_from_native(name) : "";
        g_free(name);
        if (run->fc->folder_changed) run->fc->folder_changed(folder);
    }
    static void chooser_toggled(GtkToggleButton* b, gpointer data)
    {
        auto* run = static_cast<ChooserRun*>(data);
        run->fc->preview_on = gtk_toggle_button_get_active(b);
        gtk_file_chooser_set_preview_widget_active(run->chooser, run->fc->preview_on);
        if (run->fc->preview_toggled) run->fc->preview_toggled(run->fc->preview_on);
    }
    static void chooser_extra_changed(GtkComboBox* c, gpointer data)
    {
        static_cast<ChooserRun*>(data)->fc->extra_selection = gtk_combo_box_get_active(c);
    }
    static gboolean chooser_tick(gpointer data)
    {
        auto* run = static_cast<ChooserRun*>(data);
        if (run->fc->tick) run->fc->tick();
        return G_SOURCE_CONTINUE;
    }

    // The chooser's dialog with the program's button texts, opened in the
    // folder of the path given.
    GtkWidget* new_chooser(const XvtFileChooser& x)
    {
        const char* ok_text = !x.ok_text.empty() ? x.ok_text.c_str()
                              : x.save           ? gtk_word("_Save")
                                                 : gtk_word("_Open");
        const std::string ok_label = x.ok_text.empty() ? std::string(ok_text) : mnemonic_text(ok_text);
        const std::string cancel_label =
            x.cancel_text.empty() ? std::string(gtk_word("_Cancel")) : mnemonic_text(x.cancel_text);
        GtkWidget* d = gtk_file_chooser_dialog_new(utf8(x.title).c_str(), parent_window(),
                                                   x.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                                   cancel_label.c_str(), GTK_RESPONSE_CANCEL, ok_label.c_str(),
                                                   GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
        gtk_file_chooser_set_local_only(fc, TRUE);
        gtk_file_chooser_set_do_overwrite_confirmation(fc, x.save);
        gtk_file_chooser_set_select_multiple(fc, x.multiple && !x.save);
        const std::string name = start_in_folder(fc, x.path);
        if (x.save && !name.empty()) gtk_file_chooser_set_current_name(fc, utf8(name).c_str());
        return d;
    }

    // The preview area and its check box.
    static void add_chooser_preview(ChooserRun& run, GtkWidget* extra)
    {
        const XvtFileChooser& x = *run.fc;
        GtkFileChooser* fc = run.chooser;
        run.preview = gtk_drawing_area_new();
        gtk_widget_set_size_request(run.preview, x.preview_width, x.preview_height);
        gtk_widget_set_valign(run.preview, GTK_ALIGN_START);
        g_signal_connect(run.preview, "draw", G_CALLBACK(chooser_draw), &run);
        gtk_file_chooser_set_preview_widget(fc, run.preview);
        gtk_file_chooser_set_use_preview_label(fc, FALSE);
        gtk_file_chooser_set_preview_widget_active(fc, x.preview_on);
        g_signal_connect(fc, "update-preview", G_CALLBACK(chooser_update_preview), &run);
        g_signal_connect(fc, "current-folder-changed", G_CALLBACK(chooser_folder_changed), &run);
        run.check = gtk_check_button_new_with_mnemonic(mnemonic_text(x.preview_text).c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(run.check), x.preview_on);
        g_signal_connect(run.check, "toggled", G_CALLBACK(chooser_toggled), &run);
        gtk_box_pack_start(GTK_BOX(extra), run.check, FALSE, FALSE, 0);
    }

    // The extra list with its label.
    static void add_chooser_list(ChooserRun& run, GtkWidget* extra)
    {
        const XvtFileChooser& x = *run.fc;
        GtkWidget* label = gtk_label_new_with_mnemonic(mnemonic_text(x.extra_label).c_str());
        gtk_box_pack_start(GTK_BOX(extra), label, FALSE, FALSE, 0);
        GtkWidget* combo = gtk_combo_box_text_new();
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), combo);
        for (const std::string& item : x.extra_items)
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), utf8(item).c_str());
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), x.extra_selection);
        g_signal_connect(combo, "changed", G_CALLBACK(chooser_extra_changed), &run);
        gtk_box_pack_start(GTK_BOX(extra), combo, FALSE, FALSE, 0);
    }

    // The chosen file's folder, in a row of its own.
    static void add_chooser_path_row(ChooserRun& run, GtkWidget* extra)
    {
        const XvtFileChooser& x = *run.fc;
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        gtk_box_pack_start(GTK_BOX(row), gtk_label_new(utf8(x.path_label).c_str()), FALSE, FALSE, 0);
        run.path = gtk_label_new(utf8(x.path_text).c_str());
        gtk_label_set_ellipsize(GTK_LABEL(run.path), PANGO_ELLIPSIZE_START);
        gtk_box_pack_start(GTK_BOX(row), run.path, TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(extra), row, TRUE, TRUE, 0);
        gtk_box_reorder_child(GTK_BOX(extra), row, 0);
    }

    static void add_chooser_option(ChooserRun& run, GtkWidget* extra)
    {
        const XvtFileChooser& x = *run.fc;
        GtkWidget* option = gtk_check_button_new_with_mnemonic(mnemonic_text(x.option_text).c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(option), x.option_on);
        g_signal_connect(option, "toggled", G_CALLBACK(chooser_option), &run);
        gtk_box_pack_start(GTK_BOX(extra), option, FALSE, FALSE, 0);
    }

    // The program's added parts in one box; false when it asks for none.
    static bool add_chooser_parts(ChooserRun& run, GtkWidget* extra)
    {
        const XvtFileChooser& x = *run.fc;
        bool any_extra = false;
        if (!x.preview_text.empty() && !x.save) add_chooser_preview(run, extra), any_extra = true;
        if (!x.extra_label.empty()) add_chooser_list(run, extra), any_extra = true;
        if (!x.path_label.empty()) add_chooser_path_row(run, extra), any_extra = true;
        if (!x.option_text.empty()) add_chooser_option(run, extra), any_extra = true;
        return any_extra;
    }

    // Runs the dialog until it is cancelled or an OK holds.
    static bool run_chooser(XvtFileChooser& x, GtkWidget* d, const std::vector<GtkFileFilter*>& made)
    {
        bool ok = false;
        for (;;) {
            ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT;
            if (x.may_close) {
                // The program may need a moment (a preview being loaded):
                // the dialog stays up and the answer is asked again.
                int waited = 0;
                while (!x.may_close(ok) && waited < 10000) {
                    g_usleep(20000);
                    waited += 20;
                    while (gtk_events_pending()) gtk_main_iteration();
                }
            }
            if (ok && !chosen_files_readable(d)) continue;
            if (ok) ok = chooser_take(x, GTK_FILE_CHOOSER(d), made);
            // An OK the program has dealt with keeps the dialog open.
            if (!ok || !x.accepted || x.accepted()) break;
        }
        return ok;
    }

    bool file_chooser(XvtFileChooser& x) override
    {
        GtkWidget* d = new_chooser(x);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
        std::vector<GtkFileFilter*> made;
        for (const XVT_FILE_FILTER& f : x.filters)
            made.push_back(add_pattern_filter(fc, f.description ? f.description : "", f.patterns ? f.patterns : "*"));
        if (size_t(x.filter_index) < made.size()) gtk_file_chooser_set_filter(fc, made[size_t(x.filter_index)]);

        ChooserRun run{&x, fc, nullptr, nullptr};
        GtkWidget* extra = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        const bool any_extra = add_chooser_parts(run, extra);
        run.dialog = d;
        run.made = &made;
        if (x.user_selects)
            g_signal_connect(fc, "selection-changed", G_CALLBACK(chooser_own_selection),
                             GUINT_TO_POINTER(gtk_get_current_event_time()));
        g_signal_connect(fc, "selection-changed", G_CALLBACK(chooser_selection), &run);
        g_signal_connect(fc, "notify::filter", G_CALLBACK(chooser_filter), &run);
        g_signal_connect(fc, "current-folder-changed", G_CALLBACK(chooser_keep_folder), &run);
        gtk_dialog_set_response_sensitive(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT, x.ok_enabled);
        if (any_extra) {
            gtk_widget_show_all(extra);
            gtk_file_chooser_set_extra_widget(fc, extra);
        } else {
            g_object_ref_sink(extra);
            g_object_unref(extra);
        }
        gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
        label_chooser_parts(d, x, any_extra ? extra : nullptr);
        chooser_run_ = &run;
        open_chooser = d;
        const guint tick = g_timeout_add(50, chooser_tick, &run);
        const bool ok = run_chooser(x, d, made);
        g_source_remove(tick);
        chooser_run_ = nullptr;
        open_chooser = nullptr;
        close_desktop_dialog(d);
        return ok;
    }

    // The chosen files and the filter in use: false without a file.
    static bool chooser_take(XvtFileChooser& x, GtkFileChooser* fc, const std::vector<GtkFileFilter*>& made)
    {
        chooser_selected(x, fc);
        if (x.paths.empty()) return false;
        x.path = x.paths.front();
        GtkFileFilter* in_use = gtk_file_chooser_get_filter(fc);
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == in_use) x.filter_index = int(i);
        return true;
    }

    static void chooser_selected(XvtFileChooser& x, GtkFileChooser* fc)
    {
        x.paths.clear();
        GSList* names = gtk_file_chooser_get_filenames(fc);
        for (GSList* n = names; n; n = n->next) {
            if (!g_file_test(static_cast<const char*>(n->data), G_FILE_TEST_IS_DIR))
                x.paths.push_back(os_path_from_native(static_cast<const char*>(n->data)));
            g_free(n->data);
        }
        g_slist_free(names);
    }

    static void chooser_filter(GObject*, GParamSpec*, gpointer data)
    {
        auto* run = static_cast<ChooserRun*>(data);
        GtkFileFilter* in_use = gtk_file_chooser_get_filter(run->chooser);
        for (size_t i = 0; run->made && i < run->made->size(); ++i)
            if ((*run->made)[i] == in_use && int(i) != run->fc->filter_index) {
                run->fc->filter_index = int(i);
                if (run->fc->filter_changed) run->fc->filter_changed();
            }
    }

    // A folder the program holds the chooser to.
    static void chooser_keep_folder(GtkFileChooser* fc, gpointer data)
    {
        auto* run = static_cast<ChooserRun*>(data);
        const XvtFileChooser& x = *run->fc;
        if (!x.folder_locked || x.folder.empty()) return;
        gchar* now = gtk_file_chooser_get_current_folder(fc);
        const std::string want = os_path_to_native(x.folder);
        const bool away = !now || want != now;
        g_free(now);
        if (away) gtk_file_chooser_set_current_folder(fc, want.c_str());
    }

    static void chooser_option(GtkToggleButton* b, gpointer data)
    {
        static_cast<ChooserRun*>(data)->fc->option_on = gtk_toggle_button_get_active(b);
    }

    bool shown_chooser(XvtChooserView& v) override { return gtk_probe_chooser_view(open_chooser, v); }

    bool input_view(XvtInputView& v) override { return gtk_probe_input_view(v); }

    // GTK's own texts in the language: its messages follow LANGUAGE under
    // the language's locale, or under a UTF-8 locale of no language where
    // the language's locale is not installed. Numbers are written as the
    // program writes them (LC_NUMERIC stays "C").
    void set_locale(const std::string& locale) override
    {
        bool set = false;
        for (const std::string& name : {locale + ".UTF-8", locale + ".utf8", locale})
            if (!set && std::setlocale(LC_MESSAGES, name.c_str())) set = true;
        if (!set) std::setlocale(LC_MESSAGES, "C.UTF-8");
        g_setenv("LANGUAGE", locale.substr(0, locale.find_first_of("_.@")).c_str(), TRUE);
    }

    void chooser_preview_changed() override
    {
        if (chooser_run_ && chooser_run_->preview) gtk_widget_queue_draw(chooser_run_->preview);
    }

    void chooser_texts_changed() override
    {
        ChooserRun* run = chooser_run_;
        if (!run) return;
        const XvtFileChooser& x = *run->fc;
        if (run->path) gtk_label_set_text(GTK_LABEL(run->path), utf8(x.path_text).c_str());
        if (run->dialog) gtk_dialog_set_response_sensitive(GTK_DIALOG(run->dialog), GTK_RESPONSE_ACCEPT, x.ok_enabled);
        if (!x.folder.empty()) {
            gchar* now = gtk_file_chooser_get_current_folder(run->chooser);
            const std::string want = os_path_to_native(x.folder);
            if (!now || want != now) gtk_file_chooser_set_current_folder(run->chooser, want.c_str());
            g_free(now);
        }
    }

    bool dir_dialog(const char* title, std::string& path) override
    {
        GtkWidget* d = gtk_file_chooser_dialog_new(utf8(title ? title : "").c_str(), parent_window(),
                                                   GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                   gtk_word("_Cancel"), GTK_RESPONSE_CANCEL,
                                                   gtk_word("_Select"), GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
        gtk_file_chooser_set_local_only(fc, TRUE);
        if (!path.empty()) gtk_file_chooser_set_current_folder(fc, os_path_to_native(path).c_str());
        return run_file_chooser(d, path);
    }

    bool color_dialog(COLOR& color) override
    {
        GtkWidget* d = gtk_color_chooser_dialog_new(own_text(TXT_COLOUR, "Farbe").c_str(), parent_window());
        GtkColorChooser* cc = GTK_COLOR_CHOOSER(d);
        gtk_color_chooser_set_use_alpha(cc, FALSE);
        GdkRGBA rgba{XVT_COLOR_GET_RED(color) / 255.0, XVT_COLOR_GET_GREEN(color) / 255.0,
                     XVT_COLOR_GET_BLUE(color) / 255.0, 1.0};
        gtk_color_chooser_set_rgba(cc, &rgba);
        bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
        if (ok) {
            gtk_color_chooser_get_rgba(cc, &rgba);
            auto byte = [](double v) { return (int)std::lround(std::clamp(v, 0.0, 1.0) * 255.0); };
            color = XVT_MAKE_COLOR(byte(rgba.red), byte(rgba.green), byte(rgba.blue));
        }
        close_desktop_dialog(d);
        return ok;
    }

    bool modifiers(unsigned* state) override
    {
        GdkDisplay* d = gdk_display_get_default();
        GdkKeymap* km = d ? gdk_keymap_get_for_display(d) : nullptr;
        if (!km) return false;
        const guint m = gdk_keymap_get_modifier_state(km);
        *state = ((m & GDK_SHIFT_MASK) ? XVT_MOD_SHIFT : 0u) | ((m & GDK_CONTROL_MASK) ? XVT_MOD_CONTROL : 0u) |
                 ((m & GDK_MOD1_MASK) ? XVT_MOD_ALT : 0u);
        return true;
    }

    bool pointer_in(WINDOW w, PNT* where) override
    {
        Shown* s = find(w);
        GdkWindow* gw = s && s->area ? gtk_widget_get_window(s->area) : nullptr;
        GdkDisplay* d = gdk_display_get_default();
        GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
        GdkDevice* dev = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!gw || !dev || !gtk_widget_get_mapped(s->area)) return false;
        // Over one of this window's own parts, not over another window.
        GdkWindow* under = gdk_device_get_window_at_position(dev, nullptr, nullptr);
        if (!under || gdk_window_get_toplevel(under) != gdk_window_get_toplevel(gw)) return false;
        int x = 0, y = 0;
        gdk_window_get_device_position(gw, dev, &x, &y, nullptr);
        if (x < 0 || y < 0 || x >= gtk_widget_get_allocated_width(s->area) ||
            y >= gtk_widget_get_allocated_height(s->area))
            return false;
        *where = PNT{(short)y, (short)x};
        return true;
    }

    void beep() override
    {
        if (GdkDisplay* d = gdk_display_get_default()) gdk_display_beep(d);
    }

    // ---------------------------------------------------------- timers

    static gboolean on_timer(gpointer data)
    {
        xvt_input_timer((long)(intptr_t)data);
        run_events();
        return G_SOURCE_CONTINUE;
    }

    void timer_started(long id, long interval) override
    {
        timer_stopped(id);
        timers[id] = g_timeout_add((guint)(interval > 0 ? interval : 1), on_timer, (gpointer)(intptr_t)id);
    }

    void timer_stopped(long id) override
    {
        auto it = timers.find(id);
        if (it == timers.end()) return;
        g_source_remove(it->second);
        timers.erase(it);
    }

    // ---------------------------------------------------------- clipboard

    // The program's own formats travel under their names; text as text.
    static std::string target_of(const std::string& format)
    {
        return format == "TEXT" ? "UTF8_STRING" : "application/x-morvek7-" + format;
    }

    static void clip_get(GtkClipboard*, GtkSelectionData* sel, guint info, gpointer)
    {
        if (!self) return;
        auto it = self->clip.begin();
        std::advance(it, (long)info < (long)self->clip.size() ? (long)info : 0);
        if (it == self->clip.end()) return;
        if (it->first == "TEXT") {
            std::string t = utf8(it->second);
            gtk_selection_data_set_text(sel, t.c_str(), (gint)t.size());
        } else {
            gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8, (const guchar*)it->second.data(),
                                   (gint)it->second.size());
        }
    }

    bool publishing = false;  // our own new data replace our old ones

    // Another owner took the clipboard: what we offered is gone.
    static void clip_clear(GtkClipboard*, gpointer)
    {
        if (self && !self->publishing) self->clip.clear();
    }

    void publish()
    {
        GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        std::vector<std::string> names;
        std::vector<GtkTargetEntry> targets;
        for (auto& [f, d] : clip) names.push_back(target_of(f));
        guint i = 0;
        for (auto& n : names) targets.push_back(GtkTargetEntry{(gchar*)n.c_str(), 0, i++});
        publishing = true;
        if (targets.empty())
            gtk_clipboard_clear(cb);
        else
            gtk_clipboard_set_with_data(cb, targets.data(), (guint)targets.size(), clip_get, clip_clear, nullptr);
        publishing = false;
    }

    void cb_clear() override
    {
        clip.clear();
        publish();
    }

    void (*clip_watch)() = nullptr;
    gulong clip_watch_id = 0;
    // The targets the clipboard's owner offers, as last reported: asking
    // for them waits for the owner, so they are fetched when it changes
    // and kept.
    std::set<std::string> clip_targets;

    static void on_targets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer)
    {
        if (!self) return;
        self->clip_targets.clear();
        for (gint i = 0; atoms && i < n; ++i) {
            gchar* name = gdk_atom_name(atoms[i]);
            if (name) self->clip_targets.insert(name);
            g_free(name);
        }
        if (self->clip_watch) self->clip_watch();
    }

    static void on_owner_change(GtkClipboard* cb, GdkEvent*, gpointer)
    {
        gtk_clipboard_request_targets(cb, on_targets, nullptr);
    }

    void cb_watch(void (*fn)()) override
    {
        clip_watch = fn;
        GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (fn && !clip_watch_id && cb) {
            clip_watch_id = g_signal_connect(cb, "owner-change", G_CALLBACK(on_owner_change), nullptr);
            gtk_clipboard_request_targets(cb, on_targets, nullptr);
        }
    }

    bool cb_has(const std::string& f) override
    {
        // What this program put there is known at once.
        if (!clip.empty()) return clip.count(f) > 0;
        if (f == "TEXT") {
            for (const char* t : {"UTF8_STRING", "STRING", "TEXT", "text/plain", "text/plain;charset=utf-8"})
                if (clip_targets.count(t)) return true;
            return false;
        }
        return clip_targets.count(target_of(f)) > 0;
    }

    void cb_put(const std::string& f, const std::string& d) override
    {
        clip[f] = d;
        publish();
    }

    bool cb_get(const std::string& f, std::string& d) override
    {
        GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (f == "TEXT") {
            gchar* t = gtk_clipboard_wait_for_text(cb);
            if (!t) return false;
            d = prog(t);
            g_free(t);
            return true;
        }
        // Only a target the owner lists: some owners answer any target
        // with what they hold.
        const GdkAtom target = gdk_atom_intern(target_of(f).c_str(), FALSE);
        if (!gtk_clipboard_wait_is_target_available(cb, target)) return false;
        GtkSelectionData* s = gtk_clipboard_wait_for_contents(cb, target);
        if (!s) return false;
        gint len = gtk_selection_data_get_length(s);
        const guchar* p = gtk_selection_data_get_data(s);
        bool ok = len >= 0 && p;
        if (ok) d.assign((const char*)p, (size_t)len);
        gtk_selection_data_free(s);
        return ok;
    }

    // ---------------------------------------------------------- signals

    static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data)
    {
        if (cairo_surface_t* s = xvt_win_surface((WINDOW)data)) {
            cairo_surface_flush(s);
            cairo_set_source_surface(cr, s, 0, 0);
            cairo_paint(cr);
        }
        return TRUE;
    }

    // The layer of controls takes input where its shown controls that take
    // clicks lie.
    static void on_controls_placed(GtkWidget* fixed, GdkRectangle*, gpointer)
    {
        GdkWindow* gw = gtk_widget_get_window(fixed);
        GtkWidget* parent = gtk_widget_get_parent(fixed);
        if (!gw || (parent && gw == gtk_widget_get_window(parent))) return;
        cairo_region_t* input = cairo_region_create();
        GList* kids = gtk_container_get_children(GTK_CONTAINER(fixed));
        for (GList* k = kids; k; k = k->next) {
            GtkWidget* c = GTK_WIDGET(k->data);
            // Texts and group frames take no clicks: what lies under them
            // (a picture the program draws) gets them.
            if (!gtk_widget_get_visible(c) || GTK_IS_LABEL(c) || GTK_IS_FRAME(c)) continue;
            GtkAllocation a;
            gtk_widget_get_allocation(c, &a);
            const cairo_rectangle_int_t r{a.x, a.y, a.width, a.height};
            cairo_region_union_rectangle(input, &r);
        }
        g_list_free(kids);
        gdk_window_input_shape_combine_region(gw, input, 0, 0);
        cairo_region_destroy(input);
    }

    // The window, client area and all, larger or smaller by dw, dh.
    static void resize_by(Shown& s, int dw, int dh)
    {
        int tw = 0, th = 0;
        gtk_window_get_size(GTK_WINDOW(s.top), &tw, &th);
        gtk_window_resize(GTK_WINDOW(s.top), std::max(1, tw + dw), std::max(1, th + dh));
    }

    // Once a window the user sizes has shown at its first size: it keeps
    // that size, and its drawing area only the small minimum.
    static gboolean free_the_size(gpointer data)
    {
        WINDOW w = (WINDOW)data;
        Shown* s = self ? self->find(w) : nullptr;
        if (!s || s->free_size || !gtk_widget_get_visible(s->top)) return G_SOURCE_REMOVE;
        s->free_size = true;
        int tw = 0, th = 0;
        gtk_window_get_size(GTK_WINDOW(s->top), &tw, &th);
        gtk_window_resize(GTK_WINDOW(s->top), tw, th);
        gtk_widget_set_size_request(s->area, FREE_AREA_MIN_WIDTH, FREE_AREA_MIN_HEIGHT);
        return G_SOURCE_REMOVE;
    }

    static void on_size(GtkWidget*, GdkRectangle* a, gpointer data)
    {
        WINDOW w = (WINDOW)data;
        Shown* s = self ? self->find(w) : nullptr;
        if (!s) return;
        s->w = a->width;
        s->h = a->height;
        if (!s->free_size && user_sized(xvt_live(w))) g_idle_add(free_the_size, w);
        RCT r;
        xvt_vobj_get_outer_rect(w, &r);
        if (xvt_rect_get_width(&r) == a->width && xvt_rect_get_height(&r) == a->height) return;
        RCT n{r.top, r.left, (short)(r.top + a->height), (short)(r.left + a->width)};
        ++from_gtk;
        xvt_vobj_move(w, &n);
        --from_gtk;
        run_events();
    }

    static gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer data)
    {
        WINDOW w = (WINDOW)data;
        if (!xvt_vobj_is_valid(w)) return FALSE;
        RCT r;
        xvt_vobj_get_outer_rect(w, &r);
        if (Shown* s = self ? self->find(w) : nullptr) s->placed_x = e->x, s->placed_y = e->y;
        if (r.left == e->x && r.top == e->y) return FALSE;
        RCT n{(short)e->y, (short)e->x, (short)(e->y + xvt_rect_get_height(&r)),
              (short)(e->x + xvt_rect_get_width(&r))};
        ++from_gtk;
        xvt_vobj_move(w, &n);
        --from_gtk;
        return FALSE;
    }

    static gboolean on_state(GtkWidget*, GdkEventWindowState* e, gpointer data)
    {
        if (XvtWin* x = xvt_live((WINDOW)data)) {
            if (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED)
                x->flags |= WSF_MAXIMIZED;
            else
                x->flags &= ~WSF_MAXIMIZED;
        }
        return FALSE;
    }

    static gboolean on_focus(GtkWidget*, GdkEventFocus* e, gpointer data)
    {
        WINDOW w = (WINDOW)data;
        if (e->in)
            xvt_input_focus(w);
        else {
            EVENT ev{};
            ev.type = E_FOCUS;
            ev.v.active = false;
            xvt_input_event(w, ev);
        }
        run_events();
        return FALSE;
    }

    static gboolean on_button(GtkWidget* area, GdkEventButton* e, gpointer data)
    {
        if (e->type == GDK_2BUTTON_PRESS || e->type == GDK_3BUTTON_PRESS) {
            if (e->type == GDK_3BUTTON_PRESS) return TRUE;
        }
        gtk_widget_grab_focus(area);
        EVENT ev{};
        ev.type = e->type == GDK_BUTTON_RELEASE  ? E_MOUSE_UP
                  : e->type == GDK_2BUTTON_PRESS ? E_MOUSE_DBL
                                                 : E_MOUSE_DOWN;
        ev.v.mouse.where = PNT{(short)e->y, (short)e->x};
        ev.v.mouse.button = e->button == 3 ? 1 : e->button == 2 ? 2 : 0;
        ev.v.mouse.shift = e->state & GDK_SHIFT_MASK;
        ev.v.mouse.control = e->state & GDK_CONTROL_MASK;
        ev.v.mouse.alt = e->state & GDK_MOD1_MASK;
        xvt_input_event((WINDOW)data, ev);
        run_events();
        return TRUE;
    }

    static gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer data)
    {
        EVENT ev{};
        ev.type = E_MOUSE_MOVE;
        ev.v.mouse.where = PNT{(short)e->y, (short)e->x};
        ev.v.mouse.shift = e->state & GDK_SHIFT_MASK;
        ev.v.mouse.control = e->state & GDK_CONTROL_MASK;
        ev.v.mouse.alt = e->state & GDK_MOD1_MASK;
        xvt_input_event((WINDOW)data, ev);
        run_events();
        return TRUE;
    }

    // The program's code of a key (0 when it has none) and the key it was
    // taken from.
    static int program_key(GtkWidget* top, const GdkEventKey* e, guint* keyval)
    {
        guint kv = e->keyval;
        // With Control or Alt a key means itself: Shift is a modifier then,
        // not a second level of the key (Ctrl+Shift+1 is not Ctrl+!).
        if ((e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) && (e->state & GDK_SHIFT_MASK)) {
            guint base = 0;
            if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gtk_widget_get_display(top)),
                                                    e->hardware_keycode, (GdkModifierType)(e->state & ~GDK_SHIFT_MASK),
                                                    e->group, &base, nullptr, nullptr, nullptr) &&
                base)
                kv = base;
        }
        *keyval = kv;
        int k = 0;
        if (kv == GDK_KEY_KP_Add)
            k = K_KP_ADD;
        else if (kv == GDK_KEY_KP_Subtract)
            k = K_KP_SUBTRACT;
        else
            k = key_code(kv, gdk_keyval_to_unicode(kv));
        if ((e->state & GDK_CONTROL_MASK) && k >= 'a' && k <= 'z') k -= 32;
        // Home and End reach the start and end of the line; with Control,
        // of the whole text.
        if (!(e->state & GDK_CONTROL_MASK) && (k == K_HOME || k == K_END)) k = k == K_HOME ? K_LHOME : K_LEND;
        return k;
    }

    // A key that a text field of a window with a menu bar leaves to the
    // window: a shortcut of its menu that is none of the field's own
    // (typing, and with Control its clipboard and select-all keys).
    static bool window_key(WINDOW w, int k, const GdkEventKey* e)
    {
        const bool control = e->state & GDK_CONTROL_MASK;
        const bool alt = e->state & GDK_MOD1_MASK;
        if (!k || (!control && !alt && (k < K_F1 || k > K_F12))) return false;
        if (control && (k == 'A' || k == 'C' || k == 'V' || k == 'X')) return false;
        return xvt_input_is_accelerator(w, k, e->state & GDK_SHIFT_MASK, control, alt);
    }

    static gboolean on_key(GtkWidget* top, GdkEventKey* e, gpointer data)
    {
        guint kv = 0;
        int k = program_key(top, e, &kv);
        // Text fields take their own typing; Return in a field presses the
        // dialog's default button, except in a colour picker's field,
        // where it takes the colour typed. A document window's shortcuts
        // reach the window from its fields too.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
        const bool picker = focus && gtk_widget_get_ancestor(focus, GTK_TYPE_COLOR_CHOOSER_WIDGET);
        if (focus && (GTK_IS_ENTRY(focus) || GTK_IS_TEXT_VIEW(focus)) && e->keyval != GDK_KEY_Escape &&
            !((e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter) && GTK_IS_ENTRY(focus) && !picker) &&
            !window_key((WINDOW)data, k, e))
            return FALSE;
        // Alt with a letter: the access keys of the menu bar and of the
        // dialog's controls first; one that nobody there has goes to the
        // program (a panel's items have theirs).
        if ((e->state & GDK_MOD1_MASK) && !(e->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK))) {
            if (gtk_window_mnemonic_activate(GTK_WINDOW(top), gdk_keyval_to_lower(e->keyval), GDK_MOD1_MASK))
                return TRUE;
            if (!gdk_keyval_to_unicode(e->keyval)) return FALSE;
        }
        if (!k) {
            // A character that the program's code page lacks cannot be
            // typed here: the user hears so.
            if (gdk_keyval_to_unicode(kv) != 0) {
                xvt_scr_beep();
                return TRUE;
            }
            return FALSE;
        }
        // The keyboard is in use: the control with the focus shows it.
        gtk_window_set_focus_visible(GTK_WINDOW(top), TRUE);
        WINDOW w = (WINDOW)data;
        WINDOW target = w;
        XvtWin* x = xvt_live(w);
        if (x && (x->type == WD_MODAL || x->type == WD_MODELESS)) {
            if (WINDOW f = xvt_scr_get_focus_vobj()) target = f;
        }
        xvt_input_key(target, k, e->state & GDK_SHIFT_MASK, e->state & GDK_CONTROL_MASK, e->state & GDK_MOD1_MASK);
        run_events();
        return TRUE;
    }

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
    {
        // The close box asks the program; it decides whether the window goes.
        EVENT ev{};
        ev.type = E_CLOSE;
        xvt_input_event((WINDOW)data, ev);
        run_events();
        return TRUE;
    }

    static void on_menu(GtkMenuItem* item, gpointer data)
    {
        if (syncing) return;
        MENU_TAG tag = (MENU_TAG)(intptr_t)g_object_get_data(G_OBJECT(item), "xvt-tag");
        GdkModifierType mods = (GdkModifierType)0;
        gtk_get_current_event_state(&mods);
        // The native hook sees the command first (the help commands).
        if (xvt_win_native_message((WINDOW)data, NM_COMMAND, tag, 0) != 0)
            xvt_input_menu((WINDOW)data, tag, mods & GDK_SHIFT_MASK, mods & GDK_CONTROL_MASK);
        run_events();
    }

    static void on_drop(GtkWidget*, GdkDragContext* ctx, gint, gint, GtkSelectionData* sel, guint, guint time,
                        gpointer data)
    {
        XvtDropFiles files;
        if (gchar** uris = gtk_selection_data_get_uris(sel)) {
            for (gchar** u = uris; *u; ++u)
                if (gchar* f = g_filename_from_uri(*u, nullptr, nullptr)) {
                    files.paths.push_back(os_path_from_native(f));
                    g_free(f);
                }
            g_strfreev(uris);
        }
        gtk_drag_finish(ctx, !files.paths.empty(), FALSE, time);
        if (files.paths.empty()) return;
        // The native hook makes the task window's user event of it.
        xvt_win_native_message((WINDOW)data, NM_DROPFILES, 0, reinterpret_cast<intptr_t>(&files));
        run_events();
    }

    // The mouse wheel: a notch turned away from the user is a positive
    // turn, as on the original platform; sideways wheels are the
    // toolkit's.
    static gboolean on_wheel(GtkWidget*, GdkEventScroll* e, gpointer data)
    {
        long delta = 0;
        if (e->direction == GDK_SCROLL_UP) delta = NM_WHEEL_DELTA;
        if (e->direction == GDK_SCROLL_DOWN) delta = -NM_WHEEL_DELTA;
        if (e->direction == GDK_SCROLL_SMOOTH && e->delta_y != 0)
            delta = e->delta_y < 0 ? NM_WHEEL_DELTA : -NM_WHEEL_DELTA;
        if (!delta) return FALSE;
        unsigned mods = 0;
        if (e->state & GDK_SHIFT_MASK) mods |= XVT_MOD_SHIFT;
        if (e->state & GDK_CONTROL_MASK) mods |= XVT_MOD_CONTROL;
        if (e->state & GDK_MOD1_MASK) mods |= XVT_MOD_ALT;
        const bool taken = xvt_win_native_message((WINDOW)data, NM_MOUSEWHEEL, delta, mods) == 0;
        run_events();
        return taken;
    }

    // A menu opens or closes; when the last one closes, the menus are
    // closed.
    static void on_menu_shown(GtkWidget*, gpointer data)
    {
        ++menus_open;
        xvt_win_native_message((WINDOW)data, NM_INITMENU, 0, 0);
    }

    static void on_menu_hidden(GtkWidget*, gpointer data)
    {
        if (menus_open > 0) --menus_open;
        if (!menus_open) xvt_win_native_message((WINDOW)data, NM_MENUSELECT, NM_MENUS_CLOSED, 0);
    }
    static inline int menus_open = 0;

    static void on_click(GtkWidget*, gpointer data)
    {
        if (syncing) return;
        xvt_input_click((WINDOW)data);
        run_events();
    }

    // A radio button clicked: only the one that is checked now tells the
    // model (GTK reports the one that lost its check as clicked too).
    static void on_radio(GtkWidget* b, gpointer data)
    {
        if (syncing || !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b))) return;
        xvt_input_click((WINDOW)data);
        run_events();
    }

    // The keyboard came to a field by the user's click or Tab (GTK moves
    // its focus itself): the program's focus follows it, so that the field
    // left is told and takes what was typed into it. (A field the program
    // gave the focus has it already.)
    static void on_set_focus(GtkWindow*, GtkWidget* widget, gpointer)
    {
        WINDOW field = widget ? (WINDOW)g_object_get_data(G_OBJECT(widget), "xvt-field") : NULL_WIN;
        if (syncing || !field || xvt_scr_get_focus_vobj() == field) return;
        xvt_input_focus(field);
        run_events();
    }

    static void on_entry(GtkEditable* e, gpointer data)
    {
        if (syncing) return;
        xvt_input_text((WINDOW)data, prog(gtk_entry_get_text(GTK_ENTRY(e))).c_str());
        run_events();
    }

    static void on_textbuf(GtkTextBuffer* b, gpointer data)
    {
        if (syncing) return;
        GtkTextIter a, e;
        gtk_text_buffer_get_bounds(b, &a, &e);
        gchar* t = gtk_text_buffer_get_text(b, &a, &e, FALSE);
        xvt_input_text((WINDOW)data, prog(t).c_str());
        g_free(t);
        run_events();
    }

    static void on_combo(GtkComboBox* cb, gpointer data)
    {
        if (syncing) return;
        int i = gtk_combo_box_get_active(cb);
        if (i >= 0)
            xvt_input_list_select((WINDOW)data, i, false);
        else if (gtk_combo_box_get_has_entry(cb))
            xvt_input_text((WINDOW)data, prog(gtk_entry_get_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(cb))))).c_str());
        run_events();
    }

    static COLOR to_color(const GdkRGBA& c)
    {
        auto part = [](double v) { return int(v * 255.0 + 0.5) & 0xFF; };
        return XVT_MAKE_COLOR(part(c.red), part(c.green), part(c.blue));
    }

    static void on_pick(GObject* o, GParamSpec*, gpointer data)
    {
        if (syncing) return;
        GdkRGBA c;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(o), &c);
        xvt_input_color_pick((WINDOW)data, to_color(c));
        run_events();
    }

    static void on_scroll(GtkRange* r, gpointer data)
    {
        if (syncing) return;
        xvt_input_scroll((WINDOW)data, SC_THUMB, (int)gtk_range_get_value(r));
        run_events();
    }

    // The wheel over a window's scroll bar moves along that bar a line a
    // notch.
    static gboolean on_bar_wheel(GtkWidget* wd, GdkEventScroll* e, gpointer data)
    {
        int delta = 0;
        if (e->direction == GDK_SCROLL_UP || e->direction == GDK_SCROLL_LEFT) delta = -1;
        if (e->direction == GDK_SCROLL_DOWN || e->direction == GDK_SCROLL_RIGHT) delta = 1;
        if (e->direction == GDK_SCROLL_SMOOTH) {
            const double d = e->delta_y != 0 ? e->delta_y : e->delta_x;
            delta = d < 0 ? -1 : d > 0 ? 1 : 0;
        }
        if (!delta) return TRUE;
        const WIN_TYPE bar = gtk_orientable_get_orientation(GTK_ORIENTABLE(wd)) == GTK_ORIENTATION_HORIZONTAL
                                 ? WC_HSCROLL
                                 : WC_VSCROLL;
        xvt_input_win_scroll((WINDOW)data, bar, delta < 0 ? SC_LINE_UP : SC_LINE_DOWN, 0);
        run_events();
        return TRUE;
    }

    // The user works a window's own scroll bar: the window hears what he
    // did (a line, a page, the thumb) and sets the bar itself.
    static gboolean on_window_scroll(GtkRange* r, GtkScrollType how, gdouble value, gpointer data)
    {
        WINDOW w = (WINDOW)data;
        const WIN_TYPE bar = gtk_orientable_get_orientation(GTK_ORIENTABLE(r)) == GTK_ORIENTATION_HORIZONTAL
                                 ? WC_HSCROLL
                                 : WC_VSCROLL;
        GtkAdjustment* a = gtk_range_get_adjustment(r);
        SCROLL_CONTROL what = SC_THUMB;
        int pos = (int)std::lround(value);
        switch (how) {
        case GTK_SCROLL_STEP_BACKWARD:
        case GTK_SCROLL_STEP_UP:
        case GTK_SCROLL_STEP_LEFT:
            what = SC_LINE_UP;
            break;
        case GTK_SCROLL_STEP_FORWARD:
        case GTK_SCROLL_STEP_DOWN:
        case GTK_SCROLL_STEP_RIGHT:
            what = SC_LINE_DOWN;
            break;
        case GTK_SCROLL_PAGE_BACKWARD:
        case GTK_SCROLL_PAGE_UP:
        case GTK_SCROLL_PAGE_LEFT:
            what = SC_PAGE_UP;
            break;
        case GTK_SCROLL_PAGE_FORWARD:
        case GTK_SCROLL_PAGE_DOWN:
        case GTK_SCROLL_PAGE_RIGHT:
            what = SC_PAGE_DOWN;
            break;
        case GTK_SCROLL_START:
            pos = (int)gtk_adjustment_get_lower(a);
            break;
        case GTK_SCROLL_END:
            pos = (int)gtk_adjustment_get_upper(a);
            break;
        default:
            break;
        }
        xvt_input_win_scroll(w, bar, what, pos);
        run_events();
        // The bar shows what the window made of it (sync_window_bars).
        if (Shown* s = self ? self->find(w) : nullptr)
            if (XvtWin* x = xvt_live(w)) sync_window_bars(*s, x);
        return TRUE;
    }
};

// Pointer capture: while a window holds the pointer, the pointer's events
// go to its client area wherever the pointer is.
WINDOW grabbed = NULL_WIN;
void sync_grab()
{
    if (!self) return;
    WINDOW want = xvt_win_get_trapped();
    if (want == grabbed) return;
    GdkDisplay* d = gdk_display_get_default();
    GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
    if (!seat) return;
    if (grabbed) gdk_seat_ungrab(seat);
    grabbed = NULL_WIN;
    XvtWin* x = xvt_live(want);
    // A control's capture goes to its window.
    while (x && xvt_is_control(x->type)) x = x->parent;
    Shown* s = x ? self->find(xvt_handle(x)) : nullptr;
    GdkWindow* gw = s && s->area ? gtk_widget_get_window(s->area) : nullptr;
    if (gw && gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr, nullptr) ==
                  GDK_GRAB_SUCCESS)
        grabbed = want;
}

// The print set-up: the printer queue to print to.
int printer_dialog(PrinterSettings* settings, const std::vector<SysPrinter>& printers)
{
    GtkWidget* d =
        gtk_dialog_new_with_buttons(own_text(TXT_PRINTER_SETUP, "Druckereinrichtung").c_str(),
                                    self ? self->parent_window() : nullptr, GTK_DIALOG_MODAL, gtk_word("_OK"),
                                    GTK_RESPONSE_OK, gtk_word("_Cancel"), GTK_RESPONSE_CANCEL, nullptr);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(d));
    gtk_container_set_border_width(GTK_CONTAINER(area), 12);
    GtkWidget* combo = gtk_combo_box_text_new();
    int active = -1;
    for (size_t i = 0; i < printers.size(); ++i) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), utf8(printers[i].name).c_str());
        if (printers[i].name == settings->printer) active = (int)i;
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), active);
    if (printers.empty()) {
        gtk_container_add(GTK_CONTAINER(area),
                          gtk_label_new(own_text(TXT_NO_PRINTER, "Es ist kein Drucker eingerichtet.").c_str()));
        gtk_dialog_set_response_sensitive(GTK_DIALOG(d), GTK_RESPONSE_OK, FALSE);
    } else {
        gtk_container_add(GTK_CONTAINER(area), gtk_label_new(own_text(TXT_PRINTER, "Drucker:").c_str()));
        gtk_container_add(GTK_CONTAINER(area), combo);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    gtk_widget_show_all(d);
    int r = gtk_dialog_run(GTK_DIALOG(d));
    int chosen = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
    close_desktop_dialog(d);
    if (r != GTK_RESPONSE_OK || chosen < 0 || chosen >= (int)printers.size()) return 0;
    if (printers[chosen].name != settings->printer) {
        settings->printer = printers[chosen].name;
        settings->options = printers[chosen].options;
    }
    return 1;
}

}  // namespace

// The controls the program places itself (children of its GtkFixed
// containers, style class "xvt-placed") get the heights of their
// rectangles: the theme's padding would make an entry, a button, a check
// box or a radio button taller than its row, so that each covers the one
// below it. Across, buttons keep a padding as narrow as the original
// platform's, so that the texts of the dialogs fit their buttons.
static void compact_placed_controls()
{
    static const char css[] = ".xvt-placed > entry, .xvt-placed > button, .xvt-placed > combobox button,"
                              " .xvt-placed > checkbutton, .xvt-placed > radiobutton {"
                              " min-height: 0; padding-top: 0; padding-bottom: 0; }"
                              " .xvt-placed > button { padding-left: 8px; padding-right: 8px; }"
                              " .xvt-placed > checkbutton, .xvt-placed > radiobutton { padding-left: 0; padding-right: 0; }"
                              " .xvt-placed > checkbutton > check, .xvt-placed > radiobutton > radio {"
                              " margin-left: 0; margin-right: 4px; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

bool xvt_gtk_open(int* argc, char*** argv)
{
    if (!gtk_init_check(argc, argv)) return false;
    // The program writes and reads numbers with a decimal point, whatever
    // the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    // The windows show the icon the installation gives the program under
    // its own name (morvek7, morfconv) in the icon theme.
    if (const char* name = g_get_prgname()) gtk_window_set_default_icon_name(name);
    compact_placed_controls();
    self = new GtkBackend;
    xvt_toolkit_open(self);
    gtk_probe_open([] { return self && self->in_own_iteration() && xvt_pending_count() > 0; });
    os_printer_set_dialog(printer_dialog);
    return true;
}

void xvt_gtk_say_no_display(const char* program)
{
    auto shown = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v ? v : "(not set)";
    };
    std::fprintf(stderr, "%s: needs a graphical display (none could be opened; DISPLAY %s, WAYLAND_DISPLAY %s)\n",
                 program, shown("DISPLAY"), shown("WAYLAND_DISPLAY"));
}

void xvt_gtk_close()
{
    gtk_probe_close();
    os_printer_set_dialog(nullptr);
    xvt_toolkit_close();
    self = nullptr;
}
