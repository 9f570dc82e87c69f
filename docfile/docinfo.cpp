// Document information: the module's state and settings, its menu item,
// the collection of the inventory through the host requests, the cut
// lengths and areas, and dialog 203 "Dokument Info".
#include "docfile/docinfo.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/busmodule.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "core/sysutil.h"
#include "document/menuface.h"
#include "document/object.h"
#include "document/plugin.h"
#include "document/waitcursor.h"
#include "platform/os/charset.h"
#include "platform/os/osfile.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Builds an inventory of a document's objects through numbered host requests and hands it to
// print, list or file output. A menu command stores the document in the shared state, collects and
// sorts the entries, then opens the modal dialog; its start button optionally measures cut lengths
// and areas and runs the chosen output. The entries are freed again when the dialog has closed.
// Everything works on one state record, so docinfo_init must come first: it creates the record,
// subscribes to the menu messages and loads the settings.
DocInfoState* g_state = nullptr;
// Null until docinfo_init fetches it; meanwhile host() answers -1.
PluginHostFn g_host = nullptr;

constexpr int STR_INFO_ITEM = 1010;
// The three outputs' names follow one another: print, show, save.
constexpr int STR_OUT_PRINT = 1020;
constexpr int INFO_ITEM_ANCHOR = 3;
constexpr int32_t DOCINFO_PRIORITY = 100;

// ---------------------------------------------------------------- settings

const IniKey docinfo_keys[] = {
    ini_int("DocInfo_Flags", INI_FIELD(DocInfoState, flags), DI_DEFAULT_FLAGS),
    ini_int("DocInfo_Output", INI_FIELD(DocInfoState, output), DI_OUT_PRINTER),
    ini_text("KalkyraVersion", INI_FIELD(DocInfoState, costing_version), 255, "1.3"),
};

// Handing the table a function instead of the pointer lets it be built statically, while g_state
// is still null.
void* state_record()
{
    return g_state;
}

// An empty version text counts as the default.
void settings_loaded(int)
{
    if (g_state && !g_state->costing_version[0]) std::snprintf(g_state->costing_version, 256, "1.3");
}

const IniTable docinfo_table = ini_table(docinfo_keys, state_record, settings_loaded);
const IniTable* const docinfo_tables[] = {&docinfo_table};

// "1.3": major 1, minor 3; without a point 1 and 3.
void split_version(DocInfoState* s)
{
    // The part behind the first point is read as a whole number, so "2.10" gives 2 and 10, not 2
    // and 1.
    const char* dot = std::strchr(s->costing_version, '.');
    if (!dot) {
        s->costing_major = 1;
        s->costing_minor = 3;
        return;
    }
    s->costing_major = std::atoi(s->costing_version);
    s->costing_minor = std::atoi(dot + 1);
}

// ---------------------------------------------------------------- host requests

int32_t host(int32_t request, void* p, void* q = nullptr)
{
    // Many callers ignore the result. They set their output to 0 or null beforehand, so a request
    // that fails without writing reads as "nothing there".
    return g_host ? g_host(request, p, q) : -1;
}

HostObjectRec object_rec(DocContext* doc, DocObject* obj)
{
    HostObjectRec r{};
    r.tag = HOSTREC_OBJECT;
    r.size = static_cast<int32_t>(sizeof r);
    r.doc = doc;
    r.obj = obj;
    return r;
}

