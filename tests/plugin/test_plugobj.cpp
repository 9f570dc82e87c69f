// Plug-in objects in a stored document: read back without their module
// they are kept (placeholder, no edit, stored byte for byte as before);
// with the module they are drawn and edited by it.
#include "../docfile/docfile_fixture.h"

#include "document/plugin.h"
#include "document/plugobj.h"

#include <filesystem>
#include <fstream>

using namespace docfile_test;
namespace fs = std::filesystem;

namespace {

// The id the test module gives itself in its load answer; a stored object names its module by the
// same number.
constexpr int32_t GOOD_ID = 0x12340001;

class PlugObjTest : public DocFileTest {
  protected:
    std::string log;

    void SetUp() override
    {
        DocFileTest::SetUp();
        log = temp + "/entry.log";
        // The module looks this variable up at each note it writes, so it is set before any module
        // loads and unset only after plugin_exit.
        setenv("TESTMOD_LOG", log.c_str(), 1);
        ASSERT_EQ(plugin_init(0), 0);
    }

    void TearDown() override
    {
        // Documents close before the modules go, as in the program.
        for (DocContext* d : docs) free_doc(d);
        // These pointers were freed just above, so the list is emptied before the base class's
        // TearDown runs.
        docs.clear();
        plugin_exit();
        unsetenv("TESTMOD_LOG");
        DocFileTest::TearDown();
    }

    // Called before a document is read, so that its plug-in objects come back with a subscription
    // to the module.
    void load_module()
    {
        std::string dir = temp + "/modules";
        fs::create_directories(dir);
        chmod(dir.c_str(), 0700);
        fs::copy_file(TESTMOD_good, dir + "/testmod_good.so");
        ASSERT_EQ(plugin_load_dirs({dir}, 0), 1);
    }

    // Compares whole lines, module name included, as in "Testmodul draw". A log that was never
    // written gives false.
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
    const std::string before = dump_object(o);
    // Taken before the object is checked, framed, drawn and edited; the same document is written
    // again at the end, so any change those calls make to the stored form shows up as a
    // difference.
    const Bytes as_read = write(d);
    EXPECT_EQ(plugobj_check(d, o), -10);
    EXPECT_EQ(plugobj_loaded(d, o), -10);
    plugobj_frame(o);
    EXPECT_DOUBLE_EQ(o->frame.right - o->frame.left, o->width * o->width_factor);
    plugobj_draw(d, o);
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    EXPECT_EQ(plugobj_edit(d, o), 0);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    const std::string& text = xvt_headless_shown()[0].text;
    EXPECT_NE(text.find("nicht installiert"), std::string::npos) << text;
    // F6 is the o with two dots in Latin-1. The message may say that the module is not installed,
    // but not that the object was deleted.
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
    // The module itself answers the edit message with 0, yet the result here is 1; without the
    // module the same call gives 0.
    EXPECT_EQ(plugobj_edit(d, o), 1);
    EXPECT_TRUE(logged("Testmodul edit"));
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
        // The user value carries the address of the record to fill. Only the draw message is
        // copied; other codes are ignored.
        static int on(uint32_t code, void* data, intptr_t user)
        {
            if (code == PLUGOBJ_DRAW) *reinterpret_cast<PlugObjDrawRec*>(user) = *static_cast<PlugObjDrawRec*>(data);
            return 0;
        }
    };
    PlugObjDrawRec seen{};
    BusSubscriber* spy = bus_subscribe(Probe::on, MSG_CLASS_PLUGOBJ, 0, reinterpret_cast<intptr_t>(&seen));
    // The spy stands in for the module's subscription during both draws. The real one is put back
    // before the spy is unsubscribed, so the object never keeps a pointer to a subscriber that is
    // gone.
    void* real = o->tail.plug.subscription;
    o->tail.plug.subscription = spy;
    o->mirror_x = o->mirror_y = 0;
    o->rotation = o->slant = 0.0;
    obj_recompute(d, o);
    plugobj_draw(d, o);
    // Copied now because the second draw overwrites seen.
    const PlugObjDrawRec plain = seen;
    o->mirror_x = 1;
    obj_recompute(d, o);
    plugobj_draw(d, o);
    o->tail.plug.subscription = real;
    bus_unsubscribe(spy);
    EXPECT_EQ(plain.tag, MSGREC_PLUGOBJ_DRAW);
    EXPECT_LT(plain.left, plain.right);
    // With a plain rectangle from 10 to 50, the mirrored one has left 50 and right 10, while the
    // top stays.
    EXPECT_EQ(seen.left, plain.right);
    EXPECT_EQ(seen.right, plain.left);
    EXPECT_EQ(seen.top, plain.top);
}

}  // namespace
