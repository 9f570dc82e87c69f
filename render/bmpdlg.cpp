// The bitmap dialog (155) and the bitmap file-open dialog (see bmpdlg.h and
// bmp.h).
#include "render/bmpdlg.h"

#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/settings.h"
#include "core/sysutil.h"
#include "docfile/filepreview.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/undo.h"
#include "document/view.h"
#include "render/bmp.h"
#include "render/vcache.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int STR_TITLE = 2162;
constexpr int STR_ALL_FILES = 2216;
constexpr int STR_ALL_IMAGES = 2168;
constexpr int STR_NO_BITMAP = 2030;
constexpr int STR_BAD_BITMAP = 2031;
constexpr int STR_NO_SIZE = 2013;
// The delay before the file dialog opens by itself for a bitmap that has no file yet.
constexpr long TIMER_MS = 200;
constexpr uint32_t UNDO_GROUPS = URF_BITMAP | URF_NAMES | URF_COMMON;  // 0x428
constexpr int FILE_KIND_BITMAP = 1;

// The dialog's record while dialog 155 is open.
struct BitmapDialogState {
    DocContext* doc = nullptr;
    DocObject* obj = nullptr;
    // The width here includes the factor, unlike the object's own width; on_create multiplies and
    // store divides.
    double width = 0, height = 0, factor = 1, x = 0, y = 0;
    // A size of -1 means unknown and makes recompute do nothing. A resolution of 0 lies below the
    // limit of bmp_size_from_file, which then sets no size.
    int32_t pixel_width = -1, pixel_height = -1, bits = -1, x_dpi = 0, y_dpi = 0;
    DIRECTORY last_dir{};
    int filter_index = 0;
    FILE_SPEC spec{}, backup{};
    int16_t valid = 0;
    int preview_status = 0;
    int16_t hide = 0, preview = 0, rebuild = 0;
    // The start value -1 matches none of the three choices, so the first refresh sets the radio
    // buttons.
    int32_t computed = BMP_CALC_WIDTH, last_computed = -1;
    // Good for one header read: read_header clears it whether or not the file gave a usable size.
    bool size_from_file = false;
    long timer = XVT_TIMER_ERROR;
    double unit = 1;
};

// Whether the dialog runs for a new object (the tool).
bool g_inserting = false;

WINDOW ctl(WINDOW dlg, int id)
{
    return xvt_win_get_ctl(dlg, id);
}

void set_text(WINDOW dlg, int id, const char* text)
{
    // A control that the dialog does not have is passed over.
    if (WINDOW c = ctl(dlg, id)) xvt_vobj_set_title(c, text);
}

void set_check(WINDOW dlg, int id, bool on)
{
    if (WINDOW c = ctl(dlg, id)) xvt_ctl_set_checked(c, on);
}

// Reads the chosen file's header into the state and shows it (step 5 to 7
// of the dialog): `created` quiet about an unreadable file, `fresh` after
// a new file was chosen.
void read_header(WINDOW dlg, BitmapDialogState* s, bool created, bool fresh)
{
    set_text(dlg, BMPDLG_NAME, s->spec.name);
    // A failed read leaves -1 in the three pixel values. The flag valid stays 0 even when the
    // object's kept sizes are filled in below, so on_ok refuses until a readable file has been
    // chosen.
    s->valid = int16_t(bmp_object_file_info(s->doc, s->obj, &s->spec, &s->pixel_width, &s->pixel_height, &s->bits,
                                            &s->x_dpi, &s->y_dpi));
    if (!s->valid && !created) dlg_message_res(STR_BAD_BITMAP);
    if (!s->valid && created) {
        // The object's file cannot be read (moved away): the sizes are
        // those the object keeps of its picture.
        s->pixel_width = s->obj->tail.bmp.image_a;
        s->pixel_height = s->obj->tail.bmp.image_b;
        s->bits = s->obj->tail.bmp.image_c;
    }
    // The fields are emptied first because only positive values are written afterwards; otherwise
    // the numbers of the previous file would stay on show.
    set_text(dlg, BMPDLG_PIXEL_WIDTH, "");
    set_text(dlg, BMPDLG_PIXEL_HEIGHT, "");
    set_text(dlg, BMPDLG_BITS, "");
    if (s->pixel_width > 0) dlg_set_item_int(dlg, BMPDLG_PIXEL_WIDTH, s->pixel_width);
    if (s->pixel_height > 0) dlg_set_item_int(dlg, BMPDLG_PIXEL_HEIGHT, s->pixel_height);
    if (s->bits > 0) {
        char text[64];
        bmp_size_text(s->bits, s->pixel_width, s->pixel_height, text, sizeof text);
        set_text(dlg, BMPDLG_BITS, text);
    }
    // The file's resolution sets the size only for the first file of a new object. A later choice
    // keeps the height and width in the dialog, apart from what recompute then derives from them.
    if (s->size_from_file && s->valid)
        bmp_size_from_file(s->pixel_width, s->pixel_height, s->x_dpi, s->y_dpi, &s->height, &s->width);
    s->size_from_file = false;
    s->preview_status = bmp_preview_status(&s->spec);
    // A large source switches the preview on when the file has just been chosen. When the dialog
    // opens, the object's own setting is kept.
    if (fresh && (s->preview_status & PREVIEW_SOURCE_LARGE)) s->preview = 1;
    if (s->preview_status & PREVIEW_STALE) s->rebuild = 1;
}

