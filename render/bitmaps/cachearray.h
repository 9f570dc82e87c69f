// The cache array: an in-memory cache of byte blocks limited in total size
// and in number of entries, on which the view cache store and the bitmap
// cache keep their images. Each entry is a CCacheElementBase with a data
// block, a text key, two pointer-sized keys and a time stamp; when an
// addition would pass a limit the array evicts the entry with the oldest
// stamp.
//
// Ownership: an element handed to CCacheArray::Add belongs to the array;
// removal, eviction and the array's destructor delete it. A pointer to an
// element or its data stays valid only until the next call that may remove
// or evict.
//
// Time stamps are seconds since 1970 and come from a clock that tests may
// replace (cache_set_clock). User-interface thread only.
#pragma once

#include "platform/classlib/cobject.h"

#include <cstdint>
#include <string>

// Keys are wide enough for a pointer: the view cache store keeps its
// document and object there.
using CacheKey = uintptr_t;
// Seconds since 1970.
using CacheClock = int64_t (*)();

// Replaces the clock of all cache arrays; null restores the system clock.
void cache_set_clock(CacheClock clock);
int64_t cache_now();

constexpr int32_t CACHE_DEFAULT_MAX_SIZE = 100000000;
constexpr int32_t CACHE_DEFAULT_MAX_ENTRIES = 200;

class CCacheElementBase : public CObject {
    DECLARE_RUNTIME_CLASS(CCacheElementBase)

  public:
    // Size 0, no data, keys 0, empty name, stamp now.
    CCacheElementBase();
    // The same, then Allocate(size, global).
    CCacheElementBase(int size, bool global);
    ~CCacheElementBase() override;

    virtual bool MatchKeys(CacheKey key1, CacheKey key2) const;
    virtual bool MatchId(CacheKey id) const;
    // Exact byte comparison of the name.
    virtual bool MatchName(const char* text) const;

    // Frees the old block; for a size above 0 allocates a zero-filled one.
    // Both memory kinds come from the heap; the flag only records which
    // was asked for. The size allocated, 0 when none (or it failed).
    int Allocate(int size, bool global);
    // Frees the block, clears the global flag; 0.
    int FreeData();

    void* GetData() const { return m_data; }
    int GetSize() const { return m_size; }
    int64_t GetTimeStamp() const { return m_time; }
    bool IsGlobal() const { return m_global != 0; }
    CacheKey GetKey1() const { return m_key1; }
    CacheKey GetKey2() const { return m_key2; }
    const char* GetName() const { return m_name.c_str(); }

    void Touch() { m_time = cache_now(); }
    void SetName(const char* text);
    void SetKeys(CacheKey key1, CacheKey key2);

  private:
    friend class CCacheArray;
    int32_t m_size = 0;
    int64_t m_time = 0;
    void* m_data = nullptr;
    CacheKey m_key1 = 0;
    CacheKey m_key2 = 0;
    std::string m_name;
    uint8_t m_global = 0;
};

// The array; index 0 holds the element added last.
class CCacheArray : public CObArray {
    DECLARE_RUNTIME_CLASS(CCacheArray)

  public:
    // Empty; at most 200 entries and 100,000,000 bytes.
    CCacheArray();
    ~CCacheArray() override;

    // Evicts the oldest element once when the element would pass a limit,
    // stamps it, counts its size and inserts it at index 0. The count
    // afterwards. An element that cannot be inserted for want of memory is
    // deleted, and the count is unchanged.
    virtual int Add(CCacheElementBase* element);
    // Null for an index out of range.
    virtual CCacheElementBase* GetAt(int index) const;
    // Removes that very element (first hit from index 0); the count.
    virtual int Remove(CCacheElementBase* element);
    // Subtracts the element's size from the total (not below 0), deletes it
    // and removes its slot; an index out of range changes nothing. The count.
    virtual int RemoveAt(int index);
    // Deletes every element; 0.
    virtual int RemoveAll();
    // Removes the element with the smallest stamp (among equal stamps the
    // one nearest the end, added earliest); the count.
    virtual int EvictOldest();
    // Null when a key is 0; else the first element matching from index 0.
    virtual CCacheElementBase* FindByKeys(CacheKey key1, CacheKey key2) const;
    virtual CCacheElementBase* FindById(CacheKey id) const;
    // Null for a null or empty text.
    virtual CCacheElementBase* FindByName(const char* text) const;

    void SetMaxSize(int size) { m_maxSize = size; }
    void SetMaxEntries(int entries) { m_maxEntries = entries; }
    int GetMaxSize() const { return m_maxSize; }
    int GetMaxEntries() const { return m_maxEntries; }
    int GetTotalSize() const { return m_totalSize; }
    void SetTotalSize(int size) { m_totalSize = size; }

  private:
    int32_t m_maxSize = CACHE_DEFAULT_MAX_SIZE;
    int32_t m_totalSize = 0;
    int32_t m_maxEntries = CACHE_DEFAULT_MAX_ENTRIES;
};
