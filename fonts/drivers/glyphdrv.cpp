/*
 * Turns protocol messages into calls of a driver class's slots and keeps the table of the drivers
 * on the bus. Registering fills a table entry and subscribes bus_entry with that entry's address
 * as its user word; when a message comes, bus_entry takes the class from the entry and hands it to
 * glyphdrv_dispatch. The dispatcher checks the record, then the slot and the words it needs, and
 * writes results back into the same record. An open also looks up the driver's subscription, so
 * that later messages can be sent straight to it. The remaining functions serve the drivers
 * themselves: list texts, file paths and reports of damaged files.
 */
#include "fonts/drivers/glyphdrv.h"

#include "core/dlg.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "platform/os/osdir.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace {

// One registered driver.
struct Registered {
    // cls and sub are set and cleared together; an entry whose sub is null is free.
    const GlyphDriverClass* cls;
    BusSubscriber* sub;
};

constexpr int k_max_drivers = 16;
// The address of an entry is the user word of its subscription, so entries must keep their place:
// a container that moves its elements would not do here.
Registered g_registered[k_max_drivers];
// Damaged files the user was told of in this run.
std::set<std::string> g_reported;

constexpr int STR_BAD_FONT_FILE = 4120;

// True while the subscription is on the bus (a restarted bus forgets every
// subscription).
bool on_bus(const BusSubscriber* sub)
{
    // The pointer is only compared, never followed, so a subscription left over from an earlier
    // bus can be asked about too.
    BusRegistry* reg = bus_get_registry();
    if (!reg || !sub) return false;
    for (ListEntry* e = list_first(reg->subscribers); e; e = list_next(e))
        if (list_payload(e) == sub) return true;
    return false;
}

// Finds the entry of a class that is still on the bus. Entries passed on the way whose
// subscription is gone are cleared, so a stale one no longer matches and its place is free again.
Registered* find(const GlyphDriverClass* cls)
{
    for (Registered& r : g_registered) {
        if (!r.sub) continue;
        if (!on_bus(r.sub)) r = Registered{};
        if (r.cls == cls) return &r;
    }
    return nullptr;
}

int bus_entry(uint32_t code, void* data, intptr_t user)
{
    const Registered* r = reinterpret_cast<const Registered*>(user);
    return r && r->cls ? glyphdrv_dispatch(r->cls, code, data) : 0;
}

// The record when it is one of the protocol's, else null.
FontDriverMsg* protocol_record(void* data)
{
    FontDriverMsg* m = static_cast<FontDriverMsg*>(data);
    // A longer record is accepted, a shorter one refused, because the slots' words up to P4 are
    // read and written without further checks.
    if (!m || m->head.tag != FONT_MSG_TAG || m->head.size < int32_t(sizeof(FontDriverMsg))) return nullptr;
    return m;
}

template <class T>
T* ptr(intptr_t word)
{
    return reinterpret_cast<T*>(word);
}

// Shared by both open messages. P1 and P2 are written only when the slot answers above 0 and also
// gives a font; a negative answer is passed on, which ends the broadcast.
int open_answer(const GlyphDriverClass* cls, int (*open)(const char*, void**), FontDriverMsg* m)
{
    const char* path = ptr<const char>(m->p0);
    if (!open || !path) return 0;
    void* font = nullptr;
    int r = open(path, &font);
    if (r > 0 && font) {
        m->p1 = reinterpret_cast<intptr_t>(font);
        m->p2 = reinterpret_cast<intptr_t>(glyphdrv_subscription(cls));
        return 1;
    }
    return r < 0 ? r : 0;
}

// The answer is 0 whether or not the item fitted, so the broadcast goes on to the next driver.
int append_answer(const char* item, FontDriverMsg* m)
{
    char* text = ptr<char>(m->p2);
    if (item && text && m->p4 > 0 && !glyphdrv_append_item(text, size_t(m->p4), item))
        log_printf("glyph drivers: no room for \"%s\" in the list of %ld bytes", item, long(m->p4));
    return 0;
}

