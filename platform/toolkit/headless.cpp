// The headless backend.
#include "platform/toolkit/headless.h"

#include "platform/os/charset.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/backend.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <deque>
#include <thread>
#include <map>
#include <optional>

namespace {

// A running timer: due is the moment on the backend's own clock, in milliseconds, at which it
// fires next, and interval is added to it at each firing.
struct HeadlessTimer {
    long interval;
    long due;
};

// A backend without a display. Dialogs and choosers take their answers from queues filled
// beforehand and leave an XvtShown record of what a user would have seen; timers follow a clock
// that xvt_headless_advance moves. The functions at the end of the file read and write the fields
// directly.
class Headless : public XvtBackend {
  public:
    Headless(int w, int h) : width_(w), height_(h) {}
    ~Headless() override
    {
        // Made by chooser_preview_changed on first need and owned by this object.
        if (preview) cairo_surface_destroy(preview);
    }

    void screen_size(int* w, int* h) override
    {
        *w = width_;
        *h = height_;
    }
    void screen_resolution(int* h, int* v) override
    {
        *h = hres_;
        *v = vres_;
    }

    void run_app() override
    {
        // There is no desktop input to wait for, so one pass over the queue and the work that
        // waits for rest is the whole loop. The caller then feeds input in through the
        // xvt_headless calls.
        xvt_app_process_pending_events();
        xvt_app_run_at_rest();
    }

    void run_modal(WINDOW dlg) override
    {
        // Answers the dialog from the queued steps, one a round, and lets the events of each step
        // run before the next. With no step left Return is pressed once; a dialog that stays open
        // after that is noted as a fault and destroyed, so that the loop ends.
        record_dialog(dlg);
        // An index and not a pointer: further boxes shown while this dialog runs append to the
        // vector, which may move its records.
        const size_t record = shown.size() - 1;
        open_dialogs[dlg] = record;
        bool entered = false;
        while (xvt_vobj_is_valid(dlg)) {
            xvt_app_process_pending_events();
            // The events just run may have closed the dialog; the next step then belongs to
            // whatever dialog opens next and must stay queued.
            if (!xvt_vobj_is_valid(dlg)) break;
            if (!steps.empty()) {
                // The step leaves the queue before it runs, because it may open another modal
                // dialog whose own loop takes steps from the same queue.
                XvtModalStep step = std::move(steps.front());
                steps.pop_front();
                step(dlg);
                continue;
            }
            if (!entered) {
                // Set once for the whole dialog: if Return leaves it open and queues no new step,
                // the next round goes on to the fault.
                entered = true;
                xvt_headless_key(dlg, K_ENTER);
                continue;
            }
            char title[128] = "";
            xvt_vobj_get_title(dlg, title, sizeof title);
            faults.push_back("modal dialog " + std::to_string(xvt_win_resource_id(dlg)) + " \"" + title +
                             "\" stayed open without an answer");
            xvt_vobj_destroy(dlg);
        }
        open_dialogs.erase(dlg);
    }

    // The push button pressed last in an open modal dialog answers it.
    void button_pressed(WINDOW button) override
    {
        // Buttons outside a running modal dialog are ignored. A later press overwrites an earlier
        // one, so the record ends up with the button that closed the dialog.
        auto it = open_dialogs.find(xvt_vobj_get_parent(button));
        if (it == open_dialogs.end() || it->second >= shown.size()) return;
        char text[256] = "";
        xvt_vobj_get_title(button, text, sizeof text);
        shown[it->second].chosen = text;
    }

    int ask(const char* b1, const char* b2, const char* b3, const char* message, int cancel) override
    {
        XvtShown s{SHOWN_ASK, 0, message, {}, 1};
        s.title = xvt_box_title(true);
        const char* b[3] = {b1, b2, b3};
        // Absent buttons are kept as empty texts, so that buttons[answer - 1] fits the button
        // numbers 1 to 3.
        for (const char* t : b) s.buttons.push_back(t ? t : "");
        // With nothing queued the first button is taken.
        int answer = 1;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        // Translated before the check below, which knows button numbers only. With the buttons Yes
        // and No, no third and cancel 2, a queued XVT_ANSWER_ESCAPE gives 2 and chosen "No", while
        // a queued 3 falls back to 1.
        if (answer == XVT_ANSWER_ESCAPE || answer == XVT_ANSWER_CLOSE_BOX) answer = cancel;
        // A button without a text is not there to be chosen.
        if (answer < 1 || answer > 3 || s.buttons[answer - 1].empty()) answer = 1;
        s.answer = answer;
        s.chosen = s.buttons[answer - 1];
        shown.push_back(s);
        return answer;
    }

    void message(Note kind, const char* text) override
    {
        XvtShownKind k = kind == NOTE      ? SHOWN_NOTE
                         : kind == WARNING ? SHOWN_WARNING
                         : kind == ERROR   ? SHOWN_ERROR
                                           : SHOWN_FATAL;
        XvtShown s{k, 0, text, {"OK"}, 1};
        s.title = xvt_box_title(false);
        shown.push_back(s);
    }

    bool string_prompt(const char* text, std::string& inout) override
    {
        // The record is made before inout is overwritten, so it holds the default text and not the
        // answer.
        XvtShown s{SHOWN_PROMPT, 0, text, {inout}, 1};
        bool ok = true;
        if (!texts.empty()) {
            // A queued entry without a value is Cancel. An empty queue is OK with the default text
            // unchanged, unlike the file choosers, where it is Cancel.
            std::optional<std::string> a = texts.front();
            texts.pop_front();
            if (a)
                inout = *a;
            else
                ok = false;
        }
        s.answer = ok ? 1 : 0;
        shown.push_back(s);
        return ok;
    }

