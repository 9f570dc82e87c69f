// The guide lines' stored part: the record and its element, the list
// in the document and its stored block, sorting and the margin guides.
#include "document/guide.h"

#include "core/arry.h"
#include "core/log.h"
#include "core/settings.h"
#include "document/doccontext.h"
#include "document/paintface.h"
#include "geometry/geom.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <unistd.h>

namespace {

// The point editor's option: its margin guides follow the object.
constexpr int32_t PE_OPT_MOVE_MARGINS = 0x10;

// The guide module runs (guide_lists_enable): windows get their lists.
bool lists_on = false;

int kind_of(const GuideLine& g)
{
    return guide_kind(g);
}

bool is_margin(const GuideLine& g)
{
    return guide_is_margin(g);
}

// Fills the 44 bytes field by field at fixed offsets, so the stored form does not depend on how
// the compiler lays out GuideLine. The two reserved doubles are written as 0 whatever the record
// holds, so a record that is read and put back loses any values it had there.
void encode(uint8_t* p, const GuideLine& g)
{
    put_le32(p, uint32_t(g.flags));
    put_le_f64(p + 4, g.x);
    put_le_f64(p + 12, g.y);
    put_le_f64(p + 20, 0.0);
    put_le_f64(p + 28, 0.0);
    put_le_f64(p + 36, g.angle);
}

GuideLine decode(const uint8_t* p)
{
    GuideLine g{};
    g.flags = int32_t(get_le32(p));
    g.x = get_le_f64(p + 4);
    g.y = get_le_f64(p + 12);
    g.reserved[0] = get_le_f64(p + 20);
    g.reserved[1] = get_le_f64(p + 28);
    g.angle = get_le_f64(p + 36);
    return g;
}

}  // namespace

// The switch acts on later calls of guide_list_new, including the one at the end of
// guide_list_read_block. Lists that documents already have stay when it goes off.
void guide_lists_enable(int on)
{
    lists_on = on != 0;
}

int guide_get_at(const ArryHeader* list, int index, GuideLine* out)
{
    // The element size is checked because decode reads 44 bytes from the computed offset; a list
    // with shorter elements would be read past its end.
    if (!list || !out || index < 0 || index >= arry_count(list) || list->elem_size != GUIDE_STORED_SIZE) return -10;
    *out = decode(list->data + size_t(index) * GUIDE_STORED_SIZE);
    return 0;
}

int guide_put_at(ArryHeader* list, int index, const GuideLine* g)
{
    // Unlike in guide_get_at, an index equal to the count passes here: guide_append uses it to put
    // a record behind the last one.
    if (!list || !g || index < 0 || index > arry_count(list)) return -10;
    uint8_t bytes[GUIDE_STORED_SIZE];
    encode(bytes, *g);
    return arry_set(list, index, bytes) < 0 ? -30 : 0;
}

int guide_insert_at(ArryHeader* list, int index, const GuideLine* g)
{
    if (!list || !g) return -10;
    uint8_t bytes[GUIDE_STORED_SIZE];
    encode(bytes, *g);
    return arry_insert(list, index, bytes, 1) < 0 ? -30 : 0;
}

int guide_append(ArryHeader* list, const GuideLine* g)
{
    return list ? guide_put_at(list, arry_count(list), g) : -10;
}

int guide_list_new(DocContext* doc)
{
    if (!lists_on) return -10;
    if (!doc) return -20;
    // The new list is made before the old one is destroyed, so that running out of memory leaves
    // the document with the list it had.
    ArryHeader* list = arry_create(1, GUIDE_STORED_SIZE, GUIDE_ARRAY_TYPE);
    if (!list) return -30;
    if (doc->guides) arry_destroy(doc->guides);
    doc->guides = list;
    return 0;
}

int guide_list_free(DocContext* doc)
{
    if (!doc || !doc->guides) return -30;
    arry_destroy(doc->guides);
    doc->guides = nullptr;
    return 0;
}

int guide_list_stored_size(DocContext* doc)
{
    // Descriptor -1 asks arry_write for the byte count alone. guide_list_write puts this value
    // into the record's head, so it has to agree with what the real write produces.
    return doc && doc->guides ? arry_write(doc->guides, -1) : 0;
}

int guide_list_write(int fd, DocContext* doc, uint32_t tag)
{
    if (!doc) return -10;
    // A window without a list has no record to write.
    if (!doc->guides) return 0;
    uint8_t head[8];
    put_le32(head, tag);
    // The count covers the array's stored form only, not the 8 bytes of this head.
    put_le32(head + 4, uint32_t(guide_list_stored_size(doc)));
    if (!os_write_full(fd, head, sizeof head)) return ARRY_ERR_WRITE;
    return arry_write(doc->guides, fd);
}

