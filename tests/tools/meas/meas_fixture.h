// Surroundings of the dimension-line tests: a document context without a
// window (its view 2 pixels per millimetre) holding a set of dimension
// lines, elements made with the set's defaults, and a recorder of what the
// plotter output of the set sends through the context's drawing callbacks.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/bus.h"
#include "core/tempfile.h"
#include "document/object.h"
#include "geometry/layer.h"
#include "plot/plot.h"
#include "platform/toolkit/headless.h"
#include "tools/meas.h"
#include "tools/measset.h"
#include "ui/doccontext.h"

namespace meas_test {

// One figure the output sent: its points after the move, as given.
struct Figure {
    std::vector<PathPoint> pts;
};

inline std::vector<Figure>& figures()
{
    static std::vector<Figure> f;
    return f;
}
inline void rec_move(DocContext*, const PathPoint* p)
{
    figures().push_back(Figure{{*p}});
}
inline void rec_draw(DocContext*, const PathPoint* p)
{
    if (figures().empty()) figures().push_back(Figure{});
    figures().back().pts.push_back(*p);
}

class MeasTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        xvt_headless_open(1024, 768);
        ASSERT_EQ(layr_init(), 0);
        ASSERT_EQ(message_initModule(), 0);
        ASSERT_EQ(sys_init_temp_dir(), 0);
        doc = static_cast<DocContext*>(std::calloc(1, sizeof(DocRecord)));
        doc->kind = WINKIND_DOCUMENT;
        doc->stored_preview = -1;
        doc->view.scale_x = doc->view.scale_y = 2.0;
        doc->view.client_rect = RCT{0, 0, 600, 900};
        doc->view_flags = VIEW_DIMENSIONS;
        ASSERT_EQ(meas_doc_create(doc), 0);
        set = doc->measurements;
        figures().clear();
        plot_job().params.scale = 1.0;
    }
    void TearDown() override
    {
        meas_doc_free(doc);
        while (doc->last_object) obj_unlink_free(doc, doc->last_object, 0, 1);
        std::free(doc);
        meas_exit();
        EXPECT_EQ(message_cleanupModule(), 0);
        EXPECT_EQ(layr_exit(), 0);
        xvt_headless_close();
    }

    // A new element of the set from (x0, y0) to (x1, y1), in its list.
    CMeasurementElement* add(double x0, double y0, double x1, double y1)
    {
        CMeasurementElement* e = set->NewElement();
        e->startX = x0, e->startY = y0, e->endX = x1, e->endY = y1;
        set->list->items.push_back(e);
        return e;
    }

    // Sends the element through the recording callbacks as the plotter
    // output does; the figures it sent.
    std::vector<Figure> output(CMeasurementElement* e)
    {
        figures().clear();
        doc->draw.move_to = rec_move;
        doc->draw.draw_to = rec_draw;
        set->plotPass = 1;
        const int rc = e->Draw(nullptr, MEAS_DRAW_COPY, false);
        set->plotPass = 0;
        doc->draw = DrawCallbacks{};
        EXPECT_EQ(rc, 0);
        return figures();
    }
    // The element computed as for the output: its fields in millimetres.
    void compute_world(CMeasurementElement* e)
    {
        set->plotPass = 1;
        EXPECT_EQ(e->Compute(), 0);
        set->plotPass = 0;
    }

    DocContext* doc = nullptr;
    CMeasurements* set = nullptr;
};

}  // namespace meas_test
