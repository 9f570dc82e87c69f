// The colour floor's slot (see colserve.h).
#include "colour/colserve.h"

#include "colour/colchoice.h"
#include "document/docservice.h"

namespace {

// The mixer's colour for the object, without an undo step.
int choose_colour(DocContext* doc, DocObject* obj)
{
    return col_set_selection_color(doc, obj, 0, 0, nullptr, nullptr);
}

}  // namespace

void colour_serve_document()
{
    doc_services().choose_colour = choose_colour;
}

void colour_serve_end()
{
    doc_services().choose_colour = nullptr;
}
