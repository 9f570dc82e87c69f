// Shared fixture of the frame, selection and undo tests: a document with
// the bus, the layers and the headless toolkit running, objects of every
// type filled with distinctive values, and a field-by-field dump of an
// object that two deep copies are compared by.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/arry.h"
#include "core/bus.h"
#include "core/msgcodes.h"
#include "core/tempfile.h"
#include "document/group.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/headless.h"
#include "render/vcache.h"
#include "text/text.h"
#include "text/textstore.h"
#include "ui/doccontext.h"
#include "../support/files.h"
#include "../support/plain_doc.h"

namespace docedit_test {

using test_files::hex;

// The stored form of a container, as bytes.
inline std::string container_bytes(OutlineContainer* c)
{
    // The word cannot be confused with a stored container, whose text has hex digits alone.
    if (!c) return "none";
    FILE* f = std::tmpfile();
    if (!f) return "?";
    cnta_write(c, fileno(f));
    // The container is written through the descriptor and not through the stream's buffer, so
    // nothing needs flushing before the size is taken.
    const long n = lseek(fileno(f), 0, SEEK_END);
    std::string s(static_cast<size_t>(n), '\0');
    // Reads from offset 0 regardless of the position, which the seek above left at the end.
    pread(fileno(f), s.data(), s.size(), 0);
    std::fclose(f);
    return hex(s.data(), s.size());
}

// Every field an object keeps of its own (not links, caches or what the
// frame computation derives), one per line.
inline std::string dump(const DocObject* o)
{
    std::ostringstream s;
    // 17 significant digits are enough to tell any two different doubles apart, so a copy that is
    // off in the last bit shows up.
    s.precision(17);
    // The colour is dumped as raw memory, including padding and the bytes behind the end of its
    // name. That is why fill clears the whole struct before setting it.
    s << "id=" << o->id << "\ngroup_id=" << o->group_id << "\npartner_id=" << o->partner_id << "\ntype=" << o->type
      << "\nflags=" << o->flags << "\nflags2=" << o->flags2 << "\nopmask=" << o->opmask << "\ncolor=" << o->color
      << "\ncolor_spec=" << hex(&o->color_spec, sizeof(o->color_spec)) << "\ny=" << o->y << "\nx=" << o->x
      << "\nhref=" << o->href << "\nvref=" << o->vref << "\nheight=" << o->height << "\nwidth=" << o->width
      << "\nwidth_factor=" << o->width_factor << "\nrotation=" << o->rotation << "\nslant=" << o->slant
      << "\nmirror=" << o->mirror_x << "," << o->mirror_y << "\ncontour=" << o->contour_on << "," << o->contour_mode
      << "," << o->contour_corner_limit << "," << o->contour_corner_angle;
    for (double d : o->contour_dist) s << "," << d;
    s << "\nfreeform=" << o->freeform;
    // The corners are listed just for a freeform object; with freeform 0 a difference in them
    // stays out of the dump.
    if (o->freeform)
        for (const DPoint& c : o->corners) s << " (" << c.x << "," << c.y << ")";
    s << "\nfit_options=" << o->fit_options << "\nperspective=" << o->perspective << "," << o->persp_angle_a << ","
      << o->persp_angle_b << "\nsphere=" << o->sphere << "," << o->sphere_width << "," << o->sphere_height
      << "\narc=" << o->arc_angle << "," << o->arc_radius << "\narc_centre=" << o->arc_centre.x << ","
      << o->arc_centre.y;
    // Names are listed for the types whose undo groups include them. The length is bounded by the
    // array, so a name that fills it without a terminating zero is still read correctly.
    if (undo_type_groups(o->type) & URF_NAMES)
        s << "\nname=" << std::string(o->name, strnlen(o->name, sizeof(o->name)))
          << "\nstyle=" << std::string(o->style_name, strnlen(o->style_name, sizeof(o->style_name)));
    s << "\nmodule_data=";
    if (o->module_data)
        for (int i = 0; i < o->module_data->count; ++i) {
            const ModuleDataItem& it = o->module_data->items[i];
            // Slots without an owner are skipped, so two objects with the same items but different
            // gaps between them give the same text.
            if (it.owner)
                s << "[" << it.owner << "," << it.value << "," << hex(it.data, static_cast<size_t>(it.size)) << "]";
        }
    // The flag decides, not the pointer: a container that hangs on an object without OBJF_OUTLINE
    // is dumped as "-". Text objects made by fill are in that state.
    s << "\noutline=" << ((o->flags & OBJF_OUTLINE) ? container_bytes(o->outline) : "-");
    // The tail is read through the member that belongs to the type. A new type with fields of its
    // own needs a case here and in fill, or a lost field would go unnoticed.
    switch (o->type) {
    case OBJ_FRAME: {
        const ObjFrameTail& f = o->tail.frame;
        s << "\nframe=" << f.frame_style << "," << f.frame_param << "," << f.frame_values[0] << "," << f.frame_values[1]
          << "," << f.frame_values[2] << "," << f.frame_extra_a << "," << f.frame_extra_b;
        break;
    }
    case OBJ_TEXT: {
        const ObjTextTail& t = o->tail.text;
        s << "\ntext_align=" << o->text_align << "\ntext=" << (t.text ? t.text : "(null)")
          << "\nspacing=" << t.spacing_mode << "," << t.letter_spacing << "," << t.italic_angle << "," << t.line_spacing
          << "\nfactors=" << t.top_factor << "," << t.bottom_factor << "\nlines=" << t.line_count
          << "\nruns=" << t.run_count;
        // The line records are dumped together with the runs. For a text without runs just the
        // line count is compared, not the lines' values.
        if (t.run_count > 0 && t.runs) {
            // Runs and lines go through their stored form, so padding and unused memory in the
            // structs do not cause differences.
            ByteWriter runs, lines;
            for (int32_t i = 0; i < t.run_count; ++i) text_attr_write(runs, t.runs[i]);
            for (int32_t i = 0; i < t.line_count; ++i) text_line_write(lines, t.lines[i]);
            s << ":" << hex(runs.data().data(), runs.size())
              << "\nline_records=" << hex(lines.data().data(), lines.size());
        }
        s << "\ntabs=";
        // The raw elements in hex. Three tabs of 8-byte doubles give 24 bytes, or 48 digits if hex
        // puts out two per byte. An object without tabs leaves the field empty, unlike an empty
        // array, which gives "0:".
        if (t.tabs)
            s << arry_count(t.tabs) << ":"
              << hex(arry_data(t.tabs), static_cast<size_t>(arry_count(t.tabs)) *
                                            static_cast<size_t>(arry_info(t.tabs, ARRY_INFO_ELEM_SIZE)));
        break;
    }
    case OBJ_LOGO:
    case OBJ_VECTOR: {
        const ObjSymbolTail& y = o->tail.sym;
        s << "\nsymbol=" << y.symbol_name << "," << y.orig_width << "," << y.orig_height << "," << y.src_flags << ","
          << y.src_value << "," << y.src_box[0] << "," << y.src_box[1] << "," << y.src_box[2] << "," << y.src_box[3];
        break;
    }
    case OBJ_BITMAP: {
        const ObjBitmapTail& b = o->tail.bmp;
        s << "\nbitmap=" << b.dir << "," << b.image_a << "," << b.image_b << "," << b.image_c;
        break;
    }
    case OBJ_DOCREF:
        s << "\ndocref=" << o->tail.docref.dir << "," << o->tail.docref.ref_width << "," << o->tail.docref.ref_height;
        break;
    case OBJ_GROUP:
        // The member count is compared, but fill does not set it, since it has to match the
        // members the group really has.
        s << "\ngroup=" << o->tail.group.ref_width << "," << o->tail.group.ref_height << ","
          << o->tail.group.member_count;
        break;
    case OBJ_PLUGIN:
        s << "\nplugin=" << o->tail.plug.module_id << "," << o->tail.plug.plugin_value_a << ","
          << o->tail.plug.plugin_value_b;
        break;
    default:
        break;
    }
    return s.str();
}

// A closed triangle whose width depends on k: 2 gives the corners (0, 0), (20, 0) and (20, 5).
// Containers made with different k therefore differ in their stored bytes. The caller owns the
// result and frees it with cnta_free.
inline OutlineContainer* make_outline(double k)
{
    OutlineContainer* c = cnta_new(1);
    PathLayer* layer = layr_new(1);
    PointPool* pool = pool_new(4);
    const PathPoint pts[4] = {{PT_MOVE, 0, 0}, {PT_LINE, 10 * k, 0}, {PT_LINE, 10 * k, 5}, {PT_LINE, 0, 0}};
    for (const PathPoint& p : pts) pool_append_point(pool, &p);
    // The pool goes to the layer and the layer to the container, both by the address of the
    // pointer. Neither is freed here.
    layr_append_pool(layer, &pool);
    cnta_append_layer(c, &layer);
    return c;
}

// Fills every recorded field of an object with values made from k.
inline void fill(DocObject* o, int k)
{
    // With k = 1 the object lies at y = 11 and x = 22, with k = 2 at 12 and 24. Some fields
    // repeat, such as href with k % 3, so a different k does not change every field.
    const double d = k;
    o->flags2 = 0x20u * static_cast<uint32_t>(k & 1);
    // OPM_NOARC is masked out, so that no k can set this bit by accident.
    o->opmask = static_cast<uint32_t>(0x100 * k) & ~static_cast<uint32_t>(OPM_NOARC);
    o->y = 10 + d;
    o->x = 20 + 2 * d;
    o->href = k % 3;
    o->vref = (k + 1) % 3;
    o->rotation = 15 * d;
    o->slant = 3 * d;
    o->width = 40 + d;
    o->height = 12 + d;
    o->width_factor = 1 + d / 10;
    // Freeform, perspective, sphere and arc stay switched off, while angles and sizes that belong
    // to them get values. A copy has to carry these even when the effect is not in use.
    o->freeform = 0;
    o->fit_options = 0x100 * (k & 3);
    o->perspective = 0;
    o->persp_angle_a = 0.1 * d;
    o->persp_angle_b = 0.2 * d;
    o->sphere = 0;
    o->sphere_width = 30 + d;
    o->sphere_height = 20 + d;
    o->color = 0x010203u * static_cast<uint32_t>(k);
    // Clears what the fields below do not reach, because dump compares the whole struct byte by
    // byte.
    std::memset(&o->color_spec, 0, sizeof(o->color_spec));
    std::snprintf(o->color_spec.name, sizeof(o->color_spec.name), "Farbe %d", k);
    o->color_spec.c = k;
    o->color_spec.m = 2 * k;
    o->color_spec.model = 2;
    o->contour_mode = static_cast<int16_t>(k & 1);
    o->contour_on = 1;
    // The first two distances get values and the rest 0: k = 2 gives 1, 2, 0, 0, 0.
    for (int i = 0; i < 5; ++i) o->contour_dist[i] = i < 2 ? 0.5 * d + i : 0;
    o->contour_corner_limit = static_cast<int16_t>(k);
    o->contour_corner_angle = 30 + k;
    // The two lowest bits of k run through the combinations: 1 mirrors in x, 2 in y, 3 in both and
    // 4 in neither.
    o->mirror_x = static_cast<int16_t>(k & 1);
    o->mirror_y = static_cast<int16_t>((k >> 1) & 1);
    o->arc_angle = 0.0;
    std::snprintf(o->name, sizeof(o->name), "Objekt %d", k);
    std::snprintf(o->style_name, sizeof(o->style_name), "Stil %d", k);
    o->text_align = k % 4;
    // Old items are released first, so an object can be filled a second time with another k and
    // ends up with one item again.
    module_data_free_all(&o->module_data);
    const int slot = module_data_add(&o->module_data, 0x10000000 + k);
    ModuleDataItem* it = &o->module_data->items[slot];
    it->value = 7 * k;
    // The size depends on k as well: k = 1 asks for 6 bytes, filled with 1 to 6. A copy that kept
    // the old size would show in the dump.
    module_data_alloc(it, 5 + k);
    for (int i = 0; i < it->size; ++i) it->data[i] = static_cast<uint8_t>(k + i);
    // The object owns its container, so the old one is freed before the pointer is replaced.
    if (o->outline) cnta_free(o->outline);
    o->outline = make_outline(d);
    o->flags |= OBJF_OUTLINE;
    switch (o->type) {
    case OBJ_FRAME: {
        ObjFrameTail& f = o->tail.frame;
        f.frame_style = k;
        f.frame_param = 2 * k;
        f.frame_values[0] = d;
        f.frame_values[1] = d + 0.5;
        f.frame_values[2] = d + 0.25;
        f.frame_extra_a = -d;
        f.frame_extra_b = d * 3;
        break;
    }
    case OBJ_TEXT: {
        ObjTextTail& t = o->tail.text;
        // The tail's pointers must be null or valid heap blocks here, as they are freed before new
        // ones are set. That holds for an object fresh from obj_create as well as for one filled
        // before.
        std::free(t.text);
        std::string txt = "Schild " + std::to_string(k) + "\r\nZeile zwei";
        // One byte more than the text, zeroed by calloc, supplies the terminating zero that memcpy
        // does not copy.
        t.text = static_cast<char*>(std::calloc(txt.size() + 1, 1));
        std::memcpy(t.text, txt.data(), txt.size());
        t.spacing_mode = k & 1;
        t.letter_spacing = 0.1 * d;
        t.italic_angle = 2 * d;
        t.line_spacing = 1.2 * d;
        t.top_factor = 0.7 + d / 100;
        t.bottom_factor = 0.2 + d / 100;
        std::free(t.runs);
        std::free(t.lines);
        t.line_count = 2;
        t.line_capacity = 2;
        // Odd k gives two runs, even k none, so a test with two neighbouring values covers texts
        // with and without attributes.
        t.run_count = k & 1 ? 2 : 0;
        t.run_capacity = t.run_count;
        // The old arrays are already freed. Without runs the pointer has to stay null and must not
        // keep its old address.
        t.runs = nullptr;
        t.lines = nullptr;
        if (t.run_count) {
            t.runs = static_cast<TextAttr*>(std::calloc(2, sizeof(TextAttr)));
            for (int i = 0; i < 2; ++i) {
                TextAttr& a = t.runs[i];
                std::snprintf(a.font_name, sizeof(a.font_name), "Schrift %d", k + i);
                std::snprintf(a.font_dir, sizeof(a.font_dir), "Ordner %d", k);
                a.size_factor = 1 + 0.25 * i + d / 100;
                a.width_factor = 0.9 + d / 100;
                a.spacing = 0.01 * (k + i);
                a.spacing_mode = i;
                a.slant = 3 * i;
                a.x_offset = 0.1 * i;
                a.y_offset = -0.2 * i;
                a.colour_value = 0x07000000u + uint32_t(k);
                a.colour.c = 10 * i + k;
                // The second run starts at character 4, inside the first line of the text.
                a.start = 4 * i;
            }
        }
        // Two lines to match the line break in the text, whether there are runs or not.
        t.lines = static_cast<TextLine*>(std::calloc(2, sizeof(TextLine)));
        for (int i = 0; i < 2; ++i)
            t.lines[i] = TextLine{12.5 * (i + 1) + d, 1.2, -1000 * i, 30 + k, 4000 + i, -200, 900, 6 + i, 0};
        if (t.tabs) arry_destroy(t.tabs);
        t.tabs = arry_create(4, sizeof(double), 0);
        for (int i = 0; i < 3; ++i) {
            // With k = 1 the tabs are at 11, 21 and 31. The array is new, so no tabs of an earlier
            // fill remain behind them.
            const double tab = 10 * (i + 1) + d;
            arry_set(t.tabs, i, &tab);
        }
        // Takes back the flag set for all types above. The container stays attached, but the dump
        // of a text does not include it.
        o->flags &= ~static_cast<uint32_t>(OBJF_OUTLINE);
        break;
    }
    case OBJ_LOGO:
    case OBJ_VECTOR: {
        ObjSymbolTail& y = o->tail.sym;
        std::snprintf(y.symbol_name, sizeof(y.symbol_name), "Symbol %d", k);
        y.orig_width = 10 + d;
        y.orig_height = 5 + d;
        y.src_flags = k;
        y.src_value = d / 4;
        y.src_box[0] = -d;
        y.src_box[1] = -2 * d;
        y.src_box[2] = 10 + d;
        y.src_box[3] = 5 + d;
        break;
    }
    case OBJ_BITMAP: {
        ObjBitmapTail& b = o->tail.bmp;
        std::snprintf(b.dir, sizeof(b.dir), "/bilder/%d", k);
        b.image_a = k;
        b.image_b = -k;
        b.image_c = 3 * k;
        break;
    }
    case OBJ_DOCREF:
        std::snprintf(o->tail.docref.dir, sizeof(o->tail.docref.dir), "/dokumente/%d", k);
        o->tail.docref.ref_width = 100 + d;
        o->tail.docref.ref_height = 50 + d;
        break;
    case OBJ_GROUP:
        o->tail.group.ref_width = 70 + d;
        o->tail.group.ref_height = 35 + d;
        break;
    case OBJ_PLUGIN:
        o->tail.plug.module_id = 0x10000000 + k;
        o->tail.plug.plugin_value_a = d * 1.5;
        o->tail.plug.plugin_value_b = -d;
        break;
    default:
        break;
    }
}

// The frame, handles and box as the document model keeps them current.
inline void recompute(DocContext* doc, DocObject* o)
{
    // The order matters: the handles are computed from the frame that the first call stores in the
    // object. Call this after changing position, size or angles, or the derived values still
    // describe the old state.
    obj_calc_frame(o);
    obj_calc_handles(doc, o, o->frame, o->handles);
    obj_calc_bbox(doc, o);
}

// Holds the document by value and releases whatever objects are still in it, so a test may leave
// its objects behind.
class DocFixture : public ::testing::Test {
  protected:
    DocRecord doc{};

