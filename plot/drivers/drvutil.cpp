#include "plot/drivers/drvutil.h"

#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"

int drv_send_desc(const char* s)
{
    const int n = drv_str_len(s);
    if (n <= 0 || !drv_hooks.drv_send) return 0;
    return drv_hooks.drv_send(&plot_settings.port, s, n);
}
