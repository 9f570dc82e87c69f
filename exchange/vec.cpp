/*
 * Adds a menu command that turns a bitmap file or the current bitmap object into traced outlines
 * and inserts them into the document. Menu messages arrive in vec_on_message, which passes the
 * command to vec_command; that finds the bitmap's path, has vec_load_bitmap decode, ask, convert
 * to grey and trace, and ends in insert_result. The steps pass their data through the single
 * record behind g_state, which also holds the settings, so vec_init has to run first. The record
 * owns the image handle and the traced layer until they are freed or handed on, and end_command
 * empties that part before and after a run.
 */
#include "exchange/vec.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "docfile/filedlg.h"
#include "document/jobhold.h"
#include "document/menuface.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "document/objcmd.h"
#include "document/waitcursor.h"
#include "exchange/impcmd.h"
#include "exchange/sym.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "platform/imaging/image.h"
#include "render/bitmaps/bmpimage.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr uint32_t BUS_MASK = 0x38220000;
constexpr int32_t BUS_PRIORITY = 100;
constexpr int32_t RESULT_BLACK = 0x07000000;
// Equal to the file dialog's answer for a chosen file, but the two do not mix: vec_command returns
// that answer only when it is not 2.
constexpr int LOAD_FAILED = 2;

VecState* g_state = nullptr;

// ---------------------------------------------------------------- settings

// A stored 0 counts as missing: the default stands.
IniAnswer zero_is_missing(IniStage stage, const IniKey& key, IniWalk& walk)
{
    auto* value = static_cast<int32_t*>(walk.value);
    if (stage == INI_LOADED && value && *value == 0) *value = int32_t(key.def);
    return INI_GO_ON;
}

// The key table fetches the record through this function because the table is static while the
// record exists only between vec_init and vec_exit.
void* state_record()
{
    return g_state;
}

// Each key names a field of the record. The last folder is read-only in this table; vec_command
// writes that key itself once a result has been inserted.
const IniKey vec_keys[] = {
    ini_int("Vector_ImportType", INI_FIELD(VecState, import_type), 0),
    ini_int("Vector_BitmapType", INI_FIELD(VecState, bitmap_type), 0),
    ini_int("Vector_MinPixels", INI_FIELD(VecState, min_pixels), VEC_MIN_PIXELS_DEFAULT, INI_RW, zero_is_missing),
    ini_int("Vector_CurveFit", INI_FIELD(VecState, curve_fit), VEC_LEVEL_DEFAULT, INI_RW, zero_is_missing),
    ini_text("Vector_LastDir", INI_FIELD(VecState, last_dir), sizeof(VecState::last_dir), "", INI_READ_ONLY),
};
const IniTable vec_table = ini_table(vec_keys, state_record);
const IniTable* const vec_tables[] = {&vec_table};

// The settings file can hold any number, so this runs after loading. A value out of range falls
// back to the default instead of the nearest limit: a minimum of 5000 becomes 20, not 1000.
void check_ranges(VecState* s)
{
    if (s->curve_fit < 0 || s->curve_fit >= VEC_LEVELS) s->curve_fit = VEC_LEVEL_DEFAULT;
    if (s->min_pixels < 0 || s->min_pixels > VEC_MIN_PIXELS_MAX) s->min_pixels = VEC_MIN_PIXELS_DEFAULT;
    if (s->import_type != 0 && s->import_type != 1) s->import_type = 0;
    if (s->bitmap_type < 0) s->bitmap_type = 0;
}

// ---------------------------------------------------------------- dialog

struct DialogWork {
    // Level and minimum are edited as copies; vec_dlg_run stores them in the record only after OK,
    // so a cancelled dialog leaves both settings alone.
    int level;
    int min_pixels;
    bool active;
};

