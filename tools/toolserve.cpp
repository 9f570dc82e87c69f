// The frame row of the object type table and the contour dialog's slot
// (see toolserve.h).
#include "tools/toolserve.h"

#include "document/docservice.h"
#include "document/object.h"
#include "document/objtype.h"
#include "tools/dlgcontour.h"
#include "tools/frame.h"

void tools_serve_document()
{
    ObjTypeClass frame{};
    frame.frame = frame_update_bbox;
    frame.paint = frame_build_outline;
    frame.edit = frame_edit;
    obj_type_register(OBJ_FRAME, &frame);
    doc_services().contour_dialog = dlg_contour_ex;
}

void tools_serve_end()
{
    obj_type_register(OBJ_FRAME, nullptr);
    doc_services().contour_dialog = nullptr;
}
