// Plug-in objects in a stored document: read back without their module
// they are kept (placeholder, no edit, stored byte for byte as before);
// with the module they are drawn and edited by it.
#include "../../docfile/docfile_fixture.h"

#include "document/plugin.h"
#include "document/plugobj.h"
#include "document/select.h"
#include "document/undo.h"
#include "ui/viewdrag.h"
#include "../../support/window_faces.h"

#include <filesystem>
#include <fstream>

using namespace docfile_test;
namespace fs = std::filesystem;

namespace {

// Checks plug-in objects through storing and reading, drawing, editing, and creation by host
// request. The base fixture starts the plug-in system without modules; a test that wants the
// object connected calls load_module before reading the document, and the subscription in the
// object then leads to the module. The creating fixture adds a loaded module, a 400 by 200 page
// and an undo log. There a queued step plays the user in the placement dialog, so it has to be
// pushed before the request that opens the dialog.
constexpr int32_t GOOD_ID = 0x12340001;

class PlugObjTest : public DocFileTest {
  protected:
    std::string log;

    void SetUp() override
    {
        // The base comes first because temp, used for the log path, belongs to it.
        DocFileTest::SetUp();
        window_faces::install_dialogs();
        log = temp + "/entry.log";
        setenv("TESTMOD_LOG", log.c_str(), 1);
        ASSERT_EQ(plugin_init(0), 0);
    }

    void TearDown() override
    {
        // Documents close before the modules go, as in the program.
        for (DocContext* d : docs) free_doc(d);
        // The loop has freed these documents, so the stale pointers go before the base teardown
        // runs.
        docs.clear();
        plugin_exit();
        unsetenv("TESTMOD_LOG");
        window_faces::remove_all();
        DocFileTest::TearDown();
    }

    // Call it once per test: copy_file throws when the target already exists. The result 1 means
    // exactly one module was accepted.
    void load_module()
    {
        std::string dir = temp + "/modules";
        fs::create_directories(dir);
        chmod(dir.c_str(), 0700);
        fs::copy_file(TESTMOD_good, dir + "/testmod_good.so");
        ASSERT_EQ(plugin_load_dirs({dir}, 0), 1);
    }

    // Compares whole lines, so "Testmodul draw" does not match a longer line that contains it. The
    // file is reopened on each call to see what was written since; a missing file gives false.
    bool logged(const std::string& line) const
    {
        std::ifstream f(log);
        for (std::string l; std::getline(f, l);)
            if (l == line) return true;
        return false;
    }

    // A stored document with one plug-in object of the test module.
    Bytes stored()
    {
        DocContext* d = new_doc();
        d->page_width = 400;
        d->page_height = 200;
        DocObject* o = add_object(d, OBJ_PLUGIN, 3);
        // The id is written by hand, so a document naming the module can be made while that module
        // is not loaded.
        o->tail.plug.module_id = GOOD_ID;
        return write(d);
    }
};

TEST_F(PlugObjTest, WithoutItsModuleTheObjectIsKeptDrawnAsFrameAndStoredUnchanged)
{
    const Bytes bytes = stored();
    ASSERT_FALSE(bytes.empty());
    DocContext* d = read(bytes);
    ASSERT_NE(d->first_object, nullptr);
    DocObject* o = d->first_object;
    ASSERT_EQ(o->type, OBJ_PLUGIN);
    EXPECT_EQ(o->tail.plug.subscription, nullptr);
    EXPECT_EQ(o->tail.plug.module_id, GOOD_ID);
    // The dump and the bytes are taken before check, frame, draw and edit run, so the comparisons
    // at the end show that none of them altered the object.
    const std::string before = dump_object(o);
    const Bytes as_read = write(d);
    EXPECT_EQ(plugobj_check(d, o), -10);
    EXPECT_EQ(plugobj_loaded(d, o), -10);
    plugobj_frame(o);
    EXPECT_DOUBLE_EQ(o->frame.right - o->frame.left, o->width * o->width_factor);
    plugobj_draw(d, o);
    // Emptied so that the count of one below covers only the message from plugobj_edit.
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    EXPECT_EQ(plugobj_edit(d, o), 0);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    const std::string& text = xvt_headless_shown()[0].text;
    EXPECT_NE(text.find("nicht installiert"), std::string::npos) << text;
    // \xF6 is the Latin-1 byte for the o-umlaut; the escape ends at the s, which is no hex digit.
    // The message must not speak of deletion, since the object stays in the document.
    EXPECT_EQ(text.find("gel\xF6scht"), std::string::npos) << text;
    EXPECT_EQ(d->first_object, o);
    EXPECT_EQ(dump_object(o), before);
    EXPECT_EQ(write(d), as_read);
}

TEST_F(PlugObjTest, WithItsModuleTheObjectIsDrawnAndEditedByIt)
{
    load_module();
    DocContext* d = read(stored());
    DocObject* o = d->first_object;
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->tail.plug.subscription, nullptr);
    EXPECT_EQ(plugobj_check(d, o), 0);
    plugobj_draw(d, o);
    EXPECT_TRUE(logged("Testmodul draw"));
    EXPECT_EQ(plugobj_edit(d, o), 1);
    EXPECT_TRUE(logged("Testmodul edit"));
    // Starts at 0 so that the id can only come from the host's answer.
    int32_t owner = 0;
    EXPECT_EQ(plugin_host(0x1203, o, &owner), 0);
    EXPECT_EQ(owner, GOOD_ID);
}