// Shows the values (step 9): positions and sizes when `all` or their field
// was left, computed ones always.
void refresh(WINDOW dlg, BitmapDialogState* s, const EVENT* ev, bool all)
{
    // A field is rewritten once the user has left it, so that text is not reformatted while it is
    // being typed. The event may be null when all is set.
    auto done = [&](int id) { return all || (ev && dlg_edit_done_event(ev, id)); };
    if (done(BMPDLG_X)) dlg_set_length(dlg, BMPDLG_X, s->x, s->unit);
    if (done(BMPDLG_Y)) dlg_set_length(dlg, BMPDLG_Y, s->y, s->unit);
    if (done(BMPDLG_HEIGHT) || s->computed == BMP_CALC_HEIGHT) dlg_set_length(dlg, BMPDLG_HEIGHT, s->height, s->unit);
    if (done(BMPDLG_WIDTH) || s->computed == BMP_CALC_WIDTH) dlg_set_length(dlg, BMPDLG_WIDTH, s->width, s->unit);
    if (done(BMPDLG_FACTOR) || s->computed == BMP_CALC_FACTOR) dlg_set_item_double(dlg, BMPDLG_FACTOR, s->factor * 100);
    if (s->computed != s->last_computed) {
        // The loop relies on the three radio buttons having consecutive ids in the order of the
        // BMP_CALC values: choice 1 checks control 15, the width.
        for (int i = 0; i < 3; i++) set_check(dlg, BMPDLG_CALC_HEIGHT + i, s->computed == i);
        s->last_computed = s->computed;
    }
    set_check(dlg, BMPDLG_HIDE, s->hide);
    set_check(dlg, BMPDLG_PREVIEW, s->preview);
    set_check(dlg, BMPDLG_REBUILD, s->rebuild);
    // Rebuilding can be chosen only where a cached preview exists; a missing one is handled in
    // store without this box.
    dlg_show_item(dlg, BMPDLG_REBUILD, (s->preview_status & PREVIEW_CACHED) ? 1 : 0);
}

// The computed value from the others and the picture's pixel sizes; with
// no size known (no file read, none kept) the values stay as they are.
void recompute(BitmapDialogState* s)
{
    // bmp_compute_value guards against zero but not against -1. Unknown sizes of -1 by -1 would
    // pass there as a square picture and overwrite the width with factor times height.
    if (s->pixel_width <= 0 || s->pixel_height <= 0) return;
    bmp_compute_value(s->computed, &s->height, &s->width, &s->factor, s->pixel_width, s->pixel_height);
}

void stop_timer(BitmapDialogState* s)
{
    // Both the first tick and the end of the dialog call this. Resetting the handle makes the
    // second call harmless.
    if (s->timer != XVT_TIMER_ERROR) xvt_timer_destroy(s->timer);
    s->timer = XVT_TIMER_ERROR;
}

void on_create(WINDOW dlg, BitmapDialogState* s)
{
    DocObject* o = s->obj;
    obj_file_spec(o, &s->spec);
    s->x = o->x, s->y = o->y, s->height = o->height;
    // A factor of zero or less is replaced by 1, since width and factor are multiplied here and
    // divided again in store.
    s->factor = o->width_factor > 0 ? o->width_factor : 1;
    // An object of width 40 with factor 1.5 shows 60, and store turns the 60 back into 40.
    s->width = o->width * s->factor;
    s->computed = BMP_CALC_WIDTH;
    s->hide = (o->flags & OBJF_FRAMEONLY) ? 1 : 0;
    s->preview = (o->flags2 & OBJF2_BMP_PREVIEW) ? 1 : 0;
    s->unit = view_unit_factor(s->doc->unit);
    settings_load_bmpdir(&s->last_dir, &s->filter_index);
    // An empty name marks a new object. It has no header to read and gets the timer instead, which
    // is created after the position is restored so that the file dialog does not come up before
    // this one is in place.
    if (o->name[0])
        read_header(dlg, s, true, false);
    else
        set_text(dlg, BMPDLG_NAME, "");
    dlg_restore_pos(dlg, BMP_DLG);
    if (!o->name[0]) s->timer = xvt_timer_create(dlg, TIMER_MS);
    refresh(dlg, s, nullptr, true);
    if (WINDOW c = ctl(dlg, g_inserting ? BMPDLG_HEIGHT : BMPDLG_X)) xvt_ctl_set_text_sel(c, 0, 32767);
}

