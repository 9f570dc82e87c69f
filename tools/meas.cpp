// The dimension-line module: the set of each document window, the bus
// handler, and measuring mode (tool 49 edits dimension lines, tool 99
// draws a new one between two points, each point free or snapped to one of
// an object's eight handles).
#include <algorithm>
#include <cmath>

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/menuface.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/toolface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "tools/meas.h"
#include "tools/measdlg.h"
#include "tools/measdraw.h"
#include "tools/measset.h"
#include "document/doccontext.h"
#include "core/tooldesc.h"
#include "document/view.h"

namespace {

BusSubscriber* g_subscription = nullptr;

// The cursor of the new-dimension tool.
constexpr int CURSOR_NEW_DIMENSION = 156;

// Left and top belong to the rectangle, right and bottom do not: with left 0 and right 100, h =
// 100 is outside.
bool in_rect(const RCT& r, PNT p)
{
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// Switches the window's dimension display, as menu command 539 does.
void toggle_display(DocContext* doc)
{
    // A flip, not a set: meas_mode_leave undoes the flip of meas_mode_enter by calling this again.
    doc->view_flags ^= VIEW_DIMENSIONS;
    if (doc->window) {
        xvt_dwin_invalidate_rect(doc->window, &doc->view.client_rect);
        doc_menu_state(doc);
    }
}

void set_modified(DocContext* doc)
{
    if (doc->window) doc_set_modified(doc, 1);
}

// The rubber image: drawing it a second time erases it.
void rubber(CMeasurementElement* e)
{
    if (e) e->Draw(nullptr, MEAS_DRAW_XOR, false);
}

// Moves the snap mark to the pin nearest to (x, y) within the radius.
void update_snap(DocContext* doc, CMeasurements* set, double x, double y, double radius)
{
    const int m = set->FindPinPoint(x, y, radius);
    // The marks are toggled, so drawing an unchanged one again would erase it.
    if (m == set->highlightedPin) return;
    if (set->highlightedPin >= 0) set->ToggleSnapMark(doc, set->highlightedPin);
    if (m >= 0) set->ToggleSnapMark(doc, m);
    set->highlightedPin = m;
}

void clear_snap(DocContext* doc, CMeasurements* set)
{
    if (set->highlightedPin >= 0) set->ToggleSnapMark(doc, set->highlightedPin);
    set->highlightedPin = -1;
}

// Binds one end of the element to the highlighted pin.
void bind_to_pin(CMeasurements* set, CMeasurementElement* e, bool end)
{
    if (set->highlightedPin < 0 || !set->pins) return;
    const CObjectPinPointsInfo& p = (*set->pins)[size_t(set->highlightedPin)];
    if (end) {
        e->binding |= MEAS_BOUND_END;
        e->endObject = p.object, e->endPin = p.pin;
        e->endX = p.x, e->endY = p.y;
    } else {
        e->binding |= MEAS_BOUND_START;
        e->startObject = p.object, e->startPin = p.pin;
        e->startX = p.x, e->startY = p.y;
    }
    e->lineShift = e->boundLineShift;
}

// Turns the snap distance from pixels into document units, so it looks the same at any zoom: at 2
// pixels per unit it is half of MEAS_SNAP_PIXELS. With a scale of 0 the radius is 0 and only an
// exact hit snaps.
double snap_radius(const DocContext* doc)
{
    return doc->view.scale_x > 0 ? MEAS_SNAP_PIXELS / doc->view.scale_x : 0;
}

// ---------------------------------------------------------------- mouse

int on_mouse_down(DocContext* doc, CMeasurements* set, const EVENT* ep)
{
    const PNT at = ep->v.mouse.where;
    if (doc->tool == TOOL_DIMENSION) {
        int grip = -1;
        const int s = set->HitTestGrip(at.h, at.v, &grip);
        if (s < 0) {
            set->hitIndex = set->HitTestElement(at.h, at.v);
            if (set->hitIndex < 0 && set->list->size() > 0) set->DeselectAll();
            if (doc->window && doc_menu_find(doc->window, MENU_DIMENSIONS_EDIT))
                xvt_menu_set_item_enabled(doc->window, MENU_DIMENSIONS_EDIT, set->hitIndex >= 0);
        } else {
            doc_track_pointer(doc, ep);
            set->pressX = set->pointerX = doc->pointer.x;
            set->pressY = set->pointerY = doc->pointer.y;
            set->dragging = 1;
            // The undo step opens before the element changes; on_mouse_up closes it.
            meas_undo_begin(doc);
            // HitTestGrip returns an index into the selection, not into the list.
            CMeasurementElement* e = set->selection->at(s);
            set->editElement = e;
            // drag_grip adds the whole distance from the press to this copy, so rounding does not
            // build up from move to move.
            if (set->dragOrigin) *set->dragOrigin = *e;
            set->dragGrip = grip;
            e->flags |= MEAS_GEOMETRY_ONLY;
            e->Invalidate(1);
            // The window is repainted at once, before the first rubber image. A repaint still
            // pending would wipe that image, and the next XOR pass would then draw it instead of
            // erasing it.
            if (doc->window) xvt_dwin_update(doc->window);
            e->flags &= ~uint32_t(MEAS_GEOMETRY_ONLY);
            rubber(e);
        }
        set->buttonDown = 1;
        return 1;
    }
    // Only the first point is checked against the client area here.
    if (set->createState == 0 && !in_rect(doc->view.client_rect, at)) return 0;
    if (set->createState > 2) {
        set->buttonDown = 1;
        return 1;
    }
    doc_track_pointer(doc, ep);
    set->pressX = set->pointerX = doc->pointer.x;
    set->pressY = set->pointerY = doc->pointer.y;
    set->buttonDown = 1;
    return 1;
}

// A grip of the dragged element follows the pointer.
void drag_grip(DocContext* doc, CMeasurements* set, double x, double y, double radius)
{
    CMeasurementElement* e = set->editElement;
    const CMeasurementElement& o = *set->dragOrigin;
    const double dx = x - set->pressX, dy = y - set->pressY;
    switch (set->dragGrip) {
    case MEAS_GRIP_START:
    case MEAS_GRIP_END: {
        const bool end = set->dragGrip == MEAS_GRIP_END;
        update_snap(doc, set, x, y, radius);
        // The end is released first, so it stays free unless a pin is in reach below.
        e->binding &= ~uint32_t(end ? MEAS_BOUND_END : MEAS_BOUND_START);
        if (end)
            e->endX = o.endX + dx, e->endY = o.endY + dy;
        else
            e->startX = o.startX + dx, e->startY = o.startY + dy;
        if (set->highlightedPin >= 0) {
            // bind_to_pin would put boundLineShift in its place; a drag of an end point keeps the
            // distance of the line.
            const double shift = e->lineShift;
            bind_to_pin(set, e, end);
            e->lineShift = shift;
        }
        break;
    }
    case MEAS_GRIP_TEXT: {
        // Degrees to radians. The text shift is kept in the text's own axes, so the pointer's
        // movement is turned back by the text angle: at 90 degrees a movement of (0, 5) adds 5 to
        // textShiftX and nothing to textShiftY.
        const double t = e->textAngle / 57.2957795131;
        e->textShiftX = o.textShiftX + dx * std::cos(-t) - dy * std::sin(-t);
        e->textShiftY = o.textShiftY + dy * std::cos(-t) + dx * std::sin(-t);
        break;
    }
    case MEAS_GRIP_LINE: {
        const double a = e->angle / 57.2957795131;
        // Only the part of the movement across the dimension line counts: at angle 0 a movement of
        // (3, 4) adds 4.
        e->lineShift = o.lineShift + dx * std::sin(-a) + dy * std::cos(-a);
        break;
    }
    default:
        break;
    }
}

int on_mouse_move(DocContext* doc, CMeasurements* set, const EVENT* ep)
{
    doc_track_pointer(doc, ep);
    const double x = doc->pointer.x, y = doc->pointer.y, r = snap_radius(doc);
    const bool moved = x != set->pointerX || y != set->pointerY;
    if (doc->tool == TOOL_DIMENSION_VARIANT) {
        // Between press and release the pin and the press point stay fixed, so on_mouse_up binds
        // what was highlighted at the press.
        if (set->buttonDown) return 1;
        if (set->createState == 0 || set->createState == 1) update_snap(doc, set, x, y, r);
        if (set->createState == 1 && moved && set->editElement) {
            CMeasurementElement* e = set->editElement;
            // Erase, change, draw again: the XOR image has to be removed with the same coordinates
            // it was drawn with.
            rubber(e);
            e->endX = x, e->endY = y;
            double px = 0, py = 0;
            // The preview only jumps to the pin; the binding is made in finish_new_element.
            if (set->highlightedPin >= 0 && set->GetPinPoint(set->highlightedPin, &px, &py) == 0)
                e->endX = px, e->endY = py;
            rubber(e);
        }
    }
    if (set->dragging && moved && set->editElement && set->dragOrigin) {
        rubber(set->editElement);
        drag_grip(doc, set, x, y, r);
        rubber(set->editElement);
    }
    set->pointerX = x, set->pointerY = y;
    return 1;
}

// Completes the element that the first click began. The old image is erased, the end is placed and
// bound, and the element is drawn and erased once more, so no XOR image remains when Invalidate
// asks for the real drawing.
void finish_new_element(DocContext* doc, CMeasurements* set)
{
    CMeasurementElement* e = set->editElement;
    set->createState = 2;
    rubber(e);
    e->endX = set->pressX, e->endY = set->pressY;
    bind_to_pin(set, e, true);
    rubber(e);
    // Has to follow bind_to_pin, which reads the highlighted pin.
    clear_snap(doc, set);
    set->createState = 0;
    rubber(e);
    // From here on the list owns the element; clearing editElement below keeps LeaveMode and the
    // destructor from treating it as unfinished.
    set->list->items.push_back(e);
    e->Invalidate(4);
    set->editElement = nullptr;
    set_modified(doc);
    meas_undo_end(doc);
}

int on_mouse_up(DocContext* doc, CMeasurements* set, const EVENT* ep)
{
    // A release whose press was not taken here is left to others.
    if (!set->buttonDown) return 0;
    if (doc->tool == TOOL_DIMENSION) {
        if (set->dragging) {
            clear_snap(doc, set);
            set->dragging = 0;
            set_modified(doc);
            set->hitIndex = -1;
            meas_undo_end(doc);
            if (set->editElement) {
                rubber(set->editElement);
                set->editElement->Invalidate(2);
            }
        } else if (set->hitIndex >= 0 && set->hitIndex < set->list->size()) {
            CMeasurementElement* e = set->list->at(set->hitIndex);
            // A click on a selected element deselects it, a click on another one selects it.
            // Without Shift the rest of the selection is dropped as well, so a plain click leaves
            // either one element selected or none.
            if (e->flags & MEAS_SELECTED) {
                set->Deselect(e);
                e = nullptr;
            }
            if (!ep->v.mouse.shift) set->DeselectAll();
            if (e) set->Select(e);
        }
        xvt_win_release_pointer();
        set->dragging = 0;
        set->editElement = nullptr;
    } else if (set->createState == 0) {
        // This undo step stays open until the second click ends it or LeaveMode drops it.
        meas_undo_begin(doc);
        CMeasurementElement* e = set->NewElement();
        e->startX = e->endX = set->pressX;
        e->startY = e->endY = set->pressY;
        bind_to_pin(set, e, false);
        e->endX = set->pressX, e->endY = set->pressY;
        rubber(e);
        set->editElement = e;
        set->createState = 1;
    } else if (set->createState == 1 && set->editElement) {
        finish_new_element(doc, set);
    }
    set->buttonDown = 0;
    return 1;
}

int on_double_click(DocContext* doc, CMeasurements* set)
{
    if (doc->tool != TOOL_DIMENSION) return 1;
    if (set->hitIndex < 0 || set->hitIndex >= set->list->size()) return 1;
    CMeasurementElement* e = set->list->at(set->hitIndex);
    if (!(e->flags & MEAS_SELECTED)) set->Select(e);
    // Cleared before the dialog, so that a further Enter does not open it again for the same hit.
    set->hitIndex = -1;
    set->EditProperties(doc, e);
    return 1;
}

// A press on the tool strip chooses the tool under it.
bool strip_click(DocContext* doc, const EVENT* ep)
{
    if (!(doc->view_flags & VIEW_TOOLS) || !in_rect(doc->view.toolstrip_rect, ep->v.mouse.where)) return false;
    int32_t tool = 0;
    if (doc_strip_tool_at(doc, ep, &tool) && doc->tool_select_fn) doc->tool_select_fn(doc, tool);
    // A press on the strip counts as used even if no tool lies under it.
    return true;
}

// Keeps bound dimension lines in step with their objects. The negative results mean a missing
// document (-10) or a missing object or set (-20); meas_on_message ignores them.
int on_object(uint32_t code, void* data)
{
    auto* rec = static_cast<ObjMsgRecord*>(data);
    DocContext* doc = rec ? rec->doc : nullptr;
    if (!doc) return -10;
    CMeasurements* set = doc->measurements;
    if (!rec->obj || !set) return -20;
    switch (code) {
    case OBJ_MSG_CHANGED:
    case OBJ_MSG_MOVED:
        set->RefreshObject(doc, rec->obj);
        break;
    case OBJ_MSG_DELETING:
        set->RemoveBound(doc, rec->obj);
        break;
    case OBJ_MSG_INVALIDATED:
        set->InvalidateBound(doc, rec->obj);
        break;
    default:
        break;
    }
    return 0;
}

// The measuring mode's pointer and drawing state at its start and end.
void reset_mode(CMeasurements& m, int32_t active)
{
    m.createState = 0;
    m.buttonDown = 0;
    m.active = active;
    m.highlightedPin = -1;
    m.dragGrip = -1;
    m.pointerX = m.pointerY = m.pressX = m.pressY = 0;
    // Only forgets the pointer; an element not yet in the list must have been deleted before, as
    // LeaveMode does.
    m.editElement = nullptr;
    m.dragging = 0;
    m.hitIndex = -1;
}

}  // namespace

// ---------------------------------------------------------------- element and arrays

CMeasurementElement::CMeasurementElement(const CMeasurements* d)
{
    if (!d) return;
    fontName = d->defaultFace.empty() ? d->defaultFontName : d->defaultFace;
    fontHeight = d->defaultFontHeight;
    arrowHeight = d->defaultArrowHeight;
    arrowWidth = d->defaultArrowWidth;
    digits = d->defaultDigits;
    flags |= d->defaultFlags & (MEAS_SCALE_PRINT | MEAS_SCALE_PLOT);
}

CMeasurementsArray::~CMeasurementsArray()
{
    Clear();
}

void CMeasurementsArray::Clear()
{
    // Deleting depends on the flag: the list owns its elements, while the selection only points to
    // them.
    if (!(flags & MEAS_ARRAY_NOT_OWNER))
        for (CMeasurementElement* e : items) delete e;
    items.clear();
}

int CMeasurementsArray::Find(const CMeasurementElement* e) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == e) return int(i);
    return -1;
}

