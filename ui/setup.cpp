// Not built yet: the settings dialogs.
#include "ui/setup.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/pending.h"

int16_t setup_general_dialog(DocContext*)
{
    PENDING_COMPONENT("setup");
    return 0;
}

int16_t setup_marker_dialog(MarkerParams* params)
{
    PENDING_COMPONENT("setup");
    g_dlg_ok = 0;
    if (!params) return 0;
    if (params->flags & MARKER_LOAD) {
        const char* section = g_ini_section ? g_ini_section : "";
        int x = 540, y = 60, count = 3, shape = 0;
        ini_read_int(section, "MARKER_X", &x, 540);
        ini_read_int(section, "MARKER_Y", &y, 60);
        ini_read_int(section, "MARKER_COUNT", &count, 3);
        ini_read_int(section, "MARKER_TYPE", &shape, 0);
        params->dist_x = x;
        params->dist_y = y;
        params->count = count;
        params->shape = shape;
    }
    if (params->flags & MARKER_NO_DIALOG) g_dlg_ok = 1;
    return 0;
}
