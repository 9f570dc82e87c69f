/*
 * Keeps one heap record of outer contour settings between module start and module end. Loading
 * allocates the record first and then runs the key table over it, so the pen hook and the colour
 * step can reach it through the shared pointer. Saving writes the same table back and then frees
 * the record. Outside that span the accessor returns null, so callers have to test for it.
 */
#include "geometry/contouter.h"

#include "core/appinfo.h"
#include "core/ini.h"

#include <cstdio>
#include <new>

namespace {

OuterContourSettings* outer = nullptr;

}  // namespace

OuterContourSettings* contour_outer_settings()
{
    return outer;
}

namespace {

// The pen's four components: "c m y k". A malformed value keeps the default.
IniAnswer pen_components(IniStage stage, const IniKey&, IniWalk& walk)
{
    char text[80];
    if (stage == INI_LOADING) {
        ini_read_string(walk.section, walk.name, text, sizeof text, "0 0 0 100");
        int c = 0, m = 0, y = 0, k = 100;
        ColorSpec* pen = &outer->pen;
        // Parsing goes into locals, so a short value such as "10 20" gives the whole default 0 0 0
        // 100 and not a half-changed pen.
        if (std::sscanf(text, "%i %i %i %i", &c, &m, &y, &k) == 4) {
            pen->c = c, pen->m = m, pen->y = y, pen->k = k;
        } else {
            pen->c = 0, pen->m = 0, pen->y = 0, pen->k = 100;
        }
    } else if (stage == INI_SAVING) {
        std::snprintf(text, sizeof text, "%i %i %i %i", (int)outer->pen.c, (int)outer->pen.m, (int)outer->pen.y,
                      (int)outer->pen.k);
        ini_write_string(walk.section, walk.name, text);
    }
    return INI_DONE;
}

// The pen's colour follows its name, black without one.
void outer_loaded(int)
{
    if (outer->pen.name[0] == '\0') {
        outer->rgb = 0x0400FFFF;
        col_rgb_to_cmyk(&outer->rgb, &outer->pen);
    } else {
        col_spec_to_rgb(&outer->pen, &outer->rgb);
    }
}

void* outer_record()
{
    return outer;
}

#define OUTER(field) INI_FIELD(OuterContourSettings, field)

const IniKey outer_keys[] = {
    ini_double("KONTOUTS_VALUE", OUTER(distance), 5.0),
    ini_double("KONTOUTS_RVALUE", OUTER(radius), 0.0),
    ini_long("KONTOUTS_FLAGS", OUTER(flags), 0),
    ini_text("KONTOUTS_PCOLOR_NAME", OUTER(pen.name), sizeof(ColorSpec::name), ""),
    ini_hook("KONTOUTS_PCOLOR", pen_components),
};

#undef OUTER

const IniTable outer_table = ini_table(outer_keys, outer_record, outer_loaded);
const IniTable* const outer_tables[] = {&outer_table};

}  // namespace

int contour_outer_load()
{
    // A repeated call succeeds without reading again, so settings changed in memory are not
    // overwritten.
    if (outer) return 0;
    outer = new (std::nothrow) OuterContourSettings{};
    if (!outer) return -10;
    ini_load_keys(app_get_ini_section(), outer_tables, 1, 0);
    return 0;
}

int contour_outer_save()
{
    if (!outer) return -10;
    ini_save_keys(app_get_ini_section(), outer_tables, 1, 0);
    // The record goes only after the keys are written, since the table reads from it.
    delete outer;
    outer = nullptr;
    return 0;
}
