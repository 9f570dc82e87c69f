// The HPGL dialect hooks (languages 4, 6, 7, 8, 19, 37, 40, 42, 47, 49 and
// 50): media feeds, area queries, job starts and the speed hook of HPGL
// devices. The registration-mark writer of language 45 shares the feed
// and the area query of language 4.
#pragma once

#include "geometry/geom.h"

#include <cstdint>

struct DocContext;

int16_t drv4_query_area(DRect* out);
int32_t drv4_segment_end(DocContext* ctx, int32_t column, int32_t row, double feed);
