// The slots through which document/ reaches the view cache, the document
// file floor and the print output: the program's start fills every one and
// its exit empties them, and without them the document keeps working (the
// view cache's records are the document's own; an empty slot answers as
// it declares).
#include "docedit_fixture.h"

#include "document/docservice.h"
#include "document/plugin.h"
#include "document/vcacherec.h"
#include "ui/floorserve.h"

using namespace docedit_test;

namespace {

class FloorSlots : public DocFixture {
  protected:
    void TearDown() override
    {
        floors_serve_document();
        DocFixture::TearDown();
    }
};

// Every slot of the view cache, the undo point data, placed documents,
// bitmaps, the module host's file and print requests, the contour dialog.
bool all_filled(bool filled)
{
    const DocServices& s = doc_services();
    const bool set[] = {
        s.drop_screen_image != nullptr,    s.begin_screen_view != nullptr, s.end_screen_view != nullptr,
        s.begin_screen_object != nullptr,  s.end_screen_object != nullptr, s.save_object_points != nullptr,
        s.load_object_points != nullptr,   s.peek_page_size != nullptr,    s.bitmap_file_ok != nullptr,
        s.draw_resource_bitmap != nullptr, s.print_resolution != nullptr,  s.file_dialog != nullptr,
        s.save_document != nullptr,        s.write_job_file != nullptr,    s.contour_dialog != nullptr,
        s.font_present != nullptr,         s.font_dir_path != nullptr,     s.font_replacement != nullptr,
    };
    for (bool b : set)
        if (b != filled) return false;
    return true;
}

TEST_F(FloorSlots, TheStartFillsWhatTheExitEmpties)
{
    EXPECT_TRUE(all_filled(true));
    floors_serve_end();
    EXPECT_TRUE(all_filled(false));
    floors_serve_document();
    floors_serve_document();  // twice changes nothing
    EXPECT_TRUE(all_filled(true));
}

// The module host's plotter and output groups are the plot job's: served
// while the plot floor serves, refused by the host alone.
TEST_F(FloorSlots, ThePlotFloorServesTheModuleHostsOutputGroups)
{
    double offsets[2] = {-1, -1};
    int32_t printing = 7;
    floors_serve_end();
    EXPECT_EQ(plugin_host(0x20C, nullptr, offsets), -1) << "the engine's output offsets";
    EXPECT_EQ(plugin_host(0xA01, nullptr, &printing), -1) << "printing or plotting";
    EXPECT_EQ(printing, 7);
    floors_serve_document();
    EXPECT_EQ(plugin_host(0x20C, nullptr, offsets), 0);
    EXPECT_EQ(plugin_host(0xA01, nullptr, &printing), 0);
    EXPECT_EQ(printing, 0);
}

TEST_F(FloorSlots, ObjectsKeepTheirViewCacheRecordsWithoutTheRenderFloor)
{
    floors_serve_end();
    DocObject* a = obj_create(&doc, OBJ_FRAME);
    DocObject* b = obj_create(&doc, OBJ_FRAME);
    ASSERT_NE(a->screen_cache, nullptr) << "made with the object";
    ASSERT_NE(b->screen_cache, nullptr);
    a->screen_cache->rect = RCT{1, 2, 3, 4};
    void* saved = vcache_save_all(&doc);
    ASSERT_NE(saved, nullptr);
    a->screen_cache->rect = RCT{};
    EXPECT_EQ(vcache_restore_all(&doc, saved), 0);
    EXPECT_EQ(a->screen_cache->rect.right, 4);
    // Drawing with the view cache on still paints, and dropping images
    // that nobody keeps is no error.
    doc.view_flags |= VIEW_CACHE;
    obj_draw(&doc, a, 1);
    EXPECT_EQ(vcache_draw_cached(&doc, a), 1);
    EXPECT_EQ(vcache_invalidate(&doc, nullptr), 0);
    EXPECT_EQ(vcache_invalidate(&doc, a), 0);
    EXPECT_EQ(vcache_detach(&doc, b), 0);
    EXPECT_EQ(b->screen_cache, nullptr);
    EXPECT_EQ(vcache_detach(&doc, b), -3);
    EXPECT_EQ(vcache_attach(&doc, b), 0);
}

}  // namespace
