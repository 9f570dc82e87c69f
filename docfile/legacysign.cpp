// Signs of the program's 2.x generation (.SCH): 128-byte records with
// floats in the Microsoft Binary Format, converted into a document of the
// current kind. Record 0 is the sign header, record 1 the sheet, two
// records of info texts follow, then the objects, each with its
// continuation records; point data lie further on in 5-byte units.
#include "docfile/docfile.h"

#include "core/dlg.h"
#include "core/log.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/sysutil.h"
#include "document/clip.h"
#include "document/jobhold.h"
#include "document/doccontext.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"
#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t RECORD = 128;
constexpr int FLOATS = 25;           // at offsets 8 .. 107
constexpr int MAX_POINTS = 2500;     // points of one point object
constexpr int POINT_BYTES = 5;       // {code, uint16 x, uint16 y}
constexpr int POINT_HEADER = 15;
constexpr double TO_MM = 0.025;      // 1/40 mm
constexpr double DEG_TO_RAD = 0.017453292519;
constexpr int STR_PROGRESS_TITLE = 2197;
constexpr int STR_PROGRESS_TEXT = 2198;
constexpr int STR_OBJECTS_LOST = 2040;
constexpr int STR_UNREADABLE = 2019;   // "Die angewählte Datei konnte nicht gelesen werden !"
constexpr int STR_LOST_OBJECTS = 4131;  // "%d Objekte"
constexpr int STR_LOST_CHARS = 4132;    // "%d Zeichen von Texten"
constexpr int STR_LOST_PARTS = 4133;    // "Teile von %d Objekten"
constexpr int STR_LOST_POINTS = 4134;   // "%d Punkte"
constexpr int STR_LOST_INFO = 4135;     // "die Infotexte"

// Results of doc_read_legacy_object; LEGACY_END (read_object only): the
// file ends before the object's record.
enum : int { LEGACY_OK = 0, LEGACY_BAD_TYPE = -10, LEGACY_LOST = -12, LEGACY_END = 1 };

struct Record {
    uint8_t b[RECORD] = {};
    double f(int offset) const { return sys_mbf_to_double(b + offset); }
    // A float used as a count or record number; values no file can hold
    // read as -1.
    long n(int offset) const
    {
        const double v = f(offset);
        return std::isfinite(v) && v > -1e9 && v < 1e9 ? long(v) : -1;
    }
    // The zero-terminated text at offset, at most n bytes.
    std::string text(int offset, int n) const
    {
        const char* p = reinterpret_cast<const char*>(b + offset);
        return std::string(p, strnlen(p, size_t(n)));
    }
};

// What a damaged sign lost: records and point data its records announce
// that the file does not hold.
struct Losses {
    long objects = 0;     // object records counted by the header
    long characters = 0;  // of texts whose continuation records are missing
    long parts = 0;       // objects whose extension record is missing
    long points = 0;      // of point objects
    bool info = false;    // the info text records
    bool any() const { return objects || characters || parts || points || info; }
};

// The reading state of one sign.
struct Sign {
    FILE* file = nullptr;
    DocContext* doc = nullptr;
    double scale = 1.0;
    std::string folder;  // of the sign: placed documents are looked for there
    Losses lost;
};

