// The module host's point-editor requests (see digihost.h).
#include "pointedit/digihost.h"

#include "document/doccontext.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "pointedit/digidir.h"
#include "pointedit/digistore.h"

// Group 19, 0x1301: q an int32, the number of selected loops of the point
// editor for the document's first selected object (0 when nothing is
// selected or the editor does not hold it). 0x1302: the selected loop
// completed by its mirror image; the point editor's answer (0, or -10
// unless exactly one loop is selected).
int32_t digi_host_request(int32_t request, void* p, void* q)
{
    auto* r = plugin_record<HostDigitizeRec>(p, HOSTREC_DIGITIZE);
    if (!r || !r->doc) return -1;
    if (request == 0x1302) return digi_mirror_complete(r->doc);
    if (request != 0x1301 || !q) return -1;
    int32_t n = 0;
    if (const DigiLoopTable* t = r->doc->current_object ? digi_table(r->doc->current_object) : nullptr)
        for (uint32_t i = 0; i < t->count; ++i) n += (t->loops[i].flags & DLF_SELECTED) ? 1 : 0;
    *static_cast<int32_t*>(q) = n;
    return 0;
}

int digi_host_init()
{
    plugin_host_set_group(HOST_DIGITIZE, digi_host_request);
    return 0;
}

int digi_host_exit()
{
    plugin_host_unset_group(HOST_DIGITIZE, digi_host_request);
    return 0;
}
