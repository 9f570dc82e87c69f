// Surroundings of the export tests: a document context with a headless
// window whose objects are point-data objects holding outline containers
// (paths in document millimetres, placed where their points lie), and the
// export of that document into a file of the test's directory.
#pragma once

#include "logo_env.h"

#include "document/object.h"
#include "document/objframe.h"
#include "document/xform.h"
#include "exchange/expfile.h"
#include "exchange/expvec.h"
#include "exchange/logoobj.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/headless.h"
#include "plot/driver.h"
#include "render/draw.h"
#include "render/out.h"
#include "ui/doccontext.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace export_test {

using logo_test::P;
using logo_test::Path;

// A closed rectangle, counter-clockwise.
inline Path rect(double x0, double y0, double x1, double y1)
{
    return Path{{PT_MOVE, x0, y0}, {PT_LINE, x1, y0}, {PT_LINE, x1, y1}, {PT_LINE, x0, y1}, {PT_LINE, x0, y0}};
}

// A circle as the imports make it: a closed spline through four points on
// it.
inline Path circle(double cx, double cy, double r)
{
    return Path{{PT_MOVE, cx + r, cy},
                {PT_SPLINE_CLOSED, cx, cy + r},
                {PT_SPLINE_CLOSED, cx - r, cy},
                {PT_SPLINE_CLOSED, cx, cy - r},
                {PT_LINE, cx + r, cy}};
}

// A closed spline path through four knots around a centre.
inline Path blob(double cx, double cy, double r)
{
    return Path{{PT_MOVE, cx + r, cy},
                {PT_SPLINE_CLOSED, cx, cy + r * 0.8},
                {PT_SPLINE_CLOSED, cx - r, cy},
                {PT_SPLINE_CLOSED, cx, cy - r * 0.8},
                {PT_LINE, cx + r, cy}};
}

class ExportEnv : public logo_test::LogoEnv {
  protected:
    static constexpr short W = 400, H = 340;

    void SetUp() override
    {
        LogoEnv::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(out_plot_init(), 0);
        ASSERT_EQ(out_dc_init(), 0);
        ASSERT_EQ(out_export_init(), 0);
        ASSERT_EQ(logo_init(), 0);
        xform_init(&doc.xform);
        draw_default_callbacks(&doc.draw);
        doc.kind = WINKIND_DOCUMENT;
        doc.output_kind = OUT_SCREEN;
        doc.draw_mode = DRAW_OUTLINE;
        doc.view.scale_x = doc.view.scale_y = 4.0;
        doc.view.client_rect = RCT{0, 0, H, W};
        doc.object_defaults.width_factor = 1.0;
        doc.page_width = 100;
        doc.page_height = 85;
        std::snprintf(doc.file.name, sizeof doc.file.name, "%s", "schild.mor");
        dir = root + "/out/";
        test_files::make_dir(dir);
        exp_dxf_calc_circ = 0;
    }
    void TearDown() override
    {
        clear_objects();
        logo_exit();
        out_export_exit();
        out_dc_exit();
        out_plot_exit();
        out_screen_exit();
        LogoEnv::TearDown();
    }

    void clear_objects()
    {
        DocObject* o = doc.first_object;
        while (o) {
            DocObject* next = o->next;
            if (o->outline) cnta_free(o->outline);
            std::free(o->logo_refs);
            std::free(o);
            o = next;
        }
        doc.first_object = doc.last_object = nullptr;
        doc.object_count = 0;
    }

    // A point-data object of the document holding the layers (each a list
    // of paths in one colour), placed where its points lie.
    DocObject* add(const std::vector<std::pair<std::vector<Path>, uint32_t>>& layers)
    {
        DocObject* o = obj_alloc(&doc);
        o->type = OBJ_VECTOR;
        o->width_factor = 1.0;
        o->doc = &doc;
        logo_obj_alloc_ref(&doc, o);
        std::vector<PathLayer*> ls;
        int points = 0;
        for (const auto& [paths, rgb] : layers) {
            ls.push_back(logo_test::layer_of(paths, rgb));
            for (const Path& p : paths) points += int(p.size());
        }
        OutlineContainer* c = logo_test::container_of(ls);
        DRect box{};
        cnta_query(c, CNTAQ_BBOX, &box);
        o->x = 0;
        o->y = 0;
        o->width = box.right - box.left;
        o->height = box.top - box.bottom;
        EXPECT_EQ(logo_obj_set_container(&doc, o, c), 0);
        if (layers.size() == 1) {
            o->color = layers[0].second;
            col_rgb_to_spec(int32_t(layers[0].second), &o->color_spec);
        }
        o->stat_points = points;
        obj_calc_frame(o);
        return o;
    }

    // Exports the document into dir + name; the file's bytes ("" when it
    // was not made).
    std::string run(int id, const std::string& name, double scale = 1.0, int flags = 0, int* rc = nullptr)
    {
        const std::string path = dir + name;
        EXPECT_EQ(exp_file_create(path.c_str()), 1);
        const int r = exp_vector(&doc, id, scale, flags);
        if (rc) *rc = r;
        exp_file_finish();
        return test_files::slurp(path);
    }

    // The lines of a text ended by "\r\n" (each checked to be so ended).
    static std::vector<std::string> lines_of(const std::string& text)
    {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find("\r\n", at);
            if (end == std::string::npos) {
                ADD_FAILURE() << "a line without \\r\\n at its end: " << text.substr(at);
                break;
            }
            out.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }

    DocRecord doc{};
    std::string dir;
};

}  // namespace export_test
