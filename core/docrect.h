// The rectangle of one document object as the automatic arrangement hands
// it to the nesting and gets it back (and as the weeding lines keep it),
// and the array that owns such rectangles.
//
// Coordinates are millimetres; the class attaches no direction to them: the
// arrangement may fill them with an object's box in swapped axes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DocObject;

// Flags of a rectangle.
enum : int32_t {
    DOCRECT_MAY_TURN = 0x1,  // the object may be turned by 90 degrees (request)
    DOCRECT_TURNED = 0x2,    // the nesting placed it turned (result)
};

class CDocRect {
  public:
    CDocRect() = default;
    virtual ~CDocRect() = default;
    // Copies coordinates, object and id; the flags are not copied.
    CDocRect(const CDocRect& o) : left(o.left), right(o.right), bottom(o.bottom), top(o.top), object(o.object), id(o.id) {}
    CDocRect& operator=(const CDocRect& o)
    {
        left = o.left;
        right = o.right;
        bottom = o.bottom;
        top = o.top;
        object = o.object;
        id = o.id;
        return *this;
    }

    virtual void SetFlags(int32_t f) { flags = f; }
    virtual void SetId(int32_t i) { id = i; }
    virtual void SetDocObject(DocObject* o) { object = o; }
    virtual int32_t GetFlags() const { return flags; }
    virtual int32_t GetId() const { return id; }
    virtual DocObject* GetDocObject() const { return object; }

    void SetRect(double l, double r, double b, double t)
    {
        left = l;
        right = r;
        bottom = b;
        top = t;
    }
    double GetWidth() const { return right - left; }
    double GetHeight() const { return top - bottom; }
    void Offset(double dx, double dy)
    {
        left += dx;
        right += dx;
        bottom += dy;
        top += dy;
    }
    // The corner (left, bottom) lands on (x, y); the size stays.
    void MoveTo(double x, double y) { Offset(x - left, y - bottom); }

    int32_t flags = 0;
    double left = 0, right = 0, bottom = 0, top = 0;
    DocObject* object = nullptr;  // not owned
    int32_t id = 0;
};

// An array of rectangles that owns its elements: whoever adds one hands it
// over; destroying the array deletes every non-null element.
class CDocRectArray {
  public:
    CDocRectArray() = default;
    ~CDocRectArray() { RemoveAll(); }
    CDocRectArray(const CDocRectArray&) = delete;
    CDocRectArray& operator=(const CDocRectArray&) = delete;

    int GetSize() const { return int(items.size()); }
    // Grows the array to index + 1 when needed and puts r there (an element
    // it replaces is deleted).
    void SetAtGrow(int index, CDocRect* r);
    int Add(CDocRect* r)
    {
        SetAtGrow(GetSize(), r);
        return GetSize() - 1;
    }
    // The element at index; std::out_of_range below 0 or not below the size.
    CDocRect* GetAt(int index) const;
    // Deletes every element and empties the array.
    void RemoveAll();

  private:
    std::vector<CDocRect*> items;
};
