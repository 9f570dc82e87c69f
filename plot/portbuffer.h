// The write buffer of the port layer: a plot job's writes to its channel
// are gathered and go out in large blocks, written out before anything is
// read from the channel or its input purged, when a writer pauses
// (drv_wait), when the channel closes, and at port_buffer_end. Writes to a
// buffered channel answer their length (a failing port shows at the
// block's write, which stops the job). Every byte handed over goes out,
// also after the job was stopped, so the device never holds half a
// command and the job's end follows what it got: a device that takes
// nothing while the job is stopped keeps the rest waiting for the job's
// end; one that stands still past the time-out may be given up (the
// transfer question), which aborts the job, and then gets one more
// time-out to take the rest before the channel closes. One channel is
// buffered at a time;
// beginning another ends the first. Only channels written through the
// port layer's write loop are buffered (files and parallel ports); serial
// lines, network and USB connections go as the writers send, and so does
// spool output. (Part of the port layer, port.cpp.)
#pragma once

struct PortChannel;

void port_buffer_begin(PortChannel* ch);
void port_buffer_end(PortChannel* ch);
// Writes out what the channel's buffer holds: the count written, 0 for
// nothing, or a negative code.
int port_flush(PortChannel* ch);