// The text of an object through 0xD18 and 0xD19, cut to 49 characters and
// counted: texts lose 0xAE, 0xAF and LF, CR becomes a blank.
void fill_text(DocObject* obj, int32_t type, DocInfoEntry* e)
{
    int32_t len = 0;
    host(0xD18, obj, &len);
    // Anything but a text counts as one character; a text starts at 0 and is counted below.
    e->characters = e->nonblank = type == OBJ_TEXT ? 0 : 1;
    if (len <= 0) return;
    // The trailing () zeroes the buffer, so the loop below finds a terminator even if the host
    // writes exactly len bytes or none.
    char* buf = new (std::nothrow) char[static_cast<size_t>(len) + 3]();
    if (!buf) {
        e->characters = e->nonblank = 0;
        return;
    }
    host(0xD19, obj, buf);
    std::string text;
    int32_t characters = 0, nonblank = 0;
    for (const char* c = buf; *c; ++c) {
        const auto b = static_cast<uint8_t>(*c);
        if (type != OBJ_TEXT) {
            text += *c;
            continue;
        }
        // These tests see the host's code page 850 bytes, so the conversion must stay behind the
        // loop. "A", CR, LF, blank, "B" gives 3 characters, 2 of them nonblank, and the text "A",
        // two blanks, "B".
        if (b == 0xAE || b == 0xAF || b == '\n') continue;
        if (b != '\r') ++characters;
        if (b != '\r' && b != ' ') ++nonblank;
        text += b == '\r' ? ' ' : *c;
    }
    delete[] buf;
    if (type == OBJ_TEXT) e->characters = characters, e->nonblank = nonblank;
    // The cut comes after the counting, so the counts cover the whole text and not just the part
    // kept.
    text.resize(std::min<size_t>(text.size(), DOCINFO_TEXT_SIZE - 1));
    for (size_t i = 0; i < text.size(); ++i)
        e->text[i] = static_cast<char>(cp850_to_cp1252(static_cast<uint8_t>(text[i])));
    e->text[text.size()] = '\0';
}

// Expects a zeroed entry: a size whose request fails is not written and stays 0.
void fill_entry(DocContext* doc, DocObject* obj, int32_t type, DocInfoEntry* e)
{
    int32_t id = 0;
    host(0xD17, obj, &id);
    e->id = id;
    e->type = type;
    // The key -1 puts texts ahead of every type numbered 0 or higher; the others follow by type
    // number.
    e->sort_key = type == OBJ_TEXT ? -1 : type;
    HostObjectRec r = object_rec(doc, obj);
    if (host(0xD0D, &r) == 0) e->height = r.values[0], e->width = r.values[1];
    // The record is built anew so that no values of the previous request are carried into this
    // one.
    r = object_rec(doc, obj);
    if (host(0xD16, &r) == 0) e->box_height = r.values[0], e->box_width = r.values[1];
    host(0xD01, obj, &e->material);
    // The last byte is forced to zero here and for the name below, so that string functions such
    // as the strcmp of the sort stop inside the field.
    e->material.name[sizeof e->material.name - 1] = '\0';
    host(0xD13, obj, e->name);
    e->name[sizeof e->name - 1] = '\0';
    fill_text(obj, type, e);
    int16_t selected = 0;
    host(0xD04, obj, &selected);
    e->selected = selected != 0;
}

void fill_document(DocInfoState* s, DocContext* doc)
{
    // A factor of exactly 1.0 is the millimetre case. Only then does docinfo_measure choose larger
    // units and do the unit functions return a name.
    s->unit_factor = view_unit_factor(doc->unit);
    std::snprintf(s->product, sizeof s->product, "%s", app_get_product_name());
    int major = 0, minor = 0, build = 0;
    app_get_version_numbers(&major, &minor, &build);
    std::snprintf(s->version, sizeof s->version, "%d.%d.%d", major, minor, build);
    std::snprintf(s->doc_name, sizeof s->doc_name, "%s", doc->file.name);
    // Only the last extension goes: "plan.v2.mox" becomes "plan.v2".
    if (char* dot = std::strrchr(s->doc_name, '.')) *dot = '\0';
}

}  // namespace

DocInfoState* docinfo_state()
{
    return g_state;
}

// ---------------------------------------------------------------- start and end

int docinfo_init()
{
    // The host entry is fetched on every call, but a second call leaves the existing state, its
    // settings and its subscription as they are.
    g_host = plugin_host_entry();
    if (g_state) return 0;
    g_state = new (std::nothrow) DocInfoState{};
    if (!g_state) return -10;
    // Lengths are divided by the scale, so it has to start at a value other than 0; 1.0 is
    // neutral, as for the factors below.
    g_state->scale = 1.0;
    g_state->copies = 1;
    g_state->length_factor = g_state->area_factor = 1.0;
    g_state->unit_factor = 1.0;
    g_state->subscription = bus_subscribe(docinfo_bus_cb, MSG_CLASS_MENU, DOCINFO_PRIORITY, 0);
    docinfo_load_settings();
    // Needs the version text, which the settings have just loaded or set to its default.
    split_version(g_state);
    g_state->costing_found = costing_find_app();
    if (g_state->costing_found) {
        // The costing program finds an empty "Kalkyra.inf" at every start.
        const std::string inf = std::string(g_state->costing_dir) + "/Kalkyra.inf";
        // Opening with "w+b" creates the file or empties an existing one. A failure is passed over
        // and the start goes on.
        if (FILE* f = os_fopen(inf.c_str(), "w+b")) std::fclose(f);
    }
    return 0;
}

