// The host's panel requests (HOST_PANEL): how a module puts a button on a
// document window's property panel without knowing the panel's records.
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "ui/panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t MODULE_BUTTON_WIDTH = 86;

HostPanelRec* panel_record(void* p)
{
    auto* r = static_cast<HostPanelRec*>(p);
    if (!r || r->tag != HOSTREC_PANEL || r->size != int32_t(sizeof(HostPanelRec))) return nullptr;
    auto* panel = static_cast<PropPanel*>(r->panel);
    return panel && panel_is_valid(panel) ? r : nullptr;
}

int32_t append_button(PropPanel* panel, const char* text)
{
    PropPanelItem it{};
    it.type = PANEL_TEXT_BUTTON;
    it.flags = PITEM_TEXT_CENTRE;
    it.width = MODULE_BUTTON_WIDTH;
    it.drawn_type = -1;
    const size_t n = std::min(std::strlen(text ? text : ""), sizeof it.value.text - 1);
    if (n) std::memcpy(it.value.text, text, n);
    it.value.text[n] = 0;
    panel->flags |= PANEL_FRESH;
    return panel_append_item(panel, &it);
}

// The item a HostPanelItem describes (its text is copied, its tooltip
// stays the caller's).
int32_t append_described(PropPanel* panel, const HostPanelItem* want)
{
    PropPanelItem it{};
    it.type = want->type;
    it.flags = want->flags;
    it.width = want->width;
    it.tooltip_text = want->text;
    if (want->text) std::snprintf(it.value.text, sizeof it.value.text, "%s", want->text);
    return panel_append_item(panel, &it);
}

}  // namespace

int32_t panel_host_request(int32_t request, void* p, void* q)
{
    HostPanelRec* r = panel_record(p);
    if (!r) return -1;
    auto* panel = static_cast<PropPanel*>(r->panel);
    switch (request) {
    case 0x401:
        if (q) {
            r->item = append_described(panel, static_cast<const HostPanelItem*>(q));
            return r->item >= 0 ? 0 : -1;
        }
        return r->item = append_button(panel, r->text);
    case 0x402:
        panel_enable_item(panel, r->item, r->enabled);
        return 0;
    case 0x405:
        panel_check_item(panel, r->item, r->value);
        if (q) panel_redraw(panel, 2);
        return 0;
    case 0x403:  // value nonzero: the item keeps its place as an empty field
        panel_hide_item(panel, r->item, r->value != 0);
        if (q) panel_redraw(panel, 2);
        return 0;
    case 0x404:  // value nonzero: the item takes no room
        panel_collapse_item(panel, r->item, r->value != 0);
        if (q) panel_redraw(panel, 0), panel_redraw(panel, 1);
        return 0;
    case 0x407:  // the item's pressed bit into value (0 or 1), also the answer
        if (panel_find_item(panel, r->item) < 0) return -1;
        r->value = (panel_get_item_flags(panel, r->item) & PITEM_PRESSED) ? 1 : 0;
        return r->value;
    case 0x406: {
        const int32_t at = panel_find_item(panel, r->item);
        panel->insert_at = at;
        return at;
    }
    default:
        return -1;
    }
}