// Takes the pointer out without deleting the element, which then belongs to the caller; an index
// out of range is ignored.
void CMeasurementsArray::RemoveAt(int i)
{
    if (i >= 0 && i < size()) items.erase(items.begin() + i);
}

// ---------------------------------------------------------------- set

CMeasurements::CMeasurements()
    : selection(new CMeasurementsArray(MEAS_ARRAY_NOT_OWNER)), list(new CMeasurementsArray(0))
{
    LoadDefaults();
}

CMeasurements::~CMeasurements()
{
    // An element still being drawn is in no list, so it is deleted here; the test needs the list
    // and so comes before its deletion.
    if (editElement && list->Find(editElement) < 0) delete editElement;
    delete selection;
    delete list;
    std::free(outputObject);
    delete pins;
    delete dragOrigin;
    SaveDefaults();
}

// The new element belongs to the caller until it is put into the list.
CMeasurementElement* CMeasurements::NewElement() const
{
    auto* e = new CMeasurementElement(this);
    e->context = context;
    e->owner = const_cast<CMeasurements*>(this);
    return e;
}

void CMeasurements::Select(CMeasurementElement* e)
{
    // A second entry would toggle the grips again and so erase them.
    if (!e || selection->Find(e) >= 0) return;
    selection->items.push_back(e);
    e->flags |= MEAS_SELECTED;
    e->DrawGrips(nullptr, MEAS_DRAW_XOR, false);
}

