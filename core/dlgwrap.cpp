/*
 * Each function copies the caller's values into a dialog object, runs it modally and hands values
 * back only after OK, so a cancel leaves the caller's record unchanged.
 */
#include "core/dlgwrap.h"

#include "core/settingsdlg.h"

#include <algorithm>

int dlg_export_quality(int quality, long)
{
    CDlgExportQuality d(std::clamp(quality, 0, int(CDlgExportQuality::QUALITY_MAX)));
    if (!d.DoModal()) return -1;
    return d.quality;
}

int dlg_weeding_lines(WeedLinesSettings* s)
{
    if (!s) return -1;
    CDlgWeedingLines d;
    for (int i = 0; i < 4; ++i) d.check[i] = (s->weed_flags >> i) & 1;
    d.dist_all = s->dist_around_obj;
    d.dist_other = s->dist_per_obj;
    if (!d.DoModal()) return -1;
    // Bits above 0x8 survive: flags 0x13 with only check[2] set become 0x14.
    for (int i = 0; i < 4; ++i) {
        if (d.check[i])
            s->weed_flags |= int32_t(1) << i;
        else
            s->weed_flags &= ~(int32_t(1) << i);
    }
    s->dist_around_obj = d.dist_all;
    s->dist_per_obj = d.dist_other;
    return 0;
}

int dlg_kerf_start_options(DocContext* doc, KerfStartSettings* s)
{
    if (!doc) return -10;
    if (!s) return -20;
    CDlgKerfStartOptions d;
    d.SetOptions(s->flags, s->length, s->angle, s->min_distance);
    // Cancel also returns 0, so the result does not tell it from OK.
    if (d.DoModal()) d.GetOptions(&s->flags, &s->length, &s->angle, &s->min_distance);
    return 0;
}

