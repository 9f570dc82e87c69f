// The host's dialog requests whose dialogs live with the windows: the
// one-value input (0x102), the port settings (0x108) and the
// registration-mark dialog (0x110). The others of the group are the
// host's own.
#include "ui/dialoghost.h"

#include "document/plugin.h"
#include "ui/setup.h"
#include "ui/valuedlg.h"

namespace {

int32_t input_value(void* p)
{
    auto* r = plugin_record<HostValueRec>(p, HOSTREC_VALUE);
    if (!r) return -1;
    const auto label = reinterpret_cast<intptr_t>(r->label);
    const auto unit = reinterpret_cast<intptr_t>(r->unit_label);
    return dlg_input_value(r->doc, label, unit, &r->value, r->minimum, r->maximum, r->options | IV_LABEL_TEXT);
}

int32_t setup_dialog(int32_t request, void* p)
{
    auto* r = plugin_record<HostSetupRec>(p, HOSTREC_SETUP);
    if (!r) return -1;
    if (request == 0x108)
        return r->port ? setup_port_dialog(r->port, r->defaults, r->title ? r->title : "", nullptr) : -1;
    return r->marks ? setup_marker_dialog(r->marks) : -1;
}

}  // namespace

int32_t dialog_host_request(int32_t request, void* p, void*)
{
    switch (request) {
    case 0x102:
        return input_value(p);
    case 0x108:
    case 0x110:
        return setup_dialog(request, p);
    default:
        return PLUGIN_REQUEST_PASSED;
    }
}

int dialog_host_init()
{
    plugin_host_set_group(HOST_DIALOG, dialog_host_request);
    return 0;
}

int dialog_host_exit()
{
    plugin_host_unset_group(HOST_DIALOG, dialog_host_request);
    return 0;
}