// "Setzen": the file-open dialog.
void choose_file(WINDOW dlg, BitmapDialogState* s)
{
    // The copy is taken before the type and perhaps the directory are changed below, and the file
    // dialog also works directly on the directory's buffer. A cancelled choice puts all of it
    // back.
    s->backup = s->spec;
    std::snprintf(s->spec.type, sizeof s->spec.type, "%s", "BMP");
    // The remembered directory and the size from the file apply only while neither the object nor
    // the dialog has a file.
    if (!s->obj->name[0] && !s->spec.name[0]) {
        if (s->last_dir.path[0]) s->spec.dir = s->last_dir;
        s->size_from_file = true;
    }
    if (bmp_open_dialog(&s->spec, &s->filter_index) == 2) {
        s->last_dir = s->spec.dir;
        settings_save_bmpdir(&s->last_dir, s->filter_index);
        read_header(dlg, s, false, true);
        // This has to follow read_header, which supplies the pixel sizes. With the factor at 1 and
        // the width computed, a file of 600 by 300 pixels at a height of 25.4 gets the width 50.8.
        recompute(s);
        refresh(dlg, s, nullptr, true);
        return;
    }
    s->spec = s->backup;
    s->size_from_file = false;
    // Without any file there is nothing to edit, so cancelling the first choice also ends this
    // dialog.
    if (!s->spec.name[0]) dlg_end_cancel(dlg);
}

// Writes the dialog's values into the object (step 10).
void store(BitmapDialogState* s)
{
    DocObject* o = s->obj;
    // The undo record must be opened before the first field changes and closed after the last. A
    // new object is not recorded here.
    if (!g_inserting) undo_begin_objects(s->doc, o, UndoRecFlags(UNDO_GROUPS), BMP_ACT_CHANGE);
    std::snprintf(o->name, sizeof o->name, "%s", s->spec.name);
    const size_t dir_length = std::strlen(s->spec.dir.path);
    // The copy includes the terminating zero and has no bound of its own; it depends on the length
    // check that on_ok makes before calling.
    std::memcpy(o->tail.bmp.dir, s->spec.dir.path, dir_length + 1);
    o->x = s->x, o->y = s->y;
    o->width = s->factor != 0 ? s->width / s->factor : s->width;
    o->height = s->height;
    o->width_factor = s->factor;
    o->tail.bmp.image_a = s->pixel_width;
    o->tail.bmp.image_b = s->pixel_height;
    o->tail.bmp.image_c = s->bits;
    // The frame is derived from the position, size and factor, so it is calculated after all of
    // them are set.
    obj_calc_frame(o);
    if (s->hide) {
        o->flags |= OBJF_FRAMEONLY;
        // Hiding the picture also drops the grey display; showing it again does not bring the grey
        // back.
        o->flags2 &= ~OBJF2_BMP_GREY;
    } else {
        o->flags &= ~uint32_t(OBJF_FRAMEONLY);
    }
    if (s->preview)
        o->flags2 |= OBJF2_BMP_PREVIEW;
    else
        o->flags2 &= ~uint32_t(OBJF2_BMP_PREVIEW);
    if (!g_inserting) undo_end_objects(s->doc, nullptr);
    if (s->preview) {
        const bool cached = s->preview_status & PREVIEW_CACHED;
        // A missing preview is built unless the picture is hidden, and an existing one is renewed
        // only when the rebuild box is ticked. This runs after the undo record is closed.
        if ((!cached && !s->hide) || (cached && s->rebuild)) bmp_preview_rebuild(&s->spec);
    }
}

