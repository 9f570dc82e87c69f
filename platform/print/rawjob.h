// Raw print jobs: bytes sent unchanged to a printer queue of the print
// system (CUPS), as a plotter or a printer's own command language needs
// them. The queue is a CUPS queue name, or the URI of an IPP printer
// ("ipp://host:port/..." or "ipps://...") reached without a local queue.
#pragma once

#include <cstddef>
#include <string>

struct RawPrintJob;

// Finds the queue and connects to it, for a job with that title (program
// text). Null when the queue does not exist or cannot be reached.
RawPrintJob* prn_raw_open(const char* queue, const char* title);
// The same for a document of that MIME type ("application/pdf",
// "application/postscript"; null is raw).
RawPrintJob* prn_raw_open_format(const char* queue, const char* title, const char* format);

// What a queue takes and its default page, as the queue tells it.
struct RawQueueInfo {
    bool postscript = false;  // its document formats include PostScript
    bool pdf = false;         // ... and PDF
    double width_mm = 0;      // default media, 0 when it names none
    double height_mm = 0;
    int dpi_x = 0;  // default resolution, 0 when it names none
    int dpi_y = 0;
};
// Asks the connected queue (before anything is written): 0, or -1.
int prn_raw_info(RawPrintJob* job, RawQueueInfo* info);
// The print system's default queue (program text), "" when there is none
// or the print system cannot be reached.
std::string prn_raw_default_queue();
// Sends bytes as part of the job (the first bytes create it): 0, or -1
// when the queue refused the job or the connection failed.
int prn_raw_write(RawPrintJob* job, const void* data, size_t n);
// Ends the job and frees it: 0 when the queue accepted it. Without a byte
// written no job was made and nothing reaches the printer.
int prn_raw_close(RawPrintJob* job);
// Cancels the job (when one was made) and frees it: its document is left
// unfinished, so the queue never holds it whole and prints nothing of it.
void prn_raw_cancel(RawPrintJob* job);