TEST_F(PlugObjTest, AMirroredObjectGivesItsRectangleWithTheCornersExchanged)
{
    load_module();
    DocContext* d = read(stored());
    DocObject* o = d->first_object;
    ASSERT_NE(o, nullptr);
    struct Probe {
        static int on(uint32_t code, void* data, intptr_t user)
        {
            // The record is copied out during the call; user carries the address of the caller's
            // variable, as the callback is a plain function without captures.
            if (code == PLUGOBJ_DRAW) *reinterpret_cast<PlugObjDrawRec*>(user) = *static_cast<PlugObjDrawRec*>(data);
            return 0;
        }
    };
    PlugObjDrawRec seen{};
    BusSubscriber* spy = bus_subscribe(Probe::on, MSG_CLASS_PLUGOBJ, 0, reinterpret_cast<intptr_t>(&seen));
    void* real = o->tail.plug.subscription;
    // With the spy in the module's place, plugobj_draw delivers its record to Probe::on.
    o->tail.plug.subscription = spy;
    // Without turning, slant or mirroring, left lies below right, which gives a plain rectangle to
    // compare with.
    o->mirror_x = o->mirror_y = 0;
    o->rotation = o->slant = 0.0;
    obj_recompute(d, o);
    plugobj_draw(d, o);
    // The second draw overwrites seen, so the first result is saved.
    const PlugObjDrawRec plain = seen;
    o->mirror_x = 1;
    obj_recompute(d, o);
    plugobj_draw(d, o);
    // The module's subscription goes back before the spy is removed, so the object never refers to
    // a subscriber that is gone.
    o->tail.plug.subscription = real;
    bus_unsubscribe(spy);
    EXPECT_EQ(plain.tag, MSGREC_PLUGOBJ_DRAW);
    // With equal edges an exchange could not be seen. For example, a plain 10 to 50 has to come
    // back as left 50, right 10, with top unchanged.
    EXPECT_LT(plain.left, plain.right);
    EXPECT_EQ(seen.left, plain.right);
    EXPECT_EQ(seen.right, plain.left);
    EXPECT_EQ(seen.top, plain.top);
}

}  // namespace

namespace {

// Creating plug-in objects through the host, as a module does: the
// placement dialog decides position, size and the file.
class PlugObjCreate : public PlugObjTest {
  protected:
    DocContext* d = nullptr;
    // The host writes the chosen file's full path here through the record.
    char path[PLUGOBJ_PATH_SIZE] = "";

    void SetUp() override
    {
        PlugObjTest::SetUp();
        load_module();
        d = new_doc();
        d->page_width = 400;
        d->page_height = 200;
        undo_create(d);
    }
    void TearDown() override
    {
        unsetenv("TESTMOD_OFFER_FILE");
        // The undo log goes while its document still exists; the base teardown frees the document.
        undo_destroy(d);
        // This global outlives the test, and the tests leave a 9 or a text pointer in it.
        view_placing_action = 1;
        PlugObjTest::TearDown();
    }

