// The controls of a dialog on a real (virtual) display with the GTK backend,
// worked with the X server's own pointer (XTest) and keys: radio buttons
// are GTK radio buttons in the groups the program gives them (none shown
// checked while the program checks none), and a list of texts and an
// owner-drawn list answer a click, a double click and the arrow keys. The
// dialog is photographed into the given directory. Exit 0 when all holds,
// 1 with a message when not, 77 without a display or XTest.
#include "platform/gtk/xvt_gtk.h"
#include "platform/toolkit/xvt.h"

#include "../support/gtk_dialog.h"
#include "../support/xtest_pointer.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace gtk_dialog;

struct Control {
    int id;
    bool dbl;
};
std::vector<Control> told;

long record(WINDOW, EVENT* ev)
{
    if (ev->type == E_CONTROL) told.push_back({ev->v.ctl.id, ev->v.ctl.ci.v.lbox.dbl_click});
    return 0;
}

bool draw_entry(WINDOW, cairo_t* cr, int index, const RCT* r, unsigned state, void*)
{
    cairo_set_source_rgb(cr, (state & XVT_ODS_SELECTED) ? 0.2 : 1, index * 0.3, 0.5);
    cairo_rectangle(cr, r->left, r->top, r->right - r->left, r->bottom - r->top);
    cairo_fill(cr);
    return true;
}

GtkWidget* radio_labelled(GtkWidget* top, const char* label)
{
    GtkWidget* found = nullptr;
    walk(top, [&](GtkWidget* w) {
        if (GTK_IS_RADIO_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
            std::string(gtk_button_get_label(GTK_BUTTON(w))) == label)
            found = w;
    });
    return found;
}

std::string active_radios(GtkWidget* top)
{
    std::string on;
    walk(top, [&](GtkWidget* w) {
        if (GTK_IS_RADIO_BUTTON(w) && gtk_widget_get_visible(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)))
            on += std::string(gtk_button_get_label(GTK_BUTTON(w))) + " ";
    });
    return on;
}

// The GTK list box of the dialog's n-th list (in creation order).
GtkListBox* list_box(GtkWidget* top, int n)
{
    std::vector<GtkListBox*> boxes;
    walk(top, [&](GtkWidget* w) {
        if (GTK_IS_LIST_BOX(w)) boxes.push_back(GTK_LIST_BOX(w));
    });
    return n < int(boxes.size()) ? boxes[size_t(n)] : nullptr;
}

// Moves the X server's pointer to the middle of a widget.
void pointer_on(GtkWidget* w)
{
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(w), &x, &y);
    if (!gtk_widget_get_has_window(w)) x += a.x, y += a.y;
    xtest_pointer::pointer_to(x + a.width / 2, y + a.height / 2);
}

// Clicks (twice for a double click) the middle of entry `row` of the
// dialog's n-th list with the X server's pointer.
void click_row(GtkWidget* top, int n, int row, bool twice)
{
    GtkListBox* box = list_box(top, n);
    GtkListBoxRow* r = box ? gtk_list_box_get_row_at_index(box, row) : nullptr;
    check(r != nullptr, "no row to click");
    if (!r) return;
    pointer_on(GTK_WIDGET(r));
    pump(100);
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        xtest_pointer::button(true);
        xtest_pointer::button(false);
        pump(twice ? 40 : 150);
    }
    pump(200);
}

