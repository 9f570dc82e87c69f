// The bundled sample opened in a document window on the headless toolkit,
// with the installed fonts of the TrueType driver: every object draws ink,
// and only inside its own frame; every object's dialog confirmed without a
// change leaves the sample as it was. A document naming a font the machine
// lacks is offered fontconfig's choice for it, asks once for all texts of
// that font, and loses only the object whose dialog is cancelled.
#include "docwin_fixture.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/ini.h"
#include "core/settings.h"
#include "docfile/docfile.h"
#include "document/objcmd.h"
#include "document/object.h"
#include "document/rescheck.h"
#include "document/select.h"
#include "document/undo.h"
#include "fonts/drivers/tt.h"
#include "fonts/fontmgr.h"
#include "samplegen/docsample.h"
#include "text/text.h"
#include "ui/docopen.h"
#include "ui/viewlayout.h"

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

using docwin_test::DocWinTest;

namespace {

constexpr int TEXT_OK = 25, TEXT_CANCEL = 26;
constexpr int STR_MISSING = 2041;
constexpr int MESSAGE_BOX = 9053, TEXT_DIALOG = 152;

class SampleOpen : public DocWinTest {
  protected:
    void SetUp() override
    {
        DocWinTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        ASSERT_EQ(ini_set_file((root + "/morvek.ini").c_str()), 0);
        ASSERT_EQ(font_init(), 0);
        obj_check_resources_reset();
        xvt_headless_clear_shown();
    }
    void TearDown() override
    {
        font_exit();
        DocWinTest::TearDown();
        ini_close();
        settings_exit();
    }

    DocContext* open(const std::string& path)
    {
        FILE_SPEC fs{};
        xvt_fsys_convert_str_to_fspec(path.c_str(), &fs);
        docwin_open_by_name(&fs);
        xvt_app_process_pending_events();
        EXPECT_NE(doc_current, nullptr) << path;
        return doc_current;
    }

    // The sample with the texts' fonts (object and runs) renamed; the text
    // of the group gets a font of its own when one is given.
    std::string sample_naming(const char* texts_font, const char* group_font = nullptr)
    {
        DocContext* s = docsample_new();
        EXPECT_NE(s, nullptr);
        for (DocObject* o = s->first_object; o; o = o->next) {
            if (o->type != OBJ_TEXT) continue;
            const char* font = group_font && (o->flags & OBJF_MEMBER) ? group_font : texts_font;
            std::snprintf(o->name, sizeof o->name, "%s", font);
            std::snprintf(o->style_name, sizeof o->style_name, "Normal");
            for (int i = 0; i < o->tail.text.run_count; ++i) {
                std::snprintf(o->tail.text.runs[i].font_name, sizeof o->tail.text.runs[i].font_name, "%s", font);
                std::snprintf(o->tail.text.runs[i].font_dir, sizeof o->tail.text.runs[i].font_dir, "Normal");
            }
        }
        const std::string path = root + "/fremd.mor";
        EXPECT_EQ(doc_save(s, path.c_str(), DOC_MODE_CURRENT), 1);
        docsample_free(s);
        return path;
    }

    // The modal dialogs shown of a resource.
    std::vector<const XvtShown*> shown(int rid)
    {
        std::vector<const XvtShown*> out;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_DIALOG && s.rid == rid) out.push_back(&s);
        return out;
    }
};

std::vector<DocObject*> top_level(DocContext* d)
{
    std::vector<DocObject*> out;
    for (DocObject* o = d->first_object; o; o = o->next)
        if (!(o->flags & OBJF_MEMBER)) out.push_back(o);
    return out;
}

