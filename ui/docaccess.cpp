/*
 * Reads a document's window and unit, with defaults for null or out-of-range values.
 */
#include "ui/docaccess.h"

#include "ui/doccontext.h"

WINDOW docwin_get_window(DocContext* doc)
{
    return doc ? doc->window : NULL_WIN;
}

int docwin_get_unit(DocContext* doc)
{
    if (!doc) return 0;
    return doc->unit >= 0 && doc->unit <= 2 ? int(doc->unit) : 0;
}
