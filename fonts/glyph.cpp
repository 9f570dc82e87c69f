/*
 * Opens fonts through the glyph drivers on the message bus and reads metrics, outlines and pair
 * spacing from them. Opening broadcasts the path, and the driver that answers is kept in the
 * handle, so later calls on the handle go to that driver alone. For an outline, glyph_new measures
 * the character and makes room in the handle's point buffer, then glyph_read_points fills it. The
 * glyphs of a handle share that buffer, so each read overwrites the last. An optional cache in the
 * handle lets glyph_new skip the measuring.
 */
#include "fonts/glyph.h"

#include "core/msgcodes.h"
#include "fonts/fontcache.h"
#include "fonts/fontmgr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// Zeroing matters beyond tidiness: callers read reply slots that a driver left alone as null or 0.
void font_msg_init(FontDriverMsg* msg)
{
    if (!msg) return;
    std::memset(msg, 0, sizeof *msg);
    msg->head.tag = FONT_MSG_TAG;
    msg->head.size = int32_t(sizeof *msg);
}

// These two codes adjust spacing and have no glyph, so they are refused before a driver is asked.
// The cast keeps a code above 127 comparable where char is signed.
static bool fine_spacing(const char* ch)
{
    return ch && (uint8_t(*ch) == TEXT_CODE_NARROW || uint8_t(*ch) == TEXT_CODE_WIDEN);
}