TEST_F(SampleOpen, EveryObjectOfTheSampleInksOnlyInsideItsFrame)
{
    DocContext* d = open(std::string(MORVEK_SOURCE_DIR) + "/data/samples/" + DOC_SAMPLE_NAME);
    ASSERT_NE(d, nullptr);
    // No font is missing on a machine with the packages the program needs.
    for (const XvtShown& s : xvt_headless_shown()) ADD_FAILURE() << "shown: " << s.text;
    RCT outer{20, 20, 20 + 700, 20 + 1100};
    xvt_vobj_move(d->window, &outer);
    xvt_app_process_pending_events();
    ASSERT_EQ(view_zoom_rect(d, nullptr), 1);
    d->view_flags &= ~uint32_t(VIEW_GRID);
    const std::vector<DocObject*> objects = top_level(d);
    ASSERT_EQ(objects.size(), 5u);
    for (DocObject* o : objects) o->flags |= OBJF_HIDDEN;
    repaint(d);
    const PngPixels empty = pixels(d->window);
    // The page: the drawing area whose pixels the objects change.
    const PNT p0 = at(d, 0, d->page_height), p1 = at(d, d->page_width, 0);
    const int page_left = p0.h, page_top = p0.v, page_right = p1.h, page_bottom = p1.v;
    ASSERT_GT(page_right - page_left, 500);
    for (DocObject* o : objects) {
        SCOPED_TRACE("object " + std::to_string(o->id) + " of type " + std::to_string(o->type));
        o->flags &= ~uint32_t(OBJF_HIDDEN);
        repaint(d);
        const PngPixels px = pixels(d->window);
        o->flags |= OBJF_HIDDEN;
        const PNT a = at(d, o->frame.left, o->frame.top), b = at(d, o->frame.right, o->frame.bottom);
        const int left = std::min(a.h, b.h) - 2, right = std::max(a.h, b.h) + 2;
        const int top = std::min(a.v, b.v) - 2, bottom = std::max(a.v, b.v) + 2;
        long inside = 0, outside = 0;
        for (int y = page_top; y <= page_bottom; ++y)
            for (int x = page_left; x <= page_right; ++x) {
                if (px.at(x, y) == empty.at(x, y)) continue;
                (x >= left && x <= right && y >= top && y <= bottom ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 200) << "no ink in " << left << "," << top << "-" << right << "," << bottom;
        EXPECT_EQ(outside, 0) << "mm " << o->frame.left << "," << o->frame.top << "-" << o->frame.right << "," << o->frame.bottom << " bbox " << o->bbox.left << "," << o->bbox.top << "-" << o->bbox.right << "," << o->bbox.bottom << " frame " << left << "," << top << "-" << right << "," << bottom << " page " << page_left << "," << page_top << "-" << page_right << "," << page_bottom;
    }
}

TEST_F(SampleOpen, AMissingFontIsOfferedFontconfigsChoiceOnceForAllItsTexts)
{
    char expected[256] = "";
    ASSERT_TRUE(font_tt_suggest("Helvetica", expected, sizeof expected)) << "no font installed for Helvetica";
    const std::string path = sample_naming("Helvetica");
    DocContext* d = open(path);
    ASSERT_NE(d, nullptr);
    // The message once, then the text dialog once: the choice confirmed for
    // the first text serves the other texts and their runs.
    const auto notes = shown(MESSAGE_BOX);
    ASSERT_EQ(notes.size(), 1u);
    char missing[256] = "";
    sys_load_string(STR_MISSING, missing);
    EXPECT_NE(notes[0]->text.find(missing), std::string::npos) << notes[0]->text;
    EXPECT_EQ(shown(TEXT_DIALOG).size(), 1u);
    int texts = 0;
    for (DocObject* o = d->first_object; o; o = o->next) {
        if (o->type != OBJ_TEXT) continue;
        ++texts;
        EXPECT_STREQ(o->name, expected);
        EXPECT_STREQ(o->style_name, TT_DIR_NAME);
        for (int i = 0; i < o->tail.text.run_count; ++i) EXPECT_STREQ(o->tail.text.runs[i].font_name, expected);
    }
    EXPECT_EQ(texts, 3);

    // Closed and opened again in the same run (an open document is not
    // read again): the dialog, but no second message.
    close(d);
    xvt_headless_clear_shown();
    DocContext* again = open(path);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(shown(MESSAGE_BOX).empty());
    EXPECT_EQ(shown(TEXT_DIALOG).size(), 1u);
}

TEST_F(SampleOpen, ACancelledReplacementDeletesOnlyThatObject)
{
    const std::string path = sample_naming("Keine Schrift");
    // The first text is cancelled; the second is confirmed with the font
    // its dialog proposes, which then serves the third.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });  // the message's OK
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, TEXT_CANCEL); });
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, TEXT_OK); });
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });  // the text dialog's question: "Ja"
    DocContext* d = open(path);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shown(TEXT_DIALOG).size(), 2u);
    EXPECT_TRUE(xvt_headless_faults().empty());
    int texts = 0, others = 0;
    for (DocObject* o = d->first_object; o; o = o->next) {
        if (o->type == OBJ_TEXT) {
            ++texts;
            EXPECT_NE(std::string(o->tail.text.text), "Muster Schilder") << "the cancelled text is gone";
        } else {
            ++others;
        }
    }
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(others, 4);  // the frame, the star, the group and its plate
}

