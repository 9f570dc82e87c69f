// The readers of plotter answers on arbitrary lines: the six-byte packet
// writers' area answer (decoded alone and through the area query of both
// languages, the lines coming from a port that answers with the input),
// and the acknowledged line writer's answer bytes.
#include "platform/toolkit/headless.h"
#include "plot/driver.h"
#include "plot/drivers/ackline.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/packet6.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/port.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_input;
size_t g_at = 0;

int fake_open(PortChannel* ch, int32_t, int32_t)
{
    ch->handle = 1;
    return 0;
}
PortChannel* fake_close(PortChannel* ch)
{
    ch->handle = -1;
    return ch;
}
void fake_purge(PortChannel*) {}
// The next line of the input, up to and including a carriage return.
int16_t fake_read_line(PortChannel*, char* buffer)
{
    if (g_at >= g_input.size()) return 0;
    size_t end = g_input.find('\r', g_at);
    end = end == std::string::npos ? g_input.size() : end + 1;
    const size_t n = std::min(end - g_at, size_t(PORT_ANSWER_MAX - 1));
    std::memcpy(buffer, g_input.data() + g_at, n);
    buffer[n] = 0;
    g_at = end;
    return 1;
}
int sink(PortChannel*, const char*, int32_t length)
{
    return length ? length : 1;
}

void setup()
{
    static bool done = false;
    if (done) return;
    done = true;
    xvt_headless_open(1280, 800);
    plot_job().desc.resolution = 40;
    plot_job().desc.height = 600;
    plot_job().settings.width = 500;
    plot_job().settings.height = 700;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    const char* line = reinterpret_cast<const char*>(data);
    uint16_t a = 0, b = 0;
    if (packet6_decode_area(line, int(std::min(size, size_t(1) << 20)), &a, &b) != (size >= 10)) std::abort();
    for (size_t i = 0; i < size; ++i)
        if (ackline_answer(line[i]) < ACKLINE_NONE || ackline_answer(line[i]) > ACKLINE_NAK) std::abort();
    for (int language : {9, 15}) {
        g_input.assign(line, size);
        g_at = 0;
        plot_job().hooks = PlotDriverHooks{};
        plot_job().hooks.drv_send = sink;
        plot_job().port_io = PortIoHooks{};
        plot_job().port_io.open = fake_open;
        plot_job().port_io.close = fake_close;
        plot_job().port_io.purge_input = fake_purge;
        plot_job().port_io.read_line = fake_read_line;
        const PlotLanguage* row = drv_find_language(language, nullptr);
        DRect area{};
        if (!row || row->hooks.drv_query_area(&area) != 1) std::abort();
        for (double v : {area.top, area.left, area.bottom, area.right})
            if (!std::isfinite(v)) std::abort();
        xvt_headless_clear_shown();
    }
    return 0;
}
