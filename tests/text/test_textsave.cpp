// A document with texts on arcs (rigid and bent, above and under) and a
// text bound to a path, saved and read back, draws the same outlines.
#include "text_fixture.h"

#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "document/select.h"
#include "exchange/logoobj.h"
#include "geometry/container.h"
#include "geometry/pool.h"
#include "tools/meas.h"
#include "text/textpath.h"
#include "ui/doccontext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace text_test;

// Two documents share one recorder: `doc` comes from TextEnv, `back` receives what was written,
// and both draw into `captured`. The texts and the path belong to their document's object list,
// not to the list make_text fills, so TearDown has to empty both documents itself.
class TextSave : public TextEnv {
  protected:
    void SetUp() override
    {
        TextEnv::SetUp();
        ASSERT_EQ(logo_init(), 0);
        std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s/", root.c_str());
        prepare(&doc);
        prepare(&back);
    }
    void TearDown() override
    {
        // Both documents are emptied while the logo and layer modules are still up; logo_exit and
        // the base TearDown come after. The loop ends only because each call takes the tail object
        // off the list and so moves last_object.
        for (DocContext* d : {&doc, &back}) {
            sel_clear(d, 0);
            while (d->last_object) obj_unlink_free(d, d->last_object, 0, 1);
            meas_doc_free(d);  // every document read carries its (empty) measurement set
        }
        logo_exit();
        TextEnv::TearDown();
    }
    // TextEnv sets up `doc` only. Running both documents through the same settings here keeps
    // scale, defaults and callbacks equal, so that a difference between the drawings can only come
    // from writing and reading.
    void prepare(DocContext* d)
    {
        d->stored_preview = -1;
        d->page_width = d->page_height = -1;
        d->kind = WINKIND_DOCUMENT;
        d->draw_mode = DRAW_OUTLINE;
        d->view.scale_x = d->view.scale_y = 2.0;
        d->view.client_rect = RCT{0, 0, 600, 900};
        xform_init(&d->xform);
        d->object_defaults.width_factor = 1.0;
        d->draw.move_to = capture_move;
        d->draw.draw_to = capture_draw;
    }
    DocObject* text(DocContext* d, const char* s, double x, double y)
    {
        DocObject* o = obj_create(d, OBJ_TEXT);
        std::snprintf(o->name, sizeof o->name, "TESTFONT");
        o->height = H;
        o->width_factor = 1;
        o->tail.text.line_spacing = 1.5 * H;
        o->tail.text.text = strdup(s);
        o->x = x;
        o->y = y;
        text_count_lines(o);
        text_measure(o);
        return o;
    }
    // What the document draws: every text through the painter, a path's
    // text along the path's own points (as its painter captures them).
    std::vector<std::vector<PathPoint>> draw_all(DocContext* d)
    {
        std::vector<std::vector<PathPoint>> all;
        // The paths are gathered in list order, and the test compares them by index, so reading
        // must also keep the order of the objects. The recorder is cleared for each object, else
        // line after line of earlier paths would be inserted again.
        for (DocObject* o = d->first_object; o; o = o->next) {
            captured.paths.clear();
            // A text with OBJF_PATH is passed over here and drawn when the loop reaches the path
            // that holds it as partner, so it is counted once.
            if (o->type == OBJ_TEXT && !(o->flags & OBJF_PATH)) {
                text_outline(d, o);
            } else if ((o->flags & OBJF_ONPATH) && o->partner) {
                // The order matters: the points go in between begin and end, the text is laid out
                // after the end, and the capture is freed last because the layout still needs the
                // points.
                OutlineJob job{};
                draw_capture_begin(d, o, &job);
                PointPool* p = layr_pool(cnta_layer(o->outline, 0), 0);
                for (int i = 0; i < pool_point_count(p); ++i) {
                    PathPoint pt = pool_points(p)[i];
                    // Outline points are relative to the object. With the path at (50, 100) its
                    // last point (60, 40) is captured as (110, 140).
                    pt.x += o->x;
                    pt.y += o->y;
                    job.capture.points[job.capture.count++] = pt;
                }
                draw_capture_end(d, o, &job, 0);
                text_outline(d, o->partner);
                draw_capture_free(d, o, &job);
            }
            all.insert(all.end(), captured.paths.begin(), captured.paths.end());
        }
        return all;
    }
    DocRecord back{};
};