// A text removed while its document opens (its replacement dialog
// cancelled) is one undo step, and the window shows the document marked
// changed from the start. Undo brings the text back where it was, a
// group's member into its group; redo removes it again. The group's text
// names a missing font of its own, so that it is asked about by itself.
TEST_F(SampleOpen, ATextRemovedOnOpeningMarksTheDocumentAndIsOneUndoStep)
{
    struct Case {
        const char* text;  // the text whose dialog is cancelled
        bool member;
        size_t asked;  // text dialogs shown
    } const cases[] = {{"Muster Schilder", false, 3}, {"Eingang", true, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        xvt_headless_clear_shown();
        obj_check_resources_reset();
        // The text as the sample holds it, and its place in the list.
        DocContext* s = docsample_new();
        ASSERT_NE(s, nullptr);
        DocObject stored{};
        int place = 0;
        for (DocObject* o = s->first_object; o; o = o->next, ++place)
            if (o->type == OBJ_TEXT && std::string(o->tail.text.text) == k.text) {
                stored = *o;
                break;
            }
        docsample_free(s);
        const std::string path = sample_naming("Keine Schrift A", "Keine Schrift B");
        // The message and the questions are answered with their first
        // button, the text dialogs with OK but the cancelled text's.
        static std::string cancelled;
        static std::vector<std::string> titles;  // of the text dialogs
        cancelled = k.text;
        titles.clear();
        for (int i = 0; i < 5; ++i)
            xvt_headless_push_step([](WINDOW dlg) {
                char text[256] = "";
                if (!xvt_win_get_ctl(dlg, TEXT_CANCEL)) return xvt_headless_click_id(dlg, 1);
                xvt_vobj_get_title(dlg, text, sizeof text);
                titles.push_back(text);
                xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), text, sizeof text);
                if (std::string(text) == cancelled)
                    xvt_headless_key(dlg, K_ESC);
                else
                    xvt_headless_click_id(dlg, TEXT_OK);
            });
        DocContext* d = open(path);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(shown(TEXT_DIALOG).size(), k.asked) << "every missing font is asked for, a group's text's too";
        // Each dialog names the font that is missing.
        ASSERT_EQ(titles.size(), k.asked);
        auto naming = [](const char* font) {
            return std::string("Die Schrift '") + font + "' fehlt: bitte eine Ersatzschrift w\xe4hlen";
        };
        const long named_a = std::count(titles.begin(), titles.end(), naming("Keine Schrift A"));
        const long named_b = std::count(titles.begin(), titles.end(), naming("Keine Schrift B"));
        EXPECT_GE(named_a, 1);
        EXPECT_EQ(named_b, 1);
        EXPECT_EQ(size_t(named_a + named_b), titles.size()) << titles[0];
        auto find = [&](const char* text) -> DocObject* {
            for (DocObject* o = d->first_object; o; o = o->next)
                if (o->type == OBJ_TEXT && std::string(o->tail.text.text) == text) return o;
            return nullptr;
        };
        auto members = [&]() {
            int n = 0;
            for (DocObject* o = d->first_object; o; o = o->next)
                if (o->type == OBJ_GROUP) n += o->tail.group.member_count;
            return n;
        };
        ASSERT_EQ(find(k.text), nullptr) << "the text whose dialog was cancelled is gone";
        const int32_t after = d->object_count, members_after = members();
        EXPECT_EQ(d->doc_flags & DOC_MODIFIED, DOC_MODIFIED);
        EXPECT_EQ(title(d->window), std::string(d->file.name) + " *");
        ASSERT_NE(d->undo, nullptr);
        EXPECT_EQ(d->undo->count, 1);

        ASSERT_EQ(undo_undo(d), 0);
        DocObject* back = find(k.text);
        ASSERT_NE(back, nullptr) << "undo brings the text back";
        EXPECT_EQ(d->object_count, after + 1);
        EXPECT_EQ((back->flags & OBJF_MEMBER) != 0, k.member);
        EXPECT_EQ(members(), members_after + (k.member ? 1 : 0));
        int index = 0;
        for (DocObject* o = d->first_object; o && o != back; o = o->next) ++index;
        EXPECT_EQ(index, place) << "at its place in the list";
        for (const double DocObject::*f : {&DocObject::x, &DocObject::y, &DocObject::width, &DocObject::height,
                                            &DocObject::width_factor, &DocObject::rotation})
            EXPECT_DOUBLE_EQ(back->*f, stored.*f);
        EXPECT_STREQ(back->name, k.member ? "Keine Schrift B" : "Keine Schrift A");
        // Its font still missing, it is drawn in the font proposed for it
        // (what redo takes away below): once it came back invisible. The
        // selection is cleared before each picture, so that only the
        // text's own ink differs; a member is looked for in its group's
        // frame (its own lies in the group's terms).
        RCT outer{20, 20, 20 + 700, 20 + 1100};
        xvt_vobj_move(d->window, &outer);
        xvt_app_process_pending_events();
        ASSERT_EQ(view_zoom_rect(d, nullptr), 1) << "the whole page in view";
        const DocObject* where = back;
        if (k.member) {
            DocObject* grp = nullptr;
            for (DocObject* o = d->first_object; o; o = o->next)
                if (o->type == OBJ_GROUP && o->id == back->group_id) grp = o;
            ASSERT_NE(grp, nullptr);
            bool chained = false;
            for (DocObject* m = grp->tail.group.first_member; m; m = m->chain_next) chained = chained || m == back;
            EXPECT_TRUE(chained) << "the text is its group's member again";
            where = grp;
        }
        const PNT a = at(d, where->frame.left, where->frame.top), b = at(d, where->frame.right, where->frame.bottom);
        sel_clear(d, 0);
        repaint(d);
        const PngPixels with = pixels(d->window);
        ASSERT_EQ(undo_redo(d), 0);
        EXPECT_EQ(find(k.text), nullptr) << "redo removes it again";
        sel_clear(d, 0);
        repaint(d);
        const PngPixels without = pixels(d->window);
        long ink = 0;
        for (int y = std::min(a.v, b.v); y <= std::max(a.v, b.v); ++y)
            for (int x = std::min(a.h, b.h); x <= std::max(a.h, b.h); ++x) ink += with.at(x, y) != without.at(x, y);
        EXPECT_GT(ink, 500) << "the restored text is drawn";
        EXPECT_EQ(d->object_count, after);
        EXPECT_EQ(members(), members_after);
        EXPECT_TRUE(xvt_headless_faults().empty());
        close(d);
    }
}

