// The import command and the insertion of imported geometry: File > Import
// on a DXF written by ezdxf, the symbol import into a logo directory, the
// flags of the insertion and its undo step.
#include "../logo_env.h"

#include "core/bus.h"
#include "core/colour.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/impcmd.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "exchange/sym.h"
#include "platform/os/bytes.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "text/text.h"
#include "ui/doccontext.h"
#include "ui/viewdrag.h"
#include "../../support/window_faces.h"
#include "../../support/plain_doc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace logo_test;

// Dialog control ids: OK, Cancel; the name dialog's name and directory.
constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;
constexpr int ID_NAME = 4;
constexpr int ID_DIR = 7;

// Clicks the button of a box that carries the title (the yes/no box puts
// its buttons in the order of its default answer).
void click_titled(WINDOW box, const char* title)
{
    for (int id : {1, 2}) {
        char text[32] = "";
        WINDOW b = xvt_win_get_ctl(box, id);
        if (b && xvt_vobj_get_title(b, text, sizeof text) && std::strcmp(text, title) == 0) {
            xvt_headless_click(b);
            return;
        }
    }
    ADD_FAILURE() << "no button " << title;
}

// What the import's file chooser offered.
struct Offered {
    std::string title, extra_label, path;
    std::vector<std::string> extra_items;
    int extra_selection = -1;
    std::vector<std::string> patterns;

    void take(const XvtFileChooser& fc)
    {
        title = fc.title;
        extra_label = fc.extra_label;
        path = fc.path;
        extra_items = fc.extra_items;
        extra_selection = fc.extra_selection;
        patterns.clear();
        for (const XVT_FILE_FILTER& f : fc.filters) patterns.push_back(f.patterns ? f.patterns : "");
    }
};

std::string sh_quoted(const std::string& s)
{
    return "'" + s + "'";
}

class ImpCmd : public LogoEnv {
  protected:
    void SetUp() override
    {
        LogoEnv::SetUp();
        window_faces::install_dialogs();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(logo_init(), 0);
        testdoc::plain_document(doc, 400, 200);
        doc.view_flags = VIEW_DEFAULT & ~static_cast<uint32_t>(VIEW_CACHE);
        doc.draw_mode = 1;
        undo_create(&doc);
        ASSERT_NE(doc.undo, nullptr);
        imp_command_reset();
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) start_dir = cwd;
        view_placing_action = 0;
    }
    void TearDown() override
    {
        if (!start_dir.empty() && chdir(start_dir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << start_dir;
        undo_destroy(&doc);
        while (doc.last_object) {
            DocObject* o = doc.last_object;
            obj_unlink_free(&doc, o, 0, (o->flags & OBJF_MEMBER) ? 0 : 1);
        }
        logo_exit();
        out_screen_exit();
        window_faces::remove_all();
        LogoEnv::TearDown();
    }

    // A DXF drawing written by ezdxf (lines, arcs, circles, polylines).
    std::string ezdxf_file(const std::string& name)
    {
        const std::string path = root + "/" + name;
        const std::string cmd = "/usr/bin/python3 " +
                                sh_quoted(std::string(MORVEK_SOURCE_DIR) + "/tests/exchange/dxf_oracle.py") +
                                " write " + sh_quoted(path) + " R2000";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "ezdxf could not write the drawing";
        return path;
    }

    int objects() const { return doc.object_count; }

    // The texts of the message boxes shown since the last call.
    std::vector<std::string> messages()
    {
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind != SHOWN_FILE_OPEN && (s.kind != SHOWN_DIALOG || s.rid == 9053)) out.push_back(s.text);
        xvt_headless_clear_shown();
        return out;
    }

    // Chooses the file in the import dialog with the choice given (0
    // symbol, 1 point data); what the chooser offered goes to *seen.
    void choose(const std::string& path, int choice, Offered* seen = nullptr)
    {
        xvt_headless_push_chooser_play([=](XvtFileChooser& fc) {
            if (seen) seen->take(fc);
            fc.extra_selection = choice;
        });
        xvt_headless_push_file(path.c_str());
    }

    // A container of one layer holding one rectangle path.
    static OutlineContainer* rect_container(double x0, double y0, double x1, double y1, uint32_t rgb = 0xFF)
    {
        return container_of({layer_of(
            {{{PT_MOVE, x0, y0}, {PT_LINE, x1, y0}, {PT_LINE, x1, y1}, {PT_LINE, x0, y1}, {PT_LINE, x0, y0}}}, rgb)});
    }

    // The number of undo steps.
    int undo_steps() const { return doc.undo ? doc.undo->count : 0; }

    DocRecord doc{};
    std::string start_dir;
};

