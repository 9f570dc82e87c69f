// The guide lines' stored part, kept with the document: the guide record
// and its element, the window's list (`guides`) with its stored block,
// sorting and the margin guides. Drawing, the pointer and the dialog are
// the window's (ui/guide.h).
//
// A list is an array of type 2 whose elements are the 44-byte stored
// records, little-endian, as the document keeps them:
//   offset 0 flags (int32), 4 x, 12 y, 20 and 28 reserved (0), 36 angle
// (doubles). guide_get_at and guide_put_at convert between record and
// element. Stored block: tag word, byte count, then the array's stored
// form. User-interface thread only.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct ArryHeader;
struct DocContext;

// Guide kinds (low 16 bits of the flags) and flag bits.
enum : int32_t {
    GUIDE_VERTICAL = 1,
    GUIDE_HORIZONTAL = 2,
    GUIDE_FREE = 4,
    GUIDE_KIND_MASK = 0xFFFF,
    GUIDE_MARGIN = 0x10000,
    GUIDE_NO_ENDS = 0x40000,
    GUIDE_FIXED = 0x100000,
    GUIDE_MARGIN_V = 0x150001,
    GUIDE_MARGIN_H = 0x150002,
};
constexpr int32_t GUIDE_STORED_SIZE = 44;
constexpr int32_t GUIDE_ARRAY_TYPE = 2;
constexpr int32_t GUIDE_HIGHLIGHT = 0x80000;

struct GuideLine {
    int32_t flags;
    double x;  // vertical position, anchor x of a free guide
    double y;  // horizontal position, anchor y of a free guide
    double reserved[2];
    double angle;  // degrees, direction of a free guide
};

// Record <-> stored element of a list; 0, or negative for a bad index.
int guide_get_at(const ArryHeader* list, int index, GuideLine* out);
int guide_put_at(ArryHeader* list, int index, const GuideLine* g);
int guide_append(ArryHeader* list, const GuideLine* g);
// Inserts the record before index; 0, or negative.
int guide_insert_at(ArryHeader* list, int index, const GuideLine* g);
inline int guide_kind(const GuideLine& g)
{
    return g.flags & GUIDE_KIND_MASK;
}
inline bool guide_is_margin(const GuideLine& g)
{
    return (g.flags & GUIDE_MARGIN) != 0;
}

// The guide module (ui/guide.h) switches the lists on at its start and off
// at its end: without it windows get no list.
void guide_lists_enable(int on);

// A copy of the window's guide: -10 no context, -20 no record, -30 guides
// hidden or no list, -50 negative index, -60 past the end.
int guide_get(DocContext* doc, int index, GuideLine* out);
// Bytes the stored block's array takes (the count word's value).
int guide_list_stored_size(DocContext* doc);
// Sorting (free, horizontal, vertical; margin guides last) and tidying
// (sort, then drop exact duplicates of vertical and horizontal guides).
int guide_list_sort(ArryHeader* list);
int guide_list_tidy(ArryHeader* list);
// The lower-left corner of the margin guides' box (bottom, left).
int guide_margin_origin(DocContext* doc, DPoint* out);
// The window's guide list (`guides`): made with the window; 0, -10 module
// not started, -20 no context, -30 out of memory. Freed with the window.
int guide_list_new(DocContext* doc);
int guide_list_free(DocContext* doc);
// 0 when a margin guide exists, -1 when none, negative without a list.
int guide_has_margin_guides(DocContext* doc);
// Appends the four margin guides from the page margins; -10 without a list.
int guide_add_margin_guides(DocContext* doc);
// Moves the margin guides to the box (force: also without the point
// editor's option), drawn again in the window (doc_draw_guides); -10
// without a list, -5 refused.
int guide_move_margin_guides(DocContext* doc, double top, double left, double bottom, double right, int force);
// The box of the margin guides: 0 when one was found, negative otherwise.
int guide_margin_box(DocContext* doc, DRect* box);
// The guide list in a document: when the document has a list, writes the
// record `tag`, the stream's byte count and the list's stored stream at the
// descriptor's position, leaving the descriptor behind the record (0; 0
// and nothing written without a list; negative when a write failed). Reading replaces the list by the one at
// the descriptor's position (a list whose type is not that of guides is
// dropped and an empty one made); negative when it cannot be read.
int guide_list_write(int fd, DocContext* doc, uint32_t tag);
int guide_list_read(int fd, DocContext* doc);
// The same for a record of `length` bytes: a list whose stored size does
// not fit them is refused (-20, a message naming the document).
int guide_list_read_block(int fd, DocContext* doc, uint32_t length);
