// Hooks of writer families that are not built yet. Each writer's hooks
// already have their names and places in the class table, so the binding
// installs every row's slots; until the writer exists its hooks report
// the pending writer and answer what lets a job go on: job steps, phases,
// pen changes and media feeds answer 1 (go on), moves, draws and arcs send
// nothing, area queries answer the default area, senders hand the bytes
// to the port as they are, curve runs are flattened into lines.
//
// Only the writer families include this header.
#pragma once

#include "core/pending.h"
#include "plot/curverun.h"
#include "plot/driver.h"
#include "plot/drivers/hpgl.h"
#include "plot/port.h"
#include "document/doccontext.h"

// Expands to a whole function with external linkage, so each name may be expanded just once in the
// program. The writer is given as a bare token, since # turns it into the text for
// PENDING_COMPONENT.
#define DRV_STUB_JOB_INIT(writer, fn)                                                                                  \
    int16_t fn(DocContext*)                                                                                            \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return 1;                                                                                                      \
    }
// Differs from DRV_STUB_JOB_INIT only in returning int. Function pointers of the two types do not
// convert to each other without a cast, so pick the macro by the slot's declared return type.
#define DRV_STUB_JOB(writer, fn)                                                                                       \
    int fn(DocContext*)                                                                                                \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return 1;                                                                                                      \
    }
// Serves hooks that take a single point. The point is neither read nor changed, so a caller that
// reads it afterwards finds its own values, and no position is recorded here.
#define DRV_STUB_POINT(writer, fn)                                                                                     \
    void fn(DocContext*, DPoint*)                                                                                      \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
    }
// The arc is dropped whole. Unlike DRV_STUB_SPLINE_OUT it does not fall back on lines, so a caller
// that needs the shape must not route it through this hook.
#define DRV_STUB_ARC(writer, fn)                                                                                       \
    void fn(DocContext*, ArcInfo*)                                                                                     \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
    }
// Both the rectangle and the result come from drv_query_area_default, so the caller can't tell
// this answer from a real one by its value. The pointer is passed on unchecked.
#define DRV_STUB_AREA(writer, fn)                                                                                      \
    int16_t fn(DRect* out)                                                                                             \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return drv_query_area_default(out);                                                                            \
    }
// The 1 does not depend on the arguments: both integers and the double are ignored. The return
// type is int32_t here, while the job and pen hooks use int and int16_t.
#define DRV_STUB_SEGMENT_END(writer, fn)                                                                               \
    int32_t fn(DocContext*, int32_t, int32_t, double)                                                                  \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return 1;                                                                                                      \
    }
// Accepts whatever pen number it is given, also one beyond the plotter's pens, because the number
// is not looked at. Nothing is stored, so no later call can learn which pen was asked for.
#define DRV_STUB_PEN(writer, fn)                                                                                       \
    int16_t fn(int16_t)                                                                                                \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return 1;                                                                                                      \
    }
// The untyped pointer is never dereferenced, so its real type does not matter here. A writer that
// replaces the stub has to agree with its caller on what the pointer refers to.
#define DRV_STUB_PHASE(writer, fn)                                                                                     \
    int16_t fn(void*, int32_t)                                                                                         \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return 1;                                                                                                      \
    }
// Answers 0 where the job hooks answer 1, and leaves the double array untouched. Don't merge it
// with those macros: the caller would get the opposite result.
#define DRV_STUB_SPLINE(writer, fn)                                                                                    \
    int fn(DocContext*, int32_t, int32_t, int16_t, double*)                                                            \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return 0;                                                                                                      \
    }
// The result is that of port_write. The length goes through unchanged, also the 0 that drv_sendf
// passes along with a terminated text, so the meaning of 0 is left to port_write. No pause is made
// between bytes, unlike drv_send_paced.
#define DRV_STUB_SEND(writer, fn)                                                                                      \
    int fn(PortChannel* ch, const char* data, int32_t length)                                                          \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return port_write(ch, data, length);                                                                           \
    }
// The value is neither sent nor remembered, and the result is 0 whatever it was. It shares its
// body with the path and object stubs but not their parameter list.
#define DRV_STUB_SPEED(writer, fn)                                                                                     \
    int fn(DocContext*, int32_t)                                                                                       \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return 0;                                                                                                      \
    }
// The object is not walked and nothing is drawn in its place. The 0 is fixed, so it says nothing
// about whether the object held a path.
#define DRV_STUB_PATH_OUT(writer, fn)                                                                                  \
    int fn(DocContext*, DocObject*, int)                                                                               \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return 0;                                                                                                      \
    }
// The parameters have names here because they are all passed on in the same order. The work array
// must therefore be filled the way curve_run_flattener expects it, and the result is the
// flattener's own.
#define DRV_STUB_SPLINE_OUT(writer, fn)                                                                                \
    int fn(DocContext* ctx, int first, int last, int closed, int ends_path, double* work)                              \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return curve_run_flattener(ctx, first, last, closed, ends_path, work);                                         \
    }
// Same body as DRV_STUB_PATH_OUT without the trailing int. The report stands in the body, so
// PENDING_COMPONENT is reached again on every call, not just on the first one.
#define DRV_STUB_OBJECT(writer, fn)                                                                                    \
    int fn(DocContext*, DocObject*)                                                                                    \
    {                                                                                                                  \
        PENDING_COMPONENT(#writer);                                                                                    \
        return 0;                                                                                                      \
    }
