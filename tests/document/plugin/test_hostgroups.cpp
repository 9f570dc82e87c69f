// The host's request groups as a module meets them through the host entry
// point: each request of a group with what it reads or changes, and the
// refusals (no record, a record of the wrong kind, no running job).
#include "../../document/docedit_fixture.h"
#include "../../support/files.h"
#include "platform/toolkit/headless.h"

#include "core/colour.h"
#include "platform/imaging/image.h"
#include <cairo.h>
#include "colour/ctab.h"
#include "core/progress.h"
#include "geometry/pool.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "core/arry.h"
#include "document/plugin.h"
#include "document/group.h"
#include "document/select.h"
#include "document/plugobj.h"
#include "document/xform.h"
#include "plot/plot.h"
#include "plot/plotwin.h"
#include "plot/tooltab.h"
#include "plot/print/print.h"
#include "document/view.h"
#include "ui/floorserve.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace docedit_test;

namespace {

// The tests reach the host through the entry pointer a module is given, so each number is also
// tested for its routing. The part of a request above its low byte is the group named in the
// headings: 0xD05 belongs to group 13, 0x1301 to group 19. Mostly 0 means done and -1 refused, but
// some requests answer with a choice or another code, so a result has to be read per request.
class HostGroups : public DocFixture {
  protected:
    PluginHostFn host = plugin_host_entry();
    // Leaving out q hands the host a null pointer, so a request that needs a second argument must
    // be given one here.
    int32_t call(int32_t request, void* p, void* q = nullptr) { return host(request, p, q); }
};

// Group 13: one object's attributes, read and set.
TEST_F(HostGroups, ObjectAttributes)
{
    DocObject* text = make(OBJ_TEXT, 1);
    DocObject* frame = make(OBJ_FRAME, 2);
    // The two objects get different marks, so that each query below can be asked once of an object
    // that has its mark and once of one that has not. The marks are added with |= to keep whatever
    // make() has set.
    text->flags |= OBJF_MEMBER | OBJF_FITTED;
    frame->flags |= OBJF_HIDDEN | OBJF_PATH;
    frame->opmask |= OPM_COLOR;
    struct Flag {
        int32_t request;
        DocObject* obj;
        int16_t expected;
    };
    for (const Flag& f : std::vector<Flag>{{0xD05, text, 1},
                                           {0xD05, frame, 0},
                                           {0xD06, frame, 1},
                                           {0xD06, text, 0},
                                           {0xD07, text, 1},
                                           {0xD07, frame, 0},
                                           {0xD08, frame, 1},
                                           {0xD08, text, 0},
                                           {0xD09, frame, 1},
                                           {0xD09, text, 0}}) {
        // The start value -1 is neither of the expected answers, so a request that returns 0
        // without writing its value is caught.
        int16_t v = -1;
        EXPECT_EQ(call(f.request, f.obj, &v), 0) << std::hex << f.request;
        EXPECT_EQ(v, f.expected) << std::hex << f.request << " " << f.obj->type;
    }
    // The text's length and the address of its text pointer; none of a frame.
    int32_t len = -1;
    EXPECT_EQ(call(0xD14, text, &len), 0);
    EXPECT_EQ(len, int32_t(std::strlen(text->tail.text.text)));
    EXPECT_EQ(call(0xD14, frame, &len), 0);
    EXPECT_EQ(len, 0);
    char** at = nullptr;
    EXPECT_EQ(call(0xD15, text, &at), 0);
    // The answer is the address of the pointer inside the object, not of the characters. It is
    // therefore good only as long as the object exists.
    EXPECT_EQ(at, &text->tail.text.text);
    // At this point the variable still holds the text's address from the request before, so the
    // null shows that the host writes an answer for a frame too.
    EXPECT_EQ(call(0xD15, frame, &at), 0);
    EXPECT_EQ(at, nullptr);
    // A named colour is taken with its name; the packed colour always.
    ColorSpec red{};
    col_rgb_to_spec(0xFF0000, &red);
    // The name goes in after the conversion, so it does not matter what the conversion itself
    // leaves in that field.
    std::snprintf(red.name, sizeof red.name, "Signalrot");
    EXPECT_EQ(call(0xD02, frame, &red), 0);
    EXPECT_STREQ(frame->color_spec.name, "Signalrot");
    EXPECT_EQ(frame->color & 0xFFFFFF, 0xFF0000u);
    ColorSpec got{};
    EXPECT_EQ(call(0xD01, frame, &got), 0);
    EXPECT_STREQ(got.name, "Signalrot");
    // A new size: height and width in millimetres; nonsense is refused.
    double size[2] = {12, 30};
    // With the factor at 1 the width field can be compared directly with the 30 millimetres asked
    // for.
    frame->width_factor = 1;
    EXPECT_EQ(call(0xD0E, frame, size), 0);
    EXPECT_DOUBLE_EQ(frame->height, 12);
    EXPECT_DOUBLE_EQ(frame->width, 30);
    double bad[2] = {NAN, 3};
    // NAN compares false with every number, so a plain test for "too small" or "too large" would
    // let it through. The height must still be 12 afterwards: a refused size changes nothing
    // there.
    EXPECT_EQ(call(0xD0E, frame, bad), -1);
    EXPECT_DOUBLE_EQ(frame->height, 12);
    // An object without a file has no path.
    char path[256] = "x";
    // The buffer starts as "x", so the empty string proves that the host wrote to it.
    EXPECT_EQ(call(0xD0A, frame, path), 0);
    EXPECT_STREQ(path, "");
    // No object or no value: refused.
    EXPECT_EQ(call(0xD05, nullptr, &len), -1);
    EXPECT_EQ(call(0xD05, text, nullptr), -1);
}

// Group 1: questions and the plain file dialog. A text with a percent sign
// is shown as it stands.
TEST_F(HostGroups, QuestionsAndTheFileDialog)
{
    int16_t answer = 1;
    // The step is queued before the request because the request returns only once the dialog is
    // answered. Control 2 declines: the answer, preset to 1, becomes 0, while the return value 0
    // only says that the question was asked.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(call(0x106, const_cast<char*>("100%s sicher?"), &answer), 0);
    EXPECT_EQ(answer, 0);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().text, "100%s sicher?");
    EXPECT_EQ(call(0x106, nullptr, &answer), -1);
    const char* keep = "Behalten";
    // The intptr_t fields take either the address of a text or a plain number. Here the question
    // and the second button are addresses, the first button is the number 2106, and the 0 for the
    // third gives a button with an empty label.
    HostAskRec ask{HOSTREC_ASK, sizeof ask, reinterpret_cast<intptr_t>("Was tun?"), 2106,
                   reinterpret_cast<intptr_t>(keep), 0, 0};
    xvt_headless_push_answer(2);
    EXPECT_EQ(call(0x107, &ask), 2);
    EXPECT_EQ(ask.answer, 2);
    EXPECT_EQ(xvt_headless_shown().back().text, "Was tun?");
    ASSERT_EQ(xvt_headless_shown().back().buttons.size(), 3u);
    EXPECT_EQ(xvt_headless_shown().back().buttons[1], "Behalten");
    EXPECT_EQ(xvt_headless_shown().back().buttons[2], "");
    // The tag is still right here, but the size is not that of the record. The host checks both
    // before it uses the other fields.
    ask.size = 4;
    EXPECT_EQ(call(0x107, &ask), -1);
    char path[256] = "";
    HostFileRec f{HOSTREC_FILE, sizeof f, path, sizeof path, 2101, nullptr};
    // One file is queued for two requests: the first takes it and answers 2, the second finds none
    // and answers 1.
    xvt_headless_push_file("/tmp/modul.txt");
    EXPECT_EQ(call(0x105, &f), 2);
    EXPECT_STREQ(path, "/tmp/modul.txt");
    EXPECT_EQ(call(0x105, &f), 1) << "no answer: cancelled";
    EXPECT_EQ(call(0x101, &f), -1) << "not a colour record";
    ColorSpec spec{};
    col_rgb_to_spec(0x336699, &spec);
    HostColourRec colour{HOSTREC_COLOUR, sizeof colour, 0x336699, &spec};
    // The record is in order, so the answer is 1 for "nothing chosen" and not -1, and the packed
    // colour keeps the value it came with.
    EXPECT_EQ(call(0x101, &colour), 1) << "without a colour table nothing is chosen";
    EXPECT_EQ(colour.packed, 0x336699);
}

