#include "exchange/impdxf.h"

#include "core/ini.h"
#include "exchange/impconv.h"
#include "exchange/imppoint.h"
#include "geometry/container.h"
#include "geometry/geom.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr double DEG = 0.017453292519;
// Four times atan(bulge), in degrees: the included angle of a bulge.
constexpr double BULGE_DEG = 229.1831180524;
// Entities whose ends lie this close are chained.
constexpr double CHAIN_DIST = 0.001;
// What a cut-short file lost, in the report of string 4130.
constexpr int STR_LOST_END = 4141;  // "das Ende der Zeichnung"

enum class Entity { None, Line, Arc, Circle, Vertex, LwPolyline };

// What the next word is.
enum class Next {
    Code,       // a group code (or a keyword)
    Skip,       // a value that is not read
    Value,      // the value of `code`
    ClosedFlag  // keyword scan: the value of group 70 of a polyline
};

struct DxfState {
    bool in_entities = false;
    Entity entity = Entity::None;
    int expected = 0, collected = 0;
    int words = 0;  // words since the entity's keyword
    Next next = Next::Code;
    int code = 0;
    bool need_move = true;

    // Polylines.
    bool in_polyline = false;
    bool first_pending = false;
    bool closed = false;
    double first_x = 0, first_y = 0;
    double bulge = 0;             // of the vertex being read
    double prev_bulge = 0;        // of the vertex drawn last
    bool vertex_started = false;  // LWPOLYLINE: a vertex has values

    // Values of the entity.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double cx = 0, cy = 0, r = 0, a1 = 0, a2 = 0;
    double vx = 0, vy = 0;
};

DxfState* state_of(ImportState* st)
{
    return static_cast<DxfState*>(st->reader_state);
}

bool is(const char* word, const char* text)
{
    return std::strcmp(word, text) == 0;
}

// A value word as a number; what is no finite number reads as 0.
double number(const char* word)
{
    const double v = std::strtod(word, nullptr);
    return std::isfinite(v) ? v : 0;
}

// A group code word: its number, or -1 when the word is no integer.
int group_code(const char* word)
{
    if (!*word) return -1;
    long v = 0;
    for (const char* p = word; *p; ++p) {
        if (*p < '0' || *p > '9' || v > 100000) return -1;
        v = v * 10 + (*p - '0');
    }
    return int(v);
}

void end_run(ImportState* st)
{
    if (st->in_run) imp_end_spline_run(st);
}

void drop_pending_move(ImportState* st)
{
    if (st->last_code == PT_MOVE) imp_unwrite_point(st);
}

// Chains an entity from p1 to p2 to the current path: true when it is to
// be drawn backwards; a new path starts at its (possibly swapped) start.
bool chain(ImportState* st, DxfState* d, double* px1, double* py1, double* px2, double* py2)
{
    const double d1 = std::hypot(st->cur_x - *px1, st->cur_y - *py1);
    const double d2 = std::hypot(st->cur_x - *px2, st->cur_y - *py2);
    bool backwards = false;
    if (d2 <= d1) {
        if (d2 <= CHAIN_DIST) {
            std::swap(*px1, *px2);
            std::swap(*py1, *py2);
            backwards = true;
        } else {
            d->need_move = true;
        }
    } else if (d1 > CHAIN_DIST) {
        d->need_move = true;
    }
    if (d->need_move) {
        end_run(st);
        drop_pending_move(st);
        imp_move_xy(st, *px1, *py1);
        d->need_move = false;
    }
    return backwards;
}

void draw_line(ImportState* st, DxfState* d)
{
    end_run(st);
    double x1 = d->x1, y1 = d->y1, x2 = d->x2, y2 = d->y2;
    chain(st, d, &x1, &y1, &x2, &y2);
    end_run(st);
    imp_line_xy(st, x2, y2);
}

void draw_arc(ImportState* st, DxfState* d)
{
    const double a1 = d->a1;
    double a2 = d->a2;
    // The sweep runs counter-clockwise from the start angle.
    if (a1 > a2) a2 += 360 * std::ceil((a1 - a2) / 360);
    const double sweep = a2 - a1;
    double x1 = d->cx + d->r * std::cos(a1 * DEG), y1 = d->cy + d->r * std::sin(a1 * DEG);
    double x2 = d->cx + d->r * std::cos(a2 * DEG), y2 = d->cy + d->r * std::sin(a2 * DEG);
    const bool backwards = chain(st, d, &x1, &y1, &x2, &y2);
    imp_arc_xy(st, d->cx, d->cy, backwards ? -sweep : sweep);
}

