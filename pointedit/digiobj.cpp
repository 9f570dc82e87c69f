// The selected loops of the point editor as a new outline object.
#include "pointedit/digiobj.h"

#include "colour/colchoice.h"
#include "core/colour.h"
#include "document/doccontext.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/logoobj.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "pointedit/digidir.h"
#include "pointedit/digistore.h"
#include "document/guide.h"

namespace {

// Clone modes of the new object: no point file, no partner, no members.
constexpr int32_t CLONE_MODE = 0x7000;
// Undo record flags of the new object beside its type's field groups.
constexpr UndoRecFlags CREATED_FLAGS = 0xb000004;

// Null when no editor state or no edited object exists, so this one result stands for both tests.
DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

// A layer of copies of the selected loops' paths; null without memory.
PathLayer* selected_paths()
{
    // The table is used without a null test because digi_make_loop_object has tested it before
    // calling.
    DigiLoopTable* t = table();
    PathLayer* layer = layr_new(4);
    if (!layer) return nullptr;
    for (int i = 0; i < int(t->count); ++i) {
        if (!(t->loops[i].flags & DLF_SELECTED)) continue;
        // One failed copy drops the whole layer, so a new object never holds only part of the
        // selection.
        PointPool* pool = digi_loop_copy(i);
        if (!pool) {
            layr_free(layer);
            return nullptr;
        }
        layr_append_pool(layer, &pool);
    }
    return layer;
}

// Frames the container by the margin guides (without them by its own
// box) and hands it to the object in object-local coordinates.
void place(DocContext* doc, DocObject* obj, OutlineContainer* c)
{
    DRect bb{};
    cnta_query(c, CNTAQ_BBOX, &bb);
    DRect box{};
    if (guide_margin_box(doc, &box) != 0) box = bb;
    // The box may have its edges in either order, so position and size come from the smaller edge
    // and the absolute difference. With left 300 and right 100, x becomes 100, the width 200, and
    // the paths move by -100.
    const double left = box.left < box.right ? box.left : box.right;
    const double bottom = box.bottom < box.top ? box.bottom : box.top;
    cnta_translate(c, -left, -bottom);
    obj->x = left;
    obj->y = bottom;
    obj->width = box.right > box.left ? box.right - box.left : box.left - box.right;
    obj->height = box.top > box.bottom ? box.top - box.bottom : box.bottom - box.top;
    logo_obj_set_container(doc, obj, c);
    obj_recompute(doc, obj);
    obj_invalidate(doc, obj, 0);
}

}  // namespace

// Each failing step has to give back what exists by then: first only the layer, later the layer
// and the cloned object. The clone already belongs to the document, hence obj_unlink_free rather
// than a plain free.
DocObject* digi_make_loop_object(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return nullptr;
    bool any = false;
    for (uint32_t i = 0; i < t->count; ++i) any |= (t->loops[i].flags & DLF_SELECTED) != 0;
    if (!any) return nullptr;
    // The flush must come before selected_paths, so that the copies are taken from the
    // written-back loops.
    digi_flush_loops();
    PathLayer* layer = selected_paths();
    if (!layer) return nullptr;
    DocObject* obj = nullptr;
    if (obj_clone(doc, digi_state()->object, doc, &obj, 0, 0, 0, CLONE_MODE) <= 0 || !obj) {
        layr_free(layer);
        return nullptr;
    }
    obj->contour_on = 1;
    // The modifiers are read afresh just before the test. With Shift held the colour dialog is
    // skipped and the clone keeps the edited object's colour.
    doc_read_modifiers(doc);
    if (!doc->shift_down) {
        // The mask drops the top byte, so 0x0BFFFFFF goes into the choice as 0x00FFFFFF.
        int32_t packed = int32_t(obj->color & 0xFFFFFF);
        ColorSpec spec = obj->color_spec;
        if (!col_choose(doc, &packed, &spec)) {
            layr_free(layer);
            obj_unlink_free(doc, obj, 1, 1);
            return nullptr;
        }
        obj->color = uint32_t(packed);
        obj->color_spec = spec;
        layr_set_colour(layer, &spec);
    }
    OutlineContainer* c = cnta_new(1);
    if (!c) {
        layr_free(layer);
        obj_unlink_free(doc, obj, 1, 1);
        return nullptr;
    }
    // The container holds the layer from here on, so nothing below frees it separately.
    cnta_append_layer(c, &layer);
    place(doc, obj, c);
    return obj;
}

int digi_loops_to_object(DocContext* doc)
{
    DocObject* obj = digi_make_loop_object(doc);
    if (!obj) return 0;
    // The object already exists at this point. If no undo list can be opened, it stays in the
    // document without an undo entry and the result is still 1.
    if (undo_begin_list(doc, 1, DIGI_UNDO_DISSOLVE)) {
        undo_write_objects(doc, obj, undo_type_groups(obj->type) | CREATED_FLAGS);
        undo_end_list(doc);
        UndoStack* st = doc->undo;
        // The list entry gets its own restorer only after the list is closed and lies on top of
        // the stack. The replacement still restores the list, then puts the selection right.
        if (st && st->count > 0) st->entries[st->count - 1].restore = digi_loops_to_object_undo;
    }
    doc_set_modified(doc, 1);
    return 1;
}

int16_t digi_loops_to_object_undo(DocContext* doc, UndoEntry* entry, int mode)
{
    const int16_t done = undo_restore_list(doc, entry, mode);
    DocObject* edited = digi_state() ? digi_state()->object : nullptr;
    // The restored list may have changed the selection, so it is rebuilt with the edited object
    // alone.
    sel_clear(doc, 0);
    if (edited) {
        sel_add(doc, edited, 0, 0);
        if (mode == UNDO_MODE_UNDO) obj_invalidate(doc, edited, 0);
        sel_draw_handles(doc, edited, edited->handles);
    }
    return done;
}