// Group 15: an image written as BMP, loaded again, measured, turned,
// made grey and freed.
TEST_F(HostGroups, Images)
{
    // The sides differ, 8 by 4, so that a turn which swaps them can be seen in the measured size.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 4);
    const int made = IMG_create_handle_surface(surface);
    // This gives up the test's own reference to the surface; from here on the image is reached
    // through its handle alone.
    cairo_surface_destroy(surface);
    ASSERT_GE(made, 0);
    const std::string dir = test_files::make_scratch_dir("hostimg");
    const std::string bmp = dir + "/bild.bmp";
    // A handle travels as a number in the pointer argument, not as the address of a variable, so
    // it is widened to pointer size first.
    auto handle = [](int h) { return reinterpret_cast<void*>(intptr_t{h}); };
    EXPECT_EQ(call(0xF14, handle(made), const_cast<char*>(bmp.c_str())), 0);
    EXPECT_EQ(call(0xF07, handle(made)), 0);
    EXPECT_EQ(call(0xF07, handle(made)), -1) << "freed already";
    int32_t image = -1;
    ASSERT_EQ(call(0xF03, const_cast<char*>(bmp.c_str()), &image), 0);
    int32_t info[3] = {};
    EXPECT_EQ(call(0xF02, handle(image), info), 0);
    EXPECT_EQ(info[0], 8);
    EXPECT_EQ(info[1], 4);
    // The turn by 9000 changes the image under the same handle: 8 by 4 becomes 4 by 8, as after a
    // quarter turn.
    EXPECT_EQ(call(0xF12, handle(image), reinterpret_cast<void*>(intptr_t{9000})), 0);
    EXPECT_EQ(call(0xF02, handle(image), info), 0);
    EXPECT_EQ(info[0], 4);
    EXPECT_EQ(info[1], 8);
    EXPECT_EQ(call(0xF10, handle(image)), 0);
    EXPECT_EQ(call(0xF02, handle(image), info), 0);
    EXPECT_EQ(info[2], 8) << "grey";
    EXPECT_EQ(call(0xF07, handle(image)), 0);
    // Handles count from 0 (the check on the first image accepts it), so a failed load has to
    // write -1; a 0 left standing would look like an image.
    int32_t none = 0;
    EXPECT_EQ(call(0xF03, const_cast<char*>((dir + "/fehlt.bmp").c_str()), &none), -1);
    EXPECT_EQ(none, -1);
    test_files::remove_scratch_dir(dir);
}

