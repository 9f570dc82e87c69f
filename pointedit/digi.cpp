// The point editor's tools that are not built yet. Until they exist the
// editor's commands, picks and drags do nothing.
#include "pointedit/digi.h"

#include "core/pending.h"
#include "pointedit/digikerf.h"
#include "pointedit/diginput.h"
#include "pointedit/digistore.h"
#include "document/undo.h"
#include "document/doccontext.h"

// Edit-undo and Edit-redo step through the input tool's points while it
// is current. The other commands keep the editor's old component name,
// which the menu tests look for.
int16_t digi_menu_command(DocContext* doc, int16_t command)
{
    if (doc && digi_state() && doc->tool == DIGI_TOOL_INPUT && (digi_state()->input_flags & 0x2) &&
        (command == UNDO_MENU_UNDO || command == UNDO_MENU_REDO)) {
        if (command == UNDO_MENU_UNDO)
            digi_input_undo(doc);
        else
            digi_input_redo(doc);
        return 1;
    }
    if (kerf_command(doc, command)) return 1;
    PENDING_COMPONENT("digi");
    return 0;
}

void digi_set_point_type(DocContext*, int)
{
    PENDING_COMPONENT("digitype");
}

void digi_start_point(DocContext*)
{
    PENDING_COMPONENT("digiloopops");
}
