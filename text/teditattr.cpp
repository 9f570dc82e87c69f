// The in-place text editor's formatting, dissolving and undo records.
#include "text/teditattr.h"

#include "core/pending.h"
#include "document/undo.h"
#include "text/tedit.h"

int tedit_attr_dialog(DocContext*, DocObject*, int, int)
{
    PENDING_COMPONENT("tedit_attr");
    return 0;  // cancelled
}

int tedit_apply_attrs(DocContext*)
{
    return 0;
}
void text_merge_runs(DocContext*, DocObject*) {}
bool text_runs_equal(const TextAttr&, const TextAttr&)
{
    return false;
}
int text_keep_range(DocContext*, DocObject*, int, int)
{
    return -1;
}
int tedit_cut_piece(DocContext*)
{
    return -1;
}
DocObject* tedit_dissolve_piece(DocContext*)
{
    return nullptr;
}
int tedit_dissolve(DocContext*, int)
{
    return -2;
}
void tedit_undo_begin(DocContext*, int) {}
int tedit_undo_end(DocContext*, DocObject*)
{
    return 0;
}
void tedit_undo_write_state(DocContext*) {}
int tedit_undo_read_state(DocContext*)
{
    return 0;
}
int16_t tedit_undo_restore(DocContext*, UndoEntry*, int)
{
    return 0;
}
void tedit_undo_hook(DocContext*, int32_t, UndoEntry*) {}
