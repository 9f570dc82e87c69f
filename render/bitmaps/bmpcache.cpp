/*
 * Keeps BMP file images in memory under a string key, so that a picture can be made again from the
 * stored bytes. One cache and one settings record are shared by all functions: bmp_cache_init
 * creates both and bmp_cache_exit drops them, and in between a put reserves a block and saves the
 * image into it, while a get builds a new image handle from it. Without a prior init, lookups find
 * nothing and puts are refused. The object functions at the end only derive the key from a
 * document object and pass it on.
 */
#include "render/bitmaps/bmpcache.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "document/object.h"
#include "render/bitmaps/cachearray.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

namespace {

struct BitmapCacheSettings {
    int32_t max_entries;
    int32_t max_size;
    int32_t use;
};

CCacheArray* cache = nullptr;
BitmapCacheSettings* settings = nullptr;

// The key table asks for the record through this function because each init allocates a new one; a
// stored pointer would go stale.
void* settings_record()
{
    return settings;
}

// The limits are only read; the switch is written back at once.
const IniKey cache_keys[] = {
    ini_int("BMPCACHE_MAXSIZE", INI_FIELD(BitmapCacheSettings, max_size), 800000000, INI_READ_ONLY),
    ini_int("BMPCACHE_MAXENTRIES", INI_FIELD(BitmapCacheSettings, max_entries), 200, INI_READ_ONLY),
    ini_switch("BMPCACHE_USE", INI_FIELD(BitmapCacheSettings, use), 1),
};
const IniTable cache_table = ini_table(cache_keys, settings_record);

// Works with either pointer null, so init uses it both to clear an earlier cache and to undo a
// half-finished start.
void drop_all()
{
    if (cache) {
        for (int i = cache->GetSize() - 1; i >= 0; i--)
            if (CCacheElementBase* e = cache->GetAt(i)) e->FreeData();
        delete cache;
        cache = nullptr;
    }
    delete settings;
    settings = nullptr;
}

CCacheElementBase* newest_of(const char* key)
{
    if (!cache || !key) return nullptr;
    return cache->FindByName(key);
}

}  // namespace

int bmp_cache_init()
{
    drop_all();
    cache = new (std::nothrow) CCacheArray();
    if (!cache) return -10;
    // The values follow the order of the struct's fields, entries before size, which is not the
    // order of the key table.
    settings = new (std::nothrow) BitmapCacheSettings{200, 800000000, 1};
    if (!settings) {
        drop_all();
        return -20;
    }
    const IniTable* tables[] = {&cache_table};
    // The settings must be loaded before the limits are handed to the cache below, or it would
    // keep the defaults.
    ini_load_keys(app_settings_section(), tables, 1, 0);
    ini_save_keys(app_settings_section(), tables, 1, 0);
    cache->SetMaxSize(settings->max_size);
    cache->SetMaxEntries(settings->max_entries);
    return 0;
}

int bmp_cache_exit()
{
    drop_all();
    return 0;
}

int bmp_cache_enabled()
{
    return settings ? settings->use : 0;
}

int bmp_cache_count()
{
    return cache ? cache->GetSize() : 0;
}

int64_t bmp_cache_total()
{
    return cache ? cache->GetTotalSize() : 0;
}

// Returns the entry's own block of `size` bytes for the caller to fill. The cache keeps ownership,
// so the pointer must not be used after the entry is evicted or removed. Afterwards the count is
// below max_entries, so a limit of 200 leaves at most 199 entries, and the total is below max_size
// unless a single entry is left.
void* bmp_cache_new_entry(const char* key, int size)
{
    if (!cache || !settings || !settings->use || !key || size <= 0) return nullptr;
    // an entry that the eviction below would have to remove itself is
    // refused before it is made
    if (size >= settings->max_size || settings->max_entries <= 1) return nullptr;
    auto* e = new (std::nothrow) CCacheElementBase(size, true);
    if (!e) return nullptr;
    // An element without its block is useless to callers and is deleted before the cache learns of
    // it.
    if (!e->GetData()) {
        delete e;
        return nullptr;
    }
    e->SetName(key);
    int before = cache->GetSize();
    cache->Add(e);
    if (cache->GetSize() == before && cache->GetAt(0) != e) return nullptr;  // not inserted (deleted)
    while (cache->GetSize() >= settings->max_entries) cache->EvictOldest();
    while (cache->GetTotalSize() >= settings->max_size && cache->GetSize() > 1) cache->EvictOldest();
    return e->GetData();
}

