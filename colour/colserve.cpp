// The colour floor's slot (see colserve.h).
#include "colour/colserve.h"

#include "colour/colchoice.h"
#include "colour/ctab.h"
#include "document/docservice.h"
#include "document/plugin.h"
#include "document/plugin_api.h"

namespace {

// The mixer's colour for the object, without an undo step.
int choose_colour(DocContext* doc, DocObject* obj)
{
    return col_set_selection_color(doc, obj, 0, 0, nullptr, nullptr);
}

// The module host's 0x101: the colour dialog on the record's pair (0 OK,
// 1 cancelled); the other dialog requests are passed on.
int32_t colour_dialog_request(int32_t request, void* p, void*)
{
    if (request != 0x101) return PLUGIN_REQUEST_PASSED;
    auto* r = plugin_record<HostColourRec>(p, HOSTREC_COLOUR);
    if (!r || !r->spec) return -1;
    return col_dialog(&r->packed, r->spec) == 0 ? 0 : 1;
}

}  // namespace

void colour_serve_document()
{
    doc_services().choose_colour = choose_colour;
    plugin_host_set_group(HOST_DIALOG, colour_dialog_request);
    plugin_host_set_group(HOST_COLOUR, ctab_host_request);
}

void colour_serve_end()
{
    doc_services().choose_colour = nullptr;
    plugin_host_unset_group(HOST_DIALOG, colour_dialog_request);
    plugin_host_unset_group(HOST_COLOUR, ctab_host_request);
}