    // Returns null when the user cancels, although the request itself still answers 0. The action
    // is either a small number or the address of a text, passed as an integer.
    DocObject* create(intptr_t action = 7)
    {
        HostPlugObjRec rec{HOSTREC_PLUGOBJ, sizeof rec, d, nullptr, GOOD_ID, 0, action, 0, 0, path};
        EXPECT_EQ(plugin_host(0x1201, &rec, nullptr), 0);
        return rec.obj;
    }

    // Leaves the width untyped, so it follows from the height. Static, so a step can call it
    // without capturing the fixture.
    static void place(WINDOW dlg, const char* x, const char* y, const char* height)
    {
        xvt_headless_type_id(dlg, 7, x);
        xvt_headless_type_id(dlg, 8, y);
        xvt_headless_type_id(dlg, 4, height);
        xvt_headless_click_id(dlg, 1);
    }
};

TEST_F(PlugObjCreate, AnObjectPlacedInTheDialogIsCreatedSelectedAndUndoable)
{
    xvt_headless_push_step([](WINDOW dlg) { place(dlg, "20", "30", "10"); });
    DocObject* o = create();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->type, OBJ_PLUGIN);
    EXPECT_EQ(o->tail.plug.module_id, GOOD_ID);
    EXPECT_NE(o->tail.plug.subscription, nullptr);
    EXPECT_DOUBLE_EQ(o->x, 20);
    EXPECT_DOUBLE_EQ(o->y, 30);
    // A quarter of the 400 by 200 page is 100 by 50, a ratio of 2, so the typed height 10 leads to
    // width 20.
    EXPECT_DOUBLE_EQ(o->height, 10);
    // A new object's own size (a quarter of the page) keeps its proportions.
    EXPECT_DOUBLE_EQ(o->width, 20);
    EXPECT_EQ(o->opmask, 0x5DFFu);
    EXPECT_EQ(d->placing, 0);
    EXPECT_TRUE(sel_is_selected(d, o));
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(d->first_object, nullptr);
    ASSERT_EQ(undo_redo(d), 0);
    // The object is fetched from the list again, because o need not be valid after undo and redo.
    ASSERT_NE(d->first_object, nullptr);
    EXPECT_EQ(d->first_object->tail.plug.module_id, GOOD_ID);
}

TEST_F(PlugObjCreate, CancelledLeavesNoObjectAndAPositionOfZeroIsPlacedByThePointer)
{
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(d->first_object, nullptr);
    EXPECT_EQ(d->placing, 0);

    xvt_headless_push_step([](WINDOW dlg) { place(dlg, "0", "0", "10"); });
    // 9 differs from the default 7 and the reset value 1, so finding it in view_placing_action
    // shows that this call put it there.
    DocObject* o = create(9);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(d->placing, 1) << "the pointer places it";
    EXPECT_EQ(view_placing_action, 9);
}

// A module's own action name survives placing by the pointer: the drop
// records the creation under the module's text (a copy the host keeps).
TEST_F(PlugObjCreate, AModulesNamedActionIsKeptWhenThePointerPlacesTheObject)
{
    std::string name = "Testobjekt einf\xFCgen";
    xvt_headless_push_step([](WINDOW dlg) { place(dlg, "0", "0", "10"); });
    DocObject* o = create(reinterpret_cast<intptr_t>(name.c_str()));
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(d->placing, 1);
    // Same length, so the characters are overwritten in place and a merely borrowed pointer would
    // now read x's.
    name.assign(name.size(), 'x');  // the module's text goes away
    // Values from UNDO_ACTION_NAMED upwards are addresses of a text, smaller ones are action
    // numbers; the cast below relies on this.
    ASSERT_GE(view_placing_action, intptr_t(UNDO_ACTION_NAMED));
    EXPECT_STREQ(reinterpret_cast<const char*>(view_placing_action), "Testobjekt einf\xFCgen");
    // Moving by 1, 1 ends the placing and writes the undo entry checked next.
    view_move_selection(d, 1, 1, 1, 0);
    ASSERT_GT(d->undo->count, 0);
    const intptr_t recorded = d->undo->entries[d->undo->count - 1].action;
    ASSERT_GE(recorded, intptr_t(UNDO_ACTION_NAMED));
    EXPECT_STREQ(reinterpret_cast<const char*>(recorded), "Testobjekt einf\xFCgen");
}

