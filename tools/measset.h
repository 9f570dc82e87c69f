// Dimension lines: the set of one document window (CMeasurements), its
// elements, the pin points measuring mode snaps to, and the reader and
// writer of their stored form.
//
// Stored form (tools/measfile.cpp): the document record 0xE92E, a byte
// record whose body is the set version, a reserved word and the element
// list; the undo entries of action 73 hold the same body. Every length
// field counts the bytes after itself; a reader ends each list and each
// element at the end its length gives, so that longer records of later
// versions are stepped over.
//
// World values are millimetres (y up); the computed "pixel" fields are
// window pixels (y down), or world millimetres while the set is output to
// the plotter or printer (plotPass).
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct DocObject;
class ByteSource;
class ByteWriter;
struct MeasCanvas;

// Element flags.
enum : uint32_t {
    MEAS_SELECTED = 0x1,        // in the selection of measuring mode; never stored
    MEAS_NO_FLIP = 0x2,         // the line stays on its side of an object it is bound to
    MEAS_SCALE_PRINT = 0x4,     // "Beim Drucken mit Massstab skalieren"
    MEAS_SCALE_PLOT = 0x8,      // "Beim Plotten mit Massstab skalieren"
    MEAS_GEOMETRY_ONLY = 0x10,  // compute geometry and boxes, paint nothing (transient)
    MEAS_MANUAL_TEXT = 0x20,    // the label is the user's text
};
// Binding bits.
enum : uint32_t {
    MEAS_BOUND_START = 0x1,
    MEAS_BOUND_END = 0x2,
};
// Array flags.
enum : uint32_t {
    MEAS_ARRAY_NOT_OWNER = 0x1,  // the array does not delete its elements
};
// Drawing modes (the raster operations of the drawing).
enum : int {
    MEAS_DRAW_XOR = 10,   // rubber images, grips, marks: drawing twice erases
    MEAS_DRAW_COPY = 13,  // painting and output
};
// Grips.
enum : int {
    MEAS_GRIP_START = 0,
    MEAS_GRIP_END = 1,
    MEAS_GRIP_TEXT = 2,
    MEAS_GRIP_LINE = 3,
};

// Colours of a new element (toolkit colours).
constexpr COLOR MEAS_BLACK = 0x07000000;
constexpr COLOR MEAS_GREEN = 0x0200FF00;
// Half size of a grip square in pixels.
constexpr int MEAS_GRIP_HALF = 4;
// Snap radius of measuring mode in pixels.
constexpr double MEAS_SNAP_PIXELS = 4.0;

// Versions written.
constexpr int32_t MEAS_SET_VERSION = 1;
constexpr int32_t MEAS_LIST_VERSION = 1;
constexpr int32_t MEAS_ELEMENT_VERSION = 3;

// A pixel box; empty until a point is added.
struct MeasBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
    void add(double h, double v);
    void grow(double d);
    void add(const MeasBox& b);
    bool contains(double h, double v) const;
};

class CMeasurements;

class CMeasurementElement {
  public:
    explicit CMeasurementElement(const CMeasurements* defaults = nullptr);

    int32_t version = MEAS_ELEMENT_VERSION;
    uint32_t flags = 0;
    double textX = 0, textY = 0;
    double angle = 0;
    int32_t startObject = -1;
    int32_t endObject = -1;
    int32_t startPin = -1;
    int32_t endPin = -2;
    uint32_t binding = 0;
    double fontHeight = 3.0;
    int32_t reserved1 = 0;
    double textAngle = 0;
    COLOR textColor = MEAS_BLACK;
    int32_t reserved2 = 0, reserved3 = 0;
    COLOR lineColor = MEAS_BLACK;
    COLOR gripColor = MEAS_GREEN;
    int32_t reserved4 = 0;
    std::string fontName = "Arial";
    std::string text;
    double startX = 0, startY = 0;
    double endX = 0, endY = 0;
    double lineShift = 0;
    double arrowHeight = 3.0;
    double textShiftX = 0, textShiftY = 0;
    int32_t digits = 3;
    double textScreenX = 0, textScreenY = 0;
    double fontPixels = 0;
    double lineStartX = 0, lineStartY = 0, lineEndX = 0, lineEndY = 0;
    double pixelsPerMmX = 0, pixelsPerMmY = 0;
    DocContext* context = nullptr;
    CMeasurements* owner = nullptr;
    MeasBox screenBox;
    MeasBox textBox;
    int32_t startGrip[2] = {0, 0};
    int32_t endGrip[2] = {0, 0};
    int32_t textGrip[2] = {0, 0};
    int32_t lineGrip[2] = {0, 0};
    int32_t reserved5 = 0;
    int32_t reserved6 = 0, reserved7 = 0, reserved8 = 0, reserved9 = 0;
    double extensionOvershoot = 3.0;
    double boundLineShift = 4.0;
    double arrowWidth = 6.0;
    double shiftFactor = 1.0;
    double reserved10 = 0;
    std::string reservedText[5];
    // The side of the last computation: -1 when the line was flipped away
    // from the object it is bound to (not stored).
    double lineSign = 1;

    // Stored form (tools/measfile.cpp): 0, or -20 for a damaged record.
    int Write(ByteWriter& f);
    int Read(ByteSource& f);

