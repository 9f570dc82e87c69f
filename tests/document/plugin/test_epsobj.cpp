// Placed EPS objects in a document window: the module's menu item, an
// object inserted through the placement dialog, its data block and its
// preview (decoded once per object, never turned for good, not shared by a
// copy).
#include "../../support/eps_files.h"
#include "../../support/ui_session.h"

#include "core/ini.h"
#include "document/moddata.h"
#include "document/objcmd.h"
#include "document/objframe.h"
#include "core/msgcodes.h"
#include "core/bus.h"
#include "document/object.h"
#include "document/plugin.h"
#include "document/select.h"
#include "exchange/epsobj.h"
#include "platform/imaging/image.h"
#include "ui/menu.h"
#include "render/vcache.h"
#include "document/view.h"
#include "platform/toolkit/headless.h"
#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

class EpsObject : public ui_test::UiSession {
  protected:
    void before_menus() override
    {
        ASSERT_EQ(vcache_init(), 0);
        ASSERT_EQ(plugin_init(0), 0);
        ASSERT_EQ(eps_obj_init(), 0);
    }
    void TearDown() override
    {
        while (DocContext* d = doc_list_head) {
            if (d->window)
                xvt_vobj_destroy(d->window);
            else
                docwin_destroy(d);
        }
        eps_obj_exit();
        plugin_exit();
        vcache_exit();
        UiSession::TearDown();
    }
    // The item "~EPS-Objekt..." ('~' marks the mnemonic) of the window's menu bar, 0 when missing.
    MENU_TAG item_id(WINDOW win)
    {
        MENU_ITEM* bar = xvt_menu_get_tree(win);
        MENU_TAG id = 0;
        for (int i = 0; bar && (bar[i].tag || bar[i].text || bar[i].separator); ++i)
            for (int j = 0; bar[i].child && (bar[i].child[j].tag || bar[i].child[j].text || bar[i].child[j].separator); ++j) {
                if (bar[i].child[j].text && std::string(bar[i].child[j].text) == "~EPS-Objekt...")
                    id = bar[i].child[j].tag;
            }
        if (bar) xvt_res_free_menu_tree(bar);
        return id;
    }
    // Inserts the file through the menu item: the placement dialog chooses
    // it ("setzen"), the position is typed and confirmed.
    DocObject* insert(DocContext* d, const std::string& path)
    {
        const MENU_TAG id = item_id(d->window);
        EXPECT_GT(id, 0);
        xvt_headless_push_file(path.c_str());
        xvt_headless_push_step([](WINDOW dlg) {
            xvt_headless_advance(250);  // "setzen" runs by itself when inserting
            xvt_headless_type_id(dlg, 7, "20");
            xvt_headless_type_id(dlg, 8, "30");
            xvt_headless_click_id(dlg, 1);
        });
        xvt_headless_menu(d->window, id);
        xvt_app_process_pending_events();
        for (DocObject* o = d->first_object; o; o = o->next)
            if (o->type == OBJ_PLUGIN) return o;
        return nullptr;
    }
    std::string write_eps(const std::string& name, const std::string& bytes)
    {
        const std::string dir = root + "/Grafik";
        test_files::make_dir(dir);
        test_files::spit(dir + "/" + name, bytes);
        return dir + "/" + name;
    }
    std::string preview_eps()
    {
        const std::string tiff = eps_files::tiff_bytes(root + "/p.tif", 16, 8);
        return write_eps("Vorschau.eps", eps_files::binary_eps(eps_files::filled_box(0, 0, 72, 144), tiff));
    }
};

TEST_F(EpsObject, TheMenuItemIsForNoSelectionOrAnEpsObject)
{
    DocContext* d = new_doc();
    const MENU_TAG id = item_id(d->window);
    ASSERT_GT(id, 0) << "the item is in the menu";
    menu_update_state(d);
    EXPECT_TRUE(menu_find_item(d->window, id)->enabled) << "nothing selected";
    DocObject* text = obj_create(d, OBJ_TEXT);
    ASSERT_NE(text, nullptr);
    sel_clear(d, 0);
    sel_add(d, text, 1, 0);
    menu_update_state(d);
    EXPECT_FALSE(menu_find_item(d->window, id)->enabled) << "a text is selected";
}

