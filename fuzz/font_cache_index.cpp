// Feeds arbitrary bytes to the reader of the font cache's index; every
// entry it keeps must name a file the cache itself could have made.
#include "core/list.h"
#include "fonts/fontcache.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = list_init_module() == 0;
    if (!ready) return 0;
    ListHeader* entries = list_new(sizeof(FontCacheEntry));
    if (!entries) return 0;
    font_cache_parse_index(data, size, entries);
    for (ListEntry* e = list_first(entries); e; e = list_next(e)) {
        const FontCacheEntry* c = static_cast<const FontCacheEntry*>(list_payload(e));
        if (std::strlen(c->file) != 8 || std::strspn(c->file, "0123456789") != 8) __builtin_trap();
    }
    list_free(entries);
    return 0;
}