std::string trimmed(std::string s, const char* drop = " \r\n")
{
    const size_t end = s.find_last_not_of(drop);
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

void copy(char* dest, size_t size, const std::string& s)
{
    std::snprintf(dest, size, "%s", s.c_str());
}

// 128 bytes; true when they were all there. The 25 floats are decoded by
// Record::f when asked for, so a record read raw and one read converted
// are the same bytes.
bool read_record(FILE* file, Record* rec)
{
    return std::fread(rec->b, 1, RECORD, file) == RECORD;
}

// The reference size and box of a symbol or point object from its file.
void take_point_header(DocObject* obj)
{
    double x = 0, y = 0, w = 0, h = 0;
    if (!logo_read_header(obj, nullptr, &x, &y, &w, &h, nullptr, nullptr, nullptr)) return;
    ObjSymbolTail& s = obj->tail.sym;
    s.orig_width = w;
    s.orig_height = h;
    s.src_box[0] = x;
    s.src_box[1] = y;
    s.src_box[2] = x + w;
    s.src_box[3] = y + h;
}

// Contour distances from floats 84, 80, 76: each nonzero one is the next
// distance and switches the additional contours on; a zero behind one
// switches the own outline on, as does having none.
void take_contours(DocObject* obj, const Record& r)
{
    obj->contour_on = obj->contour_mode = 0;
    std::fill(std::begin(obj->contour_dist), std::end(obj->contour_dist), 0.0);
    int n = 0;
    for (int offset : {84, 80, 76}) {
        const double d = r.f(offset);
        if (d != 0) {
            obj->contour_dist[n++] = d;
            obj->contour_on = 1;
        } else if (n > 0) {
            obj->contour_mode = 1;
        }
    }
    if (n == 0) obj->contour_mode = 1;
}

void take_frame(DocObject* obj, const Record& r)
{
    ObjFrameTail& f = obj->tail.frame;
    f.frame_style = r.b[108] == 'E' ? 3 : 0;
    if (f.frame_style == 0 && r.f(68) != 0) {
        f.frame_style = 2;
        f.frame_extra_a = r.f(68);
    }
    f.frame_param = std::atoi(r.text(109, 9).c_str());
    f.frame_values[0] = r.f(76);
    f.frame_values[1] = r.f(80);
    obj->contour_on = obj->contour_mode = 0;
}

void take_text(DocObject* obj, const Record& r, const Record* more, int more_count, const Record* ext)
{
    ObjTextTail& t = obj->tail.text;
    obj->href = 1;
    obj->vref = 2;
    if (obj->width_factor != 1.0) obj->flags |= OBJF_TEXT_OPTION;
    const int length = r.b[6];
    std::string s = r.text(118, std::min(length, 10));
    if (length > 10 && more_count > 0) s += std::string(reinterpret_cast<const char*>(more[0].b), size_t(std::min(length - 10, 128)));
    if (length > 138 && more_count > 1) s += std::string(reinterpret_cast<const char*>(more[1].b), size_t(length - 138));
    s.resize(strnlen(s.c_str(), s.size()));
    std::free(t.text);
    t.text = static_cast<char*>(std::malloc(s.size() + 1));
    if (t.text) {
        std::memcpy(t.text, s.c_str(), s.size() + 1);
        clip_convert_legacy_text(t.text);
    }
    t.line_spacing = r.f(52);
    t.spacing_mode = r.b[5] & 1;
    if (t.spacing_mode)
        t.letter_spacing = r.f(72) * 100;
    else
        t.letter_spacing = r.f(68) * (obj->flags & OBJF_TEXT_OPTION ? 1.0 : obj->width_factor);
    if (ext && ext->f(8) != 0) {
        obj->vref = 0;
        if (r.b[2] & 0x8) obj->flags |= OBJF_DISTORTED;
    }
    text_count_lines(obj);
}

}  // namespace

int doc_read_legacy_record(FILE* file, uint8_t* record, int convert)
{
    Record r;
    if (!file || !record || !read_record(file, &r)) return 0;
    std::memcpy(record, r.b, RECORD);
    if (convert) {
        // The floats of a converted record as IEEE singles in place.
        for (int i = 0; i < FLOATS; ++i) {
            const float v = float(sys_mbf_to_double(r.b + 8 + 4 * i));
            std::memcpy(record + 8 + 4 * i, &v, sizeof v);
        }
    }
    return 1;
}

