// The one list of the glyph drivers that the font manager starts, in the
// order it registers them: the logo-library driver first, then the .FNT
// driver, then the TrueType driver. Drivers of equal priority answer in
// this order. The allied fonts' driver registers itself at its own start.
#include "fonts/drivers/fnt.h"
#include "fonts/drivers/glyphdrv.h"
#include "fonts/drivers/lgo.h"
#include "fonts/drivers/tt.h"

const GlyphDriverClass* const glyph_driver_classes[] = {
    &lgo_driver_class,
    &fnt_driver_class,
    &tt_driver_class,
};
const int glyph_driver_count = int(sizeof glyph_driver_classes / sizeof glyph_driver_classes[0]);
