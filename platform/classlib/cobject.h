// The small class base that the program's own classes stand on: run-time
// class information kept under each class's name, a polymorphic root with a
// virtual destructor, and an array of pointers to such objects.
//
// Only what those classes need is here; the array does not own what it
// points to (a derived class may).
#pragma once

#include <vector>

// The run-time information of one class: its name and its base.
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;

    // True when this class is `base` or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

// Declares and defines the run-time class of a class derived from CObject.
#define DECLARE_RUNTIME_CLASS(name)                                                                                    \
  public:                                                                                                              \
    static const CRuntimeClass class##name;                                                                            \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_RUNTIME_CLASS(name, base)                                                                            \
    const CRuntimeClass name::class##name = {#name, &base::class##base};                                               \
    const CRuntimeClass* name::GetRuntimeClass() const                                                                 \
    {                                                                                                                  \
        return &name::class##name;                                                                                     \
    }

class CObject {
  public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const;

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

  protected:
    CObject() = default;
};

// A growable array of CObject pointers, index 0 first. Out-of-range reads
// give null; out-of-range removals do nothing. Growing answers false when
// memory runs out (the array is then unchanged).
class CObArray : public CObject {
    DECLARE_RUNTIME_CLASS(CObArray)

  public:
    CObArray() = default;

    int GetSize() const { return static_cast<int>(m_data.size()); }
    CObject* GetAt(int index) const;
    void SetAt(int index, CObject* obj);
    bool InsertAt(int index, CObject* obj);
    // Appends; the new index, or -1 when memory runs out.
    int Add(CObject* obj);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_data.clear(); }

  private:
    std::vector<CObject*> m_data;
};
