// The host function's request groups: what a module may ask of the
// program. Each group hands the work to the service that does it. Records
// are checked by tag and size before they are read.
#include "document/plugin.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/msgcodes.h"
#include "core/ini.h"
#include "core/list.h"
#include "core/tempfile.h"
#include "core/dlg.h"
#include "core/sysutil.h"
#include "docfile/filedlg.h"
#include "docfile/jobfile.h"
#include "document/outconv.h"
#include "fonts/fontmgr.h"
#include "document/docnotify.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/plugobj.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The request record in p when it has the tag and the size of R.
template <class R>
R* record(void* p, int32_t tag)
{
    auto* r = static_cast<R*>(p);
    if (!r || r->tag != tag || r->size != static_cast<int32_t>(sizeof(R))) return nullptr;
    return r;
}

template <class T>
T* out(void* q)
{
    return static_cast<T*>(q);
}

int32_t id_of(void* p)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(p));
}

// A module's own action name lives on in the host: the undo entry must not
// point into a library that may be gone when the entry is shown.
intptr_t keep_action(intptr_t action)
{
    if (action < UNDO_ACTION_NAMED) return action;
    static std::deque<std::string> names;
    const char* text = reinterpret_cast<const char*>(action);
    for (const std::string& n : names)
        if (n == text) return reinterpret_cast<intptr_t>(n.c_str());
    names.emplace_back(text);
    return reinterpret_cast<intptr_t>(names.back().c_str());
}

int32_t memory_group(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0x001:
        return p ? module_data_add(static_cast<ModuleDataList**>(p), id_of(q)) : -1;
    case 0x002:
        return module_data_remove(static_cast<ModuleDataList*>(p), id_of(q));
    case 0x003:
        return module_data_find(static_cast<const ModuleDataList*>(p), id_of(q));
    case 0x004:
        return module_data_alloc(static_cast<ModuleDataItem*>(p), id_of(q));
    case 0x005:
        return module_data_free_block(static_cast<ModuleDataItem*>(p));
    default:
        return -1;
    }
}

int32_t dialog_group(int32_t request, void* p, void*)
{
    auto* r = record<HostFileRec>(p, HOSTREC_FILE);
    if (!r || !r->path || r->path_size < 2) return -1;
    if (request != 0x103 && request != 0x104) return -1;
    FILE_SPEC spec{};
    r->path[r->path_size - 1] = '\0';
    if (r->path[0]) xvt_fsys_convert_str_to_fspec(r->path, &spec);
    const FdText filter = r->filter ? FdText(r->filter) : FdText(-1);
    const int answer = request == 0x103 ? filedlg_open(&spec, FdText(r->title), filter, nullptr, nullptr, nullptr)
                                        : filedlg_save(&spec, FdText(r->title), filter, nullptr, nullptr);
    if (answer == 2) {
        char path[1024];
        if (!xvt_fsys_convert_fspec_to_str(&spec, path, sizeof path) ||
            std::strlen(path) >= static_cast<size_t>(r->path_size))
            return -1;
        std::memcpy(r->path, path, std::strlen(path) + 1);
    }
    return answer;
}

// A module's menu place as the menu editing of the program takes it.
MENU_TAG add_menu_item(WINDOW win, int place, const char* title)
{
    static const MENU_TAG popups[] = {256, 512, 768, 1024, 1792, 1536, 2048, 32450};
    if (place >= 1 && place <= 8) return doc_menu_append(win, popups[place - 1], title, 0);
    if (place >= 9 && place <= 30) return doc_menu_insert(win, place - 8, title, 0);
    if (place >= 31 && place <= 37) return doc_menu_insert(win, place - 6, title, 0);
    return 0;
}

WINDOW menu_target(void* p)
{
    return p ? static_cast<WINDOW>(p) : reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
}

void set_menu_state(void* p, const HostMenuRec* r)
{
    if (!r->item) return;
    xvt_menu_set_item_enabled(menu_target(p), static_cast<MENU_TAG>(r->item), r->enabled != 0);
    xvt_menu_set_item_checked(menu_target(p), static_cast<MENU_TAG>(r->item), r->checked != 0);
}

