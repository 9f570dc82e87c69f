// The module host's font list requests (see fonthost.h).
#include "fonts/fonthost.h"

#include "document/plugin.h"
#include "document/plugin_api.h"
#include "fonts/fontmgr.h"

namespace {

bool known_list(int32_t list)
{
    return list == FONT_LIST_FONTS || list == FONT_LIST_LOGOS;
}

}  // namespace

int32_t font_host_request(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0x619:  // p: the path, q: the font list (0 fonts, 1 logos)
        if (!p) return -1;
        return font_list_write(plugin_word(q), static_cast<const char*>(p)) == 0 ? 0 : -1;
    case 0x61D:  // p the list: 0 fonts, 1 logos
        if (!known_list(plugin_word(p))) return -1;
        return font_scan_dirs(plugin_word(p)) == 0 ? 0 : -1;
    case 0x61E: {  // p the list (0 fonts, 1 logos), q its directories out (an array of FontDir)
        if (!known_list(plugin_word(p)) || !q) return -1;
        auto** dirs = static_cast<ArryHeader**>(q);
        *dirs = font_dirs_get(plugin_word(p));
        return *dirs ? 0 : -1;
    }
    default:
        return PLUGIN_REQUEST_PASSED;
    }
}

void font_host_init()
{
    plugin_host_set_group(HOST_APPINFO, font_host_request);
}

void font_host_exit()
{
    plugin_host_unset_group(HOST_APPINFO, font_host_request);
}