namespace {

// The stored array's count and element size against the bytes there are.
bool fits_block(int fd, off_t start, int64_t length)
{
    uint8_t head[ARRY_STORED_HEADER];
    // pread leaves the descriptor's position alone, so arry_read still starts at the beginning of
    // the block afterwards.
    if (length < ARRY_STORED_HEADER || pread(fd, head, sizeof head, start) != ssize_t(sizeof head)) return false;
    // Both numbers come from the file and are widened to 64 bits, so that their product below
    // cannot overflow. A count of 3 needs the header plus 3 * 44 = 132 bytes.
    const int64_t count = int32_t(get_le32(head + 16)), size = int32_t(get_le32(head + 24));
    return count >= 0 && size == GUIDE_STORED_SIZE && ARRY_STORED_HEADER + count * size <= length;
}

}  // namespace

int guide_list_read(int fd, DocContext* doc)
{
    // UINT32_MAX stands for an unknown length and skips the check of the stored count against the
    // block.
    return guide_list_read_block(fd, doc, UINT32_MAX);
}

int guide_list_read_block(int fd, DocContext* doc, uint32_t length)
{
    if (!doc) return -10;
    // The old list goes before anything is read, so a failed read does not bring it back.
    if (doc->guides) guide_list_free(doc);
    const off_t start = lseek(fd, 0, SEEK_CUR);
    // With a known length, a descriptor that cannot tell its position is refused too, since the
    // header cannot be looked at ahead of the read.
    const bool fits = length == UINT32_MAX || (start >= 0 && fits_block(fd, start, length));
    ArryHeader* list = fits ? arry_read(fd) : nullptr;
    int code = 0;
    if (!list || list->elem_size != GUIDE_STORED_SIZE) {
        log_printf("The guide lines of \"%s\" cannot be read and are left out", doc->file.name);
        if (list) arry_destroy(list);
        list = nullptr;
        // Back to where the block began, so that after -20 the caller finds the descriptor as it
        // handed it over.
        if (start >= 0) lseek(fd, start, SEEK_SET);
        code = -20;
    } else if (list->type != GUIDE_ARRAY_TYPE) {
        // A readable list of another type is dropped without an error: the code stays 0 and the
        // descriptor stays behind the block.
        arry_destroy(list);
        list = nullptr;
    }
    doc->guides = list;
    // Runs after failures as well, so while the lists are switched on the document gets an empty
    // list even when -20 is returned.
    if (!doc->guides && lists_on) guide_list_new(doc);
    return code;
}

int guide_get(DocContext* doc, int index, GuideLine* out)
{
    if (!doc) return -10;
    if (!out) return -20;
    // One of the two view flags is enough, and the guide's own kind is not compared with it: with
    // only VIEW_MARGINS set, ordinary guides are returned too.
    if (!(doc->view_flags & (VIEW_GUIDES | VIEW_MARGINS)) || !doc->guides) return -30;
    if (index < 0) return -50;
    if (index >= arry_count(doc->guides)) return -60;
    return guide_get_at(doc->guides, index, out);
}

namespace {

int kind_rank(const GuideLine& g)
{
    // Margin guides also carry a kind in their low bits (GUIDE_MARGIN_V, 0x150001, has kind 1), so
    // this test must come first or they would be sorted among the ordinary guides.
    if (is_margin(g)) return 3;
    switch (kind_of(g)) {
    case GUIDE_FREE:
        return 0;
    case GUIDE_HORIZONTAL:
        return 1;
    default:
        return 2;
    }
}

int compare_guides(const void* a, const void* b)
{
    const GuideLine ga = decode(static_cast<const uint8_t*>(a));
    const GuideLine gb = decode(static_cast<const uint8_t*>(b));
    const int ra = kind_rank(ga), rb = kind_rank(gb);
    if (ra != rb) return ra < rb ? -1 : 1;
    // Margin guides compare as equal; their positions play no part in the order.
    if (ra == 3) return 0;
    // Within a rank the position decides: y for horizontal guides, x for the others, free guides
    // included.
    const double va = kind_of(ga) == GUIDE_HORIZONTAL ? ga.y : ga.x;
    const double vb = kind_of(gb) == GUIDE_HORIZONTAL ? gb.y : gb.x;
    return va < vb ? -1 : (va > vb ? 1 : 0);
}

}  // namespace

int guide_list_sort(ArryHeader* list)
{
    if (!list) return -10;
    arry_set_compare(list, compare_guides);
    return arry_sort(list);
}

