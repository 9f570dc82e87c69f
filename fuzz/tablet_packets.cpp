// Feeds arbitrary byte streams to the tablet's packet readers through a
// byte source of its own: the first byte picks the wire format and the
// five-button row, the rest is what the line delivers (a byte 0xFF stands
// for a read that times out). Whatever arrives, a reader reads no more than
// its poll, decodes only bytes it has read, and takes every button code
// from inside its tables: the codes it yields are those of the formats.
#include "tablet/tablet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0, g_at = 0;

int16_t fake_read(char* byte)
{
    if (g_at >= g_size) return 0;
    const uint8_t b = g_data[g_at++];
    if (b == 0xFF) return 0;
    *byte = char(b);
    return 1;
}
void fake_purge() {}
void fake_wait(int) {}

const TabletByteSource fake = {fake_read, fake_purge, fake_wait};

bool valid_button(TabletFormat f, int32_t b)
{
    switch (f) {
    case TABLET_FMT_KONTRON:
    case TABLET_FMT_ARISTO:
        return (b >= 0 && b <= 16) || b == 33 || b == 34;
    case TABLET_FMT_GTCO:
    case TABLET_FMT_SKETCH:
        return b >= 0 && b <= 16;
    case TABLET_FMT_SUMMA:
        return b >= 0 && b <= 127;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    tablet_set_byte_source(&fake);
    const TabletFormat format = TabletFormat(data[0] % 5);
    tablet_record().state.five_button = (data[0] >> 3) & 1;
    tablet_record().state.button = 0;
    g_data = data + 1;
    g_size = size - 1;
    g_at = 0;
    // Polls until the stream runs dry (three failed reads end a poll).
    for (int polls = 0; g_at < g_size && polls < 64; ++polls) {
        const size_t before = g_at;
        tablet_read_format(format);
        if (!valid_button(format, tablet_record().state.button)) std::abort();
        if (g_at == before) break;
    }
    tablet_set_byte_source(nullptr);
    return 0;
}