int docinfo_exit()
{
    if (!g_state) return 0;
    // Saving and freeing both go through g_state, so they come before the state is handed to
    // bus_module_free.
    docinfo_save_settings();
    docinfo_free_entries();
    bus_module_free(g_state, &DocInfoState::subscription);
    return 0;
}

void docinfo_load_settings()
{
    if (g_state) ini_load_keys(app_get_ini_section(), docinfo_tables, 1, 0);
}

void docinfo_save_settings()
{
    if (g_state && ini_get_file()) ini_save_keys(app_get_ini_section(), docinfo_tables, 1, 0);
}

void docinfo_free_entries()
{
    if (!g_state) return;
    delete g_state->entries;
    // With the pointer back at null a repeated call deletes nothing, so collecting, the command
    // and the exit can each call this without asking who freed last.
    g_state->entries = nullptr;
}

// ---------------------------------------------------------------- menu

namespace {

bool is_document_window(DocContext* doc)
{
    int32_t kind = 0;
    // A missing document, a failed request and a window of another kind all count as no.
    return doc && host(0xC08, doc, &kind) == 0 && kind == WINKIND_DOCUMENT;
}

WINDOW menu_window(const MsgRecMenu* rec)
{
    // Without a document window the task window is used, so that on_built has a menu to insert
    // into.
    if (rec && rec->doc && rec->doc->window) return static_cast<WINDOW>(rec->doc->window);
    return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
}

void costing_menu_build(WINDOW win);

void on_built(MsgRecMenu* rec)
{
    char text[256];
    sys_load_string(STR_INFO_ITEM, text);
    WINDOW win = menu_window(rec);
    const MENU_TAG id = doc_menu_insert(win, INFO_ITEM_ANCHOR, text, 0);
    // A failed insert leaves the tag as it was. A tag of 0 stands for "no item", which on_update
    // tests before it touches the menu.
    if (id > 0) g_state->menu_info = static_cast<int16_t>(id);
    if (g_state->costing_found) costing_menu_build(win);
}

void on_update(MsgRecMenu* rec)
{
    if (!rec->doc || !rec->doc->window) return;
    WINDOW win = static_cast<WINDOW>(rec->doc->window);
    const bool on = is_document_window(rec->doc);
    if (g_state->menu_info) xvt_menu_set_item_enabled(win, g_state->menu_info, on);
    if (!g_state->costing_found) return;
    // This replaces the states given in costing_menu_build: from the first update on, all four
    // items follow the kind of window alone.
    for (int16_t id : {g_state->menu_invoice, g_state->menu_protocol, g_state->menu_fonts, g_state->menu_start})
        if (id) xvt_menu_set_item_enabled(win, id, on);
}

void on_command(MsgRecMenu* rec)
{
    // Stored ahead of the null test, so a command without a document also clears the document of
    // an earlier command.
    g_state->document = rec->doc;
    if (!rec->doc) return;
    const int16_t id = rec->command;
    if (id == g_state->menu_info) {
        docinfo_command(rec);
        return;
    }
    // Items that could not be added have the tag 0, so a command of 0 would match them.
    if (!g_state->costing_found || id == 0) return;
    if (id == g_state->menu_invoice) costing_invoice(rec);
    if (id == g_state->menu_protocol) costing_protocol(rec);
    if (id == g_state->menu_fonts) costing_font_list(rec);
    if (id == g_state->menu_start) costing_start(rec);
}

constexpr int STR_COSTING_POPUP = 1030;
constexpr int STR_COSTING_PROTOCOL = 1031;
constexpr int STR_COSTING_INVOICE = 1032;
constexpr int STR_COSTING_FONTS = 1033;
constexpr int STR_COSTING_START = 1034;
// After "Ansicht": the last popup before "Hilfe" that every document window
// keeps (the mode popups come and go).
constexpr int COSTING_POPUP_ANCHOR = 28;

void costing_menu_build(WINDOW win)
{
    char text[256];
    sys_load_string(STR_COSTING_POPUP, text);
    const MENU_TAG popup = doc_menu_insert(win, COSTING_POPUP_ANCHOR, text, 0);
    // Without the popup there is nothing to append to, and the item tags keep their values.
    if (popup <= 0) return;
    g_state->menu_costing = static_cast<int16_t>(popup);
    xvt_menu_set_item_enabled(win, popup, true);
    // A string id of 0 appends an item without a title and returns 0, so no tag is kept for it.
    auto add = [&](int string_id, bool enabled) -> int16_t {
        char title[256] = "";
        if (string_id) sys_load_string(string_id, title);
        const MENU_TAG id = doc_menu_append(win, popup, title, 0);
        if (id > 0 && string_id) xvt_menu_set_item_enabled(win, id, enabled);
        return static_cast<int16_t>(id > 0 && string_id ? id : 0);
    };
    g_state->menu_invoice = add(STR_COSTING_INVOICE, false);
    g_state->menu_protocol = add(STR_COSTING_PROTOCOL, false);
    add(0, false);
    g_state->menu_fonts = add(STR_COSTING_FONTS, true);
    g_state->menu_start = add(STR_COSTING_START, false);
}

}  // namespace