int guide_list_tidy(ArryHeader* list)
{
    // Sorting comes first because the loop compares neighbours only.
    if (guide_list_sort(list) < 0) return -10;
    // Walking backwards keeps the indexes still to come valid after a deletion. Verticals at 5, 5,
    // 8: i = 1 compares 5 with 8 and keeps both, i = 0 finds 5 twice and deletes the first,
    // leaving 5, 8.
    for (int i = arry_count(list) - 2; i >= 0; --i) {
        GuideLine a{}, b{};
        guide_get_at(list, i, &a);
        guide_get_at(list, i + 1, &b);
        // Guides that differ in any flag bit both stay, even at the same position. Free guides
        // pass this line but match neither kind below, so they are never dropped.
        if (a.flags != b.flags || is_margin(a)) continue;
        if ((kind_of(a) == GUIDE_VERTICAL && a.x == b.x) || (kind_of(a) == GUIDE_HORIZONTAL && a.y == b.y))
            arry_delete(list, i, 1);
    }
    return 0;
}

int guide_add_margin_guides(DocContext* doc)
{
    if (!doc || !doc->guides) return -10;
    // Bottom before top and left before right: guide_move_margin_guides tells the two guides of a
    // direction apart by this order alone. Top and right are measured from the far page edge, so a
    // page height of 297 with a top margin of 10 gives y = 287.
    const GuideLine add[4] = {
        {GUIDE_MARGIN_H, 0, doc->margin_bottom, {0, 0}, 0},
        {GUIDE_MARGIN_H, 0, doc->page_height - doc->margin_top, {0, 0}, 0},
        {GUIDE_MARGIN_V, doc->margin_left, 0, {0, 0}, 0},
        {GUIDE_MARGIN_V, doc->page_width - doc->margin_right, 0, {0, 0}, 0},
    };
    for (const GuideLine& g : add)
        if (guide_append(doc->guides, &g) != 0) return -30;
    return 0;
}

int guide_move_margin_guides(DocContext* doc, double top, double left, double bottom, double right, int force)
{
    if (!force && !(app_options && (app_options->global_flags & PE_OPT_MOVE_MARGINS))) return -5;
    if (!doc || !doc->guides) return -10;
    // Called with the old positions here and with the new ones after the loop; a document without
    // a window only has its list changed.
    if (doc->window) doc_draw_guides(doc);
    int vertical = 0, horizontal = 0;
    for (int i = 0; i < arry_count(doc->guides); ++i) {
        GuideLine g{};
        guide_get_at(doc->guides, i, &g);
        if (!is_margin(g)) continue;
        // The first vertical margin guide takes left, the second right; further ones keep their
        // place. Horizontal ones take bottom, then top, in the same way.
        if (kind_of(g) == GUIDE_VERTICAL && vertical < 2) g.x = vertical++ == 0 ? left : right;
        if (kind_of(g) == GUIDE_HORIZONTAL && horizontal < 2) g.y = horizontal++ == 0 ? bottom : top;
        guide_put_at(doc->guides, i, &g);
    }
    if (doc->window) doc_draw_guides(doc);
    return 0;
}

int guide_margin_box(DocContext* doc, DRect* box)
{
    if (!doc) return -10;
    if (!doc->guides) return -20;
    if (arry_count(doc->guides) == 0) return -30;
    DRect r{-GEO_BIG, GEO_BIG, GEO_BIG, -GEO_BIG};
    bool found = false;
    for (int i = 0; i < arry_count(doc->guides); ++i) {
        GuideLine g{};
        guide_get_at(doc->guides, i, &g);
        if (!is_margin(g)) continue;
        found = true;
        if (kind_of(g) == GUIDE_VERTICAL) {
            r.left = std::min(r.left, g.x);
            r.right = std::max(r.right, g.x);
        } else if (kind_of(g) == GUIDE_HORIZONTAL) {
            r.bottom = std::min(r.bottom, g.y);
            r.top = std::max(r.top, g.y);
        }
    }
    // Filled in even when no margin guide was found. If the margin guides run in one direction
    // only, the edges of the other keep their GEO_BIG starting values.
    if (box) *box = r;
    return found ? 0 : -1;
}

int guide_margin_origin(DocContext* doc, DPoint* out)
{
    if (!doc || !out) return -10;
    // Zeroed because guide_margin_box leaves the box alone when there is no list or an empty one;
    // the origin is then 0, 0, and the result is still 0.
    DRect box{};
    guide_margin_box(doc, &box);
    *out = DPoint{box.bottom, box.left};
    return 0;
}

int guide_has_margin_guides(DocContext* doc)
{
    const int code = guide_margin_box(doc, nullptr);
    return code;
}
