// The bitmap tool (see bmptool.h).
#include "ui/bmptool.h"

#include "render/bmp.h"
#include "render/bmpdlg.h"
#include "document/object.h"
#include "ui/viewdrag.h"

// Without a document nothing is placed; the placing call's answer is reduced to 1 or 0.
int bmp_insert_object(DocContext* doc)
{
    if (!doc) return 0;
    return view_place_new_object(doc, OBJ_BITMAP, BMP_ACT_INSERT, bmp_insert_dialog, nullptr) ? 1 : 0;
}
