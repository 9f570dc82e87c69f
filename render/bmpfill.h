// The bitmap-fill module (render/bmpfill.cpp says what it does and its
// stored forms).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolkit/xvt.h"

struct BusSubscriber;
struct DrawDC;
struct DocContext;
struct DocObject;

// The module id of the data block and the undo records.
constexpr int32_t BMPFILL_DATA_ID = 0x11000015;

// The module's state.
struct BitmapFillState {
    MENU_TAG command = 0;        // the menu item's id
    char name[64] = {};          // the action name (string 1747), also the undo action's
    RCT clip = {};               // the window clip saved while a fill is drawn
    BusSubscriber* sub = nullptr;
    bool owned = false;  // the module ends the subscription (not in the module list)
};
BitmapFillState& bmp_fill_state();

// The menu command: with exactly one vector object (types 0 to 3), at
// least one bitmap object and nothing locked selected, groups them as a
// fill with an undo record. 1 when made, 0 otherwise (nothing said).
int bmp_fill_make(DocContext* doc);
// Hides the bitmaps, puts the data block on the vector object and groups
// the selection (the vector object and the bitmaps) under the group id (0:
// a new one). The result of grp_create, -10 without memory.
int bmp_fill_link(DocContext* doc, const std::vector<DocObject*>& bitmaps, DocObject* vec, int32_t group_id);
// Dissolves every fill of the group: the bitmaps shown again, the block
// removed. The bitmaps.
std::vector<DocObject*> bmp_fill_dissolve(DocContext* doc, DocObject* grp);
// A group is about to be ungrouped: dissolves its fill with an undo record.
void bmp_fill_on_ungroup(DocContext* doc, DocObject* grp);
// Undo and redo from a module record whose kind was read: 0, -1 for a
// record that names objects the document no longer has.
int bmp_fill_dissolve_from_record(DocContext* doc);
int bmp_fill_make_from_record(DocContext* doc);
// Draws a house in one stroke with a 2-pixel pen of colour value 200: its
// base from (x, y) size x 100 pixels wide, its roof size x 150 above the
// base.
void bmp_fill_house_mark(DrawDC* dc, int x, int y, int size);
