// The plug-in host's panel requests (group HOST_PANEL), answered by the
// windows' property panels: 0x401 appends an item, 0x405 sets or clears
// an item's pressed state (document/plugin_api.h, HostPanelRec).
#pragma once

#include <cstdint>

int32_t panel_host_group(int32_t request, void* p, void* q);
// Installs the group's handler in the host (menu_init does).
void panel_host_install();