// File > Import with "Punktdaten" on a real DXF: one point-data object
// holding the drawing, waiting at 0, 0 to be placed with the mouse; no
// temporary file stays behind.
TEST_F(ImpCmd, PointDataFromADxfWaitsForPlacement)
{
    const std::string path = ezdxf_file("drawing.dxf");
    const std::vector<std::string> before = font_test::names_in(temp);
    Offered seen;
    choose(path, 1, &seen);
    EXPECT_EQ(imp_command(&doc), 1);
    EXPECT_EQ(seen.title, "Import");
    EXPECT_EQ(seen.extra_label, "Im&portieren:");
    ASSERT_EQ(seen.extra_items.size(), 2u);
    EXPECT_EQ(seen.extra_items[1], "Punktdaten");
    EXPECT_EQ(seen.patterns, (std::vector<std::string>{"*.eps;*.ai", "*.dxf", "*.pgl;*.plt", "*.*"}));

    ASSERT_EQ(objects(), 1);
    DocObject* o = doc.current_object;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->type, OBJ_VECTOR);
    EXPECT_TRUE(o->flags & OBJF_OUTLINE);
    OutlineContainer* c = logo_obj_get_container(&doc, o);
    ASSERT_NE(c, nullptr);
    EXPECT_GT(cnta_query(c, CNTAQ_POINTS, nullptr), 10);
    EXPECT_GT(o->width, 1.0);
    EXPECT_GT(o->height, 1.0);
    EXPECT_EQ(o->x, 0.0);
    EXPECT_EQ(o->y, 0.0);
    EXPECT_EQ(doc.placing, 1) << "the object waits for the mouse";
    EXPECT_EQ(view_placing_action, IMP_ACT_IMPORT) << "placing records the import step";
    EXPECT_EQ(undo_steps(), 0) << "nothing is recorded before the placement";
    EXPECT_EQ(font_test::names_in(temp), before) << "temporary files stay behind";
    EXPECT_TRUE(messages().empty());
}

// The next import starts in the folder of the last one with the last
// choice.
TEST_F(ImpCmd, FolderAndChoiceAreRemembered)
{
    const std::string path = ezdxf_file("first.dxf");
    choose(path, 1);
    ASSERT_EQ(imp_command(&doc), 1);
    Offered seen;
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) { seen.take(fc); });
    xvt_headless_push_file(nullptr);
    EXPECT_EQ(imp_command(&doc), 0);
    EXPECT_EQ(seen.extra_selection, 1);
    EXPECT_EQ(seen.path.compare(0, root.size(), root), 0) << seen.path;
    EXPECT_EQ(objects(), 1) << "a cancelled chooser inserts nothing";
}

// The messages of the command: the subscriber's filter entries come first,
// the chosen file's path follows.
TEST_F(ImpCmd, MessagesCarryFilterAndPath)
{
    struct Seen {
        std::string path;
        int begins = 0;
    } seen;
    BusSubscriber* sub = bus_subscribe(
        [](uint32_t code, void* data, intptr_t user) -> int {
            auto* s = reinterpret_cast<Seen*>(user);
            auto* rec = static_cast<MsgRecImport*>(data);
            EXPECT_EQ(rec->tag, MSGREC_IMPORT);
            EXPECT_EQ(rec->size, 276);
            if (code == IMPORT_MSG_BEGIN) {
                ++s->begins;
                std::snprintf(rec->text, sizeof rec->text, "Zeichnung (*.ZZZ)|*.zzz|");
            } else if (code == IMPORT_MSG_FILE) {
                s->path = rec->text;
            }
            return 0;
        },
        MSG_CLASS_IMPORT, 0, reinterpret_cast<intptr_t>(&seen));
    ASSERT_NE(sub, nullptr);
    const std::string path = ezdxf_file("msg.dxf");
    Offered chooser;
    choose(path, 1, &chooser);
    EXPECT_EQ(imp_command(&doc), 1);
    bus_unsubscribe(sub);
    EXPECT_EQ(seen.begins, 1);
    EXPECT_EQ(seen.path, path);
    ASSERT_EQ(chooser.patterns.size(), 5u);
    EXPECT_EQ(chooser.patterns[0], "*.zzz");
    EXPECT_EQ(chooser.patterns[2], "*.dxf");
}