TEST_F(TextSave, ArcAndPathTextsDrawTheSameAfterSavingAndReading)
{
    DocObject* above = text(&doc, "HAH", 10, 10);
    above->arc_radius = 40;
    above->arc_angle = 0.4;
    DocObject* under = text(&doc, "HH", 10, 80);
    under->arc_radius = 60;
    under->arc_angle = -0.3;
    under->text_align = TEXT_ALIGN_CENTER;
    DocObject* bent = text(&doc, "AH", 100, 10);
    bent->arc_radius = 25;
    bent->arc_angle = 0.5;
    bent->flags |= OBJF_ARC_BENT;
    // As the arc dialog leaves them: measured with the anchor an arc
    // forces, the radius spanning the width by the angle.
    for (DocObject* o : {above, under, bent}) {
        o->vref = o->arc_angle > 0 ? TEXT_VANCHOR_LAST_BASE : TEXT_VANCHOR_FIRST_BASE;
        text_measure(o);
        // arc_angle is half the angle the text spans, hence the 2. A width of 12 at -0.3 would
        // give 12 / 0.6 = 20. The radii set further up are thereby replaced.
        o->arc_radius = (o->frame.right - o->frame.left) / (2 * std::fabs(o->arc_angle));
    }

    DocObject* on_path = text(&doc, "HAHA", 0, 0);
    DocObject* path = obj_create(&doc, OBJ_VECTOR);
    OutlineContainer* c = cnta_new(1);
    PathLayer* l = layr_new(1);
    PointPool* p = pool_new(4);
    for (PathPoint pt :
         {PathPoint{PT_MOVE, 0, 0}, PathPoint{PT_LINE, 30, 0}, PathPoint{PT_LINE, 30, 20}, PathPoint{PT_LINE, 60, 40}})
        pool_append_point(p, &pt);
    layr_append_pool(l, &p);
    cnta_append_layer(c, &l);
    path->width = 60;
    path->height = 40;
    ASSERT_EQ(logo_obj_set_container(&doc, path, c), 0);
    logo_obj_alloc_ref(&doc, path);
    path->x = 50;
    path->y = 100;
    // Alignment, turning and the distance of 2 are kept on the path object, not on the text, so
    // they have to survive in the path's own record.
    path->tail.sym.src_flags = TEXT_PATH_CENTRE | TEXT_PATH_TURN;
    path->tail.sym.src_value = 2;
    text_bind_path(&doc, path, on_path, 0);

    const auto before = draw_all(&doc);
    // Each glyph of the test font is one rectangle and so one path: HAH, HH, AH and HAHA make 11.
    // Without this check two empty drawings would pass as equal.
    ASSERT_EQ(before.size(), 3u + 2u + 2u + 4u);

    const int fd = memfd_create("doc", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(doc_write_fd(fd, &doc, DOC_WRITE_SAVE, DOC_MODE_CURRENT), 1);
    // Writing leaves the position at the end of the memory file, so it is set back before reading.
    // From fdopen on the stream owns the descriptor, and fclose closes both.
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    FILE* f = fdopen(fd, "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(doc_read(f, &back, 0), 1);
    std::fclose(f);

    const auto after = draw_all(&back);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(after[i].size(), before[i].size()) << "path " << i;
        for (size_t k = 0; k < before[i].size(); ++k) {
            EXPECT_EQ(after[i][k].code, before[i][k].code);
            EXPECT_NEAR(after[i][k].x, before[i][k].x, 1e-9) << "path " << i << " point " << k;
            EXPECT_NEAR(after[i][k].y, before[i][k].y, 1e-9) << "path " << i << " point " << k;
        }
    }
}

}  // namespace
