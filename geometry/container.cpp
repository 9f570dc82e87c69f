/*
 * Builds, copies, measures, moves, stores and frees a container of layers, whose pointers it keeps
 * in one list beside a second list of colours. The container owns its layers: they come in by
 * append or set, and go with the container or by a deletion that asks for freeing. Moves,
 * flattening and sums are passed to each layer in turn. The bounding box is a stored value,
 * retaken by a box query and not by a move, and writing stores it as it stands. Reading takes the
 * fields in the same order as writing puts them.
 */
#include "geometry/container.h"

#include "core/arry.h"
#include "geometry/layerops.h"
#include "geometry/stored.h"
#include "platform/os/bytes.h"

#include <cstdlib>
#include <cstring>

constexpr int32_t CNTA_ARRAY_TAG = 1;
// The smallest stored layer: its head without pools.
constexpr int64_t LAYR_STORED_MIN = LAYR_STORED_HEAD;

// Turns every non-negative answer of the list calls into 0 and lets negative error codes through.
static int pass(int rc)
{
    return rc < 0 ? rc : 0;
}

static int count_of(OutlineContainer* c)
{
    return arry_count(c->layers);
}

static PathLayer** layers_of(OutlineContainer* c)
{
    return static_cast<PathLayer**>(arry_data(c->layers));
}

// fn on each layer in turn, each set in its place again afterwards when
// set_back is; the first negative answer, or 0.
template <class Fn>
static int each_layer(OutlineContainer* c, bool set_back, Fn fn)
{
    // The count is taken once, so fn must not add or delete layers. A failure stops the walk with
    // the earlier layers already changed.
    const int n = count_of(c);
    for (int i = 0; i < n; ++i) {
        PathLayer* l = layers_of(c)[i];
        int rc = fn(l);
        if (rc < 0) return rc;
        if (set_back && (rc = cnta_set_layer(c, i, &l)) < 0) return rc;
    }
    return 0;
}

static void box_union(DRect& into, const DRect& b)
{
    if (b.top > into.top) into.top = b.top;
    if (b.left < into.left) into.left = b.left;
    if (b.bottom < into.bottom) into.bottom = b.bottom;
    if (b.right > into.right) into.right = b.right;
}

OutlineContainer* cnta_new(int capacity)
{
    if (capacity < 1) capacity = 1;
    auto* c = static_cast<OutlineContainer*>(std::calloc(1, sizeof(OutlineContainer)));
    if (!c) return nullptr;
    c->magic = CNTA_MAGIC;
    c->version = CNTA_VERSION;
    c->type = 0;
    c->attribute = 1;
    c->bbox = DRect{0, 0, 0, 0};
    c->layers = arry_create(capacity, sizeof(PathLayer*), CNTA_ARRAY_TAG);
    c->colours = arry_create(1, sizeof(ColorSpec), CNTA_ARRAY_TAG);
    if (!c->layers || !c->colours) {
        if (c->layers) arry_destroy(c->layers);
        if (c->colours) arry_destroy(c->colours);
        std::free(c);
        return nullptr;
    }
    return c;
}

int cnta_free(OutlineContainer* c)
{
    if (!c) return -10;
    int n = count_of(c);
    for (int i = n - 1; i >= 0; --i) {
        if (layers_of(c)[i]) layr_free(layers_of(c)[i]);
    }
    // The list is cleared of the freed layers before it is destroyed, so that a failed destroy,
    // which leaves the container with the caller, does not leave it listing them.
    arry_clear(c->layers);
    int rc = arry_destroy(c->layers);
    if (rc < 0) return rc;
    c->layers = nullptr;
    if (c->colours) {
        rc = arry_destroy(c->colours);
        if (rc < 0) return rc;
        c->colours = nullptr;
    }
    std::free(c);
    return 0;
}

OutlineContainer* cnta_clone(OutlineContainer* c)
{
    if (!c) return nullptr;
    int n = count_of(c);
    // The type, the user value and the colour list are not copied; they keep what cnta_new gave
    // them. If a layer cannot be copied, the result holds only the layers before it.
    OutlineContainer* d = cnta_new(n > 0 ? n : 1);
    if (!d) return nullptr;
    d->attribute = c->attribute;
    d->bbox = c->bbox;  // the box as last taken, which object frames read
    for (int i = 0; i < n; ++i) {
        PathLayer* l = layr_clone(layers_of(c)[i]);
        if (!l) break;
        if (arry_set(d->layers, i, &l) < 0) {
            layr_free(l);
            break;
        }
    }
    return d;
}