// Group 5: strings and directories; window requests need a window.
TEST_F(HostGroups, StringsAndDirectories)
{
    char text[256] = "";
    EXPECT_EQ(call(0x505, reinterpret_cast<void*>(intptr_t{2339}), text), 0);
    EXPECT_STREQ(text, "Modulinfo...");
    EXPECT_EQ(call(0x505, reinterpret_cast<void*>(intptr_t{2339}), nullptr), -1);
    char kept[256] = "";
    // The current directory outlives the test, so it is read first and set again further down. The
    // ASSERTs end the test before it changes a directory it could not restore.
    ASSERT_EQ(call(0x507, nullptr, kept), 0);
    ASSERT_NE(kept[0], '\0');
    const std::string dir = test_files::make_scratch_dir("hostdir");
    EXPECT_EQ(call(0x506, const_cast<char*>(dir.c_str())), 0);
    EXPECT_EQ(call(0x507, nullptr, text), 0);
    // Only the beginning is compared, which leaves the host free to add something such as a
    // closing separator.
    EXPECT_EQ(std::string(text).find(dir), 0u) << text;
    EXPECT_EQ(call(0x506, const_cast<char*>("/gibt/es/nicht")), -1);
    DIRECTORY record{};
    EXPECT_EQ(call(0x50A, const_cast<char*>(dir.c_str()), &record), 0);
    EXPECT_EQ(call(0x509, &record, text), 0);
    EXPECT_EQ(std::string(text).find(dir), 0u) << text;
    // Going back comes before the scratch directory is removed, so that the current directory is
    // not one that has been deleted.
    EXPECT_EQ(call(0x506, kept), 0);
    EXPECT_EQ(call(0x508, nullptr), 0);
    test_files::remove_scratch_dir(dir);
    EXPECT_EQ(call(0x504, nullptr, nullptr), -1);
    EXPECT_EQ(call(0x50B, nullptr, nullptr), -1);
    EXPECT_EQ(call(0x502, nullptr, nullptr), -1);
    EXPECT_EQ(call(0x50C, nullptr, text), -1);
}