// Both switches act on the source object, so without one they are greyed and shown unchecked,
// while the flags in the record keep their values.
void show_switches(WINDOW dlg, const VecState* s)
{
    for (int id : {VEC_CTL_FADE, VEC_CTL_DELETE}) {
        WINDOW ctl = xvt_win_get_ctl(dlg, id);
        if (!ctl) continue;
        const bool on = id == VEC_CTL_FADE ? s->fade_object : s->delete_object;
        xvt_vobj_set_enabled(ctl, s->from_object);
        xvt_ctl_set_checked(ctl, s->from_object && on);
    }
}

// Changes the controls only. The Defaults button relies on this: its values count only once
// dialog_ok has read them back.
void show_values(WINDOW dlg, int level, int min_pixels)
{
    if (WINDOW list = xvt_win_get_ctl(dlg, VEC_CTL_LEVEL)) xvt_list_set_sel(list, level, true);
    dlg_set_item_int(dlg, VEC_CTL_MIN_PIXELS, min_pixels);
}

// Row i of the list gets string VEC_STR_LEVEL_FIRST + i, so a row's index is the level itself:
// level 2 shows string 1005. The list must be filled before show_values selects a row in it.
void dialog_create(WINDOW dlg, DialogWork* w)
{
    if (WINDOW list = xvt_win_get_ctl(dlg, VEC_CTL_LEVEL)) {
        xvt_list_clear(list);
        for (int i = 0; i < VEC_LEVELS; i++) {
            char text[64] = "";
            xvt_res_get_str(VEC_STR_LEVEL_FIRST + i, text, sizeof text);
            xvt_list_add(list, -1, text);
        }
    }
    show_values(dlg, w->level, w->min_pixels);
    show_switches(dlg, g_state);
    w->active = true;
}

// OK: true when the values hold, and then the work has them.
bool dialog_ok(WINDOW dlg, DialogWork& w)
{
    const int value = dlg_get_item_int(dlg, VEC_CTL_MIN_PIXELS);
    if (value < 0 || value > VEC_MIN_PIXELS_MAX) {
        // A refused number gets the focus with its text selected, ready to be typed over; the work
        // is still unchanged at this point.
        if (WINDOW field = xvt_win_get_ctl(dlg, VEC_CTL_MIN_PIXELS)) {
            xvt_scr_set_focus_vobj(field);
            xvt_ctl_set_text_sel(field, 0, 32767);
        }
        return false;
    }
    w.min_pixels = value;
    if (WINDOW list = xvt_win_get_ctl(dlg, VEC_CTL_LEVEL)) {
        const int sel = xvt_list_get_sel_index(list);
        // With no row selected the index is out of range and the earlier level stays.
        if (sel >= 0 && sel < VEC_LEVELS) w.level = sel;
    }
    return true;
}

// Fade and delete exclude each other: switching one on clears the other, switching one off leaves
// both off. They go straight into the record, not into the dialog's work, and end_command does not
// reset them.
void dialog_switch(WINDOW dlg, int id)
{
    VecState* s = g_state;
    WINDOW ctl = xvt_win_get_ctl(dlg, id);
    const bool on = ctl && xvt_ctl_is_checked(ctl);
    bool& mine = id == VEC_CTL_FADE ? s->fade_object : s->delete_object;
    bool& other = id == VEC_CTL_FADE ? s->delete_object : s->fade_object;
    mine = on;
    if (on) other = false;
    show_switches(dlg, s);
}

void dialog_control(WINDOW dlg, DialogWork&, EVENT* ev)
{
    switch (ev->v.ctl.id) {
    case VEC_CTL_DEFAULTS: show_values(dlg, VEC_LEVEL_DEFAULT, VEC_MIN_PIXELS_DEFAULT); break;
    case VEC_CTL_FADE:
    case VEC_CTL_DELETE: dialog_switch(dlg, ev->v.ctl.id); break;
    default: break;
    }
}