static intptr_t word(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// A zeroed point buffer of `capacity` slots, halving the size while it
// cannot be had; null when not even one slot can.
static GlyphPoint* new_point_buffer(int32_t* capacity)
{
    // *capacity changes only on success, so the caller learns the size it really got.
    for (int32_t n = *capacity; n > 0; n /= 2) {
        if (GlyphPoint* p = static_cast<GlyphPoint*>(std::calloc(size_t(n), sizeof(GlyphPoint)))) {
            *capacity = n;
            return p;
        }
    }
    return nullptr;
}

// The caller's name buffer is modified: for a directory on disk the last extension is cut,
// "TIMES.FNT" becoming "TIMES", and ".FNT" is refused as empty. A driver's own font name keeps its
// dots. An unknown directory falls back to the list's first one.
FontHandle* font_open(int list, char* name, const char* dir_name, unsigned flags)
{
    if (!name || !*name || !font_name_is_plain(name)) return nullptr;
    FontDir dir;
    if (font_dir_get(list, dir_name ? dir_name : "", &dir, 1) != 0) return nullptr;
    if (!(dir.flags & FONTDIR_VIRTUAL)) {
        if (char* dot = std::strrchr(name, '.')) *dot = '\0';
        if (!*name) return nullptr;
    }
    // Copying comes before the path is resolved, because font_resolve_path prefers the cache copy
    // when there is one.
    if ((flags & FONT_OPEN_CACHE) && font_manager() && font_manager()->cache_usage != FONTCACHE_OFF)
        font_cache_copy(list, name, dir_name);

    char* path = nullptr;
    if (font_resolve_path(list, name, dir_name ? dir_name : "", &path) != 0) return nullptr;
    FontDriverMsg m;
    font_msg_init(&m);
    m.p0 = word(path);
    // The first driver to accept stops the broadcast, leaving its font in p1 and itself in p2. The
    // path is freed right after, so a driver cannot keep the pointer.
    int r = bus_broadcast(list == FONT_LIST_LOGOS ? FONT_MSG_OPEN_LOGO : FONT_MSG_OPEN, &m, BUS_STOP_FIRST);
    std::free(path);
    BusSubscriber* driver = reinterpret_cast<BusSubscriber*>(m.p2);
    if (r < 0 || !m.p1 || !driver) return nullptr;

    FontHandle* h = new (std::nothrow) FontHandle();
    int32_t capacity = GLYPH_BUFFER_START;
    GlyphPoint* points = h ? new_point_buffer(&capacity) : nullptr;
    // The driver already holds the font open here, so it must be told to close it before giving
    // up.
    if (!points) {
        delete h;
        FontDriverMsg c;
        font_msg_init(&c);
        c.p1 = m.p1;
        bus_send(driver, FONT_MSG_CLOSE, &c);
        return nullptr;
    }
    h->driver_font = reinterpret_cast<void*>(m.p1);
    h->driver = driver;
    h->name = name;
    h->dir_name = dir_name ? dir_name : "";
    h->points = points;
    h->capacity = capacity;
    return h;
}

// Glyphs made from the handle keep a bare pointer to it and must not be used afterwards.
int font_close(FontHandle* h)
{
    if (!h) return 0;
    FontDriverMsg m;
    font_msg_init(&m);
    m.p1 = word(h->driver_font);
    bus_send(h->driver, FONT_MSG_CLOSE, &m);
    std::free(h->points);
    delete h;
    return 0;
}

// A selector out of range comes back unchanged, with no driver asked.
int font_get_info(int selector, FontHandle* h, void* out)
{
    if (selector < FONT_INFO_NAMES_SIZE || selector > FONT_INFO_UNITS) return selector;
    if (!h) return GLYPH_ERR_HANDLE;
    FontDriverMsg m;
    font_msg_init(&m);
    // This message has its own slot order: the font goes in p3, not p1, and p2 carries the
    // selector in and the answer out.
    m.p2 = selector;
    m.p3 = word(h->driver_font);
    m.p4 = word(out);
    int r = bus_send(h->driver, FONT_MSG_INFO, &m);
    return r < 0 ? r : int(m.p2);
}

// Every failure gives 0, the same as a driver's own answer of 0.
int font_probe(int list, const char* name, const char* dir_name)
{
    char dir[FONT_DIRNAME_MAX + 1] = "";
    if (dir_name) std::snprintf(dir, sizeof dir, "%s", dir_name);
    if (font_find(list, name, dir, 0) != 1) return 0;
    char* path = nullptr;
    if (font_resolve_path(list, name, dir, &path) != 0) return 0;
    FontDriverMsg m;
    font_msg_init(&m);
    m.p0 = word(path);
    int r = bus_broadcast(FONT_MSG_PROBE, &m, BUS_STOP_FIRST);
    std::free(path);
    return r < 0 ? 0 : int(m.p2);
}

int font_get_kind(int list, const char* dir_name, const char* name)
{
    if (!dir_name || !*dir_name) return 0;
    FontDir dir;
    FontEntry e;
    // No fallback here, unlike font_open: an unknown directory gives 0 instead of a kind from the
    // first one.
    if (font_dir_get(list, dir_name, &dir, 0) != 0 || font_dir_find_font(&dir, name, &e) != 0) return 0;
    return e.kind;
}

int16_t font_has_preview(FontHandle* h)
{
    if (!h) return 0;
    int flag = 0;
    FontDriverMsg m;
    font_msg_init(&m);
    m.p1 = word(h->driver_font);
    // The driver writes through this address; without an answer the flag stays 0.
    m.p2 = word(&flag);
    bus_send(h->driver, FONT_MSG_HAS_PREVIEW, &m);
    return int16_t(flag);
}

// The result is -1 without a picture, since 0 counts as a valid image handle. The caller frees the
// image, as the font preview does.
int32_t font_get_preview(FontHandle* h)
{
    if (!h) return -1;
    FontDriverMsg m;
    font_msg_init(&m);
    m.p1 = word(h->driver_font);
    m.p3 = -1;  // a driver without pictures leaves it so
    bus_send(h->driver, FONT_MSG_GET_PREVIEW, &m);
    return m.p3 >= 0 && m.p3 <= INT32_MAX ? int32_t(m.p3) : -1;
}

OutlineContainer* font_get_objects(FontHandle* h)
{
    if (!h) return nullptr;
    FontDriverMsg m;
    font_msg_init(&m);
    m.p1 = word(h->driver_font);
    bus_send(h->driver, FONT_MSG_GET_OBJECTS, &m);
    return reinterpret_cast<OutlineContainer*>(m.p2);
}

// ---------------------------------------------------------------- glyphs

int glyph_get_info(FontHandle* h, const char* ch, GlyphInfo* out)
{
    if (!h || !ch || !out) return GLYPH_ERR_HANDLE;
    if (fine_spacing(ch)) return GLYPH_ERR_CODE;
    std::memset(out, 0, sizeof *out);
    FontDriverMsg m;
    font_msg_init(&m);
    m.p0 = word(ch);
    m.p1 = word(h->driver_font);
    m.p2 = word(out);
    int r = bus_send(h->driver, FONT_MSG_GLYPH, &m);
    if (r != 0) return r;
    if (out->point_count < 0 || out->point_count > GLYPH_POINTS_MAX) return GLYPH_ERR_NO_ROOM;
    if (out->point_count > h->capacity) {
        // The buffer grows, or stays as it is and the glyph is refused.
        int32_t capacity = out->point_count + GLYPH_BUFFER_SPARE;
        // The buffer may move, so a pointer handed out by glyph_read_points must not be used after
        // another glyph is measured.
        void* grown = std::realloc(h->points, size_t(capacity) * sizeof(GlyphPoint));
        if (!grown) return GLYPH_ERR_NO_ROOM;
        h->points = static_cast<GlyphPoint*>(grown);
        h->capacity = capacity;
    }
    return 0;
}

// Only the pointer ch is kept, so the text must outlive the glyph. cache_index must be the entry
// added for this character; a negative or unusable one leads to a fresh measurement.
Glyph* glyph_new(FontHandle* h, const char* ch, int cache_index)
{
    if (!h) return nullptr;
    Glyph* g = new (std::nothrow) Glyph();
    if (!g) return nullptr;
    g->font = h;
    g->ch = ch;
    if (cache_index >= 0 && h->glyph_cache && arry_get(h->glyph_cache, cache_index, &g->info) == 0) {
        // Metrics measured earlier; the buffer was grown for them then.
        if (g->info.point_count >= 0 && g->info.point_count <= h->capacity) return g;
    }
    if (glyph_get_info(h, ch, &g->info) != 0) {
        delete g;
        return nullptr;
    }
    return g;
}

int glyph_free(Glyph* g)
{
    delete g;
    return 0;
}

// Call until the result is 0 or less. With 12 points and a driver that delivers 8, the first call
// returns 8, the second asks for 4 from index 8, and the third returns 0. Each batch starts at the
// front of the buffer, so use it before the next call.
int glyph_read_points(Glyph* g, GlyphPoint** out)
{
    if (!g || !g->font) return GLYPH_ERR_HANDLE;
    if (fine_spacing(g->ch)) return GLYPH_ERR_CODE;
    FontHandle* h = g->font;
    int32_t wanted = g->info.point_count - g->points_read;
    if (wanted > h->capacity) wanted = h->capacity;
    if (wanted <= 0) return 0;
    FontDriverMsg m;
    font_msg_init(&m);
    m.p0 = word(g->ch);
    m.p1 = word(h->driver_font);
    m.p2 = word(h->points);
    m.p3 = g->points_read;
    m.p4 = wanted;
    if (bus_send(h->driver, FONT_MSG_POINTS, &m) < 0) return GLYPH_ERR_CODE;
    // A driver may deliver fewer points than asked, never more.
    if (m.p4 < 0 || m.p4 > wanted) return GLYPH_ERR_CODE;
    g->points_read += int32_t(m.p4);
    if (out) *out = h->points;
    return int(m.p4);
}

// The spacing is set to 0 before the checks, so a refused pair adds nothing; a null out is
// allowed.
int glyph_pair_spacing(FontHandle* h, const char* left, const char* right, double* out, int16_t option)
{
    double dummy;
    if (!out) out = &dummy;
    *out = 0.0;
    if (!h || !left || !right) return GLYPH_ERR_HANDLE;
    if (fine_spacing(left)) return GLYPH_ERR_CODE;
    if (fine_spacing(right)) return GLYPH_ERR_RIGHT;
    FontDriverMsg m;
    font_msg_init(&m);
    m.p0 = word(left);
    m.p1 = word(h->driver_font);
    m.p2 = word(right);
    m.p3 = word(out);
    m.p4 = option;
    return bus_send(h->driver, FONT_MSG_SPACING, &m);
}

// ---------------------------------------------------------------- glyph cache

int font_glyphcache_create(FontHandle* h)
{
    if (!h) return GLYPH_ERR_HANDLE;
    // Entries start afresh, so indexes into an earlier cache no longer hold.
    arry_destroy(h->glyph_cache);
    h->glyph_cache = arry_create(1, sizeof(GlyphInfo), 1);
    return h->glyph_cache ? 0 : -20;
}

// Does nothing and succeeds without a cache, so callers may add regardless. Entries are appended
// without a check for duplicates, so the order of adding gives the index for glyph_new.
int font_glyphcache_add(FontHandle* h, GlyphInfo info)
{
    if (!h) return GLYPH_ERR_HANDLE;
    if (!h->glyph_cache) return 0;
    return arry_append(h->glyph_cache, &info) == 0 ? 0 : -20;
}

int font_glyphcache_free(FontHandle* h)
{
    if (!h) return GLYPH_ERR_HANDLE;
    arry_destroy(h->glyph_cache);
    // The null makes glyph_new measure again instead of reading the destroyed array.
    h->glyph_cache = nullptr;
    return 0;
}