// The replacements a user confirmed can lead back to each other (A to B,
// then B to A): a name that comes round again in the chain is asked once
// more instead of being replaced for ever. The dialog here is a module
// that takes the object's editing over and answers as the script says.
int g_edits = 0;
int scripted_edit(uint32_t code, void* data, intptr_t)
{
    if (code != OBJ_MSG_EDIT) return 0;
    DocObject* o = static_cast<ObjMsgRecord*>(data)->obj;
    ++g_edits;
    std::snprintf(o->name, sizeof o->name, "%s", !std::strcmp(o->name, "Fremd-A") ? "Fremd-B" : "Fremd-A");
    return 1;
}

TEST_F(SampleOpen, ReplacementsThatLeadBackAreAskedAgainNotLooped)
{
    DocContext* d = window_doc(400, 300);
    ASSERT_NE(d, nullptr);
    for (const char* name : {"Fremd-A", "Fremd-B", "Fremd-A"}) {
        DocObject* o = obj_create(d, OBJ_TEXT);
        ASSERT_NE(o, nullptr);
        std::free(o->tail.text.text);
        o->tail.text.text = strdup("Abc");
        std::snprintf(o->name, sizeof o->name, "%s", name);
        std::snprintf(o->style_name, sizeof o->style_name, "Normal");
    }
    g_edits = 0;
    BusSubscriber* module = bus_subscribe(scripted_edit, MSG_CLASS_OBJECT, 10, 0);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });  // the message
    obj_check_resources(d, nullptr);
    bus_unsubscribe(module);
    // A to B, B to A, then the third (A): B, which leads back to A: asked.
    EXPECT_EQ(g_edits, 3);
    EXPECT_EQ(shown(MESSAGE_BOX).size(), 1u);
    int texts = 0;
    for (DocObject* o = d->first_object; o; o = o->next) texts += o->type == OBJ_TEXT;
    EXPECT_EQ(texts, 3);
}

