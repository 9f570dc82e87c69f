#include "platform/print/rawjob.h"

#include "platform/os/charset.h"

#include <cups/cups.h>

#include <string>

struct RawPrintJob {
    cups_dest_t* dest = nullptr;
    http_t* http = nullptr;
    cups_dinfo_t* info = nullptr;
    std::string title;  // UTF-8
    std::string format = CUPS_FORMAT_RAW;
    int id = 0;
    bool direct = false;  // a printer URI, spoken to without a queue
    bool document_open = false;
    bool failed = false;
};

namespace {

// How long the connection to the queue may take.
constexpr int k_connect_ms = 10000;

bool is_printer_uri(const std::string& q)
{
    return q.rfind("ipp://", 0) == 0 || q.rfind("ipps://", 0) == 0;
}

void free_job(RawPrintJob* job)
{
    if (job->info) cupsFreeDestInfo(job->info);
    if (job->http) httpClose(job->http);
    if (job->dest) cupsFreeDests(1, job->dest);
    delete job;
}

bool start_document(RawPrintJob* job)
{
    const char* t = job->title.c_str();
    if (cupsCreateDestJob(job->http, job->dest, job->info, &job->id, t, 0, nullptr) > IPP_STATUS_OK_CONFLICTING ||
        job->id <= 0)
        return false;
    if (cupsStartDestDocument(job->http, job->dest, job->info, job->id, t, job->format.c_str(), 0, nullptr, 1) !=
        HTTP_STATUS_CONTINUE)
        return false;
    job->document_open = true;
    return true;
}

// A connection to the print server as the user named it (by name, by
// address or by its socket).
http_t* server_connection()
{
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, k_connect_ms, nullptr);
}

// A queue of the print server, reached through the server itself, the
// queue's own address on it for the requests. False when the server does
// not answer for the queue.
bool connect_to_server(RawPrintJob* job)
{
    job->http = server_connection();
    if (!job->http) return false;
    // Asked over the server's default connection, the library takes the
    // queue's address on the server; asked over a connection of a name
    // that differs from the one the server gives its queues (an address
    // for "localhost"), it would ask the server for the printer's own
    // device address instead, which the server does not know.
    job->info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, job->dest);
    return job->info != nullptr;
}

// The destination as the library connects to it: a printer URI directly,
// a queue through the server that the destination names (the way for a
// printer the server only knows from the network).
bool connect_to_destination(RawPrintJob* job, unsigned flags)
{
    if (job->info) cupsFreeDestInfo(job->info);
    if (job->http) httpClose(job->http);
    job->info = nullptr;
    job->http = cupsConnectDest(job->dest, flags, k_connect_ms, nullptr, nullptr, 0, nullptr, nullptr);
    if (job->http) job->info = cupsCopyDestInfo(job->http, job->dest);
    return job->info != nullptr;
}

}  // namespace

RawPrintJob* prn_raw_open(const char* queue, const char* title)
{
    return prn_raw_open_format(queue, title, nullptr);
}

RawPrintJob* prn_raw_open_format(const char* queue, const char* title, const char* format)
{
    if (!queue || !*queue) return nullptr;
    std::string q = cp1252_to_utf8(queue);
    auto* job = new RawPrintJob;
    if (format && *format) job->format = format;
    job->title = cp1252_to_utf8(title && *title ? title : "Morvek");
    const bool direct = job->direct = is_printer_uri(q);
    job->dest =
        direct ? cupsGetDestWithURI(nullptr, q.c_str()) : cupsGetNamedDest(CUPS_HTTP_DEFAULT, q.c_str(), nullptr);
    bool connected = false;
    if (job->dest && direct)
        connected = connect_to_destination(job, CUPS_DEST_FLAGS_DEVICE);
    else if (job->dest)
        connected = connect_to_server(job) || connect_to_destination(job, CUPS_DEST_FLAGS_NONE);
    if (!connected) {
        free_job(job);
        return nullptr;
    }
    return job;
}

int prn_raw_write(RawPrintJob* job, const void* data, size_t n)
{
    if (!job || job->failed) return -1;
    if (n == 0) return 0;
    if (!job->document_open && !start_document(job)) {
        job->failed = true;
        return -1;
    }
    if (cupsWriteRequestData(job->http, static_cast<const char*>(data), n) != HTTP_STATUS_CONTINUE) {
        job->failed = true;
        return -1;
    }
    return 0;
}

int prn_raw_close(RawPrintJob* job)
{
    if (!job) return -1;
    int r = job->failed ? -1 : 0;
    if (job->document_open && cupsFinishDestDocument(job->http, job->dest, job->info) > IPP_STATUS_OK_CONFLICTING)
        r = -1;
    free_job(job);
    return r;
}

void prn_raw_cancel(RawPrintJob* job)
{
    if (!job) return;
    // The document's request is dropped unfinished, so that the job never
    // holds a whole document (which the queue could start printing before
    // the cancel reaches it); the cancel goes over a new connection.
    if (job->document_open) {
        httpClose(job->http);
        job->http = job->direct ? cupsConnectDest(job->dest, CUPS_DEST_FLAGS_DEVICE, k_connect_ms, nullptr, nullptr, 0,
                                                  nullptr, nullptr)
                                : server_connection();
        job->document_open = false;
    }
    if (job->id > 0 && job->http) cupsCancelDestJob(job->http, job->dest, job->id);
    free_job(job);
}

int prn_raw_info(RawPrintJob* job, RawQueueInfo* info)
{
    if (!job || !info || job->document_open) return -1;
    *info = RawQueueInfo{};
    if (ipp_attribute_t* formats = cupsFindDestSupported(job->http, job->dest, job->info, "document-format")) {
        info->postscript = ippContainsString(formats, CUPS_FORMAT_POSTSCRIPT) != 0;
        info->pdf = ippContainsString(formats, CUPS_FORMAT_PDF) != 0;
    }
    cups_size_t media{};
    if (cupsGetDestMediaDefault(job->http, job->dest, job->info, CUPS_MEDIA_FLAGS_DEFAULT, &media) && media.width > 0 &&
        media.length > 0) {
        // Hundredths of a millimetre.
        info->width_mm = media.width / 100.0;
        info->height_mm = media.length / 100.0;
    }
    if (ipp_attribute_t* res = cupsFindDestDefault(job->http, job->dest, job->info, "printer-resolution")) {
        ipp_res_t units = IPP_RES_PER_INCH;
        int y = 0;
        int x = ippGetResolution(res, 0, &y, &units);
        if (units == IPP_RES_PER_CM) x = int(x * 2.54 + 0.5), y = int(y * 2.54 + 0.5);
        if (x > 0 && y > 0) info->dpi_x = x, info->dpi_y = y;
    }
    return 0;
}

std::string prn_raw_default_queue()
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    std::string name = dest && dest->name ? utf8_to_cp1252(dest->name) : std::string();
    if (dest) cupsFreeDests(1, dest);
    return name;
}