int32_t menu_group(int32_t request, void* p, void* q)
{
    auto* r = record<HostMenuRec>(q, HOSTREC_MENU);
    WINDOW win = static_cast<WINDOW>(p);
    if (request == 0x304) {
        xvt_menu_update(menu_target(p));
        return 0;
    }
    if (!r) return -1;
    switch (request) {
    case 0x301: {
        const MENU_TAG id = add_menu_item(win, r->item, r->title ? r->title : "");
        r->item = static_cast<int16_t>(id > 0 ? id : 0);
        set_menu_state(p, r);
        return r->item ? 0 : -1;
    }
    case 0x302: {
        if (!r->ids || r->count < 0) return -1;
        std::vector<MENU_TAG> ids(r->ids, r->ids + r->count);
        doc_menu_delete(win, ids.data(), r->count);
        return 0;
    }
    case 0x303:
        set_menu_state(p, r);
        return 0;
    default:
        return -1;
    }
}

int32_t object_group(int32_t request, void* p, void*)
{
    auto* r = record<HostObjectRec>(p, HOSTREC_OBJECT);
    if (!r || !r->doc) return -1;
    switch (request) {
    case 0x80C:
        r->obj = obj_find(r->doc, r->id);
        return r->obj ? 0 : -1;
    case 0x811:
        if (!r->obj) return -1;
        r->values[0] = r->values[1] = r->values[2] = 0.0;
        return obj_measure_outline(r->doc, r->obj, &r->values[0], &r->values[1], &r->values[2]) < 0 ? -1 : 0;
    default:
        return -1;
    }
}

int32_t settings_request(int32_t request, HostSettingsRec* r)
{
    const char* section = r->section[0] ? r->section : app_get_ini_section();
    r->section[sizeof r->section - 1] = r->key[sizeof r->key - 1] = r->text[sizeof r->text - 1] = '\0';
    switch (request) {
    case 0x601:
        return ini_read_string(section, r->key, r->text, 255, r->text) == 0 ? 0 : -1;
    case 0x602:
        return ini_write_string(section, r->key, r->text) == 0 ? 0 : -1;
    case 0x603: {
        int v = r->number;
        const int rc = ini_read_int(section, r->key, &v, r->number);
        r->number = v;
        return rc == 0 ? 0 : -1;
    }
    case 0x604:
        return ini_write_int(section, r->key, r->number) == 0 ? 0 : -1;
    case 0x605:
        ini_read_double(section, r->key, &r->real, r->real);
        return 0;
    case 0x606:
        return ini_write_double(section, r->key, r->real) == 0 ? 0 : -1;
    case 0x614:
        ini_read_long(section, r->key, &r->number, r->number);
        return 0;
    default:  // 0x615
        return ini_write_long(section, r->key, r->number) == 0 ? 0 : -1;
    }
}

int32_t appinfo_group(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0x601:
    case 0x602:
    case 0x603:
    case 0x604:
    case 0x605:
    case 0x606:
    case 0x614:
    case 0x615: {
        auto* r = record<HostSettingsRec>(p, HOSTREC_SETTINGS);
        return r ? settings_request(request, r) : -1;
    }
    case 0x61B:  // p: a buffer of 256 characters
        if (!p) return -1;
        std::snprintf(static_cast<char*>(p), 256, "%s", app_get_program_dir());
        return 0;
    case 0x619:  // p: the path, q: the font list (0 fonts, 1 logos)
        if (!p) return -1;
        return font_list_write(id_of(q), static_cast<const char*>(p)) == 0 ? 0 : -1;
    case 0x61F:
        return plugin_is_available(id_of(p));
    default:
        (void)q;
        return -1;
    }
}