int enum_answer(const GlyphDriverClass* cls, uint32_t code, FontDriverMsg* m)
{
    if (!cls->enum_names) return 0;
    std::string names = cls->enum_names();
    if (code == FONT_MSG_ENUM_SIZE) {
        // One byte more than the text, for the closing zero.
        m->p2 = intptr_t(names.size() + 1);
        return 0;
    }
    char* buf = ptr<char>(m->p2);
    if (!buf || m->p3 <= 0) return 0;
    // Cuts the text to leave room for the closing zero: 10 characters into a buffer of 8 bytes
    // gives n = 7 and the zero at buf[7]. The names are built anew for each message, so they may
    // have grown since the size was asked for.
    size_t n = names.size() < size_t(m->p3) ? names.size() : size_t(m->p3) - 1;
    std::memcpy(buf, names.data(), n);
    buf[n] = '\0';
    return 0;
}

}  // namespace

bool glyphdrv_append_item(char* text, size_t size, const char* item)
{
    if (!text || !item || size == 0) return false;
    size_t used = strnlen(text, size);
    // No closing zero within the buffer: there is no end to append to.
    if (used >= size) return false;
    size_t add = std::strlen(item) + (used ? 1 : 0);
    // Counts the ';' and the closing zero: "*.FNT" (5) plus "*.IK" (4) needs 5 + 5 + 1 = 11 bytes.
    if (used + add + 1 > size) return false;
    if (used) text[used++] = ';';
    std::memcpy(text + used, item, std::strlen(item) + 1);
    return true;
}

int glyphdrv_dispatch(const GlyphDriverClass* cls, uint32_t code, void* data)
{
    if (!cls) return 0;
    // The low byte is the message within its class. Messages of other classes go out before the
    // record check, since their data need not be a FontDriverMsg.
    if ((code & 0xFFFFFF00u) != MSG_CLASS_FONT) return cls->other ? cls->other(code, data) : 0;
    FontDriverMsg* m = protocol_record(data);
    if (!m) return 0;
    void* font = ptr<void>(m->p1);
    switch (code) {
    case FONT_MSG_OPEN:
        return open_answer(cls, cls->open, m);
    case FONT_MSG_OPEN_LOGO:
        return open_answer(cls, cls->open_logo, m);
    case FONT_MSG_CLOSE:
        if (cls->close && font) cls->close(font);
        return 0;
    case FONT_MSG_INFO:
        // Here the font comes in P3, not P1, and is passed on even when null. P2 is both the
        // selector, of which the low 16 bits count, and the place of the result.
        if (cls->info) m->p2 = cls->info(ptr<void>(m->p3), int(int16_t(m->p2)), ptr<void>(m->p4));
        return 0;
    case FONT_MSG_GLYPH:
        if (!cls->glyph || !font || !m->p0 || !m->p2) return 0;
        return cls->glyph(font, ptr<const char>(m->p0), ptr<GlyphInfo>(m->p2));
    case FONT_MSG_SPACING:
        if (!cls->spacing || !font || !m->p0 || !m->p2 || !m->p3) return 0;
        return cls->spacing(font, ptr<const char>(m->p0), ptr<const char>(m->p2), ptr<double>(m->p3),
                            int(int16_t(m->p4)));
    case FONT_MSG_POINTS: {
        if (!cls->points || !font || !m->p0 || !m->p2) return 0;
        // Checked before the words are narrowed to int, where a larger value would turn into
        // another number.
        if (m->p3 < 0 || m->p3 > INT32_MAX || m->p4 < 0 || m->p4 > INT32_MAX) return -10;
        int count = int(m->p4);
        int r = cls->points(font, ptr<const char>(m->p0), ptr<GlyphPoint>(m->p2), int(m->p3), &count);
        // The count can only be lowered: a negative or larger one from the slot leaves P4 as it
        // was.
        if (count >= 0 && count < m->p4) m->p4 = count;
        return r;
    }
    case FONT_MSG_FILTERS:
        return append_answer(cls->filter ? cls->filter(int(m->p3)) : nullptr, m);
    case FONT_MSG_VIRTUAL_DIRS:
        return append_answer(cls->virtual_dir ? cls->virtual_dir(int(m->p3)) : nullptr, m);
    case FONT_MSG_PROBE: {
        int kind = 0;
        if (!cls->probe || !m->p0 || cls->probe(ptr<const char>(m->p0), &kind) <= 0) return 0;
        m->p2 = kind;
        return 1;
    }
    case FONT_MSG_CACHE: {
        if (!cls->cache || !m->p0 || !m->p2) return 0;
        long long bytes = cls->cache(ptr<const char>(m->p0), ptr<const char>(m->p2));
        // Zero bytes count as not copied, so the broadcast goes on to the next driver.
        if (bytes <= 0) return 0;
        m->p4 = intptr_t(bytes);
        return 1;
    }
    case FONT_MSG_DELETE:
        if (!cls->remove || !m->p0) return 0;
        return cls->remove(ptr<const char>(m->p0), ptr<const char>(m->p2), int(m->p3), int(m->p4));
    case FONT_MSG_MATCH_DIR:
        // The subscription in P2 is the whole answer; the return value stays 0 even on a match.
        if (cls->match_dir && m->p0 && cls->match_dir(ptr<const char>(m->p0)) > 0)
            m->p2 = reinterpret_cast<intptr_t>(glyphdrv_subscription(cls));
        return 0;
    case FONT_MSG_ENUM_SIZE:
    case FONT_MSG_ENUM:
        return enum_answer(cls, code, m);
    case FONT_MSG_HAS_PREVIEW:
        if (cls->has_preview && font && m->p2) *ptr<int>(m->p2) = cls->has_preview(font);
        return 0;
    case FONT_MSG_GET_PREVIEW:
        if (cls->get_preview && font) m->p3 = cls->get_preview(font);
        return 0;
    case FONT_MSG_GET_OBJECTS:
        if (cls->get_objects && font) m->p2 = reinterpret_cast<intptr_t>(cls->get_objects(font));
        return 0;
    default:
        return 0;
    }
}