// A file of no known type: string 2021 with its name, nothing inserted.
TEST_F(ImpCmd, UnknownTypeIsReportedWithTheName)
{
    const std::string path = root + "/notiz.txt";
    test_files::spit(path, "Dies ist keine Zeichnung.\n");
    choose(path, 1);
    EXPECT_EQ(imp_command(&doc), 0);
    EXPECT_EQ(objects(), 0);
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unbekannter Datei-Typ !\r('notiz.txt')");
}

// A position typed into the point-data dialog places the object at once,
// recorded as one undo step that removes it again; nothing is left
// following the pointer (once a converted EPS went on following it, and
// the next click anywhere, on the tool strip too, moved it there).
TEST_F(ImpCmd, PositionFromTheDialogIsOneUndoStep)
{
    const std::string eps = root + "/placed.eps";
    test_files::spit(eps, "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Adobe Illustrator(TM) 3.2\n"
                          "%%BoundingBox: 0 0 200 200\n%%EndComments\n0 0 0 1 k\n100 20 m\n"
                          "160 20 180 80 150 120 c\n130 150 110 170 100 190 c\n90 170 70 150 50 120 c\n"
                          "20 80 40 20 100 20 c\nf\n%%Trailer\n%%EOF\n");
    for (const std::string& path : {ezdxf_file("placed.dxf"), eps}) {
        SCOPED_TRACE(path);
        choose(path, 1);
        xvt_headless_push_step([](WINDOW dlg) {
            xvt_headless_type_id(dlg, 7, "25");  // x
            xvt_headless_click_id(dlg, ID_OK);
        });
        const int steps = undo_steps();
        EXPECT_EQ(imp_command(&doc), 1);
        ASSERT_EQ(objects(), 1);
        EXPECT_EQ(doc.current_object->x, 25.0);
        EXPECT_EQ(doc.placing, 0);
        EXPECT_EQ(doc.button_down, 0) << "the object stays where the dialog put it";
        EXPECT_EQ(undo_steps(), steps + 1);
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(objects(), 0);
    }
}

// Cancelling the object's dialog after the conversion inserts nothing and
// leaves no file.
TEST_F(ImpCmd, CancelledDialogInsertsNothing)
{
    const std::string path = ezdxf_file("cancel.dxf");
    const std::vector<std::string> before = font_test::names_in(temp);
    choose(path, 1);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, ID_CANCEL); });
    EXPECT_EQ(imp_command(&doc), 0);
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(doc.placing, 0);
    EXPECT_EQ(undo_steps(), 0);
    EXPECT_EQ(font_test::names_in(temp), before);
}

// "Symbol": the name dialog comes first; the logo is stored in that logo
// directory as a file of layout 0x500 with a 150 x 100 preview, and listed.
TEST_F(ImpCmd, SymbolImportStoresALogoWithPreview)
{
    const std::string path = ezdxf_file("schild.dxf");
    const std::vector<std::string> before = font_test::names_in(temp);
    choose(path, 0);
    std::string proposed;
    xvt_headless_push_step([&](WINDOW dlg) {
        char buf[128] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, ID_NAME), buf, sizeof buf);
        proposed = buf;
        xvt_headless_type_id(dlg, ID_NAME, "SCHILD");
        xvt_headless_click_id(dlg, ID_OK);
    });
    EXPECT_EQ(imp_command(&doc), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(proposed, "schild") << "the file's name without its extension is proposed";
    ASSERT_EQ(objects(), 1);
    DocObject* o = doc.current_object;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->type, OBJ_LOGO);
    EXPECT_STREQ(o->name, "SCHILD");
    EXPECT_STREQ(o->style_name, "Morvek-Logos");
    EXPECT_NE(o->outline, nullptr) << "the symbol keeps its container";

    const std::string file = logos + "/SCHILD.LGO";
    const Bytes bytes = read_bytes(file);
    ASSERT_GE(bytes.size(), 128u) << file;
    LgoHeader h{};
    uint8_t head[LOGO_HEAD_LARGE];
    std::copy(bytes.begin(), bytes.begin() + LOGO_HEAD_LARGE, head);
    logo_header_decode(head, &h);
    EXPECT_EQ(h.version, 0x500);
    ASSERT_GT(h.preview_size, 54);
    ASSERT_GT(h.preview_offset, 0);
    ASSERT_LE(int64_t(h.preview_offset) + h.preview_size, int64_t(bytes.size()));
    const uint8_t* bmp = bytes.data() + h.preview_offset;
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(get_le32(bmp + 18), 150);
    EXPECT_EQ(get_le32(bmp + 22), 100);
    char dir[64] = "";
    EXPECT_EQ(font_find(FONT_LIST_LOGOS, "SCHILD", dir, 1), 1) << "the new logo is listed";
    EXPECT_EQ(font_test::names_in(temp), before);
}