// The grips are toggled off while the element still carries the selected flag, the reverse of the
// order in Select.
void CMeasurements::Deselect(CMeasurementElement* e)
{
    const int i = selection->Find(e);
    if (i < 0) return;
    e->DrawGrips(nullptr, MEAS_DRAW_XOR, false);
    e->flags &= ~uint32_t(MEAS_SELECTED);
    selection->RemoveAt(i);
}

void CMeasurements::DeselectAll()
{
    for (CMeasurementElement* e : selection->items) {
        e->DrawGrips(nullptr, MEAS_DRAW_XOR, false);
        e->flags &= ~uint32_t(MEAS_SELECTED);
    }
    selection->items.clear();
}

// Takes the pins as the objects stand now, then resets the pointer state, because an old
// highlightedPin could point outside the new array. The dragOrigin made here is only a buffer for
// drags and never enters the list.
int CMeasurements::EnterMode(DocContext* doc)
{
    BuildPinPoints(doc);
    reset_mode(*this, 1);
    list->context = selection->context = doc;
    delete dragOrigin;
    dragOrigin = NewElement();
    DrawPinMarks();
    return 0;
}

int CMeasurements::LeaveMode(DocContext* doc)
{
    // The marks are drawn from the pins, so this comes before the pins are deleted.
    DrawPinMarks();
    DeselectAll();
    // A dimension still being drawn is dropped with its open undo step.
    if (editElement && list->Find(editElement) < 0) {
        rubber(editElement);
        delete editElement;
        if (doc && createState != 0) undo_drop_top(doc);
    }
    delete pins;
    pins = nullptr;
    reset_mode(*this, 0);
    delete dragOrigin;
    dragOrigin = nullptr;
    return 0;
}