TEST_F(EpsObject, InsertingTakesTheFilesBoxAndKeepsItsDirectory)
{
    DocContext* d = new_doc();
    const std::string path = write_eps("Logo.eps", eps_files::filled_box(0, 0, 72, 144));
    DocObject* o = insert(d, path);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->tail.plug.module_id, EPS_DATA_ID);
    EXPECT_DOUBLE_EQ(o->x, 20);
    EXPECT_DOUBLE_EQ(o->y, 30);
    EXPECT_NEAR(o->width * o->width_factor, 25.4, 1e-6);
    EXPECT_NEAR(o->height, 50.8, 1e-6);
    EXPECT_TRUE(o->opmask & 0x8000);
    const uint8_t* block = eps_obj_find_data(o);
    ASSERT_NE(block, nullptr);
    EpsObjData data;
    eps_data_read(block, &data);
    EXPECT_EQ(data.version, 1);
    EXPECT_STREQ(data.path, path.c_str());
    EXPECT_EQ(std::string(eps_obj_state()->last_path), root + "/Grafik");
    int32_t len = 0;
    EXPECT_EQ(plugin_host(0xD18, o, &len), 0);
    EXPECT_EQ(len, 10) << "the type name \"EPS-Objekt\"";
    // The module answers the object check by reading its file.
    EXPECT_EQ(bus_send(static_cast<BusSubscriber*>(o->tail.plug.subscription), PLUGOBJ_CHECK, o), 0);
    std::remove(path.c_str());
    EXPECT_EQ(bus_send(static_cast<BusSubscriber*>(o->tail.plug.subscription), PLUGOBJ_CHECK, o), -10);
}

TEST_F(EpsObject, AnOlderBlockIsRebuiltKeepingItsPath)
{
    DocContext* d = new_doc();
    DocObject* o = insert(d, write_eps("Alt.eps", eps_files::filled_box(0, 0, 10, 10)));
    ASSERT_NE(o, nullptr);
    const int i = module_data_find(o->module_data, EPS_DATA_ID);
    ASSERT_GE(i, 0);
    uint8_t* block = o->module_data->items[i].data;
    block[0] = 0;  // version word 0
    block[EPSD_OPTIONS] = 1;
    const uint8_t* rebuilt = eps_obj_find_data(o);
    ASSERT_NE(rebuilt, nullptr);
    EpsObjData data;
    eps_data_read(rebuilt, &data);
    EXPECT_EQ(data.version, 1);
    EXPECT_EQ(std::string(data.path), root + "/Grafik/Alt.eps");
    EXPECT_EQ(data.options, 1) << "the option word is kept";
    EXPECT_EQ(rebuilt[EPSD_PREVIEW], 0xFF);
}

TEST_F(EpsObject, ACopyDecodesItsOwnPreviewAndOutlivesTheOriginal)
{
    DocContext* d = new_doc();
    DocObject* o = insert(d, preview_eps());
    ASSERT_NE(o, nullptr);
    obj_draw(d, o, 1);
    EXPECT_EQ(eps_obj_preview_count(), 1) << "decoded on its first drawing";
    // Each display turns and mirrors a copy of its own; nothing stays behind.
    const int images = IMG_count();
    o->mirror_x = 1;
    obj_draw(d, o, 1);
    obj_draw(d, o, 1);
    EXPECT_EQ(IMG_count(), images);
    EXPECT_EQ(eps_obj_preview_count(), 1);
    o->mirror_x = 0;
    DocObject* copy = nullptr;
    ASSERT_GT(obj_clone(d, o, d, &copy, 10, 10, 0, 0), 0);
    ASSERT_NE(copy, nullptr);
    obj_draw(d, copy, 1);
    EXPECT_EQ(eps_obj_preview_count(), 2) << "the copy decoded its own";
    obj_delete_selection(d, o, 0);
    EXPECT_EQ(eps_obj_preview_count(), 1);
    obj_draw(d, copy, 1);
    EXPECT_EQ(eps_obj_preview_count(), 1);
}

