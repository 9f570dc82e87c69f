/*
 * Answers run-time type questions by following static class records from an object's own class
 * towards the root, and edits an array of object pointers within its bounds.
 */
#include "platform/classlib/cobject.h"

#include <cstddef>
#include <new>

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Classes match by the address of their record, not by name; the root's null base ends the
    // walk.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

bool CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return cls && GetRuntimeClass()->IsDerivedFrom(cls);
}

IMPLEMENT_RUNTIME_CLASS(CObArray, CObject)

CObject* CObArray::GetAt(int index) const
{
    if (index < 0 || index >= GetSize()) return nullptr;
    return m_data[static_cast<std::size_t>(index)];
}

void CObArray::SetAt(int index, CObject* obj)
{
    if (index >= 0 && index < GetSize()) m_data[static_cast<std::size_t>(index)] = obj;
}

bool CObArray::InsertAt(int index, CObject* obj)
{
    if (index < 0) index = 0;
    if (index > GetSize()) index = GetSize();
    try {
        m_data.insert(m_data.begin() + index, obj);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int CObArray::Add(CObject* obj)
{
    // The second GetSize() runs after the insertion, so an array grown from 3 to 4 gives index 3.
    return InsertAt(GetSize(), obj) ? GetSize() - 1 : -1;
}

void CObArray::RemoveAt(int index, int count)
{
    if (index < 0 || index >= GetSize() || count <= 0) return;
    // Subtracting avoids overflow in index + count: size 5, index 3 and count INT_MAX remove 2.
    if (count > GetSize() - index) count = GetSize() - index;
    m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
}
