// File dialogs of the program and the task window's native messages.
#pragma once

#include "platform/toolkit/xvt.h"

struct FILE_SPEC;

// Installs the application's native message hook (app_native_hook) as the
// toolkit's ATTR_NATIVE_HOOK; 0.
int filedlg_init();
// The application's hook after every window message: ends a file transfer
// whose last byte the spooler has sent (plot/sendfile.h).
void app_native_hook(WINDOW win, const EVENT* ep);

// The program's file dialogs on spec (directory, type and name in, the
// chosen file out), titled with string resource `title`, offering the
// filter of string resource `filter` ("name|pattern|..."; -1: the file specification's
// type). 2 when a file was chosen (open) or confirmed (save), 1 when the
// user cancelled, 0 after a dialog error.
int filedlg_open(FILE_SPEC* spec, int title, int filter);
int filedlg_save(FILE_SPEC* spec, int title, int filter);
// Moves one file into the desktop's trash, from where the user can restore
// it. 0, -10 for an empty path, -20 when it cannot be moved.
int filedlg_recycle_files(const char* path);

// The delete-files dialog: set up, run, free (arguments 0).
int filedlg_delfiles_setup(int a, int b);
int filedlg_delfiles_run(int a);
int filedlg_delfiles_free(int a, int b);