int32_t document_group(int32_t request, void* p, void*)
{
    auto* r = record<HostDocumentRec>(p, HOSTREC_DOCUMENT);
    if (!r || !r->doc) return -1;
    switch (request) {
    case 0x701:
        sel_clear(r->doc, 1);
        return 0;
    case 0x702:
        if (!r->obj) return -1;
        sel_add(r->doc, r->obj, r->value, 1);
        return 0;
    case 0x703:
        if (!r->obj) return -1;
        sel_remove(r->doc, r->obj);
        return 0;
    case 0x704:
        doc_set_modified(r->doc, 1);
        return 0;
    case 0x706:
        return job_write_file(r->doc, r->path);
    default:
        return -1;
    }
}

// The real path of the private temporary directory, "" without one.
std::string temp_dir_real()
{
    if (!app_dir_table[DIR_TEMP][0]) return std::string();
    char* real = realpath(app_dir_table[DIR_TEMP], nullptr);
    if (!real) return std::string();
    std::string s = real;
    std::free(real);
    return s;
}

// Deletes a temporary file: only a plain file right inside the private
// temporary directory; any other path is refused.
int32_t delete_temp(const char* path)
{
    if (!path || !*path) return -1;
    std::string dir = temp_dir_real();
    if (dir.empty()) return -1;
    std::string p = path;
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) p = std::string(app_dir_table[DIR_TEMP]) + p;
    const size_t cut = p.find_last_of('/');
    std::string name = p.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return -1;
    char* real_parent = realpath(p.substr(0, cut + 1).c_str(), nullptr);
    if (!real_parent) return -1;
    const bool inside = dir == real_parent;
    std::free(real_parent);
    struct stat st;
    const std::string target = dir + "/" + name;
    if (!inside || lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (unlink(target.c_str()) != 0) return -1;
    if (sys_temp_count > 0) --sys_temp_count;
    return 0;
}

int32_t geometry_group(int32_t request, void* p, void* q)
{
    const size_t bytes = static_cast<size_t>(reinterpret_cast<uintptr_t>(q));
    switch (request) {
    case 0x901: {  // p: address of the pointer, q: byte count
        if (!p) return -1;
        void* m = std::calloc(1, bytes ? bytes : 1);
        *out<void*>(p) = m;
        return m ? 0 : -1;
    }
    case 0x902: {
        if (!p) return -1;
        void* m = std::realloc(*out<void*>(p), bytes ? bytes : 1);
        if (!m) return -1;
        *out<void*>(p) = m;
        return 0;
    }
    case 0x903:
        std::free(p);
        return 0;
    case 0x904:
        if (!q) return -1;
        *out<void*>(q) = list_get_registry();
        return 0;
    case 0x908: {  // p: a buffer of 256 characters for the path, q: int32 descriptor
        char name[16];
        const int fd = sys_create_temp_file(name);
        if (q) *out<int32_t>(q) = fd;
        if (fd < 0) return -1;
        if (!p) return 0;
        std::string path = std::string(app_dir_table[DIR_TEMP]) + name;
        if (path.size() >= 256) return -1;
        std::memcpy(p, path.c_str(), path.size() + 1);
        return 0;
    }
    case 0x909:
        return delete_temp(static_cast<const char*>(p));
    case 0x90A:
        if (!q) return -1;
        *out<void*>(q) = plugin_find_subscription(id_of(p));
        return 0;
    default:
        return -1;
    }
}

int32_t undo_group(int32_t request, void* p, void*)
{
    auto* r = record<HostUndoRec>(p, HOSTREC_UNDO);
    if (!r || !r->doc) return -1;
    const intptr_t action = keep_action(r->action);
    const auto flags = static_cast<UndoRecFlags>(r->value);
    switch (request) {
    case 0xB01:
        return undo_begin_objects(r->doc, r->obj, flags, action), 1;
    case 0xB02:
        return undo_end_objects(r->doc, r->obj), 1;
    case 0xB03:
        return undo_begin_list(r->doc, r->count, action), 1;
    case 0xB04:
        return undo_end_list(r->doc), 1;
    case 0xB05:
        return undo_record_created(r->doc, r->obj, action), 1;
    case 0xB06:
        return undo_record_selection(r->doc, r->obj, flags), 1;
    case 0xB07:
        return undo_write_objects(r->doc, r->obj, flags), 0;
    case 0xB08:
        return undo_begin_objects_raw(r->doc, r->count, flags, action), 1;
    case 0xB09:
        return undo_mark(r->doc, 2), 1;
    case 0xB0A:
        return undo_record_group(r->doc, r->obj, flags), 0;
    case 0xB0B:
        return undo_begin_module(r->doc, r->value, action), 0;
    case 0xB0C:
        return undo_mark(r->doc, 2), 0;
    case 0xB0D:
        return undo_write_raw(r->doc, r->data, r->value);
    case 0xB0E:
        return undo_read_raw(r->doc, r->data, r->value);
    default:
        return -1;
    }
}

