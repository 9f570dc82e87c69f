/*
 * Moves the registration mark settings between MarkerParams and the application's ini section.
 * Both directions pass through g_marker_keys, whose fields the key table points to.
 */
#include "plot/marklayout.h"

#include "core/appinfo.h"
#include "core/ini.h"

namespace {

// The marks' settings as they are stored: the distances in whole
// millimetres.
struct MarkerKeys {
    int32_t x, y, count, shape;
};
MarkerKeys g_marker_keys{};

// The last number of each entry is its default.
const IniKey marker_keys[] = {
    ini_int("MARKER_X", &g_marker_keys.x, 540),
    ini_int("MARKER_Y", &g_marker_keys.y, 60),
    ini_int("MARKER_COUNT", &g_marker_keys.count, 3),
    ini_int("MARKER_TYPE", &g_marker_keys.shape, 0),
};
const IniTable marker_table = ini_table(marker_keys);
const IniTable* const marker_tables[] = {&marker_table};

}  // namespace

void mark_layout_read(MarkerParams* params)
{
    // Fills g_marker_keys through the table's pointers, so it must run before the copies below.
    ini_load_keys(app_get_ini_section(), marker_tables, 1, 0);
    params->count = g_marker_keys.count;
    params->shape = g_marker_keys.shape;
    params->dist_x = g_marker_keys.x;
    params->dist_y = g_marker_keys.y;
}

void mark_layout_write(const MarkerParams* params)
{
    // The casts cut off fractions: 60.9 is stored as 60.
    g_marker_keys = MarkerKeys{int32_t(params->dist_x), int32_t(params->dist_y), params->count, params->shape};
    ini_save_keys(app_get_ini_section(), marker_tables, 1, 0);
}