bool on_ok(WINDOW dlg, BitmapDialogState& st)
{
    BitmapDialogState* s = &st;
    // The position is read from its fields again, while height, width and factor are taken as
    // on_control last left them. A refusal below returns before store, so the object stays
    // unchanged.
    s->x = dlg_get_length(dlg, BMPDLG_X, s->unit);
    s->y = dlg_get_length(dlg, BMPDLG_Y, s->unit);
    if (!s->valid) {
        dlg_message_res(STR_NO_BITMAP);
        return false;
    }
    // The object keeps its file's directory in 260 characters.
    if (std::strlen(s->spec.dir.path) >= sizeof s->obj->tail.bmp.dir) {
        dlg_message_res(STR_BAD_BITMAP);
        return false;
    }
    // Written as a negated comparison so that a value that is not a number is refused as well.
    if (!(s->width > 0) || !(s->height > 0)) {
        dlg_message_res(STR_NO_SIZE);
        return false;
    }
    store(s);
    return true;
}

void on_control(WINDOW dlg, BitmapDialogState* s, EVENT* ev)
{
    const int id = ev->v.ctl.id;
    switch (id) {
    case BMPDLG_SET:
        // choose_file refreshes the dialog itself and may have ended it, so the common refresh
        // below is skipped.
        choose_file(dlg, s);
        return;
    case BMPDLG_X:
        s->x = dlg_get_length(dlg, id, s->unit);
        break;
    case BMPDLG_Y:
        s->y = dlg_get_length(dlg, id, s->unit);
        break;
    case BMPDLG_HEIGHT:
        s->height = dlg_get_length(dlg, id, s->unit);
        recompute(s);
        break;
    case BMPDLG_WIDTH:
        s->width = dlg_get_length(dlg, id, s->unit);
        // If the width is itself the computed value, the entry is replaced at once by the one that
        // follows from height and factor. The same holds for the height and factor fields.
        recompute(s);
        break;
    case BMPDLG_FACTOR:
        // The field shows percent: an entry of 150 becomes the factor 1.5.
        s->factor = dlg_get_item_double(dlg, id) / 100;
        recompute(s);
        break;
    case BMPDLG_CALC_HEIGHT:
    case BMPDLG_CALC_WIDTH:
    case BMPDLG_CALC_FACTOR:
        // The ids 14, 15 and 16 become the choices 0, 1 and 2, so the enum order of these controls
        // must not change.
        s->computed = id - BMPDLG_CALC_HEIGHT;
        recompute(s);
        break;
    case BMPDLG_HIDE:
        s->hide = !s->hide;
        break;
    case BMPDLG_PREVIEW:
        s->preview = !s->preview;
        break;
    case BMPDLG_REBUILD:
        s->rebuild = !s->rebuild;
        break;
    default:
        return;
    }
    refresh(dlg, s, ev, false);
}

}  // namespace

// With 800 by 600 pixels, height 30 and factor 1.5, the width is 1.5 x 800 x 30 / 600 = 60. From
// width 60 the other two formulas give back height 30 and factor 1.5. One of the three values is
// written; an unknown choice changes nothing.
void bmp_compute_value(int32_t choice, double* height, double* width, double* factor, int32_t pixel_width,
                       int32_t pixel_height)
{
    double &h = *height, &w = *width, &f = *factor;
    switch (choice) {
    case BMP_CALC_HEIGHT:
        h = (f != 0 && pixel_width != 0) ? double(pixel_height) * w / (f * pixel_width) : 0.0;
        break;
    case BMP_CALC_WIDTH:
        w = pixel_height != 0 ? f * pixel_width * h / pixel_height : 0.0;
        break;
    case BMP_CALC_FACTOR:
        f = (h != 0 && pixel_width != 0) ? double(pixel_height) * w / (double(pixel_width) * h) : 1.0;
        break;
    default:
        break;
    }
}

bool bmp_size_from_file(int32_t pixel_width, int32_t pixel_height, int32_t x_dpi, int32_t y_dpi, double* height,
                        double* width)
{
    // At 300 dpi, 600 pixels give 600 x 25.4 / 300 = 50.8 mm. Resolutions of 10 or less are
    // treated as not stated.
    if (x_dpi <= 10 || y_dpi <= 10 || pixel_width <= 0 || pixel_height <= 0) return false;
    *height = pixel_height * 25.4 / y_dpi;
    *width = pixel_width * 25.4 / x_dpi;
    return true;
}

void bmp_size_text(int32_t bits, int32_t pixel_width, int32_t pixel_height, char* out, size_t size)
{
    // The divisor 8192 is 8 bits times 1024 bytes. A picture of 1920 by 1080 pixels with 24 bits
    // has 6075 kB and reads "24  (5.9 MB)". The multiplication is done in double because the
    // product of large pixel sizes would overflow 32 bits.
    const double kb = double(pixel_width) * double(pixel_height) * bits / 8192.0;
    // The limits are in kB and exclusive, so exactly 1024 kB is still written as kB.
    if (kb > 1048576.0)
        std::snprintf(out, size, "%d  (%.1lf GB)", bits, kb / 1048576.0);
    else if (kb > 1024.0)
        std::snprintf(out, size, "%d  (%.1lf MB)", bits, kb / 1024.0);
    else
        std::snprintf(out, size, "%d  (%ld kB)", bits, long(kb));
}

