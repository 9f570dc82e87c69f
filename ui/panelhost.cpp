#include "ui/panelhost.h"

#include "document/plugin.h"
#include "document/plugin_api.h"
#include "ui/panel.h"

#include <cstdio>

int32_t panel_host_group(int32_t request, void* p, void* q)
{
    auto* r = static_cast<HostPanelRec*>(p);
    if (!r || !r->panel) return -1;
    auto* panel = static_cast<PropPanel*>(r->panel);
    if (!panel_is_valid(panel)) return -1;
    switch (request) {
    case 0x401:
    {
        const auto* want = static_cast<const HostPanelItem*>(q);
        if (!want) return -1;
        PropPanelItem it{};
        it.type = want->type;
        it.flags = want->flags;
        it.width = want->width;
        it.tooltip_text = want->text;
        if (want->text) std::snprintf(it.value.text, sizeof it.value.text, "%s", want->text);
        r->item = panel_append_item(panel, &it);
        return 0;
    }
    case 0x405:
        panel_check_item(panel, r->item, r->value);
        if (q) panel_redraw(panel, 2);
        return 0;
    default:
        return -1;
    }
}

void panel_host_install()
{
    plugin_set_upper_group(HOST_PANEL, panel_host_group);
}
