#include "geometry/contouter.h"

#include "core/appinfo.h"
#include "core/ini.h"

#include <cstdio>
#include <new>

static OuterContourSettings* outer = nullptr;

OuterContourSettings* contour_outer_settings()
{
    return outer;
}

// The pen's four components: "c m y k". A malformed value keeps the default.
static void read_components(const char* sec, ColorSpec* pen)
{
    char text[80];
    ini_read_string(sec, "KONTOUTS_PCOLOR", text, sizeof text, "0 0 0 100");
    int c = 0, m = 0, y = 0, k = 100;
    if (std::sscanf(text, "%i %i %i %i", &c, &m, &y, &k) == 4) {
        pen->c = c, pen->m = m, pen->y = y, pen->k = k;
    } else {
        pen->c = 0, pen->m = 0, pen->y = 0, pen->k = 100;
    }
}

int contour_outer_load()
{
    if (outer) return 0;
    outer = new (std::nothrow) OuterContourSettings{};
    if (!outer) return -10;
    const char* sec = app_get_ini_section();
    ini_read_double(sec, "KONTOUTS_VALUE", &outer->distance, 5.0);
    ini_read_double(sec, "KONTOUTS_RVALUE", &outer->radius, 0.0);
    ini_read_long(sec, "KONTOUTS_FLAGS", &outer->flags, 0);
    ini_read_string(sec, "KONTOUTS_PCOLOR_NAME", outer->pen.name, sizeof outer->pen.name, "");
    read_components(sec, &outer->pen);
    if (outer->pen.name[0] == '\0') {
        outer->rgb = 0x0400FFFF;
        col_rgb_to_cmyk(&outer->rgb, &outer->pen);
    } else {
        col_spec_to_rgb(&outer->pen, &outer->rgb);
    }
    return 0;
}

int contour_outer_save()
{
    if (!outer) return -10;
    const char* sec = app_get_ini_section();
    ini_write_double(sec, "KONTOUTS_VALUE", outer->distance);
    ini_write_double(sec, "KONTOUTS_RVALUE", outer->radius);
    ini_write_long(sec, "KONTOUTS_FLAGS", outer->flags);
    ini_write_string(sec, "KONTOUTS_PCOLOR_NAME", outer->pen.name);
    char text[80];
    std::snprintf(text, sizeof text, "%i %i %i %i", (int)outer->pen.c, (int)outer->pen.m, (int)outer->pen.y,
                  (int)outer->pen.k);
    ini_write_string(sec, "KONTOUTS_PCOLOR", text);
    delete outer;
    outer = nullptr;
    return 0;
}