// The preview mirrored with its object stays mirrored from one display to
// the next: each display turns a copy, never the decoded image itself.
TEST_F(EpsObject, AMirroredPreviewKeepsItsOrientationFromOneDisplayToTheNext)
{
    DocContext* d = new_doc();
    DocObject* o = insert(d, preview_eps());
    ASSERT_NE(o, nullptr);
    o->mirror_x = 1;
    auto halves = [&]() {
        xvt_dwin_invalidate_rect(d->window, nullptr);
        xvt_app_process_pending_events();
        const RCT r = view_world_to_window_rect(d, o->frame);
        const int left = std::min(r.left, r.right), right = std::max(r.left, r.right);
        const int v = (r.top + r.bottom) / 2;
        return std::make_pair(xvt_headless_pixel(d->window, left + (right - left) / 4, v) & 0xFFFFFF,
                              xvt_headless_pixel(d->window, right - (right - left) / 4, v) & 0xFFFFFF);
    };
    const auto first = halves();
    EXPECT_EQ(first.first, 0x0000FFu) << "mirrored: blue on the left";
    EXPECT_EQ(first.second, 0xFF0000u) << "red on the right";
    const auto second = halves();
    EXPECT_EQ(second, first);
    const auto third = halves();
    EXPECT_EQ(third, first);
}

}  // namespace

namespace {

// Modules that declare the id of a built-in module, one id after the
// other, before the built-in modules have entered themselves and after:
// every one is refused with the id-conflict note, and the placed EPS
// objects are still served by the program's own module.
class BuiltinIds : public EpsObject {
  protected:
    void before_menus() override
    {
        ASSERT_EQ(vcache_init(), 0);
        ASSERT_EQ(plugin_init(0), 0);
        claim_every_builtin_id();
        ASSERT_EQ(eps_obj_init(), 0);
    }
    // Loads the module declaring each built-in id in turn; the notes shown.
    void claim_every_builtin_id()
    {
        const std::string dir = root + "/modules";
        test_files::make_dir(dir);
        chmod(dir.c_str(), 0700);
        const std::string copy = dir + "/testmod_anyid.so";
        test_files::spit(copy, test_files::slurp(TESTMOD_anyid));
        for (int32_t id : PLUGIN_BUILTIN_IDS) {
            SCOPED_TRACE(id);
            setenv("TESTMOD_ID", std::to_string(id).c_str(), 1);
            xvt_headless_clear_shown();
            EXPECT_EQ(plugin_load_dirs({dir}, 0), 0) << "refused";
            ASSERT_EQ(xvt_headless_shown().size(), 1u);
            EXPECT_EQ(xvt_headless_shown()[0].text,
                      "WIN_PLUG: id-conflict " + std::to_string(id) + ": 'testmod_anyid.so' 'Kuckuck'");
            const PluginModule* holder = plugin_find(id);
            EXPECT_TRUE(!holder || !holder->library) << "no library holds the id";
        }
        unsetenv("TESTMOD_ID");
        xvt_headless_clear_shown();
    }
};

TEST_F(BuiltinIds, AreRefusedToModulesAndTheBuiltinModuleServesItsObjects)
{
    // The EPS module entered itself without a word, after the refusals.
    const PluginModule* eps = plugin_find(EPS_DATA_ID);
    ASSERT_NE(eps, nullptr);
    EXPECT_EQ(eps->library, nullptr);
    EXPECT_EQ(eps->subscription, eps_obj_state()->subscription);
    // Once they have entered, the same.
    claim_every_builtin_id();
    DocContext* d = new_doc();
    DocObject* o = insert(d, write_eps("Logo.eps", eps_files::filled_box(0, 0, 72, 144)));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->tail.plug.subscription, eps_obj_state()->subscription);
    char name[32] = "";
    EXPECT_EQ(plugin_host(0xD19, o, name), 0);
    EXPECT_STREQ(name, "EPS-Objekt") << "the program's own module names the object";
    // A built-in module that cannot enter itself says so.
    xvt_headless_clear_shown();
    EXPECT_EQ(plugin_register_builtin(eps_obj_state()->subscription, EPS_DATA_ID, 1), -1);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_NE(xvt_headless_shown()[0].text.find("built-in module 285212686 not registered"), std::string::npos)
        << xvt_headless_shown()[0].text;
}

}  // namespace
