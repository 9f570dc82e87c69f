// Opening, saving and closing documents on the user's request: the open
// dialog, save and save as, closing with the question whether to save,
// and the page-layout dialog.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

// The open dialog: from the last document directory (use_last_dir) or the
// spec; with multi and a names buffer of more than 128 bytes several
// files, their names separated by ";". 1 when a file was chosen (spec
// filled), else 0.
int docwin_open_dialog(FILE_SPEC* spec, int use_last_dir, int multi, char* names, int size);
// The File-Open command: 0, -10 or -20.
int docwin_open_list();
// Saves the document (save_as: always with the dialog), or a copy into the
// target spec with the write flags and format 0 or 3: 2 on success, 0 on
// failure.
int docwin_save(DocContext* doc, int save_as, const FILE_SPEC* target, int flags, int format);
// Closes the document's window, asking first when it is modified: 1 when
// the window was closed, 0 when not.
int docwin_close(DocContext* doc);
// Closes every document window: 1 when all were closed, 0 when the user
// cancelled one.
int16_t docwin_close_all();
// The page-layout dialog (128): 1 when it was confirmed.
int docwin_layout_dialog(DocContext* doc);