int CMeasurements::BuildPinPoints(DocContext* doc)
{
    if (!doc) return -10;
    delete pins;
    pins = new CObjectPinPointsInfoArray;
    for (DocObject* o = doc->first_object; o; o = o->next) meas_append_pins(pins, o);
    return 0;
}

int CMeasurements::FindPinPoint(double x, double y, double radius) const
{
    if (!pins) return -1;
    int best = -1;
    double best_d = 0;
    for (size_t i = 0; i < pins->size(); ++i) {
        const double d = std::hypot((*pins)[i].x - x, (*pins)[i].y - y);
        // The radius itself still counts, and of equal distances the first wins: with radius 5 and
        // distances 4, 3 and 3 the result is index 1.
        if (d <= radius && (best < 0 || d < best_d)) best = int(i), best_d = d;
    }
    return best;
}

// On a negative result neither coordinate is written, so the caller keeps its free point.
int CMeasurements::GetPinPoint(int index, double* x, double* y) const
{
    if (!x || !y) return -10;
    if (!pins) return -20;
    if (index < 0 || index >= int(pins->size())) return -30;
    *x = (*pins)[size_t(index)].x;
    *y = (*pins)[size_t(index)].y;
    return 0;
}

// Where boxes overlap, the element added first is found. The coordinates are window pixels.
int CMeasurements::HitTestElement(int h, int v) const
{
    for (int i = 0; i < list->size(); ++i)
        if (list->at(i)->screenBox.contains(h, v)) return i;
    return -1;
}

