// File dialogs of the program and the task window's native messages.
#pragma once

// Installs the task window's native message hook; 0.
int filedlg_init();