int32_t bmp_cache_put(const char* key, ImageHandle image)
{
    if (image < 0) return -1;
    // The sum is made in 64 bits and tested before the cast, as bmp_cache_new_entry takes an int.
    int64_t size = bmp_dib_size(image) + BMPCACHE_SLACK;
    if (size > INT32_MAX) return -1;
    auto* block = static_cast<uint8_t*>(bmp_cache_new_entry(key, int(size)));
    if (!block) return -1;
    // a CMYK image is kept as its RGB copy (a BMP file image has no CMYK)
    ImageHandle rgb = bmp_bits(image) == 32 ? bmp_cmyk_to_rgb(image) : -1;
    int saved = IMG_save_bitmap_mem(rgb >= 0 ? rgb : image, block, size_t(size), 1);
    bmp_free(rgb);
    // The entry is already in the cache when saving fails, so it has to be taken out again.
    // Comparing the block makes sure that the element at index 0 is the one just made.
    if (saved <= 0) {
        // no empty entry is left to be found by a lookup
        if (CCacheElementBase* e = cache->GetAt(0); e && e->GetData() == block) cache->RemoveAt(0);
        return -1;
    }
    // A success returns the number of entries, not an index or a handle.
    return cache->GetSize();
}

// The block still belongs to the cache. The use switch is not tested here; it stops new entries in
// bmp_cache_new_entry.
void* bmp_cache_find(const char* key)
{
    if (!settings) return nullptr;
    CCacheElementBase* e = newest_of(key);
    if (!e) return nullptr;
    e->Touch();
    return e->GetData();
}

ImageHandle bmp_cache_get(const char* key)
{
    if (!settings) return -1;
    CCacheElementBase* e = newest_of(key);
    if (!e || !e->GetData()) return -1;
    e->Touch();
    ImageHandle image = IMG_create_handle(static_cast<const uint8_t*>(e->GetData()), size_t(e->GetSize()));
    // Every negative result is folded into -1, the same answer as for a key that is not found.
    return image < 0 ? -1 : image;
}

// An unknown key also gives 0; the negative results mean that the cache or its settings do not
// exist.
int bmp_cache_remove(const char* key)
{
    if (!cache) return -10;
    if (!settings) return -20;
    if (CCacheElementBase* e = newest_of(key)) cache->Remove(e);
    return 0;
}

void* bmp_cache_data_at(int index)
{
    if (!cache) return nullptr;
    CCacheElementBase* e = cache->GetAt(index);
    if (!e) return nullptr;
    e->Touch();
    return e->GetData();
}

int bmp_cache_has_id(uintptr_t id)
{
    if (!cache) return -10;
    if (!settings) return -20;
    // Here 0 means found, and -20 stands for an unknown id as well as for missing settings.
    return cache->FindById(id) ? 0 : -20;
}

// ---------------------------------------------------------------- object keys

namespace {

// The lengths are bounded by the arrays, which may be filled without a closing zero. Directory
// "a/b" and name "c.bmp" give "a/b/c.bmp"; an empty directory gives the name alone, without a
// slash.
std::string bitmap_key(const DocObject* obj)
{
    std::string dir(obj->tail.bmp.dir, strnlen(obj->tail.bmp.dir, sizeof(obj->tail.bmp.dir)));
    std::string name(obj->name, strnlen(obj->name, sizeof(obj->name)));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name;
}

}  // namespace

int32_t bmp_key_get_image(DocObject* obj)
{
    if (!obj) return -1;
    // The temporary string lives until the call returns, so the key pointer is valid for the whole
    // lookup.
    return bmp_cache_get(bitmap_key(obj).c_str());
}

int32_t bmp_key_put_image(DocObject* obj, int32_t image)
{
    if (!obj) return -1;
    // The key is built by the same function as in bmp_key_get_image; a different form here would
    // make stored images impossible to find.
    return bmp_cache_put(bitmap_key(obj).c_str(), image);
}