int CMeasurements::HitTestGrip(int h, int v, int* grip) const
{
    if (grip) *grip = -1;
    // Runs backwards, so of overlapping grips the one selected last is found.
    for (int s = selection->size() - 1; s >= 0; --s) {
        const CMeasurementElement* e = selection->at(s);
        // This order is the grip number that drag_grip later compares with the MEAS_GRIP
        // constants; both have to match.
        const int32_t* grips[4] = {e->startGrip, e->endGrip, e->textGrip, e->lineGrip};
        for (int g = 0; g < 4; ++g) {
            if (std::abs(h - grips[g][0]) <= MEAS_GRIP_HALF && std::abs(v - grips[g][1]) <= MEAS_GRIP_HALF) {
                if (grip) *grip = g;
                return s;
            }
        }
    }
    return -1;
}

int CMeasurements::DeleteSelected()
{
    // Nothing to delete records no step.
    if (!selection || !list || selection->size() == 0) return 0;
    DocContext* doc = context;
    meas_undo_begin(doc);
    // A copy, because DeselectAll empties the selection. It also erases the grips, which needs the
    // elements alive.
    const std::vector<CMeasurementElement*> chosen = selection->items;
    DeselectAll();
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        const int i = list->Find(*it);
        if (i < 0) continue;
        list->RemoveAt(i);
        (*it)->Invalidate(1);
        // Otherwise editElement would point to freed memory.
        if (editElement == *it) editElement = nullptr;
        delete *it;
    }
    // Removing entries shifts the list, so an index from an earlier press no longer holds.
    hitIndex = -1;
    meas_undo_end(doc);
    if (doc) set_modified(doc);
    return 0;
}

