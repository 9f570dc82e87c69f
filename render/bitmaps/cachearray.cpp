/*
 * Holds heap blocks in elements and keeps them in an array, newest first, with a running total of
 * their sizes. Add checks both limits, lets EvictOldest make room through RemoveAt, then stamps
 * and inserts the element, so insertions and removals adjust the same total. The lookups walk from
 * index 0 and leave the stamps alone; a caller that wants an element to count as recently used
 * calls Touch on it.
 */
#include "render/bitmaps/cachearray.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

static CacheClock g_clock = nullptr;

void cache_set_clock(CacheClock clock)
{
    g_clock = clock;
}

int64_t cache_now()
{
    return g_clock ? g_clock() : static_cast<int64_t>(std::time(nullptr));
}

// A sum of sizes kept in 32 bits: never below 0, never wrapped.
static int32_t clamp_total(int64_t v)
{
    // Possible because Allocate on an element already in the array changes its size without
    // telling the array, so more may be subtracted than was added.
    if (v < 0) return 0;
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// ---------------------------------------------------------------- elements

IMPLEMENT_RUNTIME_CLASS(CCacheElementBase, CObject)

CCacheElementBase::CCacheElementBase() : m_time(cache_now()) {}

CCacheElementBase::CCacheElementBase(int size, bool global) : CCacheElementBase()
{
    Allocate(size, global);
}

CCacheElementBase::~CCacheElementBase()
{
    FreeData();
}

bool CCacheElementBase::MatchKeys(CacheKey key1, CacheKey key2) const
{
    return key1 == m_key1 && key2 == m_key2;
}

bool CCacheElementBase::MatchId(CacheKey id) const
{
    return id == m_key1;
}

bool CCacheElementBase::MatchName(const char* text) const
{
    return text && m_name == text;
}

int CCacheElementBase::Allocate(int size, bool global)
{
    FreeData();
    // FreeData has just set the size to 0, so 0 is returned here.
    if (size <= 0) return m_size;
    m_data = std::calloc(static_cast<size_t>(size), 1);
    if (!m_data) return 0;
    m_size = size;
    m_global = global ? 1 : 0;
    return m_size;
}

int CCacheElementBase::FreeData()
{
    std::free(m_data);
    m_data = nullptr;
    m_global = 0;
    m_size = 0;
    return 0;
}

void CCacheElementBase::SetName(const char* text)
{
    m_name = text ? text : "";
}

void CCacheElementBase::SetKeys(CacheKey key1, CacheKey key2)
{
    m_key1 = key1;
    m_key2 = key2;
}

// ------------------------------------------------------------------- array

IMPLEMENT_RUNTIME_CLASS(CCacheArray, CObArray)

CCacheArray::CCacheArray() = default;

CCacheArray::~CCacheArray()
{
    CCacheArray::RemoveAll();
}

int CCacheArray::Add(CCacheElementBase* element)
{
    if (!element) return GetSize();
    const int64_t total = int64_t(m_totalSize) + element->GetSize();
    // Exactly reaching a limit is allowed: with a maximum of 100 bytes and 90 held, 10 more fit,
    // while 20 more evict one element. The sums are 64-bit so that they cannot overflow before the
    // comparison.
    if (total > m_maxSize || int64_t(GetSize()) + 1 > m_maxEntries) EvictOldest();
    element->m_time = cache_now();
    if (!InsertAt(0, element)) {
        // The array took ownership at the call, so the caller must not use the element after a
        // failed insertion either.
        delete element;
        return GetSize();
    }
    m_totalSize = clamp_total(int64_t(m_totalSize) + element->GetSize());
    return GetSize();
}

CCacheElementBase* CCacheArray::GetAt(int index) const
{
    return static_cast<CCacheElementBase*>(CObArray::GetAt(index));
}

int CCacheArray::Remove(CCacheElementBase* element)
{
    if (!element) return GetSize();
    for (int i = 0; i < GetSize(); ++i) {
        if (GetAt(i) == element) return RemoveAt(i);
    }
    return GetSize();
}

int CCacheArray::RemoveAt(int index)
{
    if (index < 0 || index >= GetSize()) return GetSize();
    if (CCacheElementBase* e = GetAt(index)) {
        // The size has to be read before the element is deleted.
        m_totalSize = clamp_total(int64_t(m_totalSize) - e->GetSize());
        delete e;
    }
    CObArray::RemoveAt(index);
    return GetSize();
}

int CCacheArray::RemoveAll()
{
    for (int i = 0; i < GetSize(); ++i) delete GetAt(i);
    CObArray::RemoveAll();
    m_totalSize = 0;
    return 0;
}

int CCacheArray::EvictOldest()
{
    int oldest = -1;
    int64_t stamp = 0;
    for (int i = 0; i < GetSize(); ++i) {
        const CCacheElementBase* e = GetAt(i);
        if (!e) continue;
        // Stamps count whole seconds, so ties are common. Taking equal ones too moves the choice
        // towards the end: stamps 5, 3, 3 evict index 2, which was added before index 1.
        if (oldest < 0 || e->GetTimeStamp() <= stamp) {
            oldest = i;
            stamp = e->GetTimeStamp();
        }
    }
    if (oldest < 0) return GetSize();
    return RemoveAt(oldest);
}

CCacheElementBase* CCacheArray::FindByKeys(CacheKey key1, CacheKey key2) const
{
    // New elements have both keys 0, so a search for 0 would hit elements whose keys were not set.
    if (key1 == 0 || key2 == 0) return nullptr;
    for (int i = 0; i < GetSize(); ++i) {
        CCacheElementBase* e = GetAt(i);
        if (e && e->MatchKeys(key1, key2)) return e;
    }
    return nullptr;
}

CCacheElementBase* CCacheArray::FindById(CacheKey id) const
{
    if (id == 0) return nullptr;
    for (int i = 0; i < GetSize(); ++i) {
        CCacheElementBase* e = GetAt(i);
        if (e && e->MatchId(id)) return e;
    }
    return nullptr;
}

CCacheElementBase* CCacheArray::FindByName(const char* text) const
{
    if (!text || !*text) return nullptr;
    for (int i = 0; i < GetSize(); ++i) {
        CCacheElementBase* e = GetAt(i);
        if (e && e->MatchName(text)) return e;
    }
    return nullptr;
}