void check_list(GtkWidget* top, WINDOW list, int n, const char* what)
{
    const int id = xvt_ctl_get_id(list);
    told.clear();
    click_row(top, n, 2, false);
    settle([&] { return xvt_list_get_sel_index(list) == 2 && !told.empty(); }, 20000);
    check(xvt_list_get_sel_index(list) == 2, std::string(what) + ": a click did not choose the entry");
    check(!told.empty() && told.back().id == id && !told.back().dbl,
          std::string(what) + ": a click did not reach the program as one");
    told.clear();
    click_row(top, n, 1, true);
    settle([&] { return xvt_list_get_sel_index(list) == 1 && !told.empty() && told.back().dbl; }, 20000);
    check(xvt_list_get_sel_index(list) == 1, std::string(what) + ": a double click did not choose the entry");
    check(!told.empty() && told.back().id == id && told.back().dbl,
          std::string(what) + ": a double click did not reach the program as one");
    send_key(top, GDK_KEY_Down);
    settle([&] { return xvt_list_get_sel_index(list) == 2; }, 20000);
    check(xvt_list_get_sel_index(list) == 2, std::string(what) + ": Down did not choose the next entry");
    send_key(top, GDK_KEY_Home);
    settle([&] { return xvt_list_get_sel_index(list) == 0; }, 20000);
    check(xvt_list_get_sel_index(list) == 0, std::string(what) + ": Home did not choose the first entry");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string out = argc > 1 ? argv[1] : ".";
    if (!xtest_pointer::open_toolkit(&argc, &argv)) return 77;
    RCT place{60, 60, 360, 560};
    WINDOW d = xvt_win_create(WD_MODELESS, &place, "Bedienelemente", 0, NULL_WIN, 0, EM_ALL, record, 0);
    const char* labels[] = {"Eins", "Zwei", "Drei", "Links", "Rechts"};
    WINDOW radio[5];
    for (int i = 0; i < 5; ++i) {
        RCT r{short(10 + 26 * i), 10, short(32 + 26 * i), 150};
        radio[i] = xvt_ctl_create(WC_RADIOBUTTON, &r, labels[i], d, (i == 0 || i == 3) ? long(CTL_FLAG_GROUP) : 0L, 0, 10 + i);
    }
    RCT lr{10, 170, 130, 320}, orr{140, 170, 260, 320};
    WINDOW texts = xvt_ctl_create(WC_LBOX, &lr, "", d, 0, 0, 20);
    WINDOW drawn = xvt_ctl_create(WC_LBOX, &orr, "", d, 0, 0, 21);
    for (const char* t : {"Arial", "Courier", "Helvetica", "Times"}) {
        xvt_list_add(texts, -1, t);
        xvt_list_add(drawn, -1, t);
    }
    xvt_list_set_draw_proc(drawn, draw_entry, nullptr, 24);
    GtkWidget* top = nullptr;
    settle([&] { return (top = shown_window("Bedienelemente")) != nullptr; }, 20000);
    check(top != nullptr, "the dialog was not shown");
    if (top) {
        // Radio buttons in their groups, none checked at the start.
        GtkWidget* w[5];
        for (int i = 0; i < 5; ++i) w[i] = radio_labelled(top, labels[i]);
        check(w[0] && w[1] && w[2] && w[3] && w[4], "the radio buttons are no GTK radio buttons");
        if (w[0] && w[1] && w[2] && w[3] && w[4]) {
            auto group = [](GtkWidget* b) { return gtk_radio_button_get_group(GTK_RADIO_BUTTON(b)); };
            check(group(w[0]) == group(w[1]) && group(w[1]) == group(w[2]), "the first group is not one GTK group");
            check(group(w[3]) == group(w[4]) && group(w[3]) != group(w[0]), "the second group is not its own");
            check(active_radios(top).empty(), "a radio button is shown checked that the program did not check");
            // A click with the pointer checks one of its group.
            told.clear();
            pointer_on(w[1]);
            pump(100);
            xtest_pointer::button(true);
            xtest_pointer::button(false);
            settle([&] { return xvt_ctl_is_checked(radio[1]) && !told.empty(); }, 20000);
            check(xvt_ctl_is_checked(radio[1]) && !xvt_ctl_is_checked(radio[0]), "the click did not check Zwei");
            check(told.size() == 1 && told[0].id == 11, "the click reached the program other than once");
            check(active_radios(top) == "Zwei ", "the display does not show Zwei alone checked");
            // The program checks another one, and none.
            xvt_ctl_check_radio_button(radio[4], radio + 3, 2);
            xvt_ctl_check_radio_button(radio[2], radio, 3);
            pump(200);
            check(active_radios(top) == "Drei Rechts ", "the program's checks are not shown");
            xvt_ctl_set_checked(radio[2], false);
            pump(200);
            check(active_radios(top) == "Rechts ", "a group the program unchecked still shows a check");
        }
        check_list(top, texts, 0, "the list of texts");
        check_list(top, drawn, 1, "the owner-drawn list");
        photograph(top, out + "/dialog-controls.png");
    }
    xvt_vobj_destroy(d);
    xvt_gtk_close();
    if (!failures) std::printf("dialog controls on GTK: passed\n");
    return failures ? 1 : 0;
}