int32_t objlist_group(int32_t request, void* p, void* q)
{
    auto* doc = static_cast<DocContext*>(p);
    if (!doc || !q) return -1;
    switch (request) {
    case 0xC01:
        return *out<int32_t>(q) = doc->object_count, 0;
    case 0xC02:
        return *out<int32_t>(q) = doc->selected_count, 0;
    case 0xC03:
        return *out<DocObject*>(q) = doc->first_object, 0;
    case 0xC04: {
        DocObject*& o = *out<DocObject*>(q);
        return o = o ? o->next : nullptr, 0;
    }
    case 0xC05:
        return *out<DocObject*>(q) = doc->current_object, 0;
    case 0xC06: {
        DocObject*& o = *out<DocObject*>(q);
        return o = o ? o->chain_next : nullptr, 0;
    }
    case 0xC07:
        return *out<WINDOW>(q) = doc->window, 0;
    case 0xC08:
        return *out<int32_t>(q) = static_cast<int32_t>(doc->kind), 0;
    case 0xC09: {
        // The display unit: number, factor (mm times factor) and name.
        auto* r = static_cast<HostUnitRec*>(q);
        static const char* const names[] = {"mm", "inch", "pt"};
        r->unit = doc->unit;
        r->factor = view_unit_factor(doc->unit);
        std::snprintf(r->name, sizeof r->name, "%s", doc->unit >= 0 && doc->unit < 3 ? names[doc->unit] : "mm");
        return 0;
    }
    case 0xC0B:
        out<double>(q)[0] = doc->page_width;
        out<double>(q)[1] = doc->page_height;
        return 0;
    default:
        return -1;
    }
}

// Getters and setters of one object's plain fields.
template <class T>
int32_t get_set(bool set, T& field, void* q)
{
    if (set)
        field = *out<T>(q);
    else
        *out<T>(q) = field;
    return 0;
}

// The group that holds a member, or null.
DocObject* holding_group(DocContext* doc, const DocObject* obj)
{
    if (!(obj->flags & OBJF_MEMBER) || obj->group_id == 0) return nullptr;
    DocObject* g = obj_find(doc, obj->group_id);
    return g && g != obj && (g->type == OBJ_GROUP || g->type == OBJ_DOCREF) ? g : nullptr;
}

// 0xD0D: the object's extent, scaled along its chain of groups.
void placed_size(DocContext* doc, DocObject* obj, double* height, double* width)
{
    double h = obj->frame.top - obj->frame.bottom, w = obj->frame.right - obj->frame.left;
    if (obj->type == OBJ_TEXT) h = obj->height;
    if (obj->type == OBJ_DOCREF) h = obj->tail.docref.ref_height, w = obj->tail.docref.ref_width;
    int depth = 0;
    for (DocObject* g = holding_group(doc, obj); g && depth < 64; g = holding_group(doc, g), ++depth) {
        const bool docref = g->type == OBJ_DOCREF;
        const double ref_w = docref ? g->tail.docref.ref_width : g->tail.group.ref_width;
        const double ref_h = docref ? g->tail.docref.ref_height : g->tail.group.ref_height;
        if (ref_w != 0) w *= g->width * g->width_factor / ref_w;
        if (ref_h != 0) h *= g->height / ref_h;
    }
    *height = std::fabs(h);
    *width = std::fabs(w);
}

