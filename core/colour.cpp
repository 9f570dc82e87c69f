/*
 * Converts colour records between packed 0xRRGGBB values and RGB or CMYK components, names them by
 * their numbers, and reads and writes them as bytes. The conversions from packed values fill the
 * components first and then call col_spec_make_name, which builds the name from them. That
 * function first looks in a small per-thread store of recent names, and col_name_numbers goes the
 * other way, from a name to components. col_spec_write and col_spec_read must keep the same field
 * order and widths.
 */
#include "core/colour.h"

#include "platform/os/bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// One CMYK component as an RGB channel: the part of the component left
// after black, scaled to 0..255 and rounded up. Out-of-range components are
// masked, never refused.
static int32_t cmyk_channel(int32_t component, int32_t black)
{
    // With component 20 and black 10, 70 parts are left: 178.5, rounded up to 179. A component of
    // -50 leaves 150, which scales to 383 and is masked to 127. The 64-bit subtraction cannot
    // overflow on extreme components.
    int64_t d = 100 - static_cast<int64_t>(component) - black;
    if (d < 0) d = 0;
    double scaled = std::ceil(static_cast<double>(d) * 2.55);
    return static_cast<int32_t>(static_cast<int64_t>(scaled) & 0xFF);
}

void col_spec_to_rgb(const ColorSpec* spec, int32_t* out)
{
    if (!spec || !out) return;
    int32_t r, g, b;
    // Any model other than RGB is computed as CMYK. In RGB, negative components become 0, but
    // those above 255 are masked, so 256 also becomes 0.
    if (spec->model == COLOR_MODEL_RGB) {
        r = spec->c < 0 ? 0 : spec->c;
        g = spec->m < 0 ? 0 : spec->m;
        b = spec->y < 0 ? 0 : spec->y;
    } else {
        r = cmyk_channel(spec->c, spec->k);
        g = cmyk_channel(spec->m, spec->k);
        b = cmyk_channel(spec->y, spec->k);
    }
    *out = ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// Takes the part common to the three inverted channels as black and truncates each share to a
// percentage. 0xFF8000 inverts to 0, 127, 255, giving 0/49/100/0; converting back yields 0xFF8300,
// so a round trip is not exact. The model is not set here, so the caller must set it beforehand:
// the name's form depends on it.
int col_rgb_to_cmyk(const int32_t* packed, ColorSpec* out)
{
    if (!packed || !out) return 0;
    uint32_t v = static_cast<uint32_t>(*packed);
    int R = 255 - static_cast<int>((v >> 16) & 0xFF);
    int G = 255 - static_cast<int>((v >> 8) & 0xFF);
    int B = 255 - static_cast<int>(v & 0xFF);
    int kmin = R < G ? R : G;
    if (B < kmin) kmin = B;
    out->c = static_cast<int32_t>((R - kmin) / 2.55);
    out->m = static_cast<int32_t>((G - kmin) / 2.55);
    out->y = static_cast<int32_t>((B - kmin) / 2.55);
    out->k = static_cast<int32_t>(kmin / 2.55);
    col_spec_make_name(out);
    return 0;
}

int32_t col_rgb_to_spec(int32_t packed, ColorSpec* out)
{
    if (!out) return COL_PACKED_WHITE;
    uint32_t v = static_cast<uint32_t>(packed);
    out->model = COLOR_MODEL_RGB;
    out->c = static_cast<int32_t>((v >> 16) & 0xFF);
    out->m = static_cast<int32_t>((v >> 8) & 0xFF);
    out->y = static_cast<int32_t>(v & 0xFF);
    out->k = 0;
    col_spec_make_name(out);
    int32_t result = 0;
    col_spec_to_rgb(out, &result);
    // The result is recomputed from the record, so bits above the low 24 of `packed` are gone from
    // it.
    return result;
}

// Appends v in decimal as printf's %d writes it; the end of the text.
static char* put_decimal(char* out, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    if (v < 0) {
        *out++ = '-';
        // Negating as unsigned also handles the smallest int32_t, whose ten digits just fill the
        // buffer. No terminating zero is written; that is left to the caller.
        u = 0u - u;
    }
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    while (n) *out++ = digits[--n];
    return out;
}

namespace {

// The components and names of the last colours named on this thread: a
// document's objects mostly share a few colours, and reading one names
// every object's colour again.
struct NamedColour {
    // Keeps an unused slot from passing for the colour 0/0/0.
    int32_t model = -1;
    int32_t c = 0;
    int32_t m = 0;
    int32_t y = 0;
    int32_t k = 0;
    char name[COLORSPEC_NAME_SIZE] = {};
};

// Slots are replaced in turn; a hit does not renew its slot, so a name is overwritten after eight
// further new ones even when it is in frequent use.
struct LastNames {
    NamedColour slot[8];
    unsigned next = 0;  // the slot the next new name replaces
};

// One store per thread lets names be made on several threads without a lock.
thread_local LastNames last_names;

// The name's model: the CMYK form or the three-component one.
int32_t name_model(const ColorSpec& s)
{
    return s.model == COLOR_MODEL_CMYK ? COLOR_MODEL_CMYK : COLOR_MODEL_RGB;
}

// Black is compared for CMYK alone, since the three-component name does not show it.
const NamedColour* named_before(const LastNames& last, const ColorSpec& s)
{
    const int32_t model = name_model(s);
    for (const NamedColour& n : last.slot)
        if (n.model == model && n.c == s.c && n.m == s.m && n.y == s.y &&
            (model != COLOR_MODEL_CMYK || n.k == s.k))
            return &n;
    return nullptr;
}

void note_name(LastNames& last, const ColorSpec& s)
{
    NamedColour& n = last.slot[last.next++ % std::size(last.slot)];
    n.model = name_model(s);
    n.c = s.c;
    n.m = s.m;
    n.y = s.y;
    n.k = s.k;
    std::memcpy(n.name, s.name, sizeof n.name);
}

}  // namespace

int col_spec_make_name(ColorSpec* spec)
{
    if (!spec) return 0;
    LastNames& last = last_names;
    if (const NamedColour* known = named_before(last, *spec)) {
        std::memcpy(spec->name, known->name, sizeof spec->name);
        return 0;
    }
    // "(c/m/y/k)" or "(r/g/b)", written by hand: a document's every object
    // gets a name when it is made and read.
    char text[64];
    // Four numbers of up to 11 characters, three slashes, two brackets and the final zero need 50
    // bytes, so the buffer cannot overflow.
    char* p = text;
    *p++ = '(';
    p = put_decimal(p, spec->c);
    *p++ = '/';
    p = put_decimal(p, spec->m);
    *p++ = '/';
    p = put_decimal(p, spec->y);
    if (spec->model == COLOR_MODEL_CMYK) {
        *p++ = '/';
        p = put_decimal(p, spec->k);
    }
    *p++ = ')';
    *p = 0;
    // At most 34 characters, the rest of the field zero.
    size_t n = strnlen(text, sizeof spec->name - 1);
    // col_spec_write stores the whole field, so bytes left from a longer earlier name must not
    // remain behind the new one.
    std::memset(spec->name, 0, sizeof spec->name);
    std::memcpy(spec->name, text, n);
    // Must come after the name is filled in, because note_name copies it from the record.
    note_name(last, *spec);
    return 0;
}

// Accepts three or four signed whole numbers in brackets, with blanks between the parts, and
// leaves *out untouched when the name has another form. Three numbers mean RGB up to 255, four
// mean CMYK up to 100.
int col_name_numbers(const char* name, ColorSpec* out)
{
    if (!name || !out) return COL_NAME_PLAIN;
    const char* p = name;
    const auto blanks = [&p] {
        while (*p == ' ') ++p;
    };
    blanks();
    if (*p++ != '(') return COL_NAME_PLAIN;
    int64_t v[4] = {};
    int n = 0;
    for (;;) {
        blanks();
        const bool minus = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        int64_t value = 0;
        bool digits = false;
        for (; *p >= '0' && *p <= '9'; ++p) {
            digits = true;
            // Further digits are skipped once the value reaches a million: it cannot overflow, yet
            // stays far beyond either limit.
            if (value < 1000000) value = value * 10 + (*p - '0');
        }
        if (!digits || n == 4) return COL_NAME_PLAIN;
        v[n++] = minus ? -value : value;
        blanks();
        if (*p == '/') {
            ++p;
            continue;
        }
        if (*p++ != ')') return COL_NAME_PLAIN;
        break;
    }
    blanks();
    if (*p || n < 3) return COL_NAME_PLAIN;
    const int32_t top = n == 3 ? 255 : 100;
    int32_t parts[4] = {};
    bool beyond = false;
    for (int i = 0; i < n; ++i) {
        beyond = beyond || v[i] < 0 || v[i] > top;
        // Values out of range are pulled to one step outside it, so they still show as such:
        // "(300/0/0)" gives 256/0/0 and COL_NAME_BEYOND.
        parts[i] = int32_t(std::clamp<int64_t>(v[i], -1, top + 1));
    }
    // (The record is packed: its fields are written one by one.)
    out->model = n == 3 ? COLOR_MODEL_RGB : COLOR_MODEL_CMYK;
    out->c = parts[0];
    out->m = parts[1];
    out->y = parts[2];
    out->k = parts[3];
    return beyond ? COL_NAME_BEYOND : COL_NAME_NUMBERS;
}

int col_spec_copy(const ColorSpec* source, ColorSpec* target)
{
    if (!source || !target) return 0;
    // memmove allows source and target to be the same record.
    std::memmove(target, source, sizeof(ColorSpec));
    return 1;
}

void col_spec_write(ByteWriter& w, const ColorSpec& spec)
{
    w.bytes(spec.name, sizeof spec.name);
    w.le32(static_cast<uint32_t>(spec.c));
    w.le32(static_cast<uint32_t>(spec.m));
    w.le32(static_cast<uint32_t>(spec.y));
    w.le32(static_cast<uint32_t>(spec.k));
    w.le32(static_cast<uint32_t>(spec.model));
    w.le32(static_cast<uint32_t>(spec.value));
    w.bytes(spec.source, sizeof spec.source);
}

bool col_spec_read(ByteSource& r, ColorSpec& spec)
{
    // Reads into a local record and checks the source once after the last field, so a short input
    // leaves `spec` as it was.
    ColorSpec s;
    int32_t c = 0, m = 0, y = 0, k = 0, model = 0, value = 0;
    r.bytes(s.name, sizeof s.name);
    r.le_i32(c);
    r.le_i32(m);
    r.le_i32(y);
    r.le_i32(k);
    r.le_i32(model);
    r.le_i32(value);
    r.bytes(s.source, sizeof s.source);
    if (!r.ok()) return false;
    // The stored bytes need not contain a final zero, and later code treats these fields as texts.
    s.name[sizeof s.name - 1] = 0;
    s.source[sizeof s.source - 1] = 0;
    s.c = c;
    s.m = m;
    s.y = y;
    s.k = k;
    s.model = model;
    s.value = value;
    spec = s;
    return true;
}
