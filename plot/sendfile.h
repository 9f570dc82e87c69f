// The file sender and spool files. A plot job in spool mode writes the
// device's command bytes into spool files instead of the port (one per
// segment, or one for the job); the file sender (menu command 265, the
// modeless dialog 160 "Datei senden") later sends such a file, or any
// other, to the current plotter's port in the background, through the
// serial output spooler of plot/ports/spooler.h.
//
// The transfer uses the sender's own channel (port_channel
// (PORT_CHANNEL_SENDER)), a copy of the plotter's channel made with its
// device closed at every start. It ends when the spooler has sent the last
// byte and the application's native message hook (docfile/filedlg.h)
// notices it, or when the user stops it ("Stop" sends the description's
// STRABORT first).
//
// Spool names: asked with the save dialog in the directory "SPOOLDIR" of
// the settings, type "SPO" or the description's STRSPOOLEXT; numbered
// files take the number of the segment with as many digits as the number
// of files has ("PLOT01.SPO" .. "PLOT12.SPO").
//
// Everything runs on the user-interface thread: the spooler's timer calls
// sendfile_refill between window messages.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct PortChannel;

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
    int16_t stopping;       // the rest of the command in flight goes out: the transfer ends
};

// The dialog of the file sender and its controls.
enum {
    DLG_SENDFILE = 160,
    SENDFILE_NAME = 1,     // the file's name
    SENDFILE_SIZE = 3,     // its size
    SENDFILE_PERCENT = 4,  // percentage sent
    SENDFILE_START = 5,    // "Start" / "Stop"
    SENDFILE_CLOSE = 6,
    SENDFILE_CHOOSE = 7,  // "Setzen"
    SENDFILE_SLOW = 8,    // the speed steps: 8, 9, 10
    SENDFILE_FAST = 10,
    SENDFILE_DONE = 1001,  // the control event of a transfer's end
};

// The bytes read from the file at a time.
constexpr int32_t SENDFILE_PIECE = 4096;

// The file sender's record: its state, its dialog and the spooler's
// timer (plot/ports/spooler.h).
struct SendFileJob {
    SendFileState* state = nullptr;  // null before the dialog was first opened
    WINDOW dialog = NULL_WIN;        // the open dialog 160, NULL_WIN when it is closed
    int16_t busy = 0;                // 1 from a successful start until the transfer has ended
    long timer_id = -1;              // the spooler's timer, -1 while none runs
    int16_t finished = 0;            // set after the last byte went out; the file sender watches it
    int hold = 0;                    // the transfer's job (document/jobhold.h) while it runs, else 0
};
SendFileJob& sendfile_job();

// Menu command 265 ("&Datei senden..."): opens the dialog (making the
// state first), shows it and raises it; 0, or -1 when the state cannot be
// allocated or the dialog not created.
int sendfile_command();
// The handler of dialog 160. 0.
long sendfile_dlg_cb(WINDOW dlg, EVENT* ep);
// The open dialog for the file to send: 1 when a readable file was chosen
// (its size taken), else 0 (the previous choice stays).
int sendfile_choose();
// Opens the sender's channel and the file and starts the spooler; tells
// the user when the port is busy (2037) or the file or buffer fails
// (2036, -4 / -5; the port is then closed again).
void sendfile_start();
// Stops a running transfer: the rest of the command going out (where the
// plotter's language tells it), whole, then STRABORT, then sendfile_finish.
void sendfile_abort();
// Ends a transfer without STRABORT.
void sendfile_stop();
// Closes the channel and the file and frees the buffer; sendfile_job().busy 0.
void sendfile_finish();
// Reads the next piece of the file into the used-up buffer; the spooler
// calls it while bytes remain.
void sendfile_refill();
// Closes the file and frees the state.
void sendfile_free();
// What the native message hook does after every message: when the spooler
// has sent the last byte, the dialog gets the control event SENDFILE_DONE,
// or, without a dialog, the transfer is stopped here.
void sendfile_check_finished();

// Spool files of a plot job. With index -1 asks for the name (kept in
// spec) and opens the first file; with index 1 or more opens file number
// index of total under the name asked before. *handle receives the
// descriptor, or -1. drv_send becomes plot_spool_write either way.
void plot_spool_open(int32_t* handle, FILE_SPEC* spec, int index, int total);
// The drv_send of spooling: writes to the spool file of the plotter's
// channel (whatever channel it is given); length 0 means up to the zero
// byte. The count written; 0 when there is no file or the write failed:
// then the user is told once, naming the file, and the job is abandoned
// (plot_job().output.plot_abort and plot_job().params.aborted).
int plot_spool_write(PortChannel* ch, const char* data, int32_t length);
// The path of the open spool file, "" without one.
const char* plot_spool_path();