int docinfo_bus_cb(uint32_t code, void* data, intptr_t)
{
    auto* rec = static_cast<MsgRecMenu*>(data);
    if (!g_state || !rec) return 0;
    if (code == MENU_MSG_BUILT) on_built(rec);
    if (code == MENU_MSG_UPDATE) on_update(rec);
    if (code == MENU_MSG_COMMAND) on_command(rec);
    return 0;
}

// ---------------------------------------------------------------- collection

bool docinfo_entry_listed(const DocInfoEntry* e)
{
    if (!g_state || !e) return false;
    const int32_t flags = g_state->flags;
    // DI_ALL overrides the flags of the single kinds, and is the only way in for types not named
    // below. DI_SELECTED plays no part in this test.
    if (flags & DI_ALL) return true;
    switch (e->type) {
    case OBJ_TEXT:
        return flags & DI_TEXTS;
    case OBJ_LOGO:
        return flags & DI_LOGOS;
    case OBJ_BITMAP:
        return flags & DI_BITMAPS;
    case OBJ_VECTOR:
        return flags & DI_VECTORS;
    case OBJ_PLUGIN:
        return flags & DI_PLUGINS;
    case OBJ_FRAME:
        return flags & DI_FRAMES;
    case OBJ_DOCREF:
        return flags & DI_DOCREFS;
    default:
        return false;
    }
}

