// The frame row of the object type table (see toolserve.h).
#include "tools/toolserve.h"

#include "document/object.h"
#include "document/objtype.h"
#include "tools/frame.h"

void tools_serve_document()
{
    ObjTypeClass frame{};
    frame.frame = frame_update_bbox;
    frame.paint = frame_build_outline;
    frame.edit = frame_edit;
    obj_type_register(OBJ_FRAME, &frame);
}

void tools_serve_end()
{
    obj_type_register(OBJ_FRAME, nullptr);
}
