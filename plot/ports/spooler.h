// The serial output spooler: on a toolkit timer it hands the file sender's
// buffer to the sender's port channel in small pieces, so the program stays
// usable while a file goes out, and reports the percentage done.
//
// It works on the file sender's SendFileState (plot/sendfile.h) and the
// sender's channel (port_channel(PORT_CHANNEL_SENDER)), both opened and
// closed by the file sender. Everything runs on the user-interface thread;
// a tick never blocks longer than one write of at most 256 bytes.
#pragma once

#include <cstdint>

// Speed steps of the send-file dialog.
struct SendSpeedStep {
    int32_t bytes;      // per tick
    int32_t period_ms;  // between ticks
};
extern const SendSpeedStep send_speed_steps[3];

// The timer and the end of the transfer are the file sender's record's
// timer_id and finished (plot/sendfile.h).

// Starts the timer at the period of the state's speed step.
void send_timer_start();
void send_timer_stop();
// Stops the timer, lets pending events run and marks the transfer paused.
// 1.
int send_pause();
// Restarts a paused transfer: 1, or 0 when none was paused.
int send_resume();
// One tick. 1.
int send_timer_proc(long id, void* data);
