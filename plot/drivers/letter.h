// The letter-command writers (languages 13, 18 and 24). The
// registration-mark writer of language 43 shares the area query and the
// feed of language 13; the plain point writer of language 35 the feed of
// language 18.
#pragma once

#include "geometry/geom.h"

#include <cstdint>

struct DocContext;

int16_t drv13_query_area(DRect* out);
int32_t drv13_segment_end(DocContext* ctx, int32_t column, int32_t row, double feed);
int32_t drv18_segment_end(DocContext* ctx, int32_t column, int32_t row, double feed);
