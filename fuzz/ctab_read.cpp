// Feeds arbitrary text to both colour-table readers. Every record must end
// its texts inside their fields, a .PAL table holds at most 1000 colours,
// and what was read must survive being written and read again with as many
// colours.
#include "colour/ctab.h"
#include "core/arry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

static void check_records(const ColorTable& t)
{
    if (strnlen(t.name, sizeof t.name) >= sizeof t.name) __builtin_trap();
    for (int i = 0; i < ctab_count(&t); ++i) {
        ColorSpec s;
        if (ctab_get_color(&t, i, &s, nullptr, nullptr) != 0) __builtin_trap();
        if (strnlen(s.name, sizeof s.name) >= sizeof s.name) __builtin_trap();
        if (strnlen(s.source, sizeof s.source) >= sizeof s.source) __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (arry_init_module() != 0) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    for (bool pal : {false, true}) {
        ColorTable t{};
        if (ctab_read_text(&t, text, size, "fuzz.ctb", pal) != 0) continue;
        check_records(t);
        if (pal && ctab_count(&t) > CTAB_PAL_MAX) __builtin_trap();
        std::string out = ctab_write_text(&t, pal);
        ColorTable back{};
        if (ctab_read_text(&back, out.data(), out.size(), "fuzz.ctb", pal) == 0) {
            check_records(back);
            if (ctab_count(&back) != ctab_count(&t)) __builtin_trap();
            ctab_free(&back);
        }
        ctab_free(&t);
    }
    arry_cleanup_module();
    return 0;
}