int docinfo_entry_compare(const DocInfoEntry* a, const DocInfoEntry* b)
{
    // Names only decide within one sort key, and by byte value: "Z" comes before "a".
    if (a->sort_key != b->sort_key) return a->sort_key < b->sort_key ? -1 : 1;
    const int c = std::strcmp(a->name, b->name);  // bytes compared unsigned
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Returns 0, or -10 without a state, -12 without a document, -1 for a document without objects and
// -2 when memory runs out.
int docinfo_collect()
{
    DocInfoState* s = g_state;
    if (!s) return -10;
    DocContext* doc = s->document;
    if (!doc) return -12;
    fill_document(s, doc);
    s->info_texts = doc->info_texts;
    // A page size the host does not give stays 0, which on_size_field takes as a sign not to
    // couple the sides.
    double page[2] = {0.0, 0.0};
    host(0xC0B, doc, page);
    s->page_width = page[0];
    s->page_height = page[1];
    // Scale, copies and page start afresh with each collection, while flags and output choice
    // carry over from the settings or the last use.
    s->scale = 1.0;
    s->copies = 1;
    s->page = 1;
    // Freed before the first object is asked for, so a document without objects leaves no list
    // instead of the previous one.
    docinfo_free_entries();
    DocObject* obj = nullptr;
    host(0xC03, doc, &obj);
    if (!obj) return -1;
    s->entries = new (std::nothrow) std::vector<DocInfoEntry>();
    if (!s->entries) return -2;
    s->entries->reserve(10);
    for (; obj; host(0xC04, doc, &obj)) {
        int32_t type = 0;
        host(0xD03, obj, &type);
        // The continue still runs the loop's step, so the walk goes on to the next object.
        if (type == OBJ_GROUP) continue;  // its members have their own entries
        DocInfoEntry e{};
        fill_entry(doc, obj, type, &e);
        s->entries->push_back(e);
    }
    // Entries with equal key and name keep the order in which the host gave them, as the sort is
    // stable.
    std::stable_sort(s->entries->begin(), s->entries->end(),
                     [](const DocInfoEntry& a, const DocInfoEntry& b) { return docinfo_entry_compare(&a, &b) < 0; });
    return 0;
}

int docinfo_measure()
{
    DocInfoState* s = g_state;
    if (!s) return -10;
    // Reset first, since the dialog can run several outputs and each must choose its units anew.
    s->length_units = s->area_units = 0;
    s->length_factor = s->area_factor = 1.0;
    if (!s->entries || !s->document) return 0;
    double longest = 0.0, largest = 0.0;
    for (DocInfoEntry& e : *s->entries) {
        // The range test relies on the numeric order of the object types: everything from
        // OBJ_FRAME to OBJ_VECTOR is measured, so renumbering them changes what is.
        if (!docinfo_entry_listed(&e) || e.type < OBJ_FRAME || e.type > OBJ_VECTOR) continue;
        // Entries hold an id and no object pointer, so the first request looks the object up by id
        // and the second measures it in the same record.
        HostObjectRec r = object_rec(s->document, nullptr);
        r.id = e.id;
        if (host(0x80C, &r) != 0 || !r.obj) continue;
        // Here only a negative answer is a failure, whereas the lookup above must return exactly
        // 0.
        if (host(0x811, &r) < 0) continue;
        e.straight = r.values[0];
        e.spline = r.values[1];
        e.area = r.values[2];
        longest = std::max(longest, e.straight + e.spline);
        largest = std::max(largest, e.area);
    }
    if (s->unit_factor != 1.0) return 0;
    // One unit serves the whole list, chosen by its longest entry before scale and copies: 1500 mm
    // switches to metres and reads 1.5, while exactly 1000 stays in millimetres.
    if (longest > 1000.0) s->length_units = 1, s->length_factor = 0.001;
    // Likewise the largest area decides: 2500000 square millimetres read as 2.5 square metres,
    // 2500 as 25 square centimetres.
    if (largest > 1000000.0)
        s->area_units = 2, s->area_factor = 0.000001;
    else if (largest > 100.0)
        s->area_units = 1, s->area_factor = 0.01;
    return 0;
}

std::string docinfo_length_unit()
{
    if (!g_state || g_state->unit_factor != 1.0) return "";
    return g_state->length_units & 1 ? "m" : "mm";
}

std::string docinfo_area_unit()
{
    if (!g_state || g_state->unit_factor != 1.0) return "";
    // Byte 0xB2 is the superscript two of code page 1252, the character set the entry texts are
    // converted to.
    if (g_state->area_units & 2) return "m\xB2";
    return g_state->area_units & 1 ? "cm\xB2" : "mm\xB2";
}

// Needs an existing state, and docinfo_measure beforehand, as new entries hold lengths of 0.
// Dividing by the scale makes values above 1 a reduction: 1500 straight and 500 spline at factor
// 0.001, 3 copies and scale 2 give 3.0 m.
double docinfo_cut_length(const DocInfoEntry& e)
{
    const DocInfoState* s = g_state;
    return (e.straight + e.spline) * s->length_factor * s->unit_factor * s->copies / s->scale;
}

double docinfo_area(const DocInfoEntry& e)
{
    const DocInfoState* s = g_state;
    // Unit factor and scale both enter squared, the copies once: 40000 at area factor 0.01, unit
    // factor 1, 2 copies and scale 2 give 200 square centimetres.
    return s->unit_factor * (s->copies * e.area * s->area_factor * s->unit_factor) / (s->scale * s->scale);
}

// ---------------------------------------------------------------- command and dialog 203

int docinfo_command(MsgRecMenu* rec)
{
    if (!g_state) return -10;
    // A call without a record works on the document stored last.
    if (rec) g_state->document = rec->doc;
    DocContext* doc = g_state->document;
    if (!doc) return -10;
    {
        // The inner block ends the wait cursor before the dialog opens.
        DocWaitCursor wait(doc);
        docinfo_collect();
    }
    // The modal call returns once the dialog is closed, so the entries outlive every output
    // started from it.
    xvt_dlg_create_res(WD_MODAL, DLG_DOCINFO, EM_ALL, docinfo_dlg_cb, 0);
    docinfo_free_entries();
    return 0;
}

namespace {

struct FlagBox {
    int ctl;
    int32_t flag;
};
// Creating the dialog, reading the flags and handling clicks all run through this table, so a box
// and its flag are tied together in this one place.
constexpr FlagBox flag_boxes[] = {
    {1002, DI_ALL},     {1001, DI_INFO},     {1003, DI_TEXTS},   {1008, DI_LOGOS},
    {1009, DI_FRAMES},  {1016, DI_VECTORS},  {1006, DI_BITMAPS}, {1033, DI_DOCREFS},
    {1018, DI_PLUGINS}, {1035, DI_SELECTED}, {1036, DI_MEASURE},
};
constexpr int CTL_SCALE = 1019, CTL_HEIGHT = 1021, CTL_WIDTH = 1020, CTL_COPIES = 1022;
// The three ids must stay consecutive and in the order of the output values, since on_control
// computes the output as id minus CTL_PRINTER: 1024 gives 1.
constexpr int CTL_PRINTER = 1023, CTL_SCREEN = 1024, CTL_FILE = 1025;
// Above 0 while docinfo_dlg_cb is handling an event.
int g_reentry = 0;

// Up to three decimals, trailing zeros dropped.
void set_number(WINDOW dlg, int ctl, double v)
{
    char text[64];
    // 0.5 is printed as "0.500" and ends as "0.5"; 100 becomes "100.000", where the point stops
    // the loop and is then dropped itself, leaving "100".
    std::snprintf(text, sizeof text, "%.3f", v);
    char* end = text + std::strlen(text);
    while (end > text && end[-1] == '0') *--end = '\0';
    if (end > text && end[-1] == '.') end[-1] = '\0';
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ctl), text);
}