// The file part of a name without its extension.
void name_without_extension(const char* name, char* out)
{
    std::snprintf(out, 256, "%s", name);
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

constexpr int STR_POINTS_NAME = 2136;
constexpr int STR_FRAME_TEXT = 2113;
constexpr int STR_SYMBOL_TEXT = 2115;
constexpr int STR_POINTS_TEXT = 2313;
constexpr int STR_BITMAP_TEXT = 2162;
constexpr int STR_DOCUMENT_TEXT = 2163;
constexpr int OBJECT_TEXT_ROOM = 256;

// 0xD13: the name the inventory shows, at most 255 characters.
void display_name(const DocObject* obj, char* out)
{
    switch (obj->type) {
    case OBJ_FRAME:
        std::snprintf(out, 256, "%c%d", obj->tail.frame.frame_style == 3 ? 'E' : 'R', obj->tail.frame.frame_param);
        return;
    case OBJ_VECTOR:
        sys_load_string_n(STR_POINTS_NAME, out, 256);
        return;
    case OBJ_GROUP:
        out[0] = '\0';
        return;
    default:
        name_without_extension(obj->name, out);
        return;
    }
}

// 0xD18 and 0xD19: the object's text; written into out when it is given
// (room for the whole text), its length the answer.
int32_t object_text(DocObject* obj, char* out)
{
    std::string text;
    char buf[OBJECT_TEXT_ROOM] = "";
    switch (obj->type) {
    case OBJ_FRAME:
        sys_load_string_n(STR_FRAME_TEXT, buf, sizeof buf);
        break;
    case OBJ_TEXT:
        if (obj->tail.text.text) text = obj->tail.text.text;
        break;
    case OBJ_LOGO:
        if (obj->tail.sym.symbol_name[0])
            std::snprintf(buf, sizeof buf, "@%s@", obj->tail.sym.symbol_name);
        else
            sys_load_string_n(STR_SYMBOL_TEXT, buf, sizeof buf);
        break;
    case OBJ_VECTOR:
        dlg_res_fill(STR_POINTS_TEXT, std::to_string(obj->stat_points).c_str(), buf, sizeof buf);
        break;
    case OBJ_BITMAP:
        sys_load_string_n(STR_BITMAP_TEXT, buf, sizeof buf);
        break;
    case OBJ_DOCREF:
        sys_load_string_n(STR_DOCUMENT_TEXT, buf, sizeof buf);
        break;
    case OBJ_PLUGIN:
        if (BusSubscriber* sub = static_cast<BusSubscriber*>(obj->tail.plug.subscription)) {
            int32_t len = 0;
            bus_send(sub, PLUGOBJ_TYPE_LEN, &len);
            if (len > 0 && len < 4096) {
                std::string name(static_cast<size_t>(len) + 1, '\0');
                bus_send(sub, PLUGOBJ_TYPE_NAME, name.data());
                text.assign(name.c_str());
            }
        }
        break;
    default:
        break;
    }
    if (text.empty()) text = buf;
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int32_t>(text.size());
}

int32_t objattr_record(int32_t request, void* p)
{
    auto* r = record<HostObjectRec>(p, HOSTREC_OBJECT);
    if (!r || !r->doc || !r->obj) return -1;
    if (request == 0xD0D) {
        placed_size(r->doc, r->obj, &r->values[0], &r->values[1]);
    } else {
        r->values[0] = r->obj->bbox.top - r->obj->bbox.bottom;
        r->values[1] = r->obj->bbox.right - r->obj->bbox.left;
    }
    return 0;
}

int32_t objattr_group(int32_t request, void* p, void* q)
{
    if (request == 0xD0D || request == 0xD16) return objattr_record(request, p);
    auto* obj = static_cast<DocObject*>(p);
    if (!obj || !q) return -1;
    switch (request) {
    case 0xD01: {
        auto* spec = out<ColorSpec>(q);
        if (obj->color_spec.name[0]) {
            col_spec_copy(&obj->color_spec, spec);
        } else {
            *spec = ColorSpec{};
            const auto packed = static_cast<int32_t>(obj->color & 0xFFFFFF);
            col_rgb_to_cmyk(&packed, spec);
        }
        return 0;
    }
    case 0xD13:
        display_name(obj, out<char>(q));
        return 0;
    case 0xD18:
        return *out<int32_t>(q) = object_text(obj, nullptr), 0;
    case 0xD19:
        object_text(obj, out<char>(q));
        return 0;
    case 0xD03:
        return *out<int32_t>(q) = obj->type, 0;
    case 0xD04:
        return *out<int16_t>(q) = obj->doc ? sel_is_selected(obj->doc, obj) : 0, 0;
    case 0xD0B:
    case 0xD0C: {
        double* v = out<double>(q);
        if (request == 0xD0C) obj->x = v[0], obj->y = v[1];
        v[0] = obj->x, v[1] = obj->y;
        return 0;
    }
    case 0xD0F:
    case 0xD10:
        return get_set(request == 0xD10, obj->module_data, q);
    case 0xD11:
    case 0xD12:
        return get_set(request == 0xD12, obj->opmask, q);
    case 0xD17:
        return *out<int32_t>(q) = obj->id, 0;
    case 0xD1A:
    case 0xD1B:
        return get_set(request == 0xD1B, obj->flags2, q);
    case 0xD1C:
    case 0xD1D:
        return get_set(request == 0xD1D, obj->flags, q);
    case 0xD1E:
        return *out<double>(q) = obj->rotation, 0;
    default:
        return -1;
    }
}

int32_t plugobj_group(int32_t request, void* p, void* q)
{
    if (request == 0x1201 || request == 0x1202) {
        auto* r = record<HostPlugObjRec>(p, HOSTREC_PLUGOBJ);
        if (!r || !r->doc) return -1;
        const intptr_t action = keep_action(r->action);
        if (request == 0x1201) {
            r->obj = plugobj_create(r->doc, r->module_id, r->options, r->path, action, r->value);
            return 0;
        }
        return plugobj_edit_attrs(r->doc, r->obj, r->options, r->path, action, r->value);
    }
    if (request == 0x1203) {
        auto* obj = static_cast<DocObject*>(p);
        if (obj && q && obj->type == OBJ_PLUGIN) *out<int32_t>(q) = obj->tail.plug.module_id;
        return 0;
    }
    return -1;
}

}  // namespace

