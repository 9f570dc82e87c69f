// Raw print jobs: bytes sent unchanged to a printer queue of the print
// system (CUPS), as a plotter or a printer's own command language needs
// them. The queue is a CUPS queue name, or the URI of an IPP printer
// ("ipp://host:port/..." or "ipps://...") reached without a local queue.
#pragma once

#include <cstddef>

struct RawPrintJob;

// Finds the queue and connects to it, for a job with that title (program
// text). Null when the queue does not exist or cannot be reached.
RawPrintJob* prn_raw_open(const char* queue, const char* title);
// Sends bytes as part of the job (the first bytes create it): 0, or -1
// when the queue refused the job or the connection failed.
int prn_raw_write(RawPrintJob* job, const void* data, size_t n);
// Ends the job and frees it: 0 when the queue accepted it. Without a byte
// written no job was made and nothing reaches the printer.
int prn_raw_close(RawPrintJob* job);
