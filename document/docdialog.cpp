#include "document/docdialog.h"

namespace {
DocDialogHooks hooks{};
}

void docdialog_install(const DocDialogHooks* h)
{
    hooks = h ? *h : DocDialogHooks{};
}

int doc_input_value(DocContext* doc, intptr_t label, intptr_t unit_label, double* value, double minimum,
                    double maximum, int32_t flags)
{
    return hooks.input_value ? hooks.input_value(doc, label, unit_label, value, minimum, maximum, flags) : 0;
}

int doc_point_data(SizeRequest* req)
{
    return hooks.point_data ? hooks.point_data(req) : 0;
}

int doc_import_name(int32_t kind, char* name, char* directory, int title_id, const char* title_text)
{
    return hooks.import_name ? hooks.import_name(kind, name, directory, title_id, title_text) : 0;
}

int16_t doc_port_dialog(PortChannel* port, const PortChannel* defaults, const char* title,
                        void (*proc)(PortChannel* port))
{
    return hooks.port_dialog ? hooks.port_dialog(port, defaults, title, proc) : 0;
}

int doc_marker_dialog(MarkerParams* params)
{
    return hooks.marker_dialog ? hooks.marker_dialog(params) : 0;
}