int doc_is_legacy_sign(const char* path)
{
    if (!path || !*path) return 0;
    FILE* f = os_fopen(path, "rb");
    if (!f) return 0;
    Record r0, r1;
    const bool two = read_record(f, &r0) && read_record(f, &r1);
    std::fclose(f);
    return two && r0.b[0] == 5 && r1.b[0] == 3;
}

bool doc_read_legacy_points(FILE* file, DocObject* obj, const uint8_t* record, long* missing)
{
    if (missing) *missing = 0;
    if (!file || !obj || !record) return false;
    Record r;
    std::memcpy(r.b, record, RECORD);
    const long first = r.n(68);
    const long records = r.n(72);
    const long count = records - 4;
    if (first < 1 || count < 1) return false;
    const long wanted = std::min<long>(count, MAX_POINTS);
    const long back = std::ftell(file);
    uint8_t head[POINT_HEADER];
    bool ok = std::fseek(file, (first - 1) * POINT_BYTES, SEEK_SET) == 0 &&
              std::fread(head, 1, sizeof head, file) == sizeof head;
    bool ended = !ok;  // the file ends before the points it should hold
    PathLayer* layer = ok ? layr_new(4) : nullptr;
    PointPool* pool = nullptr;
    long got = 0;
    for (; ok && layer && got < wanted; ++got) {
        uint8_t p[POINT_BYTES];
        if (std::fread(p, 1, sizeof p, file) != sizeof p) {
            ended = true;
            break;
        }
        int code = p[0];
        if (code == 6) code = 2;
        if (code == 1 || !pool) {
            if (pool) layr_append_pool(layer, &pool);
            pool = pool_new(64);
            if (!pool) break;
            code = 1;
        }
        const PathPoint pt{code, (p[1] | (p[2] << 8)) * TO_MM, (p[3] | (p[4] << 8)) * TO_MM};
        pool_append_point(pool, &pt);
    }
    if (pool) layr_append_pool(layer, &pool);
    if (missing && ended) *missing = wanted - got;
    std::fseek(file, back, SEEK_SET);
    if (!layer) return false;
    if (layr_pool_count(layer) == 0) {
        layr_free(layer);
        return false;
    }
    if (!obj->logo_refs && logo_obj_alloc_ref(obj->doc, obj) != 0) {
        layr_free(layer);
        return false;
    }
    LgoHeader header;
    logo_init_header(&header);
    header.width = float(head[6] | (head[7] << 8));
    header.height = float(head[8] | (head[9] << 8));
    char name[LOGO_NAME_MAX] = "";
    if (logo_write_points(layer, name, nullptr, LOGO_KIND_TEMP, &header, nullptr, 1) != 0) return false;
    copy(obj->logo_refs[0].file, sizeof obj->logo_refs[0].file, name);
    obj->flags |= OBJF_FLOATPOINTS;
    return true;
}

