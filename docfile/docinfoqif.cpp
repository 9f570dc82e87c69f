// The document info file (".QIF"): the inventory of the last collection as
// lines of Windows-1252 text, each ended by CR LF, fields separated by ";".
// The file is written whole beside its place and renamed over it, so a
// failed write leaves an older file as it was.
#include "docfile/docinfo.h"

#include "platform/os/osfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Appends one formatted piece; the formats are this module's own.
void put(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void put(std::string& out, const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    out.append(big.c_str(), static_cast<size_t>(n));
}

// A text field: in double quotes when it holds a ";".
void put_text(std::string& out, const char* text, const char* end)
{
    if (std::strchr(text, ';'))
        put(out, "\"%s\"%s", text, end);
    else
        put(out, "%s%s", text, end);
}

void put_info(std::string& out, const DocInfoState* s)
{
    put(out, "Info:\r\n");
    for (int i = 0; i < 8; ++i) {
        const char* t = s->info_texts ? s->info_texts[i] : nullptr;
        put(out, "%d;", i + 1);
        put_text(out, t ? t : "", "\r\n");
    }
}

void put_entry(std::string& out, const DocInfoState* s, const DocInfoEntry& e, int number)
{
    put(out, "%d;%d;%s;%.f;%.f;%s;%d;%d;", number, e.type, e.name, e.height / s->scale, e.width / s->scale,
        e.material.name, e.characters * s->copies, e.nonblank * s->copies);
    if (s->flags & DI_MEASURE) {
        put(out, "%.3f %s;", docinfo_cut_length(e), docinfo_length_unit().c_str());
        put(out, "%.3f %s;", docinfo_area(e), docinfo_area_unit().c_str());
    }
    put_text(out, e.text, "\r\n");
}

}  // namespace

int docinfo_write_qif(const char* path)
{
    const DocInfoState* s = docinfo_state();
    if (!s || !s->entries || s->entries->empty()) return -10;
    if (!path || !*path) return -20;
    std::string out;
    put(out, "DocInfo: %s\r\n", s->product);
    put(out, "Version: %s\r\n", s->version);
    put(out, "%s;%.f;%.f;%.f;%d\r\n", s->doc_name, s->page_height / s->scale, s->page_width / s->scale, s->scale,
        s->copies);
    if (s->flags & (DI_INFO | DI_ALL)) put_info(out, s);
    put(out, "Objects:\r\n");
    int number = 0;
    for (const DocInfoEntry& e : *s->entries) {
        ++number;
        if (docinfo_entry_listed(&e)) put_entry(out, s, e, number);
    }
    put(out, "End:\r\n");
    return os_replace_file(path, out.data(), out.size()) ? 0 : -20;
}
