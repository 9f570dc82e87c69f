// The spacing-table editor of own fonts.
#pragma once

// Opens the editor window for the font (name and font file; both may be
// empty); 0.
int fnt_spacing_editor(const char* font_name, const char* font_file);