long vec_dlg_proc(WINDOW dlg, EVENT* ev)
{
    static constexpr DlgStages<DialogWork> STAGES{
        VEC_DLG,
        [](WINDOW d, DialogWork& w) { dialog_create(d, &w); },
        dialog_control,
        dialog_ok,
        nullptr,
        nullptr,
        [](WINDOW, DialogWork& w) { w.active = false; },
        true,
        nullptr,
        VEC_CTL_OK,
        VEC_CTL_CANCEL,
    };
    // The stage functions use g_state without checking it, so the dialog does nothing when there
    // is no record.
    if (!g_state) return 0;
    return dlg_stages_event(dlg, ev, STAGES);
}

// ---------------------------------------------------------------- loading

// Makes the image 8-bit grey: 4 bits as index x 16, 1 bit as 0 and 255,
// colours (and an 8-bit image with a colour table) by their brightness.
int to_grey(int image, int bits)
{
    if (bits == 4) return IMG_nibbles_to_grey(image);
    if (bits == 1) return IMG_bilevel_to_grey(image);
    if (bits == 8 && IMG_is_grey(image) == 1) return 0;
    return IMG_color_gray(image);
}

// The grey rows of the image, bottom row first (the image is flipped so
// that its first row from the top is the bottom row of the picture).
bool grey_rows(int image, int width, int height, std::vector<uint8_t>& rows)
{
    if (IMG_flip_bitmapy(image) < 0) return false;
    // Without a buffer the call yields the length of a row in bytes, which may exceed the width
    // because of padding.
    const int stride = IMGLOW_get_raster(image, 0, nullptr, -1);
    if (stride < width) return false;
    try {
        rows.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each row is read whole into this buffer and only its first width bytes are kept. With a
    // width of 10 and a stride of 12 the rows start at 0, 10 and 20 in the result, which is why
    // trace_rows can give the width as stride.
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    for (int y = 0; y < height; y++) {
        if (IMGLOW_get_raster(image, y, row.data(), stride) < width) return false;
        std::memcpy(rows.data() + size_t(y) * size_t(width), row.data(), size_t(width));
    }
    return true;
}

// Resetting the handle to -1 lets callers free again without harm, as load_and_trace and then
// vec_load_bitmap do.
void free_image(VecState* s)
{
    if (s->image >= 0) IMG_delete_bitmap(s->image);
    s->image = -1;
}

void report_too_large(const VecState* s)
{
    char text[256] = "";
    xvt_res_get_str(VEC_STR_TOO_LARGE, text, sizeof text);
    dlg_error("%s\r(%s)", text, s->path);
}

// Traces the grey rows into the state's layer: true on success.
bool trace_rows(VecState* s, const std::vector<uint8_t>& rows)
{
    VecTrace trace;
    trace.min_points = s->min_pixels;
    trace.level = s->curve_fit;
    trace.scale = s->scale;
    // Only points at the rows, so they must outlive the vec_trace call.
    const VecGrey grey{s->width, s->height, size_t(s->width), rows.data()};
    int code = 0;
    if (!vec_trace(&trace, grey, &code)) {
        // vec_trace gives -1 for a picture beyond the size limits; other failures end the command
        // without a message from here.
        if (code == -1 || code == VEC_ERR_NO_MEMORY) report_too_large(s);
        return false;
    }
    // The record owns the layer from here on, until result_container passes it on or end_command
    // frees it. A picture without outlines also succeeds, with an empty layer.
    s->layer = trace.layer;
    return true;
}

int load_and_trace(VecState* s, int bits)
{
    // Multiplied in 64 bits, since 100000 x 50000 is 5,000,000,000 and would overflow an int. The
    // check comes before the conversion, so an oversized picture costs no further memory.
    const uint64_t pixels = uint64_t(s->width) * uint64_t(s->height);
    if (s->width > VEC_MAX_SIDE || s->height > VEC_MAX_SIDE || pixels > VEC_MAX_PIXELS) {
        report_too_large(s);
        return VEC_LOAD_BAD_DEPTH;
    }
    if (to_grey(s->image, bits) < 0) return VEC_LOAD_BAD_DEPTH;
    std::vector<uint8_t> rows;
    if (!grey_rows(s->image, s->width, s->height, rows)) {
        report_too_large(s);
        return VEC_LOAD_BAD_DEPTH;
    }
    // The grey copy is all the trace needs, so the decoded image goes first and the two are not
    // held in memory together.
    free_image(s);
    return trace_rows(s, rows) ? VEC_LOADED : VEC_LOAD_BAD_DEPTH;
}

// ---------------------------------------------------------------- command

// The bitmap's file name without folder and extension.
std::string base_name(const char* path)
{
    // "/scans/logo.v2.bmp" gives "logo.v2"; ".bmp" stays as it is, because a dot in first place
    // does not count as the start of an extension.
    std::string name(path);
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// "/scans/logo.bmp" gives "/scans"; a path without a slash, or with its only slash in front, gives
// an empty string.
std::string folder_of(const char* path)
{
    std::string dir(path);
    const size_t slash = dir.find_last_of('/');
    return slash == std::string::npos ? std::string() : dir.substr(0, slash);
}

// Asks for the bitmap file: the file dialog's answer (2 when one was
// chosen; its path then in the state).
int choose_file(VecState* s)
{
    char filter[BMP_FILE_FILTER_SIZE + 256] = "";
    bmp_file_filter(filter);
    size_t n = std::strlen(filter);
    // The filter is a list of parts divided by '|', so the "all files" entry appended next must
    // not run into the last part.
    if (n && filter[n - 1] != '|' && n + 1 < sizeof filter) std::strcat(filter, "|");
    n = std::strlen(filter);
    xvt_res_get_str(VEC_STR_ALL_FILES, filter + n, long(sizeof filter - n));

    FILE_SPEC spec{};
    if (s->last_dir[0]) xvt_fsys_convert_str_to_dir(s->last_dir, &spec.dir);
    FileDialogOptions options;
    options.flags = 0;
    options.extra_label = FdText(s->choice_label);
    options.extra_items = FdText(s->choice_items);
    options.extra_selection = s->import_type;
    int filter_index = s->bitmap_type;
    const int answer = filedlg_open(&spec, FdText(s->file_title), FdText(filter), &filter_index, &options, nullptr);
    // The document window takes the pointer and the keys back, as after the
    // import's file dialog: the result may wait there for its place.
    if (DocContext* doc = s->doc; doc && doc->window) {
        xvt_scr_set_focus_vobj(static_cast<WINDOW>(doc->window));
        xvt_vobj_raise(static_cast<WINDOW>(doc->window));
    }
    if (answer != 2) return answer;
    // A path that cannot be converted counts as no file chosen: vec_command ends on any answer but
    // 2.
    if (!xvt_fsys_convert_fspec_to_str(&spec, s->path, sizeof s->path)) return 0;
    // The choices become settings only once a file is chosen; any selection other than 1 means
    // symbol.
    s->import_type = options.extra_selection == 1 ? 1 : 0;
    s->bitmap_type = filter_index;
    return answer;
}

// The source of a command started on a bitmap object: its file.
bool source_from_object(VecState* s, DocObject* obj)
{
    FILE_SPEC spec{};
    // On failure from_object stays false and vec_command falls back to the file dialog.
    if (obj_file_spec(obj, &spec) != 0) return false;
    if (!xvt_fsys_convert_fspec_to_str(&spec, s->path, sizeof s->path)) return false;
    s->from_object = true;
    s->source = obj;
    return true;
}

OutlineContainer* result_container(VecState* s)
{
    // The box spans the whole picture in millimetres, not just the outlines, so the margins around
    // them count towards the result's size.
    const DRect box{s->height * s->scale, 0, 0, s->width * s->scale};
    layr_set_bbox(s->layer, &box);
    layr_set_flags(s->layer, LAYRF_BBOX_FIXED);
    ColorSpec black{};
    col_rgb_to_cmyk(&RESULT_BLACK, &black);
    layr_set_colour(s->layer, &black);
    OutlineContainer* c = cnta_new(1);
    if (!c || cnta_append_layer(c, &s->layer) < 0) {
        if (c) cnta_free(c);
        return nullptr;
    }
    // The container owns the layer now; clearing the pointer keeps end_command from freeing it a
    // second time. When appending fails the record still has it.
    s->layer = nullptr;
    return c;
}

int insert_result(VecState* s, DocContext* doc)
{
    OutlineContainer* c = result_container(s);
    if (!c) {
        dlg_no_memory();
        return LOAD_FAILED;
    }
    // From a file, import type 0 sets the symbol flag and type 1 sets none. From an object the
    // type plays no part: the result is a template, which also replaces the source when delete is
    // on.
    uint32_t flags = (!s->from_object && s->import_type == 0) ? IMPF_SYMBOL : 0u;
    if (s->from_object) flags |= IMPF_TEMPLATE | (s->delete_object ? IMPF_REPLACE : 0u);
    const std::string name = base_name(s->path);
    // A result that waits for its place follows the pointer there, as an
    // import's does.
    const int rc = imp_insert(doc, c, name.c_str(), flags, IMP_ACT_IMPORT, nullptr, s->from_object ? s->source : nullptr);
    // Fading needs the source object to remain, so it is skipped when the result replaces it.
    if (s->fade_object && s->from_object && !s->delete_object) obj_set_frameonly(doc, s->source, 1, 0);
    return rc;
}

// Frees whatever the command still owns and forgets its document and source. Settings, switches
// and path stay, and a second call finds nothing to free.
void end_command(VecState* s)
{
    free_image(s);
    if (s->layer) layr_free(s->layer);
    s->layer = nullptr;
    s->doc = nullptr;
    s->source = nullptr;
    s->from_object = false;
}

bool document_mode(const DocContext* doc)
{
    return doc && doc->kind == WINKIND_DOCUMENT;
}

}  // namespace

VecState* vec_state()
{
    return g_state;
}

int vec_init()
{
    // A repeated call keeps the existing record and its subscription.
    if (g_state) return 0;
    g_state = new (std::nothrow) VecState;
    if (!g_state) return -10;
    g_state->sub = bus_subscribe(vec_on_message, BUS_MASK, BUS_PRIORITY, 0);
    if (ini_get_file()) ini_load_keys(app_get_ini_section(), vec_tables, 1, 0);
    // Must follow the loading, since it corrects what was read; without a settings file the
    // record's own defaults pass through unchanged.
    check_ranges(g_state);
    xvt_res_get_str(VEC_STR_FILE_TITLE, g_state->file_title, sizeof g_state->file_title);
    xvt_res_get_str(VEC_STR_CHOICE, g_state->choice_label, sizeof g_state->choice_label);
    xvt_res_get_str(VEC_STR_CHOICES, g_state->choice_items, sizeof g_state->choice_items);
    return 0;
}

int vec_exit()
{
    if (!g_state) return 0;
    // Saving reads the fields through state_record, so it has to come before the record is
    // deleted.
    if (ini_get_file()) ini_save_keys(app_get_ini_section(), vec_tables, 1, 0);
    if (g_state->sub) bus_unsubscribe(g_state->sub);
    end_command(g_state);
    delete g_state;
    g_state = nullptr;
    return 0;
}

int vec_on_message(uint32_t code, void* data, intptr_t)
{
    VecState* s = g_state;
    if (!s) return 0;
    auto* rec = static_cast<MsgRecMenu*>(data);
    switch (code) {
    case MENU_MSG_BUILT: {
        char title[64] = "~Vectorisieren";
        xvt_res_get_str(VEC_STR_MENU_ITEM, title, sizeof title);
        const MENU_TAG id = doc_menu_insert(NULL_WIN, VEC_MENU_ANCHOR, title, 0);
        // Without a positive id menu_id stays as it was; while it is 0 the update and command
        // messages are ignored.
        if (id > 0) s->menu_id = id;
        break;
    }
    case MENU_MSG_UPDATE: {
        if (!rec || !s->menu_id || !document_mode(rec->doc)) break;
        WINDOW win = rec->win ? rec->win : static_cast<WINDOW>(rec->doc->window);
        if (win && doc_menu_find(win, s->menu_id)) xvt_menu_set_item_enabled(win, s->menu_id, true);
        break;
    }
    case MENU_MSG_COMMAND:
        // The id is cut to 16 bits to match the message's command number: an id of 40000 compares
        // as -25536.
        if (rec && s->menu_id && document_mode(rec->doc) && rec->command == int16_t(s->menu_id)) vec_command(rec);
        break;
    default:
        break;
    }
    return 0;
}

int vec_command(MsgRecMenu* rec)
{
    VecState* s = g_state;
    if (!s || !rec || !rec->doc) return 0;
    DocContext* doc = rec->doc;
    // The document stays as it is while the picture is traced into it.
    const JobHoldScope hold(job_hold_of(JOB_VECTORISE, doc));
    // A refused hold returns before end_command, so the record of a command still running is not
    // disturbed.
    if (!hold.held()) return 0;
    // Clears from_object above all: choose_file does not reset it, and a leftover true would make
    // a file's result count as an object's.
    end_command(s);
    s->doc = doc;
    DocObject* current = doc->current_object;
    // A bitmap object whose file can be named skips the file dialog; in any other case the user is
    // asked.
    if (!(current && current->type == OBJ_BITMAP && source_from_object(s, current))) {
        const int answer = choose_file(s);
        if (answer != 2) {
            end_command(s);
            return answer;
        }
    }
    // Cancelling the settings dialog ends here too, and returns the same 2 as a failure.
    if (vec_load_bitmap() != VEC_LOADED) {
        end_command(s);
        return LOAD_FAILED;
    }
    const int rc = insert_result(s, doc);
    const std::string dir = folder_of(s->path);
    std::snprintf(s->last_dir, sizeof s->last_dir, "%s", dir.c_str());
    if (ini_get_file()) ini_write_string(app_get_ini_section(), "Vector_LastDir", s->last_dir);
    end_command(s);
    return rc;
}

int vec_dlg_run()
{
    VecState* s = g_state;
    if (!s) return 0;
    DialogWork w{s->curve_fit, s->min_pixels, false};
    // The dialog works on this function's local variable through the address passed here, so the
    // call must not return before the dialog has closed.
    const int answer = dlg_run_modal(VEC_DLG, vec_dlg_proc, reinterpret_cast<long>(&w));
    if (answer != 1) return 0;
    s->curve_fit = w.level;
    s->min_pixels = w.min_pixels;
    return 1;
}

int vec_load_bitmap()
{
    VecState* s = g_state;
    if (!s) return VEC_LOAD_UNREADABLE;
    free_image(s);
    s->image = IMG_decompress_bitmap(s->path);
    if (s->image < 0) {
        // Whatever negative code came back, the record keeps to the single value -1 for no image.
        s->image = -1;
        return VEC_LOAD_UNREADABLE;
    }
    // The dialog comes after decoding, so an unreadable file fails without asking for settings
    // first.
    if (!vec_dlg_run()) {
        free_image(s);
        return VEC_LOAD_CANCELLED;
    }
    DocWaitCursor wait(s->doc);
    int bits = 0;
    const uint8_t* dib = IMG_bitmap_info(s->image, &s->width, &s->height, &bits);
    if (!dib || bits <= 0) {
        free_image(s);
        return VEC_LOAD_BAD_DEPTH;
    }
    s->dpi = img_get_info_header(dib).biXPelsPerMeter;
    if (s->dpi <= 0) s->dpi = VEC_DEFAULT_DPI;
    // Millimetres per pixel: at the default of 300 this is about 0.0847, so 600 pixels become 50.8
    // mm.
    s->scale = 25.4 / s->dpi;
    const int rc = load_and_trace(s, bits);
    // Frees the image on those paths where load_and_trace returned early; after a trace it is
    // already gone.
    free_image(s);
    return rc;
}

int16_t vec_edit_object(DocContext* doc)
{
    return point_obj_edit(doc);
}