void draw_circle(ImportState* st, DxfState* d)
{
    end_run(st);
    drop_pending_move(st);
    imp_circle_dxf(st, d->cx, d->cy, d->r);
    d->need_move = true;
}

// An arc by the bulge b from the current point to (x, y).
void bulge_arc(ImportState* st, double b, double x, double y)
{
    const double a = std::atan(b) * BULGE_DEG;
    const double c = std::hypot(x - st->cur_x, y - st->cur_y);
    const double s = std::fabs(c / 2 * b);
    const double r = std::fabs((c / 2) / std::sin(a / 2 * DEG));
    double e = r - s;
    if (a <= 0) e = -e;
    const double phi = std::atan2(y - st->cur_y, x - st->cur_x);
    const double cx = st->cur_x + (c / 2 * std::cos(phi) - e * std::sin(phi));
    const double cy = st->cur_y + (c / 2 * std::sin(phi) + e * std::cos(phi));
    if (!std::isfinite(cx) || !std::isfinite(cy)) {
        // A bulge between two equal points: nothing to draw.
        return;
    }
    imp_arc_xy(st, cx, cy, a);
}

// The segment to (x, y) from the last vertex, straight or by its bulge.
void segment_to(ImportState* st, DxfState* d, double x, double y)
{
    if (d->prev_bulge == 0) {
        end_run(st);
        imp_line_xy(st, x, y);
    } else {
        bulge_arc(st, d->prev_bulge, x, y);
    }
}

void draw_vertex(ImportState* st, DxfState* d, double x, double y, double bulge)
{
    if (d->first_pending) {
        end_run(st);
        drop_pending_move(st);
        imp_move_xy(st, x, y);
        d->first_x = x;
        d->first_y = y;
        d->need_move = false;
        d->first_pending = false;
    } else {
        segment_to(st, d, x, y);
    }
    d->prev_bulge = bulge;
}

// The end of a polyline: a closed one returns to its first vertex.
void end_polyline(ImportState* st, DxfState* d)
{
    const bool drawn = !d->first_pending;
    d->in_polyline = false;
    d->first_pending = false;
    if (d->closed && drawn) {
        segment_to(st, d, d->first_x, d->first_y);
        d->need_move = true;
    }
}

void start_polyline(DxfState* d)
{
    d->in_polyline = true;
    d->first_pending = true;
    d->closed = false;
    d->bulge = 0;
    d->prev_bulge = 0;
}

void start_entity(DxfState* d, Entity e, int expected)
{
    d->entity = e;
    d->expected = expected;
    d->collected = 0;
    d->words = 0;
    d->next = Next::Code;
    if (e == Entity::Vertex) d->bulge = 0;
}

void set_colour(ImportState* st, const char* word)
{
    if (st->dxf_check_colour) imp_set_dxf_colour(st, int32_t(std::strtol(word, nullptr, 10)));
}

// The keyword scan between entities.
void scan_keyword(ImportState* st, DxfState* d, const char* w)
{
    if (d->next == Next::ClosedFlag) {
        d->next = Next::Code;
        if (d->in_polyline && (std::strtol(w, nullptr, 10) & 1)) d->closed = true;
        return;
    }
    if (!d->in_entities) {
        if (is(w, "ENTITIES")) d->in_entities = true;
        return;
    }
    if (is(w, "ENDSEC") || is(w, "EOF")) {
        d->in_entities = false;
    } else if (is(w, "LINE") || is(w, "3DLINE")) {
        start_entity(d, Entity::Line, 4);
    } else if (is(w, "ARC")) {
        start_entity(d, Entity::Arc, 5);
    } else if (is(w, "CIRCLE")) {
        start_entity(d, Entity::Circle, 3);
    } else if (is(w, "POLYLINE")) {
        start_polyline(d);
    } else if (is(w, "LWPOLYLINE")) {
        start_polyline(d);
        start_entity(d, Entity::LwPolyline, 0);
        d->vertex_started = false;
        d->vx = d->vy = 0;
    } else if (d->in_polyline) {
        if (is(w, "VERTEX")) {
            start_entity(d, Entity::Vertex, 3);
        } else if (is(w, "70")) {
            d->next = Next::ClosedFlag;
        } else if (is(w, "SEQEND")) {
            end_polyline(st, d);
        }
    }
}

