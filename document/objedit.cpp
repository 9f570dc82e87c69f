// The edit dispatch of the document window: a double click or Enter on an
// object opens the dialog of its type (obj_edit), which redraws it. The
// dialogs of bitmaps, placed documents and plug-in objects are not built
// yet: for those the edit does nothing, as a cancelled dialog would.
// Whoever builds one of them takes its type out of dialog_missing().
#include "document/objedit.h"

#include "document/menuface.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objcmd.h"

namespace {

bool dialog_missing(const DocObject* obj)
{
    switch (obj->type) {
    case OBJ_BITMAP:
    case OBJ_DOCREF:
    case OBJ_PLUGIN:
        return true;
    default:
        return false;
    }
}

}  // namespace

void obj_edit_dialog(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || dialog_missing(obj)) return;
    obj_edit(doc, obj);
    // The menus and the status line show what the dialog changed.
    doc_menu_state(doc);
    doc_status_changed(doc);
}
