// The one list of command-language writer families.
#include "plot/drivers/drvclass.h"

#include <iterator>

// The order counts: drv_find_language takes the first class that lists a language, so a later
// class can't override an earlier one.
const PlotDriverClass* const drv_classes[] = {
    &drv_hpgl_class,      &drv_hpgl_mill_class, &drv_hpgl_feed_class,  &drv_hpgl_dial_class, &drv_points_class,
    &drv_corner_class,    &drv_packet6_class,   &drv_base95_class,     &drv_gcode_cut_class, &drv_zaxis_class,
    &drv_letter_class,    &drv_regmark_class,   &drv_dcode_class,      &drv_relstep_class,   &drv_packet8_class,
    &drv_ackline_class,   &drv_recwriter_class, &drv_gcode_line_class, &drv_gcode_tpl_class, &drv_gcode_feed_class,
    &drv_increment_class, &drv_punch_class,     &drv_print_class,
};
// Taken from the array itself, so adding a class above needs no second edit.
const int drv_class_count = int(std::size(drv_classes));

// Both results are null for an unknown language; cls may be null when only the row is wanted.
const PlotLanguage* drv_find_language(int32_t language, const PlotDriverClass** cls)
{
    for (const PlotDriverClass* c : drv_classes) {
        for (int32_t i = 0; i < c->language_count; ++i) {
            if (c->languages[i].language != language) continue;
            if (cls) *cls = c;
            return &c->languages[i];
        }
    }
    if (cls) *cls = nullptr;
    return nullptr;
}

// A row's own framing wins over its class's. cls is set whenever row is.
DrvCommandLength drv_command_framing(int32_t language)
{
    const PlotDriverClass* cls = nullptr;
    const PlotLanguage* row = drv_find_language(language, &cls);
    if (!row) return nullptr;
    return row->command ? row->command : cls->command;
}