// Called without an element, as from the menu, it takes the one last hit, provided that is
// selected. The result is 1 whether or not a dialog was opened.
int CMeasurements::EditProperties(DocContext* doc, CMeasurementElement* e)
{
    if (!e && hitIndex >= 0 && hitIndex < list->size() && (list->at(hitIndex)->flags & MEAS_SELECTED))
        e = list->at(hitIndex);
    if (!e) return 1;
    meas_properties_dialog(doc, this, e);
    return 1;
}

// ---------------------------------------------------------------- module

int meas_init()
{
    // A second call keeps the first subscription, so messages are not handled twice.
    if (!g_subscription) g_subscription = bus_subscribe(meas_on_message, MEAS_CLASS_MASK, MEAS_PRIORITY, 0);
    return 0;
}

int meas_exit()
{
    if (g_subscription) bus_unsubscribe(g_subscription);
    g_subscription = nullptr;
    meas_draw_exit();
    return 0;
}

int meas_doc_create(DocContext* doc)
{
    if (!doc) return -10;
    // A set left from before is freed first, together with its event filter.
    meas_doc_free(doc);
    auto* set = new (std::nothrow) CMeasurements;
    if (!set) return -20;
    set->unitFactor = view_unit_factor(doc->unit);
    set->Bind(doc);
    return 0;
}

void meas_doc_free(DocContext* doc)
{
    if (!doc || !doc->measurements) return;
    // The filter is removed only if it is this module's own; another one stays in place.
    if (doc->event_filter == meas_window_hook) doc->event_filter = nullptr;
    delete doc->measurements;
    doc->measurements = nullptr;
}

// Returns 0 in all cases, so no message is consumed and later subscribers still see it.
int meas_on_message(uint32_t code, void* data, intptr_t)
{
    switch (code) {
    case OBJ_MSG_CHANGED:
    case OBJ_MSG_MOVED:
    case OBJ_MSG_DELETING:
    case OBJ_MSG_INVALIDATED:
        on_object(code, data);
        return 0;
    case WIN_MSG_DIB_PAINT_END:
        meas_paint(data);
        return 0;
    case MENU_MSG_COMMAND:
        return meas_on_menu_command(data);
    case EV_PLOT_OBJECTS_END:
        meas_plot(data);
        return 0;
    case EV_PLOT_PREVIEW_PAINT_END:
        meas_plot_preview(data);
        return 0;
    default:
        return 0;
    }
}