// Group 6: colours, file specifications, date and time, path lengths and
// a module's progress window.
TEST_F(HostGroups, GeneralServices)
{
    ColorSpec spec{};
    col_rgb_to_spec(0x00FF00, &spec);
    int32_t packed = 0;
    EXPECT_EQ(call(0x60E, &spec, &packed), 0);
    EXPECT_EQ(packed & 0xFFFFFF, 0x00FF00);
    ColorSpec cmyk{};
    const int32_t blue = 0x0000FF;
    EXPECT_EQ(call(0x60F, const_cast<int32_t*>(&blue), &cmyk), 0);
    EXPECT_TRUE(int32_t(cmyk.c) > 0) << "cyan in blue";
    FILE_SPEC fs{};
    EXPECT_EQ(call(0x610, const_cast<char*>("/tmp/Logo.eps"), &fs), 0);
    EXPECT_STREQ(fs.name, "Logo.eps");
    char text[256] = "";
    EXPECT_EQ(call(0x611, &fs, text), 0);
    // The nine last characters are compared, the separator and the name; how the directory before
    // them is spelled is left open.
    EXPECT_EQ(std::string(text).substr(std::string(text).size() - 9), "/Logo.eps");
    char date[64] = "", time[64] = "";
    EXPECT_EQ(call(0x616, nullptr, date), 0);
    EXPECT_EQ(call(0x617, nullptr, time), 0);
    EXPECT_NE(date[0], '\0');
    EXPECT_NE(time[0], '\0');
    PointPool* pool = pool_new(4);
    for (const PathPoint& q : {PathPoint{PT_MOVE, 0, 0}, PathPoint{PT_LINE, 3, 4}, PathPoint{PT_LINE, 3, 10}})
        pool_append_point(pool, &q);
    // The path runs from (0,0) to (3,4), which is 5, and on to (3,10), which is 6, together 11.
    // The sum is checked, so the test does not fix how the host divides the length between the two
    // values.
    double lengths[2] = {0, 0};
    EXPECT_EQ(call(0x625, pool, lengths), 0);
    EXPECT_DOUBLE_EQ(lengths[0] + lengths[1], 11);
    pool_free(pool);
    ProgressWindow progress{};
    std::snprintf(progress.title, sizeof progress.title, "%s", "Modul");
    // The same record has to be passed from 0x609 to 0x60A: opening the window ties it to the
    // record, and closing sets the window field back to NULL_WIN.
    EXPECT_EQ(call(0x609, &progress, nullptr), 0);
    EXPECT_EQ(call(0x60C, &progress, const_cast<char*>("Schritt 1")), 0);
    EXPECT_STREQ(progress.text, "Schritt 1");
    progress.percent = 50;
    // For this request 0 means that the user cancelled, as the test module's long_work reads it,
    // so it is not compared with 0 like its neighbours.
    call(0x60B, &progress);
    EXPECT_EQ(call(0x60A, &progress), 0);
    EXPECT_EQ(progress.window, NULL_WIN);
    for (int32_t r : {0x607, 0x608, 0x609, 0x60E, 0x610, 0x616, 0x618, 0x61A, 0x625})
        EXPECT_EQ(call(r, nullptr, nullptr), -1) << std::hex << r;
    EXPECT_EQ(call(0x61D, reinterpret_cast<void*>(intptr_t{5})), -1) << "no such list";
    // A file copied; a missing one leaves the target as it was.
    const std::string dir = test_files::make_scratch_dir("hostcopy");
    test_files::spit(dir + "/a.txt", "Inhalt");
    // The target of the failing copy already has contents, so the test would notice if the host
    // emptied or created the target before finding that the source is missing.
    test_files::spit(dir + "/b.txt", "alt");
    EXPECT_EQ(call(0x61A, const_cast<char*>((dir + "/a.txt").c_str()), const_cast<char*>((dir + "/c.txt").c_str())), 0);
    EXPECT_EQ(test_files::slurp(dir + "/c.txt"), "Inhalt");
    EXPECT_EQ(call(0x61A, const_cast<char*>((dir + "/x.txt").c_str()), const_cast<char*>((dir + "/b.txt").c_str())), -1);
    EXPECT_EQ(test_files::slurp(dir + "/b.txt"), "alt");
    test_files::remove_scratch_dir(dir);
    // A spline path flattened; its reduced copy.
    PointPool* spline = pool_new(6);
    for (const PathPoint& q : {PathPoint{PT_MOVE, 0, 0}, PathPoint{PT_SPLINE, 10, 10}, PathPoint{PT_LINE, 20, 0}})
        pool_append_point(spline, &q);
    FlattenParams f{};
    f.flags = FLAT_SPLINES;
    f.source = spline;
    EXPECT_EQ(call(0x607, &f), 0);
    ASSERT_NE(f.result, nullptr);
    // The source has three points. Replacing the spline by short lines needs more, so a result of
    // three would mean that nothing was flattened.
    EXPECT_GT(pool_point_count(f.result), 3);
    PointPool* reduced = nullptr;
    EXPECT_EQ(call(0x608, f.result, &reduced), 0);
    ASSERT_NE(reduced, nullptr);
    // The result may be the source pool itself when no new one was needed. Freeing it only when it
    // differs keeps the spline, freed below, from being freed twice. The reduced copy is a pool of
    // its own and belongs to the caller.
    if (f.result != spline) pool_free(f.result);
    pool_free(reduced);
    pool_free(spline);
}

// Group 7: saving, and the window's geometry.
TEST_F(HostGroups, SavingAndWindowGeometry)
{
    make(OBJ_FRAME, 1);
    const std::string dir = test_files::make_scratch_dir("hostsave");
    const std::string path = dir + "/modul.mor";
    // The record holds a bare pointer to the path's characters, so the string must stay alive and
    // unchanged until the request returns.
    HostDocumentRec r{HOSTREC_DOCUMENT, sizeof r, &doc, nullptr, 0, path.c_str()};
    EXPECT_EQ(call(0x705, &r), 0);
    EXPECT_TRUE(test_files::exists(path));
    HostDocumentRec none{HOSTREC_DOCUMENT, sizeof none, &doc, nullptr, 0, ""};
    EXPECT_EQ(call(0x705, &none), -1);
    HostDocumentRec bad{HOSTREC_DOCUMENT, sizeof bad, &doc, nullptr, 0, "/gibt/es/nicht/x.mor"};
    xvt_headless_clear_shown();
    EXPECT_EQ(call(0x705, &bad), -1);
    test_files::remove_scratch_dir(dir);
    doc.view.client_rect = RCT{10, 20, 300, 400};
    int16_t c[4] = {};
    EXPECT_EQ(call(0x708, &doc, c), 0);
    EXPECT_EQ(std::vector<int16_t>(c, c + 4), (std::vector<int16_t>{10, 20, 300, 400}));
    double w[4] = {50, 10, 20, 40};
    // The expected rectangle is worked out from a separate copy because the request uses w both
    // ways: the world rectangle goes in and the window values overwrite it, in the order top,
    // left, bottom, right.
    const RCT expected = view_world_to_window_rect(&doc, DRect{50, 10, 20, 40});
    EXPECT_EQ(call(0x709, &doc, w), 0);
    EXPECT_EQ(w[0], expected.top);
    EXPECT_EQ(w[1], expected.left);
    EXPECT_EQ(w[3], expected.right);
    EXPECT_EQ(call(0x708, &doc, nullptr), -1);
}

