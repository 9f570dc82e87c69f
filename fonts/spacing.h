// The spacing-table editor of own fonts: its entry through the font choice
// dialog (161), whose calculation modes recompute the kerning table.
#pragma once

// Opens the editor for the font (name and font directory; both may be
// empty). Without a name the user chooses a font and a mode first: "Paare
// bearbeiten" goes on to the editor, "Schrift rechnen" and "Buchstabe
// rechnen" recompute the whole table or the letter's row and column. 0;
// -1 when the choice was cancelled.
int fnt_spacing_editor(const char* font_name, const char* directory);