int cnta_set_user(OutlineContainer* c, int value)
{
    if (!c) return -1;
    c->user = value;
    return 0;
}

int cnta_get_user(OutlineContainer* c)
{
    return c ? c->user : -1;
}

int cnta_set_attribute(OutlineContainer* c, int value)
{
    if (!c) return -10;
    c->attribute = value;
    return 0;
}

// p points at the layer pointer, which is the list's element. After a success cnta_free frees the
// layer with the container; after a failure it is still the caller's to free.
int cnta_append_layer(OutlineContainer* c, PathLayer** p)
{
    if (!c) return -10;
    return pass(arry_append(c->layers, p));
}

int cnta_layer_count(OutlineContainer* c)
{
    return c ? count_of(c) : 0;
}

PathLayer* cnta_layer(OutlineContainer* c, int i)
{
    return c && i >= 0 && i < count_of(c) ? layers_of(c)[i] : nullptr;
}

int cnta_get_layer(OutlineContainer* c, int i, PathLayer** out)
{
    if (!c) return -10;
    return pass(arry_get(c->layers, i, out));
}

// The layer that stood at i is not freed. cnta_reverse_layers relies on this when it swaps two
// layers through their places.
int cnta_set_layer(OutlineContainer* c, int i, PathLayer** p)
{
    if (!c) return -10;
    return pass(arry_set(c->layers, i, p));
}

int cnta_delete_layers(OutlineContainer* c, int i, int n, int free)
{
    if (!c) return -10;
    int count = count_of(c);
    if (n <= 0 || i < 0 || i >= count) return 0;
    // A range running past the end is cut: with 5 layers, i = 3 and n = 10 delete 2. A start
    // outside the list deletes nothing and is no error.
    if (n > count - i) n = count - i;
    if (free) {
        for (int k = i; k < i + n; ++k) {
            if (layers_of(c)[k]) layr_free(layers_of(c)[k]);
        }
    }
    return pass(arry_delete(c->layers, i, n));
}

// The answer is only whether the layer is there: 0 when found, not its index, and -1 when not.
int cnta_find_layer(OutlineContainer* c, PathLayer* layer)
{
    if (!c) return -10;
    int n = count_of(c);
    for (int i = 0; i < n; ++i) {
        if (layers_of(c)[i] == layer) return 0;
    }
    return -1;
}

int cnta_clear_colours(OutlineContainer* c)
{
    if (!c) return -10;
    if (!c->colours) return -20;
    return pass(arry_clear(c->colours));
}

int cnta_add_colour(OutlineContainer* c, const ColorSpec* colour)
{
    if (!c) return -10;
    if (!c->colours) return -20;
    if (!colour) return -30;
    return pass(arry_append(c->colours, colour));
}

static int container_box(OutlineContainer* c, DRect& out)
{
    int n = count_of(c);
    if (n == 0) {
        out = DRect{0, 0, 0, 0};
        return 0;
    }
    // The union grows in a local box, so a layer that fails leaves out unchanged; for cnta_query
    // that is the container's stored box.
    DRect box = drect_empty();
    for (int i = 0; i < n; ++i) {
        DRect b;
        int rc = layr_query(layers_of(c)[i], LAYRQ_BBOX, &b);
        if (rc < 0) return rc;
        box_union(box, b);
    }
    out = box;
    return 0;
}