    bool file_dialog(bool save, const char* message, const std::string& type, std::string& path) override
    {
        XvtShown s{save ? SHOWN_FILE_SAVE : SHOWN_FILE_OPEN, 0, message ? message : "", {}, 0};
        // The offered extension follows the path after a bar: path "plot" with type "txt" is
        // recorded as "plot|txt".
        s.start = type.empty() ? path : path + "|" + type;
        bool ok = false;
        // No queued file means Cancel, and path keeps what the caller put there.
        if (!files.empty()) {
            std::optional<std::string> a = files.front();
            files.pop_front();
            if (a) path = *a, ok = true;
        }
        s.answer = ok ? 1 : 0;
        shown.push_back(s);
        return ok;
    }

    bool take_file(std::string& path)
    {
        // The file, directory and full choosers draw on the same queue, so entries have to be
        // queued in the order in which the choosers will open. False stands for a queued Cancel as
        // well as for an empty queue; path is untouched in both cases.
        if (files.empty()) return false;
        std::optional<std::string> a = files.front();
        files.pop_front();
        if (!a) return false;
        path = *a;
        return true;
    }

    bool open_dialog(const char* title, const std::vector<Filter>& filters, int& index, std::string& path) override
    {
        XvtShown s{SHOWN_FILE_OPEN, 0, title ? title : "", {}, 0};
        // Taken before take_file, which writes the answer into the same string.
        s.start = path;
        for (const Filter& f : filters) s.filters.push_back(f.description + "|" + f.patterns);
        (void)index;
        bool ok = take_file(path);
        s.answer = ok ? 1 : 0;
        shown.push_back(s);
        return ok;
    }

    bool file_chooser(XvtFileChooser& fc) override
    {
        XvtShown s{fc.save ? SHOWN_FILE_SAVE : SHOWN_FILE_OPEN, 0, fc.title, {}, 0};
        s.start = fc.type.empty() ? fc.path : fc.path + "|" + fc.type;
        for (const XVT_FILE_FILTER& f : fc.filters)
            s.filters.push_back(std::string(f.description ? f.description : "") + "|" + (f.patterns ? f.patterns : ""));
        // Set before the plays run, so that a preview change they cause is drawn for this chooser.
        current_chooser = &fc;
        // This chooser uses up every queued play, also those that a play adds. Each is taken off
        // the queue before it runs, since it may itself change the queue.
        while (!chooser_plays.empty()) {
            XvtChooserPlay play = std::move(chooser_plays.front());
            chooser_plays.pop_front();
            play(fc);
        }
        std::string answer;
        bool ok = false;
        // An OK that the program keeps the chooser open after takes the
        // next answer.
        for (;;) {
            // If accepted refuses the first of two queued files, the second round offers the
            // second one. When the queue runs out, take_file answers false, which counts as Cancel
            // and ends the loop.
            ok = take_file(answer);
            wait_until_closable(fc, ok);
            // The choice is stored in the chooser before accepted is asked, so that the program
            // can judge it from fc.
            if (ok) take_paths(fc, answer);
            if (!ok || !fc.accepted || fc.accepted()) break;
        }
        // The chooser belongs to the caller and may be gone after the return, so the pointer must
        // not outlive this call.
        current_chooser = nullptr;
        s.answer = ok ? 1 : 0;
        shown.push_back(s);
        return ok;
    }