// A symbol named in small letters, as the vectoriser's name dialog takes
// "kitten": the logo file keeps the name as typed, the logo list and the
// symbol dialog name it in capitals, and the symbol is found and drawn
// under that name. A second symbol of that name in other letters replaces
// the file rather than writing a twin of it.
TEST_F(ImpCmd, ASymbolNamedInSmallLettersIsFoundUnderItsListedName)
{
    for (const char* typed : {"kitten", "Kitten"}) {
        SCOPED_TRACE(typed);
        char listed_dir[32] = "Morvek-Logos";
        const bool listed = font_find(FONT_LIST_LOGOS, "KITTEN", listed_dir, 1) == 1;
        xvt_headless_push_step([&](WINDOW dlg) {
            xvt_headless_type_id(dlg, ID_NAME, typed);
            xvt_headless_click_id(dlg, ID_OK);
        });
        // The name is taken: the question whether to replace the logo, answered with "Ja".
        if (listed) xvt_headless_push_step([](WINDOW box) { click_titled(box, "Ja"); });
        ASSERT_EQ(imp_insert(&doc, rect_container(0, 0, 20, 10), "bild", IMPF_SYMBOL, 0, nullptr, nullptr),
                  IMP_INSERTED);
        DocObject* o = doc.current_object;
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->type, OBJ_LOGO);
        EXPECT_STREQ(o->name, "KITTEN") << "the symbol dialog takes the listed name";
        EXPECT_EQ(font_test::names_in(logos), std::vector<std::string>{"kitten.LGO"});

        double w = 0, h = 0;
        int32_t count = 0;
        EXPECT_EQ(logo_read_header(o, nullptr, nullptr, nullptr, &w, &h, &count, nullptr, nullptr), 1);
        EXPECT_NEAR(w, 20, 1e-3);
        EXPECT_NEAR(h, 10, 1e-3);
        char name[64] = "KITTEN";
        FontHandle* f = font_open(FONT_LIST_LOGOS, name, "Morvek-Logos", 0);
        EXPECT_NE(f, nullptr) << "the listed name opens the logo";
        font_close(f);
        sym_draw_object(&doc, o);
        EXPECT_EQ(messages(), std::vector<std::string>{}) << "the symbol is found";
        obj_unlink_free(&doc, o, 0, 1);
    }
}

// A symbol whose logo cannot be written (its folder is taken by a file, or
// its name leads out of the logo directory) is not inserted and not listed.
TEST_F(ImpCmd, SymbolThatCannotBeWrittenIsNotAdded)
{
    for (const char* name : {"Morvek-Logos,../NEIN", "Morvek-Logos,NEIN/X"}) {
        SCOPED_TRACE(name);
        const int rc =
            imp_insert(&doc, rect_container(0, 0, 20, 10), name, IMPF_SYMBOL | IMPF_NAMED, 0, nullptr, nullptr);
        EXPECT_EQ(rc, IMP_NOT_AN_OBJECT);
        EXPECT_EQ(objects(), 0);
        EXPECT_EQ(doc.current_object, nullptr);
        const std::vector<std::string> shown = messages();
        ASSERT_EQ(shown.size(), 1u) << "the failed write is reported";
        EXPECT_EQ(shown[0].rfind("Fehler beim Anlegen der Ziel-Datei !", 0), 0u) << shown[0];
    }
    char dir[64] = "";
    EXPECT_EQ(font_find(FONT_LIST_LOGOS, "NEIN", dir, 1), 0);
    EXPECT_EQ(font_test::names_in(logos), std::vector<std::string>{}) << "no logo file is left";
}