// What arg must point at depends on the selector: a DRect for the box, an ArryHeader pointer for
// the colours, and for ray crossings whatever layr_query takes. A null container answers 0 without
// writing arg, even for the box.
int cnta_query(OutlineContainer* c, int selector, void* arg)
{
    if (!c) return 0;
    int n = count_of(c);
    PathLayer** l = layers_of(c);
    switch (selector) {
    case CNTAQ_LAYERS:
        return n;
    case CNTAQ_BBOX: {
        if (!arg) return -1;
        int rc = container_box(c, c->bbox);
        if (rc < 0) return rc;
        *static_cast<DRect*>(arg) = c->bbox;
        return 0;
    }
    case CNTAQ_POINTS: {
        int total = 0;
        for (int i = 0; i < n; ++i) total += layr_query(l[i], LAYRQ_POINTS_ALL, nullptr);
        return total;
    }
    case CNTAQ_COLOURS:
        // A handle does not fit the int answer: it goes to arg.
        if (!arg) return -1;
        *static_cast<ArryHeader**>(arg) = c->colours;
        return 0;
    case CNTAQ_ATTRIBUTE:
        return c->attribute;
    case CNTAQ_POOLS: {
        int total = 0;
        for (int i = 0; i < n; ++i) total += layr_query(l[i], LAYRQ_POOLS, nullptr);
        return total;
    }
    case CNTAQ_RAY_CROSSINGS: {
        int hits = 0;
        for (int i = 0; i < n; ++i) hits += layr_query(l[i], LAYRQ_RAY_CROSSINGS, arg);
        return hits;
    }
    default:
        return 0;
    }
}

// The container's own bbox is not moved along. It keeps its old value until the next CNTAQ_BBOX
// query, so query before writing when the stored box must be current.
int cnta_translate(OutlineContainer* c, double dx, double dy)
{
    if (!c) return -10;
    return each_layer(c, true, [&](PathLayer* l) { return layr_translate(l, dx, dy); });
}

int cnta_rotate(OutlineContainer* c, PathPoint centre, double angle)
{
    if (!c) return -10;
    if (angle == 0) return 0;
    return each_layer(c, false, [&](PathLayer* l) { return layr_rotate(l, centre, angle); });
}

int cnta_clear_point_flags(OutlineContainer* c)
{
    if (!c) return -10;
    return each_layer(c, true, layr_clear_point_flags);
}

int cnta_length(OutlineContainer* c, double* straight, double* curved)
{
    if (!c) return -10;
    return each_layer(c, false, [&](PathLayer* l) { return layr_length(l, straight, curved); });
}

int cnta_area(OutlineContainer* c, double* area)
{
    if (!c) return -10;
    return each_layer(c, false, [&](PathLayer* l) { return layr_area(l, area); });
}

int cnta_flatten(OutlineContainer* c, FlattenParams* request)
{
    if (!c) return -10;
    if (!request) return -20;
    return each_layer(c, false, [&](PathLayer* l) { return layr_flatten(l, request); });
}

DRect* cnta_colour_layers_bbox(DRect* out, OutlineContainer* c, ColorSpec colour)
{
    if (!out) return out;
    DRect box = drect_empty();
    if (c) {
        // The buffers are one byte longer than the field, so a name that fills it still ends in a
        // zero for strcmp. Bytes after a shorter name's zero do not count.
        char want[COLORSPEC_NAME_SIZE + 1] = {};
        std::memcpy(want, colour.name, COLORSPEC_NAME_SIZE);
        int n = count_of(c);
        for (int i = 0; i < n; ++i) {
            PathLayer* l = layers_of(c)[i];
            char have[COLORSPEC_NAME_SIZE + 1] = {};
            std::memcpy(have, l->colour.name, COLORSPEC_NAME_SIZE);
            if (std::strcmp(want, have) != 0) continue;
            DRect b;
            // A layer whose box cannot be had is left out here, while container_box gives up on
            // it.
            if (layr_query(l, LAYRQ_BBOX, &b) == 0) box_union(box, b);
        }
    }
    *out = box;
    return out;
}

DRect* cnta_colour_bbox(DRect* out, OutlineContainer* c)
{
    if (!out) return out;
    DRect box = drect_empty();
    if (!c || !c->colours) {
        *out = box;
        return out;
    }
    int k = arry_count(c->colours);
    // An empty colour list means no selection, so the whole container is measured, which also
    // refreshes its stored bbox.
    if (k == 0) {
        DRect plain;
        if (cnta_query(c, CNTAQ_BBOX, &plain) == 0) box = plain;
        *out = box;
        return out;
    }
    const auto* colours = static_cast<const ColorSpec*>(arry_data(c->colours));
    for (int i = 0; i < k; ++i) {
        DRect b;
        cnta_colour_layers_bbox(&b, c, colours[i]);
        box_union(box, b);
    }
    *out = box;
    return out;
}