void read_flags(WINDOW dlg)
{
    for (const FlagBox& b : flag_boxes) {
        if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, b.ctl)))
            g_state->flags |= b.flag;
        else
            g_state->flags &= ~b.flag;
    }
    // DI_ALL only greys out the boxes it makes pointless. Their check marks and flags stay, and
    // count again once it is cleared.
    const bool all = g_state->flags & DI_ALL;
    for (const FlagBox& b : flag_boxes)
        if (b.flag != DI_ALL && b.flag != DI_SELECTED && b.flag != DI_MEASURE)
            xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, b.ctl), !all);
}

void show_output(WINDOW dlg)
{
    WINDOW radios[3] = {xvt_win_get_ctl(dlg, CTL_PRINTER), xvt_win_get_ctl(dlg, CTL_SCREEN),
                        xvt_win_get_ctl(dlg, CTL_FILE)};
    // The value may come from the settings file, and it indexes the radio array, so it is held to
    // 0 to 2.
    const int out = std::clamp(g_state->output, 0, 2);
    xvt_ctl_check_radio_button(radios[out], radios, 3);
    char text[256];
    sys_load_string(STR_OUT_PRINT + out, text);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, 1), text);
}

void on_create(WINDOW dlg)
{
    DocInfoState* s = g_state;
    set_number(dlg, CTL_HEIGHT, s->page_height * s->unit_factor / s->scale);
    set_number(dlg, CTL_WIDTH, s->page_width * s->unit_factor / s->scale);
    set_number(dlg, CTL_SCALE, s->scale);
    dlg_set_item_int(dlg, CTL_COPIES, s->copies);
    for (const FlagBox& b : flag_boxes) xvt_ctl_set_checked(xvt_win_get_ctl(dlg, b.ctl), (s->flags & b.flag) != 0);
    // Run after the boxes are set, this reads the same flags back; its use here is to enable or
    // disable the boxes to match.
    read_flags(dlg);
    show_output(dlg);
    dlg_restore_pos(dlg, DLG_DOCINFO);
}

