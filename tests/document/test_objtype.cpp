// The object type rows and the floors' service slots: document/ reaches a
// type's frame and drawing only through its row, an empty row or slot is
// "no such service" (nothing done, nothing lost), and the program's start
// fills what its exit empties.
#include "docedit_fixture.h"

#include "document/docservice.h"
#include "document/objcmd.h"
#include "document/objtype.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "ui/floorserve.h"

#include <unistd.h>

#include <cstdio>

using namespace docedit_test;

namespace {

int g_framed = 0;
int g_painted = 0;

void count_frame(DocObject* obj)
{
    ++g_framed;
    obj->frame = DRect{7, 1, 2, 5};
}

void count_paint(DocContext*, DocObject*)
{
    ++g_painted;
}

class ObjTypeRows : public DocFixture {
  protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        g_framed = g_painted = 0;
    }
    void TearDown() override
    {
        floors_serve_document();
        DocFixture::TearDown();
    }
};

TEST_F(ObjTypeRows, AFilledRowMeasuresAndDrawsItsType)
{
    ObjTypeClass row{};
    row.frame = count_frame;
    row.paint = count_paint;
    obj_type_register(OBJ_BITMAP, &row);
    DocObject* o = obj_create(&doc, OBJ_BITMAP);
    obj_calc_frame(o);
    EXPECT_EQ(g_framed, 1);
    EXPECT_DOUBLE_EQ(o->frame.top, 7);
    obj_draw(&doc, o, 1);
    EXPECT_EQ(g_painted, 1);
    // Another type's row is not asked.
    DocObject* t = obj_create(&doc, OBJ_LOGO);
    obj_draw(&doc, t, 1);
    EXPECT_EQ(g_painted, 1);
}

TEST_F(ObjTypeRows, AnEmptyRowIsNoSuchService)
{
    DocObject* o = obj_create(&doc, OBJ_TEXT);
    o->frame = DRect{3, 1, 2, 4};
    floors_serve_end();
    EXPECT_EQ(obj_type_class(OBJ_TEXT).frame, nullptr);
    obj_calc_frame(o);
    EXPECT_DOUBLE_EQ(o->frame.top, 3) << "the frame stays as it was";
    obj_draw(&doc, o, 1);
    // Types outside the table answer the empty row.
    for (int32_t type : {-1, 8, 1000}) EXPECT_EQ(obj_type_class(type).paint, nullptr) << type;
    obj_type_register(1000, nullptr);
    floors_serve_document();
    EXPECT_NE(obj_type_class(OBJ_TEXT).frame, nullptr);
    EXPECT_NE(obj_type_class(OBJ_FRAME).paint, nullptr);
}

TEST_F(ObjTypeRows, EmptyServiceSlotsAnswerAsTheyDeclare)
{
    floors_serve_end();
    FILE_SPEC spec{};
    EXPECT_EQ(doc_open_dialog(&spec, 1, 2), 1) << "as if cancelled";
    EXPECT_EQ(doc_save_dialog(&spec, 1, 2), 1) << "as if cancelled";
    EXPECT_EQ(doc_choose_colour(&doc, nullptr), 1);
    EXPECT_EQ(doc_contour_dialog(&doc, nullptr), 2) << "as if cancelled";
    EXPECT_EQ(doc_plot_next(&doc, nullptr, 0), nullptr);
    DocObject* o = obj_create(&doc, OBJ_VECTOR);
    EXPECT_EQ(doc_alloc_outline_ref(&doc, o), 0);
    // Nobody takes the container: it is freed, not lost (the leak checker
    // of the sanitizer build watches).
    EXPECT_NE(doc_set_outline(&doc, o, cnta_new(1)), 0);
    floors_serve_document();
    EXPECT_NE(doc_services().plot_next, nullptr);
    EXPECT_NE(doc_services().set_outline, nullptr);
}

// The type dialogs, the text rescale and the point-file slots: empty, a
// dialog changes nothing and a point file is neither written nor read
// (the paths handed over are freed, not lost); the program's start fills
// every one of them.
TEST_F(ObjTypeRows, EmptyDialogRowsAndPointSlotsAnswerAsTheyDeclare)
{
    DocObject* t = make(OBJ_TEXT, 3);
    DocObject* v = obj_create(&doc, OBJ_VECTOR);
    const double height = t->height;
    floors_serve_end();
    for (DocObject* o : {t, v}) EXPECT_EQ(obj_edit(&doc, o), 0) << o->type;
    EXPECT_EQ(obj_type_class(OBJ_TEXT).scale_to_frame, nullptr);
    EXPECT_DOUBLE_EQ(t->height, height);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const int fd = fileno(f);
    EXPECT_NE(doc_put_object_points(v, fd, 0), 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_END), 0) << "nothing written";
    EXPECT_NE(doc_take_object_points(v, fd, 0), 0);
    std::fclose(f);
    char name[sizeof(LogoRef::file)] = "";
    EXPECT_NE(doc_write_temp_points(layr_new(1), 1, name), 0);
    EXPECT_STREQ(name, "");

    floors_serve_document();
    for (int32_t type : {OBJ_FRAME, OBJ_TEXT, OBJ_LOGO, OBJ_VECTOR, OBJ_BITMAP})
        EXPECT_NE(obj_type_class(type).edit, nullptr) << type;
    EXPECT_NE(obj_type_class(OBJ_TEXT).edit_path, nullptr);
    EXPECT_NE(obj_type_class(OBJ_TEXT).scale_to_frame, nullptr);
    const DocServices& s = doc_services();
    EXPECT_NE(s.save_object_points, nullptr);
    EXPECT_NE(s.load_object_points, nullptr);
    EXPECT_NE(s.write_temp_points, nullptr);
}

}  // namespace