// One entry for each layer in layer order, so a colour used by two layers appears twice. The new
// array is the caller's; null also stands for a container without layers.
ArryHeader* cnta_layer_colours(OutlineContainer* c)
{
    if (!c) return nullptr;
    int n = count_of(c);
    if (n == 0) return nullptr;
    ArryHeader* a = arry_create(n, sizeof(ColorSpec), CNTA_ARRAY_TAG);
    if (!a) return nullptr;
    for (int i = 0; i < n; ++i) {
        if (arry_append(a, &layers_of(c)[i]->colour) < 0) {
            arry_destroy(a);
            return nullptr;
        }
    }
    return a;
}

// The head is five 32-bit and four 64-bit values, 5 * 4 + 4 * 8 = 52 bytes, and must agree with
// CNTA_STORED_HEAD and the order in cnta_read_from. The user value and the colour list are not
// stored.
void cnta_put(OutlineContainer* c, ByteWriter& w)
{
    if (!c) return;
    int n = count_of(c);
    PathLayer** l = layers_of(c);
    w.le32(static_cast<uint32_t>(c->magic));
    w.le32(static_cast<uint32_t>(c->version));
    w.le32(static_cast<uint32_t>(c->type));
    w.le32(static_cast<uint32_t>(c->attribute));
    w.le_f64(c->bbox.top);
    w.le_f64(c->bbox.left);
    w.le_f64(c->bbox.bottom);
    w.le_f64(c->bbox.right);
    w.le32(static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) layr_put(l[i], w);
}

int64_t cnta_write(OutlineContainer* c, int fd)
{
    if (!c) return 0;
    // With fd -1 nothing is written and the answer is the size in bytes; with a real descriptor it
    // is 0 or -1, not a length.
    if (fd == -1) {
        int n = count_of(c);
        PathLayer** l = layers_of(c);
        int64_t size = CNTA_STORED_HEAD;
        for (int i = 0; i < n; ++i) size += layr_write(l[i], -1);
        return size;
    }
    // The whole container goes in one write.
    ByteWriter w;
    cnta_put(c, w);
    return geo_fd_write(fd, w.data().data(), w.size()) ? 0 : -1;
}

OutlineContainer* cnta_read(int fd)
{
    if (fd == -1) return nullptr;
    GeoInput in;
    in.fd = fd;
    return cnta_read_from(in);
}

OutlineContainer* cnta_read_from(GeoInput& in)
{
    uint8_t head[CNTA_STORED_HEAD];
    if (!in.read(head, sizeof head)) return nullptr;
    BufferReader r(head, sizeof head);
    int32_t magic = 0, version = 0, type = 0, attribute = 0, count = 0;
    DRect box{};
    r.le_i32(magic);
    r.le_i32(version);
    r.le_i32(type);
    r.le_i32(attribute);
    r.le_f64(box.top);
    r.le_f64(box.left);
    r.le_f64(box.bottom);
    r.le_f64(box.right);
    r.le_i32(count);
    if (!r.ok() || count < 0) return nullptr;
    int64_t left = in.remaining();
    // A count that the remaining bytes cannot hold is refused before any layer is read; a negative
    // remainder skips the test. The product is taken in 64 bits because a large count could
    // overflow 32.
    if (left >= 0 && int64_t(count) * LAYR_STORED_MIN > left) return nullptr;

    // The first allocation is capped, so a count of 5000 starts with room for 1024 and the list
    // grows as layers are really read.
    OutlineContainer* c = cnta_new(count < 1024 ? count : 1024);
    if (!c) return nullptr;
    for (int i = 0; i < count; ++i) {
        PathLayer* l = layr_read_from(in);
        if (!l || arry_set(c->layers, i, &l) < 0) {
            // Refused whole: the bytes after a damaged layer are not in step.
            if (l) layr_free(l);
            cnta_free(c);
            return nullptr;
        }
    }
    (void)magic;
    (void)version;
    // Set only after every layer has been read. The magic and version stay as cnta_new set them.
    c->type = type;
    c->attribute = attribute;
    c->bbox = box;
    return c;
}

OutlineContainer* cnta_read_exch(int fd)
{
    return cnta_read(fd);
}