// A typed height or width sets the scale and the other side; a page side
// of 0 leaves the coupling alone.
void on_size_field(WINDOW dlg, int ctl)
{
    DocInfoState* s = g_state;
    // The typed value is in the document's unit; dividing by the factor brings it back to the unit
    // of the page size.
    const double v = dlg_get_double(dlg, ctl) / s->unit_factor;
    // Empty or barely begun input is ignored, so it neither divides by 0 nor sets an enormous
    // scale.
    if (v <= 0.999 || s->page_height <= 0.0 || s->page_width <= 0.0) return;
    if (ctl == CTL_HEIGHT) {
        // A page 1000 high and 600 wide with 500 typed as height gives scale 2 and width 300. The
        // field being typed in is not rewritten.
        s->scale = s->page_height / v;
        set_number(dlg, CTL_WIDTH, v * s->page_width * s->unit_factor / s->page_height);
    } else {
        s->scale = s->page_width / v;
        set_number(dlg, CTL_HEIGHT, v * s->page_height * s->unit_factor / s->page_width);
    }
    set_number(dlg, CTL_SCALE, s->scale);
}

void on_scale_field(WINDOW dlg)
{
    DocInfoState* s = g_state;
    const double g = dlg_get_double(dlg, CTL_SCALE);
    // Keeps 0 and negative input out of the divisions below; the previous scale then stays.
    if (g <= 0.001) return;
    s->scale = g;
    set_number(dlg, CTL_HEIGHT, s->page_height * s->unit_factor / g);
    set_number(dlg, CTL_WIDTH, s->page_width * s->unit_factor / g);
}

void run_output(WINDOW dlg)
{
    DocInfoState* s = g_state;
    // An empty, zero or negative entry counts as one copy.
    s->copies = std::max(1, dlg_get_item_int(dlg, CTL_COPIES));
    // Measuring asks the host about each object in turn, so it waits until an output needs it.
    // With the flag off, the entries keep the figures they have.
    if (s->flags & DI_MEASURE) {
        DocWaitCursor wait(s->document);
        docinfo_measure();
    }
    switch (s->output) {
    case DI_OUT_PRINTER:
        docinfo_print(dlg);
        break;
    case DI_OUT_SCREEN:
        docinfo_show_list();
        break;
    default:
        docinfo_save_file();
        break;
    }
    dlg_save_pos(dlg, DLG_DOCINFO);
}

void on_control(WINDOW dlg, int id)
{
    switch (id) {
    case 1:
        run_output(dlg);
        return;
    case 2:
        dlg_save_pos(dlg, DLG_DOCINFO);
        xvt_vobj_destroy(dlg);
        return;
    case CTL_PRINTER:
    case CTL_SCREEN:
    case CTL_FILE:
        g_state->output = id - CTL_PRINTER;
        show_output(dlg);
        return;
    case CTL_HEIGHT:
    case CTL_WIDTH:
        on_size_field(dlg, id);
        return;
    case CTL_SCALE:
        on_scale_field(dlg);
        return;
    default:
        // A click on any box reads all of them again, so that the enabled states follow DI_ALL at
        // once.
        for (const FlagBox& b : flag_boxes)
            if (b.ctl == id) read_flags(dlg);
        return;
    }
}

}  // namespace

long docinfo_dlg_cb(WINDOW dlg, EVENT* ev)
{
    // Writing a field from the code can raise control events of its own. Without this guard a new
    // height would set the width, whose event would in turn rewrite the height being typed.
    if (!g_state || g_reentry) return 0;
    ++g_reentry;
    switch (ev->type) {
    case E_CREATE:
        on_create(dlg);
        break;
    case E_CONTROL:
        // An edit field's focus moving is no change of its value.
        if (ev->v.ctl.ci.type == WC_EDIT && ev->v.ctl.ci.v.edit.focus_change) break;
        on_control(dlg, ev->v.ctl.id);
        break;
    case E_CLOSE:
        dlg_save_pos(dlg, DLG_DOCINFO);
        xvt_vobj_destroy(dlg);
        break;
    default:
        break;
    }
    // Each case leaves the switch by break and not by return, as a path that missed this line
    // would leave the dialog deaf to all later events.
    --g_reentry;
    return 0;
}