TEST_F(SampleOpen, AMissingFontOfARunIsAskedForThatRunAloneAndTheTextKeepsItsOwn)
{
    char expected[256] = "";
    ASSERT_TRUE(font_tt_suggest("Helvetica", expected, sizeof expected));
    // The title's second run names a font the machine lacks.
    DocContext* s = docsample_new();
    ASSERT_NE(s, nullptr);
    DocObject* title = s->first_object ? s->first_object->next : nullptr;
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->type, OBJ_TEXT);
    ASSERT_EQ(title->tail.text.run_count, 2);
    const std::string own = title->name;
    TextAttr& run = title->tail.text.runs[1];
    std::snprintf(run.font_name, sizeof run.font_name, "Helvetica");
    std::snprintf(run.font_dir, sizeof run.font_dir, "Normal");
    const std::string path = root + "/lauf.mor";
    ASSERT_EQ(doc_save(s, path.c_str(), DOC_MODE_CURRENT), 1);
    docsample_free(s);

    DocContext* d = open(path);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shown(MESSAGE_BOX).size(), 1u);
    EXPECT_EQ(shown(TEXT_DIALOG).size(), 1u);
    DocObject* t = d->first_object->next;
    ASSERT_EQ(t->type, OBJ_TEXT);
    EXPECT_EQ(std::string(t->name), own) << "the text's own font stays";
    EXPECT_STREQ(t->style_name, TT_DIR_NAME);
    ASSERT_EQ(t->tail.text.run_count, 2) << "the runs are kept";
    EXPECT_EQ(std::string(t->tail.text.runs[0].font_name), own);
    EXPECT_STREQ(t->tail.text.runs[1].font_name, expected);
    EXPECT_STREQ(t->tail.text.runs[1].font_dir, TT_DIR_NAME);
    EXPECT_EQ(t->flags & OBJF_RUN_SUBST, 0u);
}

}  // namespace

namespace {

// Every dialog of every object of the bundled sample, confirmed without a
// change (double-click, then OK): the document stays what the program
// writes, not marked modified, and saved it is the committed file byte
// for byte. The texts' lines lie apart, each line its own height.
TEST_F(SampleOpen, OkWithoutAChangeInAnyObjectsDialogKeepsTheSample)
{
    const std::string sample = std::string(MORVEK_SOURCE_DIR) + "/data/samples/" + DOC_SAMPLE_NAME;
    const std::string copy = root + "/" + DOC_SAMPLE_NAME;
    test_files::spit(copy, test_files::slurp(sample));
    DocContext* d = open(copy);
    ASSERT_NE(d, nullptr);
    // (A double-click on a group's member opens the group's dialog.)
    const std::vector<DocObject*> objects = top_level(d);
    ASSERT_EQ(objects.size(), 5u);
    for (DocObject* o : objects) {
        SCOPED_TRACE("object " + std::to_string(o->id) + " of type " + std::to_string(o->type));
        if (o->type == OBJ_TEXT && o->tail.text.line_count > 1) {
            EXPECT_GE(o->frame.top - o->frame.bottom, o->tail.text.line_count * o->height)
                << "the lines lie on top of each other";
        }
        const std::vector<uint8_t> before = undo_object_state(d, o);
        xvt_headless_clear_shown();
        obj_edit(d, o);  // no step: the dialog's default button, OK
        xvt_app_process_pending_events();
        EXPECT_FALSE(xvt_headless_shown().empty()) << "no dialog";
        for (const XvtShown& s : xvt_headless_shown())
            EXPECT_EQ(s.kind, SHOWN_DIALOG) << "a message: " << s.text;
        EXPECT_TRUE(xvt_headless_faults().empty());
        EXPECT_TRUE(undo_object_state(d, o) == before);
        EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
    }
    EXPECT_EQ(d->undo ? d->undo->count : 0, 0);
    // Saved by the save command.
    ASSERT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_TRUE(test_files::slurp(copy) == test_files::slurp(sample)) << "the sample changed";
}

}  // namespace