BusSubscriber* glyphdrv_register(const GlyphDriverClass* cls)
{
    if (!cls) return nullptr;
    // Registering again gives the existing subscription and does not call start a second time.
    if (Registered* r = find(cls)) return r->sub;
    for (Registered& r : g_registered) {
        // An entry whose subscription left with an earlier bus counts as free. Its driver can then
        // be registered anew, and start runs again without a stop in between.
        if (r.sub && on_bus(r.sub)) continue;
        r.cls = cls;
        // The class is in the entry before the subscription exists, so bus_entry finds it from the
        // first message on.
        r.sub = bus_subscribe(bus_entry, cls->mask, cls->priority, reinterpret_cast<intptr_t>(&r));
        if (!r.sub) r.cls = nullptr;
        // A driver that the bus refused is not started.
        if (r.sub && cls->start) cls->start();
        return r.sub;
    }
    log_printf("glyph drivers: no room to register \"%s\"", cls->name);
    return nullptr;
}

int glyphdrv_unregister(const GlyphDriverClass* cls)
{
    if (Registered* r = find(cls)) {
        // Off the bus first, then the entry is cleared, and stop comes last, so no message reaches
        // a driver that has given up what it holds. A driver not on the bus gets no stop.
        bus_unsubscribe(r->sub);
        *r = Registered{};
        if (cls->stop) cls->stop();
    }
    return 0;
}

BusSubscriber* glyphdrv_subscription(const GlyphDriverClass* cls)
{
    Registered* r = find(cls);
    return r ? r->sub : nullptr;
}

int glyphdrv_register_all()
{
    // A driver that cannot be registered does not keep the following ones from starting.
    for (int i = 0; i < glyph_driver_count; ++i) glyphdrv_register(glyph_driver_classes[i]);
    return 0;
}

int glyphdrv_unregister_all()
{
    for (int i = 0; i < glyph_driver_count; ++i) glyphdrv_unregister(glyph_driver_classes[i]);
    return 0;
}

std::string glyphdrv_with_extension(const char* path, const char* ext)
{
    std::string p = path ? path : "";
    // The '.' is looked for after the last '/', so "v1.2/Arial" still gets its extension although
    // the directory name has a dot.
    size_t slash = p.find_last_of('/');
    size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    if (p.find('.', name_at) == std::string::npos) p += std::string(".") + ext;
    return os_path_any_case(p.c_str());
}

void glyphdrv_report_bad_file(const char* path, const std::string& why)
{
    std::string file = path ? path : "";
    log_printf("damaged font file %s: %s", file.c_str(), why.c_str());
    if (!g_reported.insert(file).second) return;
    char fmt[256];
    sys_load_string(STR_BAD_FONT_FILE, fmt);
    // The text's two places are filled here: no outside text is a format.
    std::string text = fmt[0] ? fmt : "Die Schriftdatei '%s' ist fehlerhaft: %s";
    // The search for the second place starts behind the inserted file name, so a "%s" within that
    // name is not filled with the reason.
    size_t from = 0;
    for (const std::string& part : {file, why}) {
        size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, part);
        from = at + part.size();
    }
    xvt_dm_post_warning("%s", text.c_str());
}

void glyphdrv_forget_reports()
{
    g_reported.clear();
}