namespace {
PluginGroupFn g_upper_groups[PLUGIN_GROUP_COUNT] = {};
}  // namespace

void plugin_set_upper_group(int group, PluginGroupFn fn)
{
    if (group >= 0 && group < PLUGIN_GROUP_COUNT) g_upper_groups[group] = fn;
}

int32_t plugin_upper_group(int group, int32_t request, void* p, void* q)
{
    if (group < 0 || group >= PLUGIN_GROUP_COUNT || !g_upper_groups[group]) return -1;
    return g_upper_groups[group](request, p, q);
}

int32_t plugin_host_group(int group, int32_t request, void* p, void* q)
{
    switch (group) {
    case HOST_MEMORY:
        return memory_group(request, p, q);
    case HOST_DIALOG:
        return dialog_group(request, p, q);
    case HOST_MENU:
        return menu_group(request, p, q);
    case HOST_OBJECT:
        return object_group(request, p, q);
    case HOST_APPINFO:
        return appinfo_group(request, p, q);
    case HOST_DOCUMENT:
        return document_group(request, p, q);
    case HOST_GEOMETRY:
        return geometry_group(request, p, q);
    case HOST_UNDO:
        return undo_group(request, p, q);
    case HOST_OBJLIST:
        return objlist_group(request, p, q);
    case HOST_OBJATTR:
        return objattr_group(request, p, q);
    case HOST_PLUGOBJ:
        return plugobj_group(request, p, q);
    default:
        // Groups whose owners live above the documents answer through the
        // handler they installed.
        return plugin_upper_group(group, request, p, q);
    }
}