namespace {

// Converts one object record (and reads its continuation records).
int read_object(Sign& sign, DocObject* given, const Record* record_in)
{
    Record r;
    if (record_in)
        r = *record_in;
    else if (!read_record(sign.file, &r))
        return LEGACY_END;
    const int type = r.b[0];
    const int length = r.b[6];
    Record more[2];
    int more_count = 0;
    if (type == 1 && length > 10 && read_record(sign.file, &more[0])) ++more_count;
    if (type == 1 && length > 138 && more_count == 1 && read_record(sign.file, &more[1])) ++more_count;
    Record ext;
    const bool has_ext = r.b[7] != 0 && read_record(sign.file, &ext);
    if (type == 0 || (type == 1 && length == 0)) return LEGACY_OK;
    static const int32_t mapped[] = {-1, OBJ_TEXT, OBJ_LOGO, OBJ_FRAME, OBJ_DOCREF, OBJ_VECTOR};
    if (type < 1 || type > 5) return LEGACY_BAD_TYPE;
    if (r.b[1] > 2) return LEGACY_LOST;
    if (type == 5) {
        const long count = r.n(72) - 4;
        if (count > MAX_POINTS) return LEGACY_LOST;
    }
    // A text cut short keeps the characters its records hold; an object
    // without its extension record keeps no arc and no corners.
    const int kept = more_count == 0 ? 10 : more_count == 1 ? 138 : length;
    if (type == 1 && length > kept) sign.lost.characters += length - kept;
    if (r.b[7] != 0 && !has_ext) ++sign.lost.parts;
    DocObject* obj = given ? given : obj_create(sign.doc, mapped[type]);
    if (!obj) return LEGACY_OK;

    const double s = sign.scale;
    obj->x = r.f(20) * s;
    obj->y = r.f(24) * s;
    obj->width = r.f(16) * s;
    obj->height = r.f(12) * s;
    obj->width_factor = r.f(48);
    if (obj->type == OBJ_FRAME && obj->width_factor <= 0.001) obj->width_factor = 1.0;
    if (obj->type != OBJ_TEXT) obj->slant = -r.f(52);
    obj->rotation = r.f(28);
    obj->mirror_x = (r.b[2] & 1) ? 1 : 0;
    if (has_ext && (r.b[7] & 0x2)) {
        const double rx = ext.f(20), ry = ext.f(24);
        obj->freeform = 1;
        const int xs[3] = {44, 36, 28}, ys[3] = {48, 40, 32};
        for (int i = 0; i < 3; ++i) obj->corners[i] = DPoint{ext.f(ys[i]) - ry, ext.f(xs[i]) - rx};
        obj->corners[3] = DPoint{0, 0};
    }
    copy(obj->name, sizeof obj->name, trimmed(r.text(108, 10), " "));
    obj->arc_angle = has_ext ? ext.f(8) * DEG_TO_RAD * 0.5 : 0.0;

    switch (obj->type) {
    case OBJ_FRAME:
        take_frame(obj, r);
        break;
    case OBJ_TEXT:
        take_text(obj, r, more, more_count, has_ext ? &ext : nullptr);
        break;
    case OBJ_VECTOR: {
        long missing = 0;
        if (!doc_read_legacy_points(sign.file, obj, r.b, &missing))
            log_printf("legacy sign: the points of object %d were not converted", obj->id);
        sign.lost.points += missing;
        [[fallthrough]];
    }
    case OBJ_LOGO:
        if (!std::strchr(obj->name, '.')) std::strncat(obj->name, ".LGO", sizeof obj->name - std::strlen(obj->name) - 1);
        take_point_header(obj);
        break;
    case OBJ_DOCREF:
        std::strncat(obj->name, ".MOR", sizeof obj->name - std::strlen(obj->name) - 1);
        copy(obj->tail.docref.dir, sizeof obj->tail.docref.dir, sign.folder);
        break;
    default:
        break;
    }
    if (obj->type != OBJ_FRAME) take_contours(obj, r);
    obj_calc_frame(obj);
    obj_calc_handles(sign.doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(sign.doc, obj);
    return LEGACY_OK;
}

// The two records of info texts; false when the file ends before them.
bool read_info_texts(FILE* file, DocContext* doc)
{
    for (int rec = 0; rec < 2; ++rec) {
        Record r;
        if (!read_record(file, &r)) return false;
        for (int i = 0; i < 4; ++i) {
            // A text ends at its zero byte; the blanks before it go.
            const std::string text = trimmed(r.text(30 * i, 30), " ");
            if (text.empty()) continue;
            char*& slot = doc->info_texts[rec * 4 + i];
            if (!slot) slot = static_cast<char*>(std::calloc(DOC_INFO_TEXT_LEN, 1));
            if (slot) copy(slot, DOC_INFO_TEXT_LEN, text);
        }
    }
    return true;
}

// One report of what a damaged sign lost, naming its file.
void report_losses(const DocContext* doc, const Losses& lost)
{
    DamageList what;
    what.count(STR_LOST_OBJECTS, lost.objects);
    what.count(STR_LOST_CHARS, lost.characters);
    what.count(STR_LOST_PARTS, lost.parts);
    what.count(STR_LOST_POINTS, lost.points);
    what.part(STR_LOST_INFO, lost.info);
    const std::string path = sys_spec_path(&doc->file);
    log_printf("legacy sign: %s is damaged: %s", path.c_str(), what.text());
    dlg_message_damaged(path.empty() ? doc->file.name : path.c_str(), what);
}

}  // namespace

int doc_read_legacy_object(DocContext* doc, DocObject* obj, FILE* file, const uint8_t* record)
{
    if (!doc || !file) return LEGACY_OK;
    Sign sign;
    sign.file = file;
    sign.doc = doc;
    Record r;
    if (record) std::memcpy(r.b, record, RECORD);
    const int rc = read_object(sign, obj, record ? &r : nullptr);
    return rc == LEGACY_END ? LEGACY_OK : rc;
}

int doc_read_legacy(FILE* file, DocContext* doc)
{
    if (!file || !doc) return 0;
    ProgressWindow progress{};
    // The sign being read stays as it is until it is whole.
    const JobHoldScope hold(job_hold_of(JOB_READ, doc, &progress));
    if (!hold.held()) return 0;
    sys_load_string(STR_PROGRESS_TITLE, progress.title);
    sys_load_string(STR_PROGRESS_TEXT, progress.text);
    dlg_progress_open(&progress, 1);
    xvt_app_process_pending_events();

    Sign sign;
    sign.file = file;
    sign.doc = doc;
    char folder[XVT_PATH_MAX] = "";
    if (xvt_fsys_convert_dir_to_str(&doc->file.dir, folder, sizeof folder)) sign.folder = folder;

    Record head, sheet;
    bool lost = false;
    const bool sign_head = read_record(file, &head) && read_record(file, &sheet);
    if (sign_head) {
        const int n = int8_t(head.b[1]);
        copy(doc->created, sizeof doc->created, trimmed(head.text(12, 8)));
        copy(doc->creator, sizeof doc->creator, trimmed(head.text(20, 19)));
        sign.lost.info = !read_info_texts(file, doc);
        double s = sheet.f(88);
        if (std::abs(s) < 0.001) s = 1.0;
        sign.scale = s;
        doc->page_width = sheet.f(16) * s;
        doc->page_height = sheet.f(12) * s;
        if (s != 1.0) doc->unit = 1;
        doc_set_modified(doc, 1);
        const std::string frame_code(reinterpret_cast<const char*>(sheet.b + 108),
                                     strnlen(reinterpret_cast<const char*>(sheet.b + 108), RECORD - 108));
        if (frame_code != "R0") {
            obj_create_page(doc, doc->page_width, doc->page_height);
            doc->sheet_in_use = 1;
            if (doc->sheet_object) read_object(sign, doc->sheet_object, &sheet);
        }
        for (int j = 1; j < n && !progress.cancelled; ++j) {
            progress.percent = j * 100 / n;
            dlg_progress_update(&progress);
            const int rc = read_object(sign, nullptr, nullptr);
            if (rc == LEGACY_END) {
                // The file ends before the objects its header counts.
                sign.lost.objects = n - j;
                break;
            }
            if (rc != LEGACY_OK) lost = true;
        }
    }
    dlg_progress_close(&progress);
    if (!sign_head) {
        const std::string path = sys_spec_path(&doc->file);
        log_printf("legacy sign: %s holds no sign header", path.c_str());
        char text[256] = "";
        sys_load_string(STR_UNREADABLE, text);
        dlg_message("%s\n%s", text, path.c_str());
        return 0;
    }
    if (lost) dlg_message_res(STR_OBJECTS_LOST);
    if (sign.lost.any()) report_losses(doc, sign.lost);
    return 1;
}