    // Geometry and drawing (tools/measdraw.cpp). A null canvas draws on
    // the window of the element's context.
    int Compute();
    int Draw(MeasCanvas* dc, int mode, bool measureOnly);
    int DrawLabel(MeasCanvas* dc, int mode, bool measureOnly);
    int DrawPath(MeasCanvas* dc, const double* pts, const uint8_t* types, int count, int pathMode);
    int OutputPath(const double* pts, const uint8_t* types, int count, int pathMode);
    int DrawGrips(MeasCanvas* dc, int mode, bool measureOnly);
    int Invalidate(int flags);

  private:
    bool outputPass() const;
    double outputScale() const;
};

// A list of elements: the element list of a set (owns its elements) or
// the selection (MEAS_ARRAY_NOT_OWNER).
class CMeasurementsArray {
  public:
    explicit CMeasurementsArray(uint32_t flags = 0) : flags(flags) {}
    ~CMeasurementsArray();
    CMeasurementsArray(const CMeasurementsArray&) = delete;
    CMeasurementsArray& operator=(const CMeasurementsArray&) = delete;

    DocContext* context = nullptr;
    int32_t version = MEAS_LIST_VERSION;
    uint32_t flags = 0;
    std::vector<CMeasurementElement*> items;

    int size() const { return int(items.size()); }
    CMeasurementElement* at(int i) const { return items[size_t(i)]; }
    // Deletes the elements when the array owns them, then empties it.
    void Clear();
    // The element's index, -1 when absent.
    int Find(const CMeasurementElement* e) const;
    // Removes the entry without deleting the element.
    void RemoveAt(int i);

    // Stored form: 0; -20 for a list version other than 1 or a damaged
    // element (the list then ends where its length says).
    int Write(ByteWriter& f);
    int Read(ByteSource& f, CMeasurements* set);
};

// One pin point: handle `pin` (0..7) of object `object`.
struct CObjectPinPointsInfo {
    int32_t reserved = 0;
    int32_t pin = -1;
    int32_t object = 0;
    double x = 0, y = 0;
};
using CObjectPinPointsInfoArray = std::vector<CObjectPinPointsInfo>;

class CMeasurements {
  public:
    CMeasurements();
    ~CMeasurements();
    CMeasurements(const CMeasurements&) = delete;
    CMeasurements& operator=(const CMeasurements&) = delete;

    int32_t plotPass = 0;
    DocObject* outputObject = nullptr;
    std::string defaultFontName = "Arial";
    // The installed face new dimensions take for defaultFontName: the name
    // itself when the "TrueType" list holds it, else the face the system
    // draws for it (meas_installed_face).
    std::string defaultFace;
    double defaultFontHeight = 3.0;
    double defaultArrowHeight = 3.0;
    double defaultArrowWidth = 6.0;
    uint32_t defaultFlags = 0;
    int32_t defaultDigits = 3;
    DocContext* context = nullptr;
    int32_t active = 0;
    int32_t displaySwitched = 0;
    int32_t version = MEAS_SET_VERSION;
    int32_t reserved = 0;
    int32_t createState = 0;
    int32_t highlightedPin = -1;
    int32_t dragGrip = -1;
    int32_t hitIndex = -1;
    CObjectPinPointsInfoArray* pins = nullptr;
    CMeasurementsArray* selection = nullptr;
    CMeasurementElement* editElement = nullptr;
    CMeasurementElement* dragOrigin = nullptr;
    double pointerX = 0, pointerY = 0;
    double pressX = 0, pressY = 0;
    int32_t buttonDown = 0;
    int32_t dragging = 0;
    double unitFactor = 1.0;
    CMeasurementsArray* list = nullptr;

    // Stored form: the body (set version, reserved word, list).
    int Write(ByteWriter& f);
    int Read(ByteSource& f);

    // The defaults in the settings file (section "Measurements").
    void LoadDefaults();
    void SaveDefaults();

    // Measuring mode (tools/meas.cpp).
    int EnterMode(DocContext* doc);
    int LeaveMode(DocContext* doc);
    int BuildPinPoints(DocContext* doc);
    int FindPinPoint(double x, double y, double radius) const;
    int GetPinPoint(int index, double* x, double* y) const;
    int HitTestElement(int h, int v) const;
    int HitTestGrip(int h, int v, int* grip) const;
    int DeleteSelected();
    int EditProperties(DocContext* doc, CMeasurementElement* e);
    // Selection helpers of the mode.
    void Select(CMeasurementElement* e);
    void Deselect(CMeasurementElement* e);
    void DeselectAll();

    // Drawing and the object events (tools/measdraw.cpp).
    int DrawAll(MeasCanvas* dc, int mode);
    int InvalidateAll();
    int DrawPinMarks();
    int ToggleSnapMark(DocContext* doc, int pin);
    int Bind(DocContext* doc);
    int RefreshObject(DocContext* doc, DocObject* obj);
    int InvalidateBound(DocContext* doc, DocObject* obj);
    int RemoveBound(DocContext* doc, DocObject* obj);
    // A new element with the set's defaults, bound to the set's context.
    CMeasurementElement* NewElement() const;
};