    // OK or Cancel waits, as on the desktop, until the chooser may close.
    void wait_until_closable(XvtFileChooser& fc, bool ok)
    {
        if (!fc.may_close) return;
        int waited = 0;
        // Waits in real time, not on the backend's clock: may_close is asked every 10 ms and tick
        // called every 50 ms. After 10000 ms a fault is noted and the chooser closes all the same.
        while (!fc.may_close(ok)) {
            if (waited >= 10000) {
                faults.push_back("file chooser \"" + fc.title + "\" did not close within 10 s");
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            waited += 10;
            if (waited % 50 == 0 && fc.tick) fc.tick();
        }
    }

    // The answer's files (several of a multiple chooser separated by '\n').
    static void take_paths(XvtFileChooser& fc, const std::string& answer)
    {
        // The answer "a.bmp\nb.bmp" gives two paths to a multiple chooser and only a.bmp to a
        // single one. Even an empty answer yields one (empty) path, so front() below has an
        // element to return.
        fc.paths.clear();
        size_t from = 0;
        for (;;) {
            const size_t nl = answer.find('\n', from);
            fc.paths.push_back(answer.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
        if (!fc.multiple) fc.paths.resize(1);
        fc.path = fc.paths.front();
    }

    void chooser_preview_changed() override
    {
        // Draws at once and counts the drawing. Without an open chooser, or with one that has no
        // draw_preview, nothing happens and the count stays.
        if (current_chooser && current_chooser->draw_preview) {
            XvtFileChooser& fc = *current_chooser;
            if (!preview) preview = cairo_image_surface_create(CAIRO_FORMAT_RGB24, fc.preview_width, fc.preview_height);
            cairo_t* cr = cairo_create(preview);
            fc.draw_preview(cr, fc.preview_width, fc.preview_height);
            cairo_destroy(cr);
            // Cairo requires the flush before the surface's pixels are read directly, as a caller
            // of xvt_headless_chooser_preview may do.
            cairo_surface_flush(preview);
            ++preview_draws;
        }
    }

    bool dir_dialog(const char* title, std::string& path) override
    {
        XvtShown s{SHOWN_DIR, 0, title ? title : "", {}, 0};
        s.start = path;
        bool ok = take_file(path);
        s.answer = ok ? 1 : 0;
        shown.push_back(s);
        return ok;
    }

    bool color_dialog(COLOR& color) override
    {
        XvtShown s{SHOWN_COLOR, 0, "", {}, 0};
        char hex[8];
        // A hash sign, six digits and the terminator fill hex exactly; the masks keep each
        // component to two digits.
        snprintf(hex, sizeof hex, "#%02x%02x%02x", XVT_COLOR_GET_RED(color) & 0xFF, XVT_COLOR_GET_GREEN(color) & 0xFF,
                 XVT_COLOR_GET_BLUE(color) & 0xFF);
        s.start = hex;
        bool ok = false;
        if (!colors.empty()) {
            COLOR a = colors.front();
            colors.pop_front();
            // COLOR_INVALID in the queue stands for Cancel, as does an empty queue.
            if (a != COLOR_INVALID) color = a, ok = true;
        }
        s.answer = ok ? 1 : 0;
        shown.push_back(s);
        return ok;
    }

    void beep() override { ++beeps; }
    void window_activate(WINDOW w) override { activated.push_back(w); }

    // Starting an id that is running already replaces its entry, so its time counts afresh: at now
    // 500 an interval of 200 makes it due at 700.
    void timer_started(long id, long interval) override { timers[id] = HeadlessTimer{interval, now + interval}; }
    void timer_stopped(long id) override { timers.erase(id); }

    void cb_clear() override { clipboard.clear(); }
    void cb_put(const std::string& f, const std::string& d) override { clipboard[f] = d; }
    bool cb_get(const std::string& f, std::string& d) override
    {
        auto it = clipboard.find(f);
        if (it == clipboard.end()) return false;
        d = it->second;
        return true;
    }

    void record_dialog(WINDOW dlg)
    {
        // Notes the dialog as it stands on opening: the visible static texts joined by line ends
        // and the labels of the visible push buttons in control order. Later changes are not
        // followed. It adds exactly one record, at the end, which run_modal counts on for its
        // index.
        XvtShown s{SHOWN_DIALOG, 0, "", {}, 0};
        int n = xvt_win_count_ctls(dlg);
        for (int i = 0; i < n; ++i) {
            XvtCtlView v;
            if (!xvt_ctl_view(xvt_win_get_ctl_at(dlg, i), &v) || !v.visible) continue;
            if (v.type == WC_TEXT && !v.text.empty()) s.text += (s.text.empty() ? "" : "\n") + v.text;
            if (v.type == WC_PUSHBUTTON) s.buttons.push_back(v.text);
        }
        s.rid = xvt_win_resource_id(dlg);
        shown.push_back(s);
    }

    int width_, height_;

  public:
    int hres_ = 96, vres_ = 96;
    // The backend's clock in milliseconds; it starts at 0 and stands still between calls of
    // xvt_headless_advance.
    long now = 0;
    std::map<long, HeadlessTimer> timers;
    std::deque<XvtModalStep> steps;
    std::deque<int> answers;
    std::map<WINDOW, size_t> open_dialogs;  // modal dialogs running, by their record in shown
    std::deque<std::optional<std::string>> texts;
    std::deque<std::optional<std::string>> files;
    std::deque<XvtChooserPlay> chooser_plays;
    // Not owned; null except while file_chooser runs.
    XvtFileChooser* current_chooser = nullptr;
    cairo_surface_t* preview = nullptr;  // the open chooser's preview area
    int preview_draws = 0;
    std::deque<COLOR> colors;
    // In the order of appearance. open_dialogs holds indexes into it, so removing or reordering
    // records must bring that map along.
    std::vector<XvtShown> shown;
    std::vector<std::string> faults;
    std::map<std::string, std::string> clipboard;
    int beeps = 0;
    std::vector<WINDOW> activated;
    // The window the pointer is over and where: the last mouse input's.
    WINDOW pointer_win = NULL_WIN;
    PNT pointer_at{};

    bool pointer_in(WINDOW win, PNT* where) override
    {
        // The null test comes first because pointer_win is NULL_WIN while the pointer is away, and
        // a null win would match it.
        if (!win || win != pointer_win) return false;
        *where = pointer_at;
        return true;
    }
};

// For reaching the fields only; the toolkit owns the object.
Headless* g_hl = nullptr;

// The backend while the toolkit really runs on it, else null, on which the functions below do
// nothing or give empty values. Only the pointer values are compared, so a g_hl left over from a
// toolkit closed elsewhere is not followed.
Headless* hl()
{
    return g_hl && xvt_toolkit_backend() == g_hl ? g_hl : nullptr;
}

// Runs the events that follow from the user's input, and the events that
// those cause in turn; a window that keeps posting to itself is left alone
// after a while.
void run()
{
    for (int round = 0; round < 64; ++round) {
        xvt_app_process_pending_events();
        if (xvt_pending_count() == 0) break;
    }
}

// ------------------------------------------------------------ drawing controls

void text_at(cairo_t* cr, const std::string& cp1252, double x, double y)
{
    // Control texts are in code page 1252, while cairo takes UTF-8. The point given is the start
    // of the baseline, not the text's top corner.
    std::string u = cp1252_to_utf8(cp1252);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, u.c_str());
}

double text_width(cairo_t* cr, const std::string& cp1252)
{
    std::string u = cp1252_to_utf8(cp1252);
    cairo_text_extents_t te;
    cairo_text_extents(cr, u.c_str(), &te);
    // The advance and not the width of the ink, so that blanks at the ends count and centred or
    // right-aligned lines come out even.
    return te.x_advance;
}

// Static text broken into lines that fit the width.
void wrapped_text(cairo_t* cr, const std::string& text, const RCT& r, int align)
{
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    double width = r.right - r.left;
    std::vector<std::string> lines;
    size_t pos = 0;
    // The comparison lets the end position through: an empty text gives one empty line, and a text
    // that ends in a line end gives an empty last one.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string para = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        std::string line;
        size_t i = 0;
        while (i <= para.size()) {
            size_t sp = para.find(' ', i);
            std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            std::string cand = line.empty() ? word : line + " " + word;
            // Words are added as long as the line fits. If "one two" is 40 wide and "one two
            // three" 70, a width of 50 gives the lines "one two" and "three". An empty line takes
            // any word, so one that is too long stands alone and is not split.
            if (!line.empty() && text_width(cr, cand) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = cand;
            }
            if (sp == std::string::npos) break;
            i = sp + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    double y = r.top + fe.ascent;
    for (auto& l : lines) {
        // Stops at the first line that would start below the rectangle; a line that fits in part
        // is drawn and left to the caller's clip.
        if (y - fe.ascent > r.bottom) break;
        double w = text_width(cr, l);
        // align 1 centres, 2 sets to the right, and anything else starts at the left.
        double x = align == 1 ? r.left + (width - w) / 2 : align == 2 ? r.right - w : r.left;
        text_at(cr, l, x, y);
        y += fe.height;
    }
}

void frame(cairo_t* cr, const RCT& r, COLOR c, double lw = 1)
{
    xvt_cairo_color(cr, c);
    cairo_set_line_width(cr, lw);
    // Cairo strokes to both sides of the path, so the path is drawn in by half the line width to
    // stay inside r: with left 10 and width 1 it runs at 10.5 and covers pixel column 10 exactly.
    cairo_rectangle(cr, r.left + lw / 2, r.top + lw / 2, r.right - r.left - lw, r.bottom - r.top - lw);
    cairo_stroke(cr);
}

void fill(cairo_t* cr, const RCT& r, COLOR c)
{
    xvt_cairo_color(cr, c);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
}

// What every control's painter needs: the control, its view, the ink of
// its text, the font's measures and the baseline of one centred line.
struct CtlPaint {
    cairo_t* cr;
    WINDOW ctl;
    // A reference: the view has to outlive this struct, which draw_control sees to by using both
    // within one call.
    const XvtCtlView& v;
    COLOR ink;
    cairo_font_extents_t fe;
    double base;
};

void paint_button(const CtlPaint& p)
{
    const XvtCtlView& v = p.v;
    const RCT& r = v.rect;
    // A back colour of 0 counts as not set and gives the usual button face.
    fill(p.cr, r, v.back ? v.back : COLOR_BTNFACE);
    frame(p.cr, r, v.is_default ? COLOR_BLACK : COLOR_BTNSHADOW, v.is_default ? 2 : 1);
    xvt_cairo_color(p.cr, p.ink);
    // A text wider than the button gets a negative offset and loses both ends to the clip.
    text_at(p.cr, v.text, r.left + (r.right - r.left - text_width(p.cr, v.text)) / 2, p.base);
}

// A check box's square or a radio button's circle, its mark, its text.
void paint_check(const CtlPaint& p)
{
    cairo_t* cr = p.cr;
    const XvtCtlView& v = p.v;
    const RCT& r = v.rect;
    const double h = r.bottom - r.top;
    // The mark is 13 pixels high at most, less in a lower control, and centred: a control 21 high
    // with its top at 100 has it at 104.
    double s = std::min(13.0, h), y0 = r.top + (h - s) / 2;
    xvt_cairo_color(cr, COLOR_WHITE);
    if (v.type == WC_CHECKBOX)
        cairo_rectangle(cr, r.left + 0.5, y0 + 0.5, s - 1, s - 1);
    else
        cairo_arc(cr, r.left + s / 2, y0 + s / 2, s / 2 - 0.5, 0, 2 * M_PI);
    // Keeps the path, which the stroke below uses again for the outline.
    cairo_fill_preserve(cr);
    xvt_cairo_color(cr, COLOR_GRAY);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (v.checked) {
        xvt_cairo_color(cr, COLOR_BLACK);
        if (v.type == WC_CHECKBOX) {
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, r.left + 3, y0 + s / 2);
            cairo_line_to(cr, r.left + s / 2 - 1, y0 + s - 3);
            cairo_line_to(cr, r.left + s - 3, y0 + 3);
            cairo_stroke(cr);
        } else {
            cairo_arc(cr, r.left + s / 2, y0 + s / 2, s / 4, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    xvt_cairo_color(cr, p.ink);
    text_at(cr, v.text, r.left + s + 4, p.base);
}

// Edit fields and drop-down fields: the text (a drop-down list of drawn
// entries shows its chosen entry as the program draws it) and, on a
// drop-down, its arrow.
void paint_field(const CtlPaint& p)
{
    cairo_t* cr = p.cr;
    const XvtCtlView& v = p.v;
    const RCT& r = v.rect;
    fill(cr, r, v.back ? v.back : COLOR_WHITE);
    frame(cr, r, v.focused ? COLOR_BLUE : COLOR_BTNSHADOW);
    xvt_cairo_color(cr, p.ink);
    // A multi-line field wraps its text inside a small margin; the other fields show one line on
    // the common baseline.
    if (v.type == WC_TEXTEDIT) {
        RCT in = r;
        xvt_rect_inflate(&in, -3, -2);
        wrapped_text(cr, v.text, in, 0);
    } else if (v.type == WC_LISTBUTTON && xvt_list_item_height(p.ctl) > 0) {
        // The frame's pixel is left out on each side, and 16 pixels at the right stay free for the
        // arrow.
        RCT in{(short)(r.top + 1), (short)(r.left + 1), (short)(r.bottom - 1), (short)(r.right - 16)};
        const unsigned state = v.focused ? unsigned(XVT_ODS_SELECTED | XVT_ODS_FOCUS) : 0u;
        xvt_list_draw_entry(p.ctl, cr, xvt_list_get_sel_index(p.ctl), in, state);
        // The program's drawing may have changed the colour in cr, and the arrow below is filled
        // with the ink.
        xvt_cairo_color(cr, p.ink);
    } else {
        text_at(cr, v.text, r.left + 3, p.base);
    }
    // Leaves the arrow to WC_LISTEDIT and WC_LISTBUTTON, the other two types this painter serves.
    if (v.type != WC_EDIT && v.type != WC_TEXTEDIT) {
        double x = r.right - 12, y = r.top + (r.bottom - r.top) / 2.0 - 2;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 8, y);
        cairo_line_to(cr, x + 4, y + 4);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

void paint_static(const CtlPaint& p)
{
    const XvtCtlView& v = p.v;
    // Without a back colour nothing is filled, and what the window drew underneath shows through.
    if (v.back != COLOR_INVALID) fill(p.cr, v.rect, v.back);
    xvt_cairo_color(p.cr, p.ink);
    wrapped_text(p.cr, v.text, v.rect, (v.flags & CTL_FLAG_CENTER) ? 1 : (v.flags & CTL_FLAG_RIGHT) ? 2 : 0);
}

// A list box: its drawn entries, or its plain texts one a line (a
// selected one comes with a leading '*').
void paint_list(const CtlPaint& p)
{
    cairo_t* cr = p.cr;
    const XvtCtlView& v = p.v;
    const RCT& r = v.rect;
    fill(cr, r, COLOR_WHITE);
    frame(cr, r, COLOR_BTNSHADOW);
    if (int ih = xvt_list_item_height(p.ctl); ih > 0) {
        const int n = xvt_list_count_all(p.ctl);
        // Drawing starts at the first entry and ends with the last one that begins above the lower
        // frame. A list 50 high with its top at 0 and entries 20 high draws those at 1, 21 and 41;
        // the clip cuts the third.
        for (int i = 0; i < n && r.top + 1 + i * ih < r.bottom - 1; ++i) {
            RCT e{(short)(r.top + 1 + i * ih), (short)(r.left + 1), (short)(r.top + 1 + (i + 1) * ih),
                  (short)(r.right - 1)};
            xvt_list_draw_entry(p.ctl, cr, i, e, xvt_list_is_sel(p.ctl, i) ? unsigned(XVT_ODS_SELECTED) : 0u);
        }
        return;
    }
    double y = r.top + 2;
    size_t pos = 0;
    while (pos < v.text.size() && y < r.bottom) {
        size_t nl = v.text.find('\n', pos);
        std::string e = v.text.substr(pos, nl - pos);
        pos = nl + 1;
        bool sel = !e.empty() && e[0] == '*';
        if (sel) {
            e.erase(0, 1);
            fill(cr, RCT{(short)y, (short)(r.left + 1), (short)(y + p.fe.height), (short)(r.right - 1)}, COLOR_BLUE);
        }
        xvt_cairo_color(cr, sel ? COLOR_WHITE : p.ink);
        // y is the top of the line here, so the ascent is added to reach the baseline.
        text_at(cr, e, r.left + 3, y + p.fe.ascent);
        y += p.fe.height;
    }
}

void paint_group(const CtlPaint& p)
{
    const XvtCtlView& v = p.v;
    const RCT& r = v.rect;
    RCT b = r;
    // The frame starts half an ascent down, so that its upper line runs through the middle of the
    // title.
    b.top = (short)(b.top + p.fe.ascent / 2);
    frame(p.cr, b, COLOR_BTNSHADOW);
    if (!v.text.empty()) {
        double tw = text_width(p.cr, v.text);
        // Painted over the frame to open a gap for the title, with 2 pixels to spare on either
        // side: the text starts at left + 8, the gap at left + 6. This has to come after the frame
        // and before the text.
        fill(p.cr, RCT{r.top, (short)(r.left + 6), (short)(r.top + p.fe.height), (short)(r.left + 10 + tw)},
             COLOR_BTNFACE);
        xvt_cairo_color(p.cr, p.ink);
        text_at(p.cr, v.text, r.left + 8, r.top + p.fe.ascent);
    }
}

// The groove across the middle, a mark under every step, the thumb at the
// position.
void paint_slider(const CtlPaint& p)
{
    cairo_t* cr = p.cr;
    const XvtCtlView& v = p.v;
    const RCT& r = v.rect;
    const double mid = (r.top + r.bottom) / 2.0;
    fill(cr, RCT{short(mid - 2), r.left, short(mid + 2), r.right}, COLOR_BTNSHADOW);
    // At least 1, so that an empty range does not divide by zero below.
    const int steps = std::max(1, v.sbar_max - v.sbar_min);
    xvt_cairo_color(cr, p.ink);
    for (int i = 0; i <= steps; ++i) {
        // The scale keeps 5 pixels off each end. A slider 110 wide with the range 0 to 10 has its
        // marks 10 pixels apart, from 5 to 105.
        const double x = r.left + 5 + (r.right - r.left - 10) * double(i) / steps;
        cairo_rectangle(cr, x, r.bottom - 4, 1, 4);
    }
    cairo_fill(cr);
    // The same scale as the marks: position 3 in that slider lies at 35, and the thumb covers 31
    // to 39.
    const double at = r.left + 5 + (r.right - r.left - 10) * double(v.sbar_pos - v.sbar_min) / steps;
    fill(cr, RCT{short(mid - 7), short(at - 4), short(mid + 7), short(at + 4)}, COLOR_LTGRAY);
    frame(cr, RCT{short(mid - 7), short(at - 4), short(mid + 7), short(at + 4)}, COLOR_BTNSHADOW);
}

// Scroll bars and colour pickers: a filled box.
void paint_box(const CtlPaint& p)
{
    fill(p.cr, p.v.rect, p.v.type == WC_COLORPICKER ? p.v.picked : COLOR_LTGRAY);
    frame(p.cr, p.v.rect, COLOR_BTNSHADOW);
}

// Stock symbols: exclamation and question in yellow, information in blue.
void paint_icon(const CtlPaint& p)
{
    const RCT& r = p.v.rect;
    double s = std::min<double>(r.right - r.left, r.bottom - r.top);
    // The icon is told by the number in its text; one without this number is drawn in yellow.
    bool info = p.v.text.find("32516") != std::string::npos;
    xvt_cairo_color(p.cr, info ? COLOR_BLUE : XVT_MAKE_COLOR(240, 200, 0));
    cairo_arc(p.cr, r.left + s / 2, r.top + s / 2, s / 2, 0, 2 * M_PI);
    cairo_fill(p.cr);
}

// The painter of each kind of control.
constexpr struct {
    WIN_TYPE type;
    void (*paint)(const CtlPaint&);
} CTL_PAINTERS[] = {
    {WC_PUSHBUTTON, paint_button}, {WC_CHECKBOX, paint_check},   {WC_RADIOBUTTON, paint_check},
    {WC_EDIT, paint_field},        {WC_LISTEDIT, paint_field},   {WC_LISTBUTTON, paint_field},
    {WC_TEXTEDIT, paint_field},    {WC_TEXT, paint_static},      {WC_LBOX, paint_list},
    {WC_GROUPBOX, paint_group},    {WC_HSCROLL, paint_box},      {WC_VSCROLL, paint_box},
    {WC_SLIDER, paint_slider},     {WC_COLORPICKER, paint_box},  {WC_ICON, paint_icon},
};

void draw_control(cairo_t* cr, WINDOW ctl, const XvtCtlView& v)
{
    const RCT& r = v.rect;
    double h = r.bottom - r.top;
    // Gray for a disabled control goes before its own colour; a fore colour of 0 counts as not set
    // and gives black.
    COLOR ink = v.enabled ? (v.fore ? v.fore : COLOR_BLACK) : COLOR_GRAY;
    // The clip and font set here end with the restore, so no control draws outside its rectangle
    // or hands its settings to the next.
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    xvt_font_apply_spec(cr, "helvetica", 9, XVT_FS_NONE);
    CtlPaint p{cr, ctl, v, ink, {}, 0};
    cairo_font_extents(cr, &p.fe);
    // Centres ascent and descent together: top 0, height 20, ascent 9 and descent 3 give a
    // baseline of 13, with 4 pixels free above and below.
    p.base = r.top + (h + p.fe.ascent - p.fe.descent) / 2;
    // A type without a row in CTL_PAINTERS draws nothing, so a new kind of control needs one to
    // appear in snapshots.
    for (const auto& row : CTL_PAINTERS)
        if (row.type == v.type) row.paint(p);
    cairo_restore(cr);
}

// The open list of a drop-down: every entry below the field, the chosen
// one highlighted (plain texts at the font's height).
void draw_drop_down(cairo_t* cr, WINDOW ctl, const XvtCtlView& v)
{
    const int n = xvt_list_count_all(ctl);
    int ih = xvt_list_item_height(ctl);
    const bool drawn = ih > 0;
    xvt_font_apply_spec(cr, "helvetica", 9, XVT_FS_NONE);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    // Rounded up to whole pixels, so that one line of text does not run into the next.
    if (!drawn) ih = (int)std::ceil(fe.height);
    const RCT r = v.rect;
    // The 2 extra pixels are the frame's two lines: three entries of 15 under a field that ends at
    // 40 give a box from 40 to 87. No clip is set here, because the list lies outside the field's
    // rectangle.
    RCT box{r.bottom, r.left, (short)(r.bottom + n * ih + 2), r.right};
    fill(cr, box, COLOR_WHITE);
    frame(cr, box, COLOR_BTNSHADOW);
    for (int i = 0; i < n; ++i) {
        RCT e{(short)(box.top + 1 + i * ih), (short)(box.left + 1), (short)(box.top + 1 + (i + 1) * ih),
              (short)(box.right - 1)};
        const bool sel = xvt_list_is_sel(ctl, i);
        if (drawn) {
            xvt_list_draw_entry(ctl, cr, i, e, sel ? unsigned(XVT_ODS_SELECTED) : 0u);
            continue;
        }
        if (sel) fill(cr, e, COLOR_BLUE);
        char text[256];
        xvt_cairo_color(cr, sel ? COLOR_WHITE : COLOR_BLACK);
        text_at(cr, xvt_list_get_elt(ctl, i, text, sizeof text) ? text : "", e.left + 2, e.top + fe.ascent);
    }
}

}  // namespace

// ------------------------------------------------------------ API

void xvt_headless_set_resolution(int hres, int vres)
{
    if (Headless* h = hl()) {
        h->hres_ = hres;
        h->vres_ = vres;
    }
}

void xvt_headless_open(int w, int h)
{
    g_hl = new Headless(w, h);
    // From here the toolkit owns the backend, which is why closing goes through the toolkit and
    // nothing here deletes it.
    xvt_toolkit_open(g_hl);
}

void xvt_headless_close()
{
    // The close comes first: it destroys the windows that are left while the backend still serves
    // them. Afterwards the object is gone and the pointer must be dropped.
    xvt_toolkit_close();
    g_hl = nullptr;
}

void xvt_headless_click(WINDOW ctl)
{
    // Input takes the way a real backend's would, and its events run before the call returns, so
    // the caller can look at the result at once. If the click opens a modal dialog, the call
    // returns only after that dialog has ended; its steps and answers must be queued beforehand.
    xvt_input_click(ctl);
    run();
}
void xvt_headless_click_id(WINDOW win, int id)
{
    xvt_headless_click(xvt_win_get_ctl(win, id));
}

void xvt_headless_type(WINDOW ctl, const char* text)
{
    xvt_input_text(ctl, text);
    run();
}
void xvt_headless_type_id(WINDOW win, int id, const char* text)
{
    xvt_headless_type(xvt_win_get_ctl(win, id), text);
}

void xvt_headless_key(WINDOW win, int key, bool shift, bool control)
{
    xvt_input_key(win, key, shift, control, false);
    run();
}

void xvt_headless_focus(WINDOW win)
{
    xvt_input_focus(win);
    run();
}

void xvt_headless_pick_color(WINDOW ctl, COLOR color)
{
    xvt_input_color_pick(ctl, color);
    run();
}

void xvt_headless_select(WINDOW ctl, int index, bool dbl)
{
    xvt_input_list_select(ctl, index, dbl);
    run();
}

void xvt_headless_mouse(WINDOW win, EVENT_TYPE type, short h, short v, bool shift, bool control)
{
    EVENT ev{};
    ev.type = type;
    // PNT takes the vertical coordinate first, the parameters the horizontal one.
    ev.v.mouse.where = PNT{v, h};
    ev.v.mouse.shift = shift;
    ev.v.mouse.control = control;
    // The pointer moves before the event runs, so that a handler that asks pointer_in gets this
    // event's position.
    if (Headless* hb = hl()) {
        hb->pointer_win = win;
        hb->pointer_at = ev.v.mouse.where;
    }
    xvt_input_event(win, ev);
    run();
}

void xvt_headless_pointer_away()
{
    // The last position stays stored, but pointer_in matches no window until the next mouse input.
    if (Headless* hb = hl()) hb->pointer_win = NULL_WIN;
}

void xvt_headless_close_box(WINDOW win)
{
    EVENT ev{};
    ev.type = E_CLOSE;
    xvt_input_event(win, ev);
    run();
}

void xvt_headless_scroll(WINDOW win, WIN_TYPE bar, SCROLL_CONTROL what, int pos)
{
    xvt_input_win_scroll(win, bar, what, pos);
    run();
}

void xvt_headless_modifiers(bool shift, bool control, bool alt)
{
    // Sets the whole state in one go: a key not passed as held counts as released.
    xvt_input_modifiers((shift ? XVT_MOD_SHIFT : 0u) | (control ? XVT_MOD_CONTROL : 0u) | (alt ? XVT_MOD_ALT : 0u));
}

void xvt_headless_menu(WINDOW win, MENU_TAG tag)
{
    xvt_input_menu(win, tag, false, false);
    run();
}

void xvt_headless_push_step(XvtModalStep step)
{
    // Steps are not tied to a dialog: one that a dialog leaves unused goes to the next modal
    // dialog that runs.
    if (Headless* h = hl()) h->steps.push_back(std::move(step));
}
int xvt_headless_steps_left()
{
    // A count above 0 after the work is done tells that fewer dialog rounds took place than were
    // prepared for.
    return hl() ? (int)hl()->steps.size() : 0;
}

void xvt_headless_drop_answers()
{
    if (Headless* h = hl()) {
        // Only steps and message box answers are dropped; queued files, texts, colours and chooser
        // plays stay.
        h->steps.clear();
        h->answers.clear();
    }
}

void xvt_headless_push_answer(int button)
{
    if (Headless* h = hl()) h->answers.push_back(button);
}
void xvt_headless_push_file(const char* path)
{
    // Null queues a Cancel. For a multiple chooser one entry may hold several paths separated by
    // line ends, which take_paths splits.
    if (Headless* h = hl()) h->files.push_back(path ? std::optional<std::string>(path) : std::nullopt);
}

void xvt_headless_push_chooser_play(XvtChooserPlay play)
{
    if (Headless* h = hl()) h->chooser_plays.push_back(std::move(play));
}

cairo_surface_t* xvt_headless_chooser_preview(int* draws)
{
    Headless* h = hl();
    if (draws) *draws = h ? h->preview_draws : 0;
    // The surface stays the backend's: the caller must not destroy it or use it after the toolkit
    // has closed. It is null until a preview has been drawn.
    return h ? h->preview : nullptr;
}

void xvt_headless_push_color(COLOR color)
{
    if (Headless* h = hl()) h->colors.push_back(color);
}

void xvt_headless_push_text(const char* text)
{
    // Null queues a Cancel of the prompt, whereas an empty string is an answer like any other.
    if (Headless* h = hl()) h->texts.push_back(text ? std::optional<std::string>(text) : std::nullopt);
}

const std::vector<XvtShown>& xvt_headless_shown()
{
    // Static, so that the reference returned without a backend stays valid. With one, the
    // reference is to the live list, which grows with each box shown; a record needed for longer
    // should be copied.
    static const std::vector<XvtShown> none;
    return hl() ? hl()->shown : none;
}
void xvt_headless_clear_shown()
{
    if (Headless* h = hl()) {
        h->shown.clear();
        // Its indexes mean nothing once shown is empty. A dialog that is still open no longer has
        // its button noted.
        h->open_dialogs.clear();
    }
}
int xvt_headless_beeps()
{
    return hl() ? hl()->beeps : 0;
}
const std::vector<WINDOW>& xvt_headless_activated()
{
    static const std::vector<WINDOW> none;
    return hl() ? hl()->activated : none;
}
const std::vector<std::string>& xvt_headless_faults()
{
    static const std::vector<std::string> none;
    return hl() ? hl()->faults : none;
}

long xvt_headless_now()
{
    return hl() ? hl()->now : 0;
}

void xvt_headless_advance(long ms)
{
    Headless* h = hl();
    if (!h || ms < 0) return;
    // The clock goes from one due time to the next and does not jump to the target. From 0, timers
    // of 100 and 250 ms and an advance of 300 fire at 100, 200, 250 and 300.
    long target = h->now + ms;
    while (true) {
        // An id of 0 means that no timer is due. The search is repeated after each firing because
        // handlers may start and stop timers. Of timers due at the same moment the lower id goes
        // first, as the map is in id order and the comparison strict.
        long best_id = 0, best_due = 0;
        for (auto& [id, t] : h->timers)
            if (t.due <= target && (!best_id || t.due < best_due)) best_id = id, best_due = t.due;
        if (!best_id) break;
        // Set before the handlers run, so that a timer started in one counts from this moment and
        // not from the target.
        h->now = best_due;
        // The next due time is set before the event: a handler may stop the timer, and indexing
        // the map afterwards would create the entry anew.
        h->timers[best_id].due += h->timers[best_id].interval;
        xvt_input_timer(best_id);
        run();
        // A handler may have closed the toolkit, and the backend with it, so the old pointer is
        // not used again.
        h = hl();
        if (!h) return;
    }
    h->now = target;
    run();
}

cairo_surface_t* xvt_headless_snapshot(WINDOW win)
{
    // Puts together what the window would look like: the client area's pixels, then the visible
    // controls, then open drop-down lists. The caller owns the surface returned and must destroy
    // it.
    cairo_surface_t* src = xvt_win_surface(win);
    if (!src) return nullptr;
    RCT client;
    xvt_vobj_get_client_rect(win, &client);
    // The client rectangle starts at 0, so right and bottom are its size; an empty one still gives
    // a picture of one pixel.
    int w = std::max(1, (int)client.right), h = std::max(1, (int)client.bottom);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    int n = xvt_win_count_ctls(win);
    for (int i = 0; i < n; ++i) {
        WINDOW c = xvt_win_get_ctl_at(win, i);
        XvtCtlView v;
        if (xvt_ctl_view(c, &v) && v.visible) draw_control(cr, c, v);
    }
    // An open drop-down list lies over everything, below its field.
    for (int i = 0; i < n; ++i) {
        WINDOW c = xvt_win_get_ctl_at(win, i);
        XvtCtlView v;
        if (xvt_list_is_dropped(c) && xvt_ctl_view(c, &v) && v.visible) draw_drop_down(cr, c, v);
    }
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

bool xvt_headless_save_png(WINDOW win, const char* path)
{
    cairo_surface_t* s = xvt_headless_snapshot(win);
    if (!s || !path) {
        // The snapshot was made before path was looked at, so it has to be freed on this way out
        // too.
        if (s) cairo_surface_destroy(s);
        return false;
    }
    bool ok = cairo_surface_write_to_png(s, os_path_to_native(path).c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

COLOR xvt_headless_pixel(WINDOW win, int h, int v)
{
    // Builds the whole picture for a single pixel; to read many of them, taking one snapshot is
    // much cheaper.
    cairo_surface_t* s = xvt_headless_snapshot(win);
    if (!s) return COLOR_INVALID;
    COLOR c = COLOR_INVALID;
    if (h >= 0 && v >= 0 && h < cairo_image_surface_get_width(s) && v < cairo_image_surface_get_height(s)) {
        // Rows lie a stride apart, which cairo may make larger than 4 bytes times the width.
        const unsigned char* row = cairo_image_surface_get_data(s) + (size_t)v * cairo_image_surface_get_stride(s);
        uint32_t px;
        memcpy(&px, row + 4 * h, 4);
        // In an RGB24 surface the top byte of each 32-bit pixel is unused, so it is masked off and
        // replaced by 0x01: a pure red pixel gives 0x01FF0000.
        c = 0x01000000u | (px & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return c;
}
