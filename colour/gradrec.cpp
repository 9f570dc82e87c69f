// The gradient record: its stored form, the rules between its stops, and
// the object's block reached through the host's memory requests.
#include "colour/grad.h"

#include "document/moddata.h"
#include "document/object.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "platform/os/bytes.h"

#include <cstring>

namespace {

// Host memory requests (group HOST_MEMORY).
enum : int32_t {
    // ADD takes the address of the object's list pointer, DELETE and FIND take the list itself,
    // and SET_SIZE takes one item. The second argument is an id, an index or a byte count.
    MEM_ADD = 0x001,
    MEM_DELETE = 0x002,
    MEM_FIND = 0x003,
    MEM_SET_SIZE = 0x004,
};

// The host request takes its second argument as a pointer, so plain numbers travel through
// intptr_t, which has a pointer's width.
void* id_arg(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

// Gives the block's index in module_data->items; a negative result means the object has none.
int find_block(DocObject* obj)
{
    return plugin_host(MEM_FIND, obj->module_data, id_arg(GRAD_DATA_ID));
}

// The old layout's fields that the conversion reads, at their offsets in
// the new header: kind at 4, end colour at 8 and 12, then 143..155.
struct OldHeader {
    int32_t kind;
    uint32_t end_colour;
    ColorSpec end_spec;
    int32_t at143, at147, at151, at155;
};

OldHeader old_fields(const GradientFill& h)
{
    // The old values sit where the new header keeps other fields, so the whole header is read in
    // the new layout first and its fields are then taken under their old meaning.
    return OldHeader{h.mode, h.base_colour, h.base_spec, h.last_id, int32_t(h.stop_array), h.param[0], h.param[1]};
}

// An old angle turned by a half turn and brought into -180..180 (above
// 180 less a full turn, below -180 plus one). Whole turns go first, so an
// angle of any size read from a block folds without overflowing.
int32_t turned_angle(int32_t old)
{
    // The sum is made in 64 bits, and % keeps the sign: 90 gives 270 and folds to -90, while -500
    // gives -320 and folds to 40.
    int64_t a = (int64_t(old) + 180) % 360;
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return int32_t(a);
}

}  // namespace

// ------------------------------------------------------------ stored form

void grad_header_write(ByteWriter& w, const GradientFill& h)
{
    // Fields go out one by one, so the stored bytes don't depend on struct padding;
    // grad_header_read must keep the same order.
    w.le32(uint32_t(h.version));
    w.le32(uint32_t(h.mode));
    w.le32(h.base_colour);
    col_spec_write(w, h.base_spec);
    w.le32(uint32_t(h.stop_count));
    w.le32(uint32_t(h.marker_count));
    w.le32(uint32_t(h.last_id));
    w.le32(h.stop_array);
    for (int32_t p : h.param) w.le32(uint32_t(p));
}

bool grad_header_read(ByteSource& r, GradientFill& h)
{
    r.le_i32(h.version);
    r.le_i32(h.mode);
    r.le32(h.base_colour);
    col_spec_read(r, h.base_spec);
    r.le_i32(h.stop_count);
    r.le_i32(h.marker_count);
    r.le_i32(h.last_id);
    r.le32(h.stop_array);
    for (int32_t& p : h.param) r.le_i32(p);
    return r.ok();
}

void grad_stop_write(ByteWriter& w, const GradientStop& s)
{
    w.le32(uint32_t(s.id));
    w.le16(uint16_t(s.marker));
    // The order of these seven values is part of the stored form and must match the list in
    // grad_stop_read.
    for (int32_t v : {s.left, s.top, s.right, s.bottom, s.position, s.prev_position, s.balance}) w.le32(uint32_t(v));
    w.le32(s.colour);
    col_spec_write(w, s.spec);
    w.le16(uint16_t(s.selected));
    w.bytes(s.pad, 2);
}

bool grad_stop_read(ByteSource& r, GradientStop& s)
{
    r.le_i32(s.id);
    r.le_i16(s.marker);
    for (int32_t* v : {&s.left, &s.top, &s.right, &s.bottom, &s.position, &s.prev_position, &s.balance}) r.le_i32(*v);
    r.le32(s.colour);
    col_spec_read(r, s.spec);
    r.le_i16(s.selected);
    r.bytes(s.pad, 2);
    return r.ok();
}

// Returns 0 or a GRAD_ERR code; *out is written only when the whole block has been read. Bytes
// after the last stop are accepted, which the padded blocks of grad_convert_old rely on.
int grad_parse_block(const uint8_t* data, int32_t size, GradWork* out)
{
    if (!data || size < GRAD_HEADER_SIZE) return GRAD_ERR_SHORT;
    BufferReader r(data, size_t(size));
    GradWork w;
    if (!grad_header_read(r, w.head)) return GRAD_ERR_SHORT;
    if (w.head.version != GRAD_VERSION) return GRAD_ERR_VERSION;
    // Both counts come from the block, so they are added in 64 bits where two large values can't
    // overflow.
    const int64_t n = int64_t(w.head.stop_count) + w.head.marker_count;
    // The byte check comes before the resize, so a wrong count can't ask for memory the block has
    // no data for.
    if (w.head.stop_count < 0 || w.head.marker_count < 0 || n < 1 || !r.fits(uint64_t(n), GRAD_STOP_SIZE))
        return GRAD_ERR_COUNTS;
    // Stops are numbered from 1; slot 0 stays unused.
    w.stops.resize(size_t(n) + 1);
    for (int64_t i = 1; i <= n; ++i)
        if (!grad_stop_read(r, w.stops[size_t(i)])) return GRAD_ERR_SHORT;
    *out = std::move(w);
    return 0;
}

std::vector<uint8_t> grad_block_bytes(const GradWork& w)
{
    ByteWriter out;
    grad_header_write(out, w.head);
    for (int i = 1; i <= w.count(); ++i) grad_stop_write(out, w.stops[size_t(i)]);
    return out.data();
}

// ------------------------------------------------------------ the record

uint32_t grad_swap_rb(uint32_t c)
{
    // Swapping twice gives the colour back, apart from the top byte, which is dropped: 0x112233
    // becomes 0x332211.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void grad_spec_of(uint32_t colorref, ColorSpec* spec)
{
    const auto packed = int32_t(grad_swap_rb(colorref) & 0xFFFFFF);
    col_rgb_to_cmyk(&packed, spec);
}

uint32_t grad_average_colour(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    // Each channel is averaged by itself and rounded down, so nothing carries into its neighbour:
    // 0xFF and 0x00 give 0x7F.
    for (int shift = 0; shift < 24; shift += 8) out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return out;
}

int32_t grad_marker_position(int32_t prev, int32_t next, int32_t balance)
{
    // From 10 to 25 at balance 50 the distance is 7.5, which stays 7 and gives 17; at balance 51
    // it is 7.65, becomes 8 and gives 18.
    const double exact = double(next - prev) * balance / 100.0;
    int32_t whole = int32_t(exact);
    if (exact - whole > 0.5) ++whole;
    return prev + whole;
}

int32_t grad_marker_balance(int32_t prev, int32_t next, int32_t position)
{
    // Two stops at one position would divide by zero, so the marker counts as centred.
    if (next == prev) return 50;
    // Whole division drops the fraction, so this doesn't always undo grad_marker_position: 17
    // between 10 and 25 gives 46, though balance 50 led there.
    return int32_t((position - prev) * 100 / (next - prev));
}

void grad_default(GradWork* w, uint32_t colorref)
{
    w->head = GradientFill{};
    const auto base = int32_t(GRAD_BASE_COLOUR);
    col_rgb_to_cmyk(&base, &w->head.base_spec);
    w->head.stop_count = 1;
    w->head.last_id = 1;
    for (int i = 0; i < 3; ++i) w->head.param[i] = grad_modes[GRAD_LINEAR].defaults[i];
    w->stops.assign(2, GradientStop{});
    GradientStop& s = w->stops[1];
    s.id = 1;
    s.selected = 1;
    s.colour = colorref & 0xFFFFFF;
    grad_spec_of(s.colour, &s.spec);
}

// Returns 1 for a block that was read, 0 for an object without one, or a negative error. A block
// of the old version counts as an error here, as only grad_convert_old takes it.
int grad_load(DocObject* obj, GradWork* out)
{
    if (!obj || !out) return GRAD_ERR_SHORT;
    // The default goes in first, so the caller has a usable gradient in the object's colour even
    // when 0 or an error comes back.
    grad_default(out, grad_swap_rb(obj->color & 0xFFFFFF));
    const int at = find_block(obj);
    if (at < 0) return 0;
    const ModuleDataItem& item = obj->module_data->items[at];
    GradWork w;
    const int rc = grad_parse_block(item.data, item.size, &w);
    if (rc < 0) return rc;
    *out = std::move(w);
    return 1;
}

int grad_store(DocObject* obj, const GradWork& w)
{
    if (!obj) return -10;
    const std::vector<uint8_t> bytes = grad_block_bytes(w);
    // The old block goes before the new one is added, because find_block looks up by id alone and
    // a second block with the same id would be ambiguous.
    grad_remove(obj);
    const int at = plugin_host(MEM_ADD, &obj->module_data, id_arg(GRAD_DATA_ID));
    if (at < 0 || !obj->module_data) return -20;
    // The item is looked up only after ADD, which gets the list pointer's address and may change
    // it.
    ModuleDataItem* item = &obj->module_data->items[at];
    // The size is checked as well as the answer, since the copy below writes exactly bytes.size()
    // bytes. On failure the unfilled item is taken out again.
    if (plugin_host(MEM_SET_SIZE, item, id_arg(intptr_t(bytes.size()))) < 0 || item->size != int32_t(bytes.size())) {
        plugin_host(MEM_DELETE, obj->module_data, id_arg(at));
        return -20;
    }
    std::memcpy(item->data, bytes.data(), bytes.size());
    return 0;
}

int grad_remove(DocObject* obj)
{
    if (!obj) return 0;
    const int at = find_block(obj);
    if (at < 0) return 0;
    plugin_host(MEM_DELETE, obj->module_data, id_arg(at));
    return 1;
}

// ------------------------------------------------------------ conversion

namespace {

GradientStop old_stop(int32_t id, int32_t position, uint32_t colorref, const ColorSpec& spec)
{
    GradientStop s;
    s.id = id;
    s.position = position;
    s.colour = colorref;
    s.spec = spec;
    return s;
}

}  // namespace

int grad_convert_old(DocObject* obj, ModuleDataItem* item, GradWork* out)
{
    if (!obj || !item || !out) return GRAD_ERR_SHORT;
    GradWork w;
    BufferReader r(item->data, size_t(item->data ? item->size : 0));
    if (item->size < GRAD_HEADER_SIZE || !grad_header_read(r, w.head)) return GRAD_ERR_SHORT;
    // Copied out before the assignments below, which overwrite last_id and the parameters that
    // hold old values.
    const OldHeader o = old_fields(w.head);
    if (w.head.version != GRAD_VERSION_OLD || o.kind < GRAD_LINEAR || o.kind > GRAD_CONICAL) return GRAD_ERR_VERSION;
    w.head.version = GRAD_VERSION;
    w.head.stop_count = 2;
    w.head.marker_count = 1;
    w.head.last_id = 3;
    int32_t start = o.at143, end = o.at147;
    // A conical gradient used the first two old values as parameters, not as stop positions, so
    // its stops span the full 0 to 100.
    if (o.kind == GRAD_CONICAL) {
        w.head.param[0] = turned_angle(o.at151);
        w.head.param[1] = o.at143;
        w.head.param[2] = o.at147;
        start = 0;
        end = 100;
    } else if (o.kind == GRAD_CONCENTRIC) {
        w.head.param[0] = o.at151;
        w.head.param[1] = o.at155;
    } else {
        w.head.param[0] = turned_angle(o.at151);
    }
    // Slot 0 plus three entries in order of position: start colour, marker, end colour.
    w.stops.assign(4, GradientStop{});
    w.stops[1] = old_stop(1, start, grad_swap_rb(obj->color & 0xFFFFFF), obj->color_spec);
    w.stops[1].selected = 1;
    w.stops[3] = old_stop(3, end, grad_swap_rb(o.end_colour & 0xFFFFFF), o.end_spec);
    // Filled after both colour stops, whose average it takes. The midpoint is worked out in 64
    // bits because the positions are unchecked: 20 and 81 give 50.
    w.stops[2] = old_stop(2, int32_t(int64_t(start) + (int64_t(end) - int64_t(start)) / 2),
                          grad_average_colour(w.stops[3].colour, w.stops[1].colour),
                          o.end_spec);
    w.stops[2].marker = 1;
    w.stops[2].balance = 50;
    // Only colours and specs change places; the positions stay, and the marker's average is the
    // same either way round.
    if (o.kind == GRAD_CONCENTRIC) {
        std::swap(w.stops[1].colour, w.stops[3].colour);
        std::swap(w.stops[1].spec, w.stops[3].spec);
    }
    std::vector<uint8_t> bytes = grad_block_bytes(w);
    // Zeros fill the block up to its fixed size; the counts in the header tell a reader where the
    // stops end.
    bytes.resize(GRAD_CONVERTED_SIZE, 0);
    // The new area replaces the old only once it is had: module_data_alloc
    // keeps the old data when memory is short.
    if (plugin_host(MEM_SET_SIZE, item, id_arg(GRAD_CONVERTED_SIZE)) < 0 || item->size != GRAD_CONVERTED_SIZE)
        return -20;
    std::memcpy(item->data, bytes.data(), bytes.size());
    *out = std::move(w);
    return 0;
}