int meas_on_menu_command(void* record)
{
    auto* rec = static_cast<MsgRecMenu*>(record);
    if (!rec || rec->command != MENU_DIMENSIONS_EDIT || !rec->doc || !rec->doc->measurements) return 0;
    rec->doc->measurements->EditProperties(rec->doc, nullptr);
    return 0;
}

// Display and filter are set before EnterMode draws the pin marks. displaySwitched remembers that
// the dimensions were hidden, so meas_mode_leave can hide them again; if they were visible, they
// stay so.
int meas_mode_enter(DocContext* doc)
{
    if (!doc || !doc->measurements) return -10;
    CMeasurements* set = doc->measurements;
    if (set->active) return 0;
    sel_clear(doc, 1);
    if (!(doc->view_flags & VIEW_DIMENSIONS)) {
        set->displaySwitched = 1;
        toggle_display(doc);
    }
    doc->event_filter = meas_window_hook;
    set->EnterMode(doc);
    return 0;
}

int meas_mode_leave(DocContext* doc)
{
    if (!doc) return -10;
    CMeasurements* set = doc->measurements;
    if (!set || !set->active) return 0;
    if (doc->event_filter == meas_window_hook) doc->event_filter = nullptr;
    // The marks and rubber image are taken off before the display may be switched.
    set->LeaveMode(doc);
    if (set->displaySwitched) {
        toggle_display(doc);
        set->displaySwitched = 0;
    }
    return 0;
}

void meas_palette_cb(DocContext* doc)
{
    const int32_t code = doc_close_palette(doc);
    if (!doc) return;
    switch (code) {
    case TOOL_SELECT:
        meas_mode_leave(doc);
        doc_push_tool(doc, TOOL_SELECT);
        doc_tool_cursor(doc);
        break;
    // Measuring mode stays active during zoom; meas_window_hook simply passes events on while
    // another tool is set.
    case TOOL_ZOOM:
    case TOOL_DIMENSION:
        doc_push_tool(doc, code);
        doc_tool_cursor(doc);
        break;
    case TOOL_DIMENSION_VARIANT:
        doc_push_tool(doc, TOOL_DIMENSION);
        // The push records the edit tool, and only the current tool is then replaced by the
        // drawing tool.
        doc->tool = TOOL_DIMENSION_VARIANT;
        if (doc->window) xvt_win_set_cursor(doc->window, CURSOR_NEW_DIMENSION);
        break;
    default:
        break;
    }
}

// Returns 1 for an event it has used and 0 to pass it on. It acts only in document windows and
// only while one of the two dimension tools is current.
int16_t meas_window_hook(DocContext* doc, EVENT* ep)
{
    if (!doc || !ep || !doc->window || !(doc->kind & WINKIND_DOCUMENT)) return 0;
    CMeasurements* set = doc->measurements;
    if (!set || (doc->tool != TOOL_DIMENSION && doc->tool != TOOL_DIMENSION_VARIANT)) return 0;
    int handled = 0;
    switch (ep->type) {
    case E_MOUSE_DOWN: {
        const bool strip = strip_click(doc, ep);
        if (ep->v.mouse.button == 1) return 0;
        if (strip) return 1;
        if (!in_rect(doc->view.client_rect, ep->v.mouse.where)) return 0;
        handled = on_mouse_down(doc, set, ep);
        break;
    }
    // The position is not checked, so a drag that ends outside the client area is still finished.
    case E_MOUSE_UP:
        if (ep->v.mouse.button == 1) return 0;
        handled = on_mouse_up(doc, set, ep);
        break;
    case E_MOUSE_MOVE:
        // While the palette is open, the movements are left to it.
        if (doc->interaction == IA_PALETTE) return 0;
        handled = on_mouse_move(doc, set, ep);
        break;
    case E_MOUSE_DBL:
        handled = on_double_click(doc, set);
        break;
    case E_CHAR:
        // Delete is used up even if nothing is selected.
        if (ep->v.chr.ch == K_DEL) {
            set->DeleteSelected();
            return 1;
        }
        // Enter acts like a double click on the element last pressed.
        if (ep->v.chr.ch == K_ENTER) {
            on_double_click(doc, set);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
    return handled ? 1 : 0;
}
