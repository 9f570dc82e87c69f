// The file sender: sends a finished plot file to the current plotter's port
// in the background (menu command 265, dialog 160 "Datei senden"), through
// the serial output spooler of plot/ports/spooler.h; and the spool files a
// plot job writes instead of the port.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

// The state of a transfer: one record, made when the dialog is first
// opened, kept while a transfer runs (also after the dialog was closed).
struct SendFileState {
    FILE_SPEC spec;         // the chosen file
    int32_t file;           // descriptor, -1 closed
    char* buffer;           // the send buffer, null while no transfer runs
    int32_t file_size;      // bytes
    int32_t left;           // bytes of the file not yet sent (lowered by the spooler)
    int32_t buf_len;        // bytes in the buffer: 4096, less for the last piece
    int32_t buf_pos;        // bytes of the buffer sent; buf_len when it is used up
    int32_t percent;        // percentage sent
    int16_t show_progress;  // 1 while a transfer runs
    int32_t speed;          // step 0, 1 or 2 (bytes per tick and period: the spooler)
    int32_t paused;         // set and cleared by the spooler's pause and resume
};

// The state, null before the dialog was first opened.
extern SendFileState* sendfile_state;
// The open dialog 160, NULL_WIN when it is closed.
extern WINDOW sendfile_dialog;

// Reads the next piece of the file into the buffer; the spooler calls it
// when the buffer is used up and bytes remain.
void sendfile_refill();

// Menu command 265 ("&Datei senden..."): opens the dialog; 0, or -1 when
// the state cannot be allocated or the dialog not created.
int sendfile_command();
