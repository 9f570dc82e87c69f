#include "plot/plotsel.h"

#include "core/dlg.h"
#include "core/pending.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/port.h"
#include "plot/sendfile.h"

namespace {

constexpr int STR_STILL_SENDING = 2116;
constexpr int STR_INTERRUPT = 2117;  // "Unterbrechen"
constexpr int STR_GO_ON = 2118;      // "Weitermachen"

bool is_open(const PortChannel& ch)
{
    return ch.handle >= 0;
}

}  // namespace

// Not built yet: the plotter selection and settings dialogs. Until they
// are, the settings dialog is never confirmed.
int plotter_settings_dialog(DocContext*)
{
    PENDING_COMPONENT("plotsel");
    return 0;
}

int16_t plot_query_still_sending(DocContext* ctx)
{
    PortChannel& plotter = plot_settings.port;
    if (!is_open(plotter) && !is_open(port_channels[PORT_CHANNEL_SENDER])) return 1;
    char text[256], go_on[256], stop[256];
    sys_load_string(STR_STILL_SENDING, text);
    sys_load_string(STR_GO_ON, go_on);
    sys_load_string(STR_INTERRUPT, stop);
    if (dlg_ask(go_on, stop, nullptr, "%s", text) != 1) return 0;
    if (is_open(plotter)) {
        if (port_io.abort_close)
            port_io.abort_close(&plotter, ctx);
        else
            port_abort_close(&plotter, ctx);
    } else {
        sendfile_stop();
    }
    return 1;
}
