// A table from 32-bit ids to small values, for work that looks up many
// objects by id at once (reading a document, linking its pairs): open
// addressing in one array, so filling it allocates only while it grows and
// nothing per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <class V>
class IdTable {
  public:
    explicit IdTable(size_t expected = 0) { rehash(capacity_for(expected)); }

    size_t size() const { return used_; }

    // The value of id; null when id is not in the table.
    V* find(int32_t id)
    {
        Slot& s = slots_[probe(id)];
        return s.full ? &s.value : nullptr;
    }
    const V* find(int32_t id) const
    {
        const Slot& s = slots_[probe(id)];
        return s.full ? &s.value : nullptr;
    }

    // The value of id, value-initialised when id is new (then *made is
    // true).
    V& at(int32_t id, bool* made = nullptr)
    {
        size_t i = probe(id);
        const bool fresh = !slots_[i].full;
        if (fresh) {
            if (2 * (used_ + 1) > slots_.size()) {
                rehash(2 * slots_.size());
                i = probe(id);
            }
            slots_[i] = Slot{id, true, V{}};
            ++used_;
        }
        if (made) *made = fresh;
        return slots_[i].value;
    }

  private:
    struct Slot {
        int32_t id = 0;
        bool full = false;
        V value{};
    };

    static size_t capacity_for(size_t expected)
    {
        size_t n = 16;
        while (n < 2 * expected) n *= 2;
        return n;
    }

    // The slot of id, or the empty slot where it would go.
    size_t probe(int32_t id) const
    {
        const size_t mask = slots_.size() - 1;
        // The high bits of the product spread ids of any stride.
        size_t i = size_t(uint64_t(uint32_t(id) * 0x9E3779B1u) * slots_.size() >> 32);
        while (slots_[i].full && slots_[i].id != id) i = (i + 1) & mask;
        return i;
    }

    void rehash(size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(capacity, Slot{});
        for (const Slot& s : old)
            if (s.full) slots_[probe(s.id)] = s;
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};