// ------------------------------------------------------------------ flags

// 0x2 with 0x4: the template's place and size, the template goes, and one
// undo step brings it back.
TEST_F(ImpCmd, TemplateReplacedInOneUndoStep)
{
    DocObject* t = obj_create(&doc, OBJ_VECTOR);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(logo_obj_set_container(&doc, t, rect_container(0, 0, 5, 5)), 0);
    t->x = 30;
    t->y = 40;
    t->width = 50;
    t->height = 25;
    t->width_factor = 0.8;
    obj_recompute(&doc, t);
    const int32_t template_id = t->id;
    const int steps = undo_steps();

    const int rc = imp_insert(&doc, rect_container(0, 0, 20, 10), "", IMPF_TEMPLATE | IMPF_REPLACE, 46, nullptr, t);
    EXPECT_EQ(rc, IMP_INSERTED);
    ASSERT_EQ(objects(), 1);
    DocObject* o = doc.first_object;
    EXPECT_NE(o->id, template_id);
    EXPECT_EQ(o->x, 30);
    EXPECT_EQ(o->y, 40);
    EXPECT_EQ(o->width, 50);
    EXPECT_EQ(o->height, 25);
    EXPECT_DOUBLE_EQ(o->width_factor, 0.8);
    EXPECT_EQ(doc.placing, 0) << "a template places the object";
    EXPECT_EQ(undo_steps(), steps + 1);

    ASSERT_EQ(undo_undo(&doc), 0);
    ASSERT_EQ(objects(), 1);
    EXPECT_EQ(doc.first_object->id, template_id) << "undo brings the template back and removes the new object";
    EXPECT_EQ(doc.first_object->x, 30);
}

// Colour from a template object (0x8), from a ColorSpec (0x20, an empty
// name is made from the values) and object flag 0x4 (0x80).
TEST_F(ImpCmd, ColourAndFlagTable)
{
    DocObject* t = obj_create(&doc, OBJ_VECTOR);
    ASSERT_NE(t, nullptr);
    col_rgb_to_spec(0x00FF00, &t->color_spec);
    std::snprintf(t->color_spec.name, sizeof t->color_spec.name, "Gruen");
    t->x = 10;
    t->y = 10;
    t->width = t->height = 10;
    t->width_factor = 1;
    obj_recompute(&doc, t);

    struct Case {
        uint32_t flags;
        bool with_spec;
        const char* name;  // expected colour name, null: not checked
        bool flag4;
    } cases[] = {
        {IMPF_TEMPLATE | IMPF_COLOUR, false, "Gruen", false},
        {IMPF_TEMPLATE | IMPF_OBJ_FLAG4, false, nullptr, true},
        {IMPF_NAMED | IMPF_COLORSPEC, true, "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        ColorSpec spec{};
        col_rgb_to_spec(0x0000FF, &spec);
        spec.name[0] = '\0';
        void* templ = k.with_spec ? static_cast<void*>(&spec) : static_cast<void*>(t);
        ASSERT_EQ(imp_insert(&doc, rect_container(0, 0, 20, 10), "", k.flags | IMPF_KEEP_SEL, 0, nullptr, templ),
                  IMP_INSERTED);
        DocObject* o = doc.current_object;
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o, t);
        if (k.flags & IMPF_COLOUR) {
            EXPECT_STREQ(o->color_spec.name, k.name);
            int32_t packed = 0;
            col_spec_to_rgb(&t->color_spec, &packed);
            EXPECT_EQ(o->color, uint32_t(packed));
        }
        if (k.with_spec) {
            EXPECT_NE(o->color_spec.name[0], '\0') << "an empty colour name is made from the values";
            int32_t packed = 0;
            col_spec_to_rgb(&spec, &packed);
            EXPECT_EQ(o->color, uint32_t(packed));
        }
        EXPECT_EQ((o->flags & 0x4) != 0, k.flag4);
    }
}

