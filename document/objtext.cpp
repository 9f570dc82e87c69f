/*
 * Resets the array pointers and counts of a text tail, with or without freeing the arrays.
 */
#include "document/objtext.h"

#include "document/object.h"

#include <cstdlib>

void obj_text_free_records(ObjTextTail& t)
{
    std::free(t.line_widths);
    std::free(t.lines);
    std::free(t.runs);
    // With null pointers a second call frees nothing, since free accepts null.
    t.line_widths = nullptr;
    t.lines = nullptr;
    t.runs = nullptr;
    t.run_count = t.run_capacity = t.line_capacity = 0;
}

void obj_text_forget_records(ObjTextTail& t)
{
    t.editor = nullptr;
    t.line_widths = nullptr;
    t.lines = nullptr;
    t.runs = nullptr;
    t.line_count = t.line_capacity = t.run_count = t.run_capacity = 0;
}
