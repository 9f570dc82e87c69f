/*
 * Stores owned rectangles by index; slots skipped while growing stay null, so GetAt can return
 * null within range.
 */
#include "core/docrect.h"

#include <stdexcept>

void CDocRectArray::SetAtGrow(int index, CDocRect* r)
{
    if (index < 0) throw std::out_of_range("CDocRectArray::SetAtGrow");
    if (size_t(index) >= items.size()) items.resize(size_t(index) + 1, nullptr);
    // Putting back the pointer the slot already holds must not delete it.
    if (items[size_t(index)] != r) delete items[size_t(index)];
    items[size_t(index)] = r;
}

CDocRect* CDocRectArray::GetAt(int index) const
{
    if (index < 0 || size_t(index) >= items.size()) throw std::out_of_range("CDocRectArray::GetAt");
    return items[size_t(index)];
}

void CDocRectArray::RemoveAll()
{
    for (CDocRect* r : items) delete r;
    items.clear();
}