TEST_F(PlugObjCreate, TheFileIsMeasuredByTheModuleAndAMissingFileKeepsTheDialogOpen)
{
    setenv("TESTMOD_OFFER_FILE", "1", 1);
    const std::string good = temp + "/schild.eps", bad = temp + "/kaputt.eps";
    // A file the module refuses is reported and forgotten; OK without a file
    // is refused; a good file gives the object its size and name.
    xvt_headless_push_file(bad.c_str());
    xvt_headless_push_file(good.c_str());
    // The timer's file choice takes the first queued name, kaputt.eps, which is refused. OK then
    // fails for want of a file, button 14 takes schild.eps, and the last OK succeeds.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_advance(250);  // "setzen" runs by itself when creating
        xvt_headless_click_id(dlg, 1);
        xvt_headless_click_id(dlg, 14);
        xvt_headless_type_id(dlg, 7, "5");
        xvt_headless_type_id(dlg, 8, "6");
        xvt_headless_click_id(dlg, 1);
    });
    xvt_headless_clear_shown();
    DocObject* o = create();
    ASSERT_NE(o, nullptr);
    std::vector<std::string> texts;
    // File choices and entries with resource 143 are dropped, which leaves the two messages in the
    // order they appeared.
    for (const XvtShown& s : xvt_headless_shown())
        if (s.kind != SHOWN_FILE_OPEN && s.rid != 143) texts.push_back(s.text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("kaputt.eps"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("Kein Dokument"), std::string::npos) << texts[1];
    EXPECT_TRUE(logged("Testmodul file"));
    // The size 40 by 25 comes from the module, as none was typed; the object also keeps it in its
    // two plug-in values.
    EXPECT_DOUBLE_EQ(o->width, 40);
    EXPECT_DOUBLE_EQ(o->height, 25);
    EXPECT_DOUBLE_EQ(o->tail.plug.plugin_value_a, 40);
    EXPECT_DOUBLE_EQ(o->tail.plug.plugin_value_b, 25);
    EXPECT_DOUBLE_EQ(o->x, 5);
    // The object is named after the file alone, while path receives the full path.
    EXPECT_STREQ(o->name, "schild.eps");
    EXPECT_EQ(std::string(path), good);
}

TEST_F(PlugObjCreate, TheModuleEditsItsObjectThroughThePlacementDialogUnderOneUndoStep)
{
    xvt_headless_push_step([](WINDOW dlg) { place(dlg, "20", "30", "10"); });
    DocObject* o = create();
    ASSERT_NE(o, nullptr);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 7, "70");
        xvt_headless_click_id(dlg, 1);
    });
    sel_clear(d, 0);  // a module may edit any of its objects
    EXPECT_EQ(plugobj_edit(d, o), 1);
    EXPECT_DOUBLE_EQ(o->x, 70);
    // A single undo takes x from 70 back to 20 and leaves the object in place, so the edit was one
    // step, separate from the creation.
    ASSERT_EQ(undo_undo(d), 0);
    ASSERT_NE(d->first_object, nullptr);
    EXPECT_DOUBLE_EQ(d->first_object->x, 20);
    // Cancelled, nothing changes.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 7, "90");
        xvt_headless_click_id(dlg, 2);
    });
    HostPlugObjRec rec{HOSTREC_PLUGOBJ, sizeof rec, d, d->first_object, GOOD_ID, 0, 1, 0, 0, nullptr};
    // Cancelling an edit answers 1 here, unlike creation, which answers 0 with a null object.
    EXPECT_EQ(plugin_host(0x1202, &rec, nullptr), 1);
    EXPECT_DOUBLE_EQ(d->first_object->x, 20);
    rec.obj = nullptr;
    EXPECT_EQ(plugin_host(0x1202, &rec, nullptr), -10);
    // The module names its objects' type.
    char type[64] = "";
    int32_t len = 0;
    // One request gives the length, the next the text. The 10 counts the letters of "Testobjekt"
    // without the terminating zero, so a buffer needs one byte more.
    EXPECT_EQ(plugin_host(0xD18, d->first_object, &len), 0);
    EXPECT_EQ(plugin_host(0xD19, d->first_object, type), 0);
    EXPECT_EQ(len, 10);
    EXPECT_STREQ(type, "Testobjekt");
}

}  // namespace