// Group 8: objects made, shown as frames, computed again, groups.
TEST_F(HostGroups, Objects)
{
    // The meaning of the id field depends on the request: here it is the type of object to make,
    // for 0x80D it is the id of a group's member. The new object comes back in obj.
    HostObjectRec r{HOSTREC_OBJECT, sizeof r, &doc, nullptr, OBJ_FRAME, {}};
    EXPECT_EQ(call(0x802, &r), 0);
    ASSERT_NE(r.obj, nullptr);
    EXPECT_EQ(r.obj->type, OBJ_FRAME);
    DocObject* frame = r.obj;
    // No object type has this number. The refusal also clears obj, which is why the frame was kept
    // in a variable of its own and is put back below.
    r.id = 99;
    EXPECT_EQ(call(0x802, &r), -1);
    EXPECT_EQ(r.obj, nullptr);
    r.obj = frame;
    EXPECT_EQ(call(0x809, &r), 0);
    EXPECT_TRUE(frame->flags & OBJF_FRAMEONLY);
    EXPECT_EQ(call(0x80A, &r), 0);
    EXPECT_FALSE(frame->flags & OBJF_FRAMEONLY);
    // The fields are written directly, which does not bring the frame and the bounding box up to
    // date; 0x807 does that, so frame.left then follows x = 10.
    frame->x = 10, frame->y = 20, frame->width = 30, frame->height = 40, frame->width_factor = 1;
    r.id = 3;
    EXPECT_EQ(call(0x807, &r), 0);
    EXPECT_DOUBLE_EQ(frame->frame.left, 10);
    EXPECT_DOUBLE_EQ(frame->bbox.top, frame->frame.top);
    EXPECT_EQ(call(0x812, &r), -1) << "not a group";
    EXPECT_EQ(call(0x80E, &r), -1);
    // Two objects grouped: the first member, then the group dissolved.
    DocObject* a = make(OBJ_FRAME, 1);
    DocObject* b = make(OBJ_FRAME, 2);
    // A group is built from the selection, so anything still selected must go first, or it would
    // become a member too.
    sel_clear(&doc, 0);
    sel_add(&doc, a, 0, 0);
    sel_add(&doc, b, 0, 0);
    ASSERT_EQ(grp_create(&doc, 0, -1), 0);
    DocObject* group = doc.current_object;
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->type, OBJ_GROUP);
    r.obj = group;
    r.id = 0;
    EXPECT_EQ(call(0x812, &r), 0);
    EXPECT_TRUE(r.obj == a || r.obj == b);
    // The request before replaced the group in obj by its member, so the group has to be entered
    // again for the next ones.
    r.obj = group;
    r.id = a->id;
    EXPECT_EQ(call(0x80D, &r), 0) << "a member measured in its group";
    r.id = 0;
    EXPECT_EQ(call(0x80D, &r), -1) << "no such member";
    EXPECT_EQ(call(0x80E, &r), 0);
    EXPECT_FALSE(a->flags & OBJF_MEMBER);
    HostObjectRec none{HOSTREC_OBJECT, sizeof none, &doc, nullptr, 0, {}};
    EXPECT_EQ(call(0x801, &none), -1);
}