// A container without height (one horizontal line) gets 0.001; with 0x40
// the object goes to 0, 0 without a dialog.
TEST_F(ImpCmd, ZeroSizeContainerGetsAThousandth)
{
    OutlineContainer* c = container_of({layer_of({{{PT_MOVE, 0, 5}, {PT_LINE, 30, 5}}})});
    EXPECT_EQ(imp_insert(&doc, c, "", IMPF_NAMED, 0, nullptr, nullptr), IMP_INSERTED);
    ASSERT_EQ(objects(), 1);
    DocObject* o = doc.current_object;
    EXPECT_NEAR(o->width, 30.0, 1e-9);
    EXPECT_DOUBLE_EQ(o->height, 0.001);
    EXPECT_EQ(o->x, 0.0);
    EXPECT_EQ(o->y, 0.0);
    EXPECT_EQ(xvt_headless_shown().size(), 0u) << "no dialog";
}

// Editing a point-data object: the dialog shows its point count; OK writes
// the size back as one undo step and marks the document modified and the
// object for regeneration; Cancel changes nothing.
TEST_F(ImpCmd, PointDataEditWritesBackAsOneUndoStep)
{
    ASSERT_EQ(imp_insert(&doc, rect_container(0, 0, 20, 10), "", IMPF_NAMED, 0, nullptr, nullptr), IMP_INSERTED);
    DocObject* o = doc.current_object;
    ASSERT_NE(o, nullptr);
    doc.placing = 0;
    o->contour_dirty = 0;
    const int steps = undo_steps();
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 7, "12");  // x
        xvt_headless_type_id(dlg, 4, "30");  // height
        xvt_headless_click_id(dlg, ID_OK);
    });
    EXPECT_EQ(point_obj_edit(&doc), 1);
    EXPECT_DOUBLE_EQ(o->x, 12);
    EXPECT_DOUBLE_EQ(o->height, 30);
    EXPECT_TRUE(o->contour_dirty) << "the object is regenerated";
    EXPECT_TRUE(doc.doc_flags & DOC_MODIFIED);
    EXPECT_EQ(undo_steps(), steps + 1);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_DOUBLE_EQ(doc.current_object->x, 0);
    EXPECT_DOUBLE_EQ(doc.current_object->height, 10);

    doc.current_object->contour_dirty = 0;
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 7, "99");
        xvt_headless_click_id(dlg, ID_CANCEL);
    });
    EXPECT_NE(point_obj_edit(&doc), 1);
    EXPECT_DOUBLE_EQ(doc.current_object->x, 0);
    EXPECT_FALSE(doc.current_object->contour_dirty);
}

// Neither a container nor a file: -100; the container path's dialog
// cancelled: -4 and the object is gone.
TEST_F(ImpCmd, NothingAndCancelledDialog)
{
    EXPECT_EQ(imp_insert(&doc, nullptr, "", 0, 0, nullptr, nullptr), IMP_NOTHING);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, ID_CANCEL); });
    EXPECT_EQ(imp_insert(&doc, rect_container(0, 0, 20, 10), "", 0, 0, nullptr, nullptr), IMP_DIALOG_CANCELLED);
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(doc.placing, 0);
}

}  // namespace

// ------------------------------------------------------- a fresh install

// On a fresh install the logo directory does not exist yet: the first
// symbol import makes it (private to the user) and stores the logo there.
TEST_F(ImpCmd, TheFirstSymbolImportMakesTheLogoDirectory)
{
    const std::string data = root + "/data/morvek7/MorData";
    ASSERT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
    const std::string path = ezdxf_file("in.dxf");
    choose(path, 0);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, ID_OK); });
    EXPECT_EQ(imp_command(&doc), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    ASSERT_EQ(objects(), 1);
    EXPECT_EQ(doc.current_object->type, OBJ_LOGO);
    EXPECT_TRUE(os_file_exists((logos + "/in.LGO").c_str()));
    struct stat st {};
    ASSERT_EQ(stat(logos.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// An import that fails leaves the document as it was: no object, and not
// marked modified (a document saved before stays unmarked, one modified
// before stays marked).
TEST_F(ImpCmd, AFailedImportLeavesTheModifiedMarkAlone)
{
    const std::string path = ezdxf_file("zeichen.dxf");
    // The logo directory cannot be made: a file stands in its way.
    ASSERT_EQ(std::system(("rm -rf '" + logos + "'").c_str()), 0);
    test_files::spit(logos, "kein Verzeichnis");
    for (uint32_t before : {0u, uint32_t(DOC_MODIFIED)}) {
        SCOPED_TRACE(before);
        doc.doc_flags = (doc.doc_flags & ~uint32_t(DOC_MODIFIED)) | before;
        choose(path, 0);
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, ID_OK); });
        EXPECT_EQ(imp_command(&doc), 0);
        EXPECT_EQ(objects(), 0);
        EXPECT_EQ(doc.doc_flags & DOC_MODIFIED, before);
        const std::vector<std::string> shown = messages();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].rfind("Fehler beim Anlegen der Ziel-Datei !", 0), 0u) << shown[0];
    }
}

