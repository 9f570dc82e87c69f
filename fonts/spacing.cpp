// The spacing-table editor's entry. The editor window itself is not built
// yet.
#include "fonts/spacing.h"

#include <cstdio>

#include "fonts/fontdlg.h"
#include "fonts/fontinfo.h"

namespace {

enum { MODE_PAIRS = 0, MODE_FONT = 1, MODE_LETTER = 2 };

// The editor window on the font.
int spe_open(const char*, const char*)
{
    return 0;
}

}  // namespace

int fnt_spacing_editor(const char* font_name, const char* directory)
{
    char name[FONT_NAME_MAX + 1], dir[FONT_DIRNAME_MAX + 1];
    std::snprintf(name, sizeof name, "%s", font_name ? font_name : "");
    std::snprintf(dir, sizeof dir, "%s", directory ? directory : "");
    if (!name[0]) {
        int mode = MODE_PAIRS;
        char letter = 'A';
        if (!font_select_dlg(dir, name, nullptr, &mode, &letter)) return -1;
        if (mode == MODE_FONT || mode == MODE_LETTER) {
            // The calculation's mode is the dialog's mode minus one.
            fnt_spacing_calc(name, dir, mode - 1, uint8_t(letter));
            return 0;
        }
    }
    return spe_open(name, dir);
}