// Groups 9 and 10: the program's libraries, the running job's values.
TEST_F(HostGroups, LibrariesAndJobValues)
{
    void* m = nullptr;
    EXPECT_EQ(call(0x905, nullptr, &m), 0);
    EXPECT_EQ(m, arry_get_module());
    EXPECT_EQ(call(0x906, nullptr, &m), 0);
    EXPECT_EQ(m, pool_module());
    EXPECT_EQ(call(0x907, nullptr, &m), 0);
    EXPECT_EQ(m, layr_module());
    EXPECT_EQ(call(0x907, nullptr, nullptr), -1);
    // The placement transform of an object begun and ended; the flag word.
    DocObject* o = make(OBJ_FRAME, 1);
    // A position other than 0 makes the begun transform distinguishable: its origin ox must become
    // 7 and later return to the value saved below.
    o->x = 7, o->rotation = 30;
    const int32_t flags_before = doc.xform.flags;
    const double ox_before = doc.xform.ox;
    EXPECT_EQ(call(0x90B, &doc, o), 0);
    EXPECT_DOUBLE_EQ(doc.xform.ox, 7);
    int32_t word = -1;
    EXPECT_EQ(call(0x90D, &doc, &word), 0);
    EXPECT_EQ(word, doc.xform.flags);
    EXPECT_EQ(call(0x90C, &doc), 0);
    EXPECT_EQ(doc.xform.flags, flags_before);
    EXPECT_DOUBLE_EQ(doc.xform.ox, ox_before);
    // Begin and end come in pairs. The one begun transform has already been ended, so a second end
    // is refused.
    EXPECT_EQ(call(0x90C, &doc), -1) << "nothing begun";
    EXPECT_EQ(call(0x90B, &doc, nullptr), -1);
    // The plot job is shared by the whole program, so its output state is copied here and put back
    // after the checks; otherwise the values would reach later tests.
    PlotOutputState kept = plot_job().output;
    plot_job().output.output_offset_x = 5, plot_job().output.output_offset_y = 6;
    // The order is top, left, bottom, right. 0xA05 answers the lower left corner, 10 and 20; 0xA06
    // answers the size, 50 - 10 = 40 wide and 80 - 20 = 60 high.
    plot_job().output.segment_rect = DRect{80, 10, 20, 50};
    plot_job().output.copies_x = 2, plot_job().output.copies_y = 3;
    struct Pair {
        int32_t request;
        double x, y;
    };
    for (const Pair& p : std::vector<Pair>{{0xA03, 5, 6}, {0xA05, 10, 20}, {0xA06, 40, 60}}) {
        double v[2] = {-1, -1};
        EXPECT_EQ(call(p.request, nullptr, v), 0) << std::hex << p.request;
        EXPECT_DOUBLE_EQ(v[0], p.x) << std::hex << p.request;
        EXPECT_DOUBLE_EQ(v[1], p.y) << std::hex << p.request;
    }
    int16_t counters[2] = {};
    EXPECT_EQ(call(0xA09, nullptr, counters), 0);
    EXPECT_EQ(counters[0], 2);
    EXPECT_EQ(counters[1], 3);
    plot_job().output = kept;
    // The current tool of the plot window's list: its name and flags.
    PlotWindow kept_window = plot_job().window;
    ToolListItem tools[2] = {{0x1, 0xFF0000, "Messer 1"}, {0x4, 0, "Stift 2"}};
    // The window now points to an array on this function's stack, so the saved window must be put
    // back before the function returns.
    plot_job().window.tool_entries = tools;
    plot_job().window.tool_entry_count = 2;
    plot_job().window.tool = 1;
    char name[255] = "";
    int32_t tool_flags = 0;
    EXPECT_EQ(call(0xA02, nullptr, name), 0);
    EXPECT_STREQ(name, "Stift 2");
    EXPECT_EQ(call(0xA11, nullptr, &tool_flags), 0);
    EXPECT_EQ(tool_flags, 0x4);
    // Tools count from 0, so with two entries 5 is past the end. The request still succeeds but
    // empties the name, where "Stift 2" stood from before.
    plot_job().window.tool = 5;
    EXPECT_EQ(call(0xA02, nullptr, name), 0);
    EXPECT_STREQ(name, "") << "no such tool";
    plot_job().window = kept_window;
    EXPECT_EQ(call(0xA04, nullptr, nullptr), -1);
    EXPECT_EQ(call(0xA0B, nullptr, counters), -1);
}