void draw_entity(ImportState* st, DxfState* d)
{
    switch (d->entity) {
    case Entity::Line:
        draw_line(st, d);
        break;
    case Entity::Arc:
        draw_arc(st, d);
        break;
    case Entity::Circle:
        draw_circle(st, d);
        break;
    case Entity::Vertex:
        draw_vertex(st, d, d->vx, d->vy, d->bulge);
        break;
    default:
        break;
    }
    d->entity = Entity::None;
    d->next = Next::Code;
}

// The value of the entity's code `code`; true when it counts as one.
bool take_value(ImportState* st, DxfState* d, int code, const char* w)
{
    if (code == 62) {
        set_colour(st, w);
        return false;
    }
    const double v = number(w);
    switch (d->entity) {
    case Entity::Line:
        if (code == 10) d->x1 = v;
        if (code == 20) d->y1 = v;
        if (code == 11) d->x2 = v;
        if (code == 21) d->y2 = v;
        return true;
    case Entity::Arc:
        if (code == 10) d->cx = v;
        if (code == 20) d->cy = v;
        if (code == 40) d->r = v;
        if (code == 50) d->a1 = v;
        if (code == 51) d->a2 = v;
        return true;
    case Entity::Circle:
        if (code == 10) d->cx = v;
        if (code == 20) d->cy = v;
        if (code == 40) d->r = v;
        return true;
    case Entity::Vertex:
        if (code == 10) d->vx = v;
        if (code == 20) d->vy = v;
        if (code == 42) d->bulge = v;
        return true;
    default:
        return false;
    }
}

// The codes whose values an entity reads (62, the colour, for all).
bool reads_code(Entity e, int code)
{
    switch (e) {
    case Entity::Line:
        return code == 10 || code == 20 || code == 11 || code == 21;
    case Entity::Arc:
        return code == 10 || code == 20 || code == 40 || code == 50 || code == 51;
    case Entity::Circle:
        return code == 10 || code == 20 || code == 40;
    case Entity::Vertex:
        return code == 10 || code == 20 || code == 42;
    default:
        return false;
    }
}

// One word of an entity's values (LINE, ARC, CIRCLE, VERTEX); false when
// the word ends a vertex and must be scanned as a keyword again.
bool collect(ImportState* st, DxfState* d, const char* w)
{
    if (d->next == Next::Skip) {
        d->next = Next::Code;
        return true;
    }
    if (d->next == Next::Value) {
        d->next = Next::Code;
        const bool counts = take_value(st, d, d->code, w);
        if (d->entity == Entity::Vertex && d->code == 42) {
            draw_entity(st, d);
            return true;
        }
        if (counts && ++d->collected >= d->expected) draw_entity(st, d);
        return true;
    }
    if (d->entity == Entity::Vertex && (is(w, "VERTEX") || is(w, "SEQEND"))) {
        d->bulge = 0;
        draw_entity(st, d);
        return false;
    }
    if (is(w, "8") || is(w, "5") || (d->entity == Entity::Vertex && is(w, "30"))) {
        d->next = Next::Skip;
        return true;
    }
    const int code = group_code(w);
    if (code == 62 || (code >= 0 && reads_code(d->entity, code))) {
        d->code = code;
        d->next = Next::Value;
    } else if (code > 0) {
        // The value of a code that is not read is passed over with it: a
        // line weight of 50 (group 370) is no start angle. Group 0 names
        // the next entity, which the scan must see.
        d->next = Next::Skip;
    }
    return true;
}

// The vertex of an LWPOLYLINE read so far is drawn.
void lw_vertex_done(ImportState* st, DxfState* d)
{
    if (!d->vertex_started) return;
    draw_vertex(st, d, d->vx, d->vy, d->bulge);
    d->vertex_started = false;
    d->vx = d->vy = 0;
    d->bulge = 0;
}

void lw_end(ImportState* st, DxfState* d)
{
    lw_vertex_done(st, d);
    end_polyline(st, d);
    d->entity = Entity::None;
    d->next = Next::Code;
}

// One word of an LWPOLYLINE, read as group code and value pairs.
void lw_collect(ImportState* st, DxfState* d, const char* w)
{
    if (d->next == Next::Skip) {
        d->next = Next::Code;
        return;
    }
    if (d->next == Next::Value) {
        d->next = Next::Code;
        switch (d->code) {
        case 10:
            d->vx = number(w);
            d->vertex_started = true;
            break;
        case 20:
            d->vy = number(w);
            d->vertex_started = true;
            break;
        case 42:
            d->bulge = number(w);
            break;
        case 70:
            if (std::strtol(w, nullptr, 10) & 1) d->closed = true;
            break;
        case 62:
            set_colour(st, w);
            break;
        default:
            break;
        }
        return;
    }
    const int code = group_code(w);
    if (code < 0) return;  // the rest of a value of several words
    if (code == 0) {
        lw_end(st, d);  // the next word names the next entity
        return;
    }
    if (code == 10) lw_vertex_done(st, d);
    d->code = code;
    d->next = (code == 10 || code == 20 || code == 42 || code == 70 || code == 62) ? Next::Value : Next::Skip;
}