// The file dialog opens in the import folder of the settings ("IMPDIR"),
// not in the program's working folder.
TEST_F(ImpCmd, TheFirstImportOpensInTheImportFolder)
{
    ASSERT_EQ(settings_init(), 0);
    const std::string folder = root + "/Importe für 2026";
    ASSERT_EQ(os_mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(folder.c_str(), &app_options->imp_dir));
    Offered seen;
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) { seen.take(fc); });
    xvt_headless_push_file(nullptr);
    EXPECT_EQ(imp_command(&doc), 0);
    EXPECT_EQ(seen.path.rfind(folder + "/", 0), 0u) << seen.path;

    // The folder of a confirmed import is the next start and the setting.
    const std::string path = ezdxf_file("weiter.dxf");
    choose(path, 1);
    EXPECT_EQ(imp_command(&doc), 1);
    EXPECT_STREQ(app_options->imp_dir.path, root.c_str());
    settings_exit();
}

// A text file named ".dxf" is refused with a message naming it; the
// document is left as it was.
TEST_F(ImpCmd, ATextNamedDxfIsRefusedByName)
{
    const std::string path = root + "/notiz.dxf";
    test_files::spit(path, "Dies ist keine Zeichnung.\n");
    for (int choice : {1, 0}) {
        SCOPED_TRACE(choice);
        choose(path, choice);
        EXPECT_EQ(imp_command(&doc), 0);
        EXPECT_EQ(objects(), 0);
        EXPECT_EQ(doc.doc_flags & DOC_MODIFIED, 0u);
        const std::vector<std::string> shown = messages();
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown[0].find("notiz.dxf"), std::string::npos) << shown[0];
    }
}

// A file that is recognised but yields no drawing (PostScript words of no
// dialect the reader knows) inserts no empty object: the user is told,
// naming the file, and the document stays as it was.
TEST_F(ImpCmd, AFileWithoutADrawingInsertsNothing)
{
    const std::string path = root + "/leer.eps";
    test_files::spit(path, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
                           "newpath 10 10 moveto 90 10 lineto 50 90 lineto closepath fill\nshowpage\n%%EOF\n");
    for (int choice : {1, 0}) {
        SCOPED_TRACE(choice);
        choose(path, choice);
        if (choice == 0) xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, ID_OK); });
        EXPECT_EQ(imp_command(&doc), 0);
        EXPECT_EQ(objects(), 0);
        EXPECT_EQ(doc.doc_flags & DOC_MODIFIED, 0u);
        const std::vector<std::string> shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "Die Datei enthält keine Zeichnung, die gelesen werden kann !\r('leer.eps')");
    }
    EXPECT_EQ(font_test::names_in(logos), std::vector<std::string>{}) << "no empty logo is stored";
}

// The point-data dialog of an import tells how many points the drawing
// has ("%ld Punkte" filled in, never shown as it stands).
TEST_F(ImpCmd, ThePointDataDialogCountsThePoints)
{
    const std::string path = ezdxf_file("zaehlen.dxf");
    choose(path, 1);
    std::string content;
    xvt_headless_push_step([&](WINDOW dlg) {
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 15), buf, sizeof buf);
        content = buf;
        xvt_headless_click_id(dlg, ID_OK);
    });
    EXPECT_EQ(imp_command(&doc), 1);
    ASSERT_EQ(objects(), 1);
    OutlineContainer* c = logo_obj_get_container(&doc, doc.current_object);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(content, std::to_string(cnta_query(c, CNTAQ_POINTS, nullptr)) + " Punkte");
}
