// The readers of device answers on arbitrary bytes: the number reader, and
// the area queries of the HPGL dialects, the milling machines and the
// letter cutters with the device's answer lines taken from the input.
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/port.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;

int sink(PortChannel*, const char* data, int32_t length)
{
    return length ? int(length) : int(std::strlen(data));
}
int open_port(PortChannel* ch, int32_t, int32_t)
{
    ch->handle = 3;
    return 0;
}
PortChannel* close_port(PortChannel* ch)
{
    ch->handle = -1;
    return ch;
}
// The next line of the input as the device's answer (as the port layer
// delivers it: at most PORT_ANSWER_MAX - 1 bytes, zero-terminated).
int16_t read_line(PortChannel*, char* buffer)
{
    size_t n = 0;
    while (n < g_size && n < size_t(PORT_ANSWER_MAX - 1) && g_data[n] != '\n') ++n;
    std::memcpy(buffer, g_data, n);
    buffer[n] = 0;
    const size_t used = n < g_size ? n + 1 : n;
    g_data += used;
    g_size -= used;
    return 1;
}

bool sane(const DRect& r)
{
    return !std::isnan(r.top) && !std::isnan(r.left) && !std::isnan(r.bottom) && !std::isnan(r.right);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    double v[8] = {};
    if (drv_scan_numbers(text.c_str(), v, 8) > 8) std::abort();
    for (double d : v)
        if (!std::isfinite(d)) std::abort();

    plot_job().desc.resolution = 40;
    plot_job().desc.width = 600;
    plot_job().desc.height = 1000;
    plot_job().settings.width = 500;
    plot_job().settings.height = 700;
    plot_job().settings.options = PLOPT_CUT_OFF;
    plot_job().hooks.drv_send = sink;
    plot_job().port_io.open = open_port;
    plot_job().port_io.close = close_port;
    plot_job().port_io.read_line = read_line;
    for (int language : {3, 11, 17, 46, 4, 6, 8, 13}) {
        const PlotLanguage* row = drv_find_language(language, nullptr);
        if (!row || !row->hooks.drv_query_area) continue;
        g_data = data;
        g_size = size;
        DRect r{};
        row->hooks.drv_query_area(&r);
        if (!sane(r) || std::isnan(plot_job().params.area_extra)) std::abort();
    }
    return 0;
}