int dxf_begin(ImportState* st)
{
    DxfState* d = new (std::nothrow) DxfState{};
    if (!d) return -1;
    st->reader_state = d;
    return 0;
}

int dxf_word(ImportState* st, const char* w)
{
    DxfState* d = state_of(st);
    if (d->entity == Entity::LwPolyline) {
        lw_collect(st, d, w);
        return IMP_READ_ON;
    }
    if (d->entity != Entity::None) {
        if (d->words >= IMP_DXF_ENTITY_WORDS) {
            // The values did not come within the words held: dropped.
            d->entity = Entity::None;
            d->next = Next::Code;
        } else {
            ++d->words;
            if (collect(st, d, w)) return IMP_READ_ON;
        }
    }
    scan_keyword(st, d, w);
    return IMP_READ_ON;
}

// A file that ends within its ENTITIES section is cut short: what it
// holds is kept, and the import says that the end of the drawing is
// missing.
void dxf_end_of_file(ImportState* st)
{
    DxfState* d = state_of(st);
    if (d->entity == Entity::LwPolyline) lw_end(st, d);
    if (d->in_entities && st->lost) st->lost->part(STR_LOST_END, true);
}

void dxf_finish(ImportState* st)
{
    delete state_of(st);
    st->reader_state = nullptr;
}

}  // namespace

void imp_dxf_colour_cmyk(int32_t n, int32_t cmyk[4])
{
    static const int32_t rows[16][4] = {
        {100, 0, 0, 0},   {0, 0, 0, 100}, {0, 100, 0, 0},  {0, 0, 100, 0},  {100, 0, 100, 0}, {100, 100, 0, 0},
        {0, 100, 100, 0}, {0, 0, 0, 50},  {50, 0, 0, 0},   {0, 50, 0, 0},   {0, 0, 50, 0},    {50, 0, 50, 0},
        {50, 50, 0, 0},   {0, 50, 50, 0}, {100, 0, 25, 0}, {0, 100, 25, 0},
    };
    const int32_t r = n % 16;
    const int32_t* row = rows[r > 0 ? r : 0];
    for (int i = 0; i < 4; ++i) cmyk[i] = row[i];
}

void imp_set_dxf_colour(ImportState* st, int32_t n)
{
    if (n == st->dxf_colour) return;
    // The open run ends in the layer it began in; the path goes on from its
    // current point in the new layer.
    if (st->in_run) imp_end_spline_run(st);
    const bool drawing = st->last_code != 0;
    if (st->count > 1) {
        PathLayer* layer = imp_take_layer(st);
        if (layer && cnta_append_layer(st->container, &layer) < 0) layr_free(layer);
    } else {
        imp_flush_layer(st);
    }
    st->dxf_colour = n;
    int32_t cmyk[4];
    imp_dxf_colour_cmyk(n, cmyk);
    st->colour.c = cmyk[0];
    st->colour.m = cmyk[1];
    st->colour.y = cmyk[2];
    st->colour.k = cmyk[3];
    st->colour.model = COLOR_MODEL_CMYK;
    col_spec_make_name(&st->colour);
    if (drawing) {
        const int16_t absolute = st->absolute;
        st->absolute = 1;
        imp_move_xy(st, st->cur_x, st->cur_y);
        st->absolute = absolute;
    }
}

namespace {

const IniKey dxf_keys[] = {
    ini_flag("DXF_CHECK_COLOR", INI_FIELD(ImportState, dxf_check_colour), 0, INI_READ_ONLY),
};
const IniTable dxf_table = ini_table(dxf_keys, imp_settings_record);

}  // namespace

const ImportReaderClass imp_dxf_class = {
    .name = "DXF",
    .type = IMP_TYPE_DXF,
    .begin = dxf_begin,
    .records = nullptr,
    .word = dxf_word,
    .end_of_file = dxf_end_of_file,
    .last_path = nullptr,
    .finish = dxf_finish,
    .units = nullptr,
    .progress_title = "DXF - IMPORT",
    .progress_names_creator = 0,
    .settings = &dxf_table,
};
