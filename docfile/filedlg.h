// File dialogs of the program and the task window's native messages.
#pragma once

// Installs the task window's native message hook; 0.
int filedlg_init();
// Moves one file into the desktop's trash, from where the user can restore
// it. 0, -10 for an empty path, -20 when it cannot be moved.
int filedlg_recycle_files(const char* path);

// The delete-files dialog: set up, run, free (arguments 0).
int filedlg_delfiles_setup(int a, int b);
int filedlg_delfiles_run(int a);
int filedlg_delfiles_free(int a, int b);