    void SetUp() override
    {
        // The toolkit comes first, then the layers, the bus and the temporary directory. TearDown
        // closes the bus, the layers and the toolkit in the opposite order. A failed step ends the
        // set-up there.
        xvt_headless_open(1024, 768);
        ASSERT_EQ(layr_init(), 0);
        ASSERT_EQ(message_initModule(), 0);
        ASSERT_EQ(sys_init_temp_dir(), 0);
        testdoc::plain_document(doc, 400, 200);
        // The default view without the cache flag.
        doc.view_flags = VIEW_DEFAULT & ~static_cast<uint32_t>(VIEW_CACHE);
        doc.draw_mode = 1;
    }

    void TearDown() override
    {
        // The undo data goes first, while the document's objects and the layer module it may
        // depend on still exist.
        undo_destroy(&doc);
        // Takes the last object until the list is empty. The loop ends because obj_unlink_free
        // takes the object out of the list. Members of a group get 0 as the last argument, other
        // objects 1.
        while (doc.last_object) {
            DocObject* o = doc.last_object;
            obj_unlink_free(&doc, o, 0, (o->flags & OBJF_MEMBER) ? 0 : 1);
        }
        // With the list empty, a count other than 0 means that some step added or removed an
        // object without counting it.
        EXPECT_EQ(doc.object_count, 0);
        EXPECT_EQ(message_cleanupModule(), 0);
        EXPECT_EQ(layr_exit(), 0);
        xvt_headless_close();
    }

    // Returns an object that already belongs to the document, filled and with its frame, handles
    // and box up to date. TearDown frees it if the test does not.
    DocObject* make(int32_t type, int k)
    {
        DocObject* o = obj_create(&doc, type);
        EXPECT_NE(o, nullptr);
        fill(o, k);
        recompute(&doc, o);
        return o;
    }

    // Message texts shown since the last call.
    std::vector<std::string> shown()
    {
        // The texts are copied before the toolkit's list is cleared, so the result stays valid and
        // the next call starts from an empty list.
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown()) out.push_back(s.text);
        xvt_headless_clear_shown();
        return out;
    }
};

}  // namespace docedit_test
