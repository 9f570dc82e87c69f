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
// The preview picture stored in the document file at path (an
// ImageHandle, the caller's), or -1.
int32_t docwin_open_preview_cb(const char* path);
// What docwin_save answers.
enum : int {
    DOCWIN_SAVE_FAILED = 0,     // nothing was written: the old file stands, the mark stays
    DOCWIN_SAVE_CANCELLED = 1,  // the user cancelled the dialog or the replacement
    DOCWIN_SAVE_DONE = 2,
};
// Saves the document safely (save_as: always with the dialog; an untitled
// document or one read from an exchange text always asks for a name), or a
// copy into the target spec with the write flags and format 0 or 3 (the
// document's name, versions and modified mark stay). A failure reports
// nothing: the caller shows "Die Datei '%s' kann nicht gesichert werden !".
int docwin_save(DocContext* doc, int save_as, const FILE_SPEC* target, int flags, int format);
// Closes the document's window, asking first when it is modified: 1 when
// the window was closed, 0 when not.
int docwin_close(DocContext* doc);
// Closes every document window: 1 when all were closed, 0 when the user
// cancelled one.
int16_t docwin_close_all();
// The page-layout dialog (128): 1 when it was confirmed.
int docwin_layout_dialog(DocContext* doc);
// Closes a window for good: a plot job's reference to the context is
// cleared and the window destroyed (its destroy event frees the context).
// Hidden contexts stay.
void docwin_unlink_plot(DocContext* doc);
