// The font floor's slots (see fontserve.h).
#include "fonts/fontserve.h"

#include "document/docservice.h"
#include "fonts/drivers/tt.h"
#include "fonts/fonthost.h"
#include "fonts/fontmgr.h"

#include <cstdio>

namespace {

int list_of(bool logos)
{
    return logos ? FONT_LIST_LOGOS : FONT_LIST_FONTS;
}

// A font that is not listed is looked for again in the directories whose
// files changed since they were scanned: one converted or copied in while
// the program runs is no missing font.
bool font_present(bool logos, const char* name, char* dir, size_t dir_size)
{
    char found[FONT_DIRNAME_MAX + 1];
    std::snprintf(found, sizeof found, "%s", dir ? dir : "");
    if (!name || !*name || !dir) return false;
    if (!font_find(list_of(logos), name, found, 1) &&
        (font_dirs_refresh(list_of(logos)) == 0 || !font_find(list_of(logos), name, found, 1)))
        return false;
    std::snprintf(dir, dir_size, "%s", found);
    return true;
}

bool font_dir_path(bool logos, const char* dir, char* path, size_t size)
{
    FontDir found;
    if (font_dir_get(list_of(logos), dir, &found, 1) != 0 || (found.flags & FONTDIR_VIRTUAL)) return false;
    std::snprintf(path, size, "%s", found.path);
    return true;
}

bool font_replacement(const char* family, char* name, size_t name_size, char* dir, size_t dir_size)
{
    char found[FONT_DIRNAME_MAX + 1] = "";
    if (!font_tt_suggest(family, name, name_size) || !font_find(FONT_LIST_FONTS, name, found, 1)) return false;
    std::snprintf(dir, dir_size, "%s", found);
    return true;
}

// The document's font services: filled (on) or emptied.
void serve(bool on)
{
    DocServices& s = doc_services();
    s.font_present = on ? font_present : nullptr;
    s.font_dir_path = on ? font_dir_path : nullptr;
    s.font_replacement = on ? font_replacement : nullptr;
}

}  // namespace

void fonts_serve_document()
{
    serve(true);
    font_host_init();
}

void fonts_serve_end()
{
    serve(false);
    font_host_exit();
}