long bmp_dialog_cb(WINDOW dlg, EVENT* ev)
{
    // The dialog restores its place itself, before its first timer.
    static constexpr DlgStages<BitmapDialogState> STAGES{
        0,
        [](WINDOW w, BitmapDialogState& s) { on_create(w, &s); },
        [](WINDOW w, BitmapDialogState& s, EVENT* e) { on_control(w, &s, e); },
        on_ok,
        nullptr,
        nullptr,
        [](WINDOW w, BitmapDialogState& s) {
            // The dialog can be closed before the first tick, so the timer may still be running
            // here.
            stop_timer(&s);
            dlg_save_pos(w, BMP_DLG);
        },
        false,
        // The first tick opens the file dialog of a new bitmap.
        [](WINDOW w, BitmapDialogState& s) {
            // The timer is stopped before the file dialog opens; a further tick during the choice
            // would open a second one.
            stop_timer(&s);
            choose_file(w, &s);
        },
    };
    return dlg_stages_event(dlg, ev, STAGES);
}

int bmp_open_dialog(FILE_SPEC* fs, int* filter_index)
{
    if (!fs) return 0;
    // Every picture the program reads first, then one type after the
    // other, then every file.
    char images[160] = {}, types[BMP_FILE_FILTER_SIZE + 1] = {}, all[64] = {};
    xvt_res_get_str(STR_ALL_IMAGES, images, sizeof images);
    bmp_file_filter(types);
    xvt_res_get_str(STR_ALL_FILES, all, sizeof all);
    // The parts are joined in the order of the list, so the separator before the last entry has to
    // be added here.
    const std::string filter = std::string(images) + types + "|" + all;
    char title[64] = {};
    xvt_res_get_str(STR_TITLE, title, sizeof title);
    const char* dot = std::strchr(fs->name, '.');
    const std::string old_ext = dot ? dot : "";
    // The file dialog edits a copy of the name, so the caller's name survives a cancel.
    char name[XVT_PATH_MAX] = {};
    std::snprintf(name, sizeof name, "%s", fs->name);
    const int rc =
        dlg_file_open_preview(FILE_KIND_BITMAP, title, filter.c_str(), filter_index, fs->dir.path, name, sizeof name);
    if (rc != 2) return rc;
    std::string chosen = name;
    const size_t slash = chosen.rfind('/');
    // The search for a dot starts at the last slash, so a dot in a directory name does not count
    // as an extension. For an old file photo.bmp, the choice /a.b/house becomes /a.b/house.bmp.
    if (chosen.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos && !old_ext.empty())
        chosen += old_ext;
    FILE_SPEC out{};
    if (sys_path_to_filespec(chosen.c_str(), &out) != 0) return 1;
    // The record is built afresh from the path, so the type is carried over from the caller's
    // before the whole is assigned.
    std::snprintf(out.type, sizeof out.type, "%s", fs->type);
    *fs = out;
    return 2;
}

int bmp_open_object_dialog(DocContext* doc)
{
    DocObject* obj = doc ? doc->current_object : nullptr;
    if (!obj || obj->type != OBJ_BITMAP) return 0;
    auto* s = new (std::nothrow) BitmapDialogState{};
    if (!s) {
        dlg_no_memory();
        return 0;
    }
    s->doc = doc;
    s->obj = obj;
    // The record travels to the callback as a long. It belongs to this function and is deleted
    // once the modal run has returned.
    const int ok = dlg_run_modal(BMP_DLG, bmp_dialog_cb, reinterpret_cast<long>(s));
    delete s;
    // The cached drawing is dropped after an accepted change to an existing object; a new object
    // and the sheet object are left out.
    if (ok && !g_inserting && obj != doc->sheet_object) vcache_invalidate(doc, obj);
    return ok ? 1 : 0;
}

int16_t bmp_edit_object(DocContext* doc)
{
    g_inserting = false;
    const int ok = bmp_open_object_dialog(doc);
    if (ok && doc) obj_invalidate(doc, doc->current_object, 1);
    return int16_t(ok);
}

int bmp_insert_dialog(DocContext* doc)
{
    g_inserting = true;
    const int ok = bmp_open_object_dialog(doc);
    // The flag is taken back at once. Left set, a later direct call of bmp_open_object_dialog
    // would change an existing object without an undo record.
    g_inserting = false;
    return ok;
}
