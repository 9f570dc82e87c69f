/*
 * Keeps finished images in one CCacheArray and the limits in a separate settings record, both made
 * by the init call and deleted by the exit. An image is found by the addresses of its context and
 * object, so an entry must be removed before either address can come to stand for something else.
 * Callers get raw pointers into an entry's block, which hold only as long as the array keeps that
 * entry. Several calls test for the array and the settings separately, because a failed init can
 * leave the first without the second.
 */
#include "render/vcache_store.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "render/bitmaps/cachearray.h"

#include <cstdint>
#include <new>

namespace {

struct StoreSettings {
    int32_t max_entries;
    int32_t max_size;
    int32_t draw_point_limit;
    int32_t use;
};

CCacheArray* g_array = nullptr;
StoreSettings* g_settings = nullptr;

void* settings_record()
{
    return g_settings;
}

// The limits are only read; the switch is written back as it was read.
const IniKey store_keys[] = {
    ini_int("VIEWCACHE_MAXENTRIES", INI_FIELD(StoreSettings, max_entries), CACHE_DEFAULT_MAX_ENTRIES, INI_READ_ONLY),
    ini_int("VIEWCACHE_MAXSIZE", INI_FIELD(StoreSettings, max_size), CACHE_DEFAULT_MAX_SIZE, INI_READ_ONLY),
    ini_int("VIEWCACHE_DRAWPOINTLIMIT", INI_FIELD(StoreSettings, draw_point_limit), 10000, INI_READ_ONLY),
    ini_int("VIEWCACHE_USE", INI_FIELD(StoreSettings, use), 0),
};
const IniTable store_table = ini_table(store_keys, settings_record);

CacheKey key(const void* p)
{
    return reinterpret_cast<CacheKey>(p);
}

}  // namespace

int vcache_store_init()
{
    delete g_array;
    g_array = nullptr;
    delete g_settings;
    g_settings = nullptr;

    g_array = new (std::nothrow) CCacheArray();
    if (!g_array) return -10;
    g_settings = new (std::nothrow) StoreSettings{};
    if (!g_settings) return -20;

    StoreSettings& s = *g_settings;
    const IniTable* tables[] = {&store_table};
    ini_load_keys(app_settings_section(), tables, 1, 0);
    // Saved before the switch is normalised, so a value such as 5 goes back as 5 and only the copy
    // in memory becomes 1.
    ini_save_keys(app_settings_section(), tables, 1, 0);
    s.use = s.use > 0 ? 1 : 0;
    g_array->SetMaxSize(s.max_size);
    g_array->SetMaxEntries(s.max_entries);
    return 0;
}

int vcache_store_exit()
{
    delete g_array;
    g_array = nullptr;
    delete g_settings;
    g_settings = nullptr;
    return 0;
}

int vcache_store_enabled()
{
    return g_settings ? g_settings->use : 0;
}

int vcache_store_point_limit()
{
    if (!g_array) return -10;
    if (!g_settings) return -20;
    return g_settings->draw_point_limit;
}

int vcache_store_check(DocContext* doc, DocObject* obj)
{
    if (!g_array) return -10;
    return g_array->FindByKeys(key(doc), key(obj)) ? 0 : -20;
}

void* vcache_store_find(DocContext* doc, DocObject* obj)
{
    if (!g_array) return nullptr;
    CCacheElementBase* e = g_array->FindByKeys(key(doc), key(obj));
    return e ? e->GetData() : nullptr;
}

int vcache_store_find_size(DocContext* doc, DocObject* obj)
{
    if (!g_array) return 0;
    CCacheElementBase* e = g_array->FindByKeys(key(doc), key(obj));
    return e ? e->GetSize() : 0;
}

void* vcache_store_add(DocContext* doc, DocObject* obj, int size)
{
    if (!g_array || !g_settings || !g_settings->use) return nullptr;
    auto* e = new (std::nothrow) CCacheElementBase(size, false);
    if (!e) return nullptr;
    // An element whose block could not be had is dropped here and never reaches the array.
    if (!e->GetData()) {
        delete e;
        return nullptr;
    }
    e->SetKeys(key(doc), key(obj));
    // Fetched before Add, which may delete the element; afterwards only the pointer's value is
    // compared.
    void* data = e->GetData();
    g_array->Add(e);
    // Add deletes an element it could not insert; one it inserted is first.
    return g_array->GetAt(0) == e ? data : nullptr;
}

int vcache_store_remove(DocContext* doc, DocObject* obj)
{
    if (!g_array) return -10;
    if (!g_settings) return -20;
    if (CCacheElementBase* e = g_array->FindByKeys(key(doc), key(obj))) g_array->Remove(e);
    return 0;
}