// Group 19: the point editor's selected loops; none while it holds no object.
TEST_F(HostGroups, PointEditorLoops)
{
    DocObject* a = make(OBJ_FRAME, 1);
    // The object is selected in the document but not opened in the point editor, so the count of
    // loops is 0: the document's selection does not matter here.
    sel_add(&doc, a, 0, 0);
    HostDigitizeRec r{HOSTREC_DIGITIZE, sizeof r, &doc};
    int32_t n = -1;
    EXPECT_EQ(call(0x1301, &r, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(call(0x1301, &r, nullptr), -1);
    HostDigitizeRec wrong{HOSTREC_DOCUMENT, sizeof wrong, &doc};
    EXPECT_EQ(call(0x1301, &wrong, &n), -1);
    // The record is valid, so the answer is -10, "nothing to do", and not the -1 given for a wrong
    // record in the next line.
    EXPECT_EQ(call(0x1302, &r, &n), -10) << "no loop is selected to complete";
    EXPECT_EQ(call(0x1302, &wrong, &n), -1);
}

// Groups 14 and 16 reach the colour tables and the plot module's commands.
TEST_F(HostGroups, ColourTablesAndPlotCommandsAreRouted)
{
    FILE_SPEC fs{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(MORVEK_TEST_DATA "/colour/paints.pal", &fs));
    ColorTable* t = nullptr;
    // The table's address comes back through the second argument and serves the requests that
    // follow, so the test stops here if there is none.
    ASSERT_EQ(call(0xE01, &fs, &t), 0);
    ASSERT_NE(t, nullptr);
    ArryHeader* colours = nullptr;
    EXPECT_EQ(call(0xE05, t, &colours), 0);
    EXPECT_EQ(arry_count(colours), 3);
    EXPECT_EQ(call(0xE03, t), 0);
    EXPECT_EQ(call(0xE0C, nullptr), -1);
    EXPECT_EQ(call(0x1001, nullptr, nullptr), -1) << "the tool names need their room";
    EXPECT_EQ(call(0x1018, nullptr, nullptr), -1);
}

// Group 12: the document as a whole.
TEST_F(HostGroups, DocumentAndObjectList)
{
    DocObject* a = make(OBJ_FRAME, 1);
    DocObject* b = make(OBJ_TEXT, 2);
    b->opmask |= OPM_NOPLOT;
    DocObject* c = make(OBJ_FRAME, 3);
    // The plot order leaves out what is not plotted.
    DocObject* next = nullptr;
    // The variable next is both position and answer: null asks for the first object, and each call
    // replaces it by the following one until null marks the end. The unplotted object lies in the
    // middle, so the walk has to step over it and not merely stop there.
    std::vector<DocObject*> order;
    while (call(0xC0D, &doc, &next) == 0 && next) order.push_back(next);
    EXPECT_EQ(order, (std::vector<DocObject*>{a, c}));
    doc.unit = UNIT_INCH;
    HostUnitRec u{};
    EXPECT_EQ(call(0xC09, &doc, &u), 0);
    EXPECT_EQ(u.unit, 1);
    EXPECT_DOUBLE_EQ(u.factor, view_unit_factor(UNIT_INCH));
    EXPECT_STREQ(u.name, "inch");
    char text[256] = "x";
    std::snprintf(doc.file.name, sizeof doc.file.name, "%s", "");
    EXPECT_EQ(call(0xC0A, &doc, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(call(0xC0E, &doc, text), 0);
    EXPECT_STREQ(text, "") << "a new document has no directory";
    std::snprintf(doc.file.name, sizeof doc.file.name, "%s", "schild.mor");
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir("/tmp", &doc.file.dir));
    EXPECT_EQ(call(0xC0A, &doc, text), 0);
    EXPECT_STREQ(text, "schild.mor");
    EXPECT_EQ(call(0xC0E, &doc, text), 0);
    EXPECT_EQ(std::string(text).rfind("/tmp", 0), 0u) << text;
    EXPECT_EQ(call(0xC0A, &doc, nullptr), -1);
    EXPECT_EQ(call(0xC0F, &doc, text), -1);
}

// Groups 2, 5, 10, 15 and 17: the running output. Without a job the
// output requests are refused; the beep always sounds.
TEST_F(HostGroups, OutputPrintAndBitmapRequestsNeedARunningJob)
{
    ASSERT_EQ(prn_job().record, nullptr);
    EXPECT_EQ(call(0x503, nullptr), 0);
    int32_t printing = -1;
    EXPECT_EQ(call(0xA01, nullptr, &printing), 0);
    EXPECT_EQ(printing, 0);
    double units[2] = {0, 0};
    EXPECT_EQ(call(0xA08, &doc, units), 0);
    EXPECT_EQ(units[0], units[1]) << "the plotter's steps in both axes";
    EXPECT_EQ(call(0xA08, &doc, nullptr), -1);
    EXPECT_EQ(call(0x1103, nullptr, &doc), -1) << "no print job";
    HostBitmapRec b{HOSTREC_BITMAP, sizeof b, &doc, 0, 10, 0, 0, 10};
    EXPECT_EQ(call(0xF01, &b), -1);
    HostBitmapRec wrong = b;
    wrong.size = 8;
    EXPECT_EQ(call(0xF01, &wrong), -1);

    // Text to the output: lines with length 0, bytes with their length.
    static std::vector<std::string> sent;
    // The list is static because the hook below is a plain function pointer and its lambda can
    // capture nothing. A static list outlives the test, so it is emptied before use.
    sent.clear();
    const DrvSendFn kept = plot_job().hooks.drv_send;
    plot_job().hooks.drv_send = [](PortChannel*, const char* data, int32_t length) {
        // With length 0 the data is a text ended by its zero byte and is marked "<EOL>", so that
        // the final comparison can tell a line from counted bytes.
        sent.push_back(length ? std::string(data, size_t(length)) : std::string(data) + "<EOL>");
        return 0;
    };
    EXPECT_EQ(call(0x20F, const_cast<char*>("BeginEPSF")), 0);
    char bytes[] = {'a', '\0', 'b'};
    // The zero byte in the middle must not end the data: all three bytes have to arrive.
    EXPECT_EQ(call(0x20F, bytes, reinterpret_cast<void*>(intptr_t{3})), 0);
    EXPECT_EQ(call(0x20F, nullptr), -1);
    EXPECT_EQ(call(0x20F, bytes, reinterpret_cast<void*>(intptr_t{-1})), -1);
    EXPECT_EQ(call(0x201, &b), -1) << "not an output record";
    plot_job().hooks.drv_send = kept;
    // Exactly two entries also shows that the refused requests in between sent nothing to the
    // output.
    EXPECT_EQ(sent, (std::vector<std::string>{"BeginEPSF<EOL>", std::string("a\0b", 3)}));

    // The plot engine's values; drawing only while a job runs.
    PlotOutputState kept_output = plot_job().output;
    double seg[4] = {90, 10, 20, 110};
    EXPECT_EQ(call(0x20B, nullptr, seg), 0);
    EXPECT_DOUBLE_EQ(plot_job().output.segment_rect.right, 110);
    double got[4] = {};
    EXPECT_EQ(call(0x20A, nullptr, got), 0);
    EXPECT_DOUBLE_EQ(got[0], 90);
    double offset[2] = {3, 4};
    EXPECT_EQ(call(0x20D, nullptr, offset), 0);
    EXPECT_DOUBLE_EQ(plot_job().output.output_offset_y, 4);
    EXPECT_EQ(call(0x20C, nullptr, nullptr), -1);
    plot_job().output.running = 0;
    PathPoint pt{PT_MOVE, 1, 1};
    EXPECT_EQ(call(0x204, &doc, &pt), -1) << "no job runs";
    EXPECT_EQ(call(0x209, &doc, nullptr), -1);
    plot_job().output = kept_output;
}

// Group 10, 0xA08, while a print runs: the printer's pixels per millimetre
// from the print record; a print about to run has no record yet and
// answers the plotter's steps instead of reading a record that is not
// there.
TEST_F(HostGroups, OutputUnitsOfAPrint)
{
    ASSERT_EQ(prn_job().record, nullptr);
    const int16_t kept_mode = plot_job().print_mode;
    // This is a print that is set up but has no record: it already counts as printing, while its
    // units must come from the plotter's description.
    plot_job().print_mode = 1;
    int32_t printing = 0;
    EXPECT_EQ(call(0xA01, nullptr, &printing), 0);
    EXPECT_EQ(printing, 1);
    double units[2] = {0, 0};
    EXPECT_EQ(call(0xA08, &doc, units), 0);
    EXPECT_EQ(units[0], plot_plotter_resolution(&plot_job().desc));
    EXPECT_EQ(units[1], units[0]);
    plot_job().print_mode = kept_mode;

    PrintRecord rec{};
    // The two axes get different values, so that an exchange of them, or one value used for both,
    // would show.
    rec.px_per_mm_x = 11.8;
    rec.px_per_mm_y = 23.6;
    prn_job().record = &rec;
    prn_job().active = 1;
    printing = 0;
    EXPECT_EQ(call(0xA01, nullptr, &printing), 0);
    EXPECT_EQ(printing, 1);
    EXPECT_EQ(call(0xA08, &doc, units), 0);
    EXPECT_DOUBLE_EQ(units[0], 11.8);
    EXPECT_DOUBLE_EQ(units[1], 23.6);
    prn_job().active = 0;
    // The record is a local variable, so the job must let go of it before the test ends.
    prn_job().record = nullptr;
}

// The file dialogs, saving and the print group belong to the floors above
// the object model: without them a dialog counts as cancelled and the
// other requests are refused.
TEST_F(HostGroups, FileAndPrintRequestsWithoutTheirFloors)
{
    // This takes the upper floors' services away from the whole program, so they are registered
    // again at the end for the tests that follow.
    floors_serve_end();
    char path[256] = "/tmp/x.mor";
    HostFileRec f{HOSTREC_FILE, sizeof f, path, sizeof path, 0, nullptr};
    EXPECT_EQ(call(0x103, &f), 1);
    EXPECT_EQ(call(0x104, &f), 1);
    EXPECT_STREQ(path, "/tmp/x.mor");
    HostDocumentRec r{HOSTREC_DOCUMENT, sizeof r, &doc, nullptr, 0, path};
    EXPECT_EQ(call(0x705, &r), -1);
    EXPECT_EQ(call(0x706, &r), -1);
    PrintRecord rec{};
    // A print job is made to look active so that the bitmap request is not refused for want of a
    // job, as in the earlier test, but because the floor that serves it is absent.
    prn_job().record = &rec;
    prn_job().active = 1;
    HostBitmapRec b{HOSTREC_BITMAP, sizeof b, &doc, 0, 10, 0, 0, 10};
    EXPECT_EQ(call(0xF01, &b), -1);
    prn_job().active = 0;
    prn_job().record = nullptr;
    floors_serve_document();
}

}  // namespace
