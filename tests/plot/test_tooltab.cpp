// The tool table: the filter entries of a document with and without a
// selection, tool list files saved and read back (by colour name and by
// RGB), a list made for another plotter, the tool entries from the
// plotter description, the reader's handling of odd files, and dialog 176.
#include "plot/plotwin.h"
#include "plot/tooltab.h"
#include "docfile/docserve.h"
#include "document/docservice.h"
#include "document/object.h"
#include "document/textrec.h"
#include "ui/doccontext.h"
#include "plotout_fixture.h"
#include "../support/files.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const TOOL_PLOTTER = "CMDLANGUAGE=1\nRESOLUTION=40\nPENCOUNT=3\nFLAGS=524288\n";

class ToolTab : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        plotter(TOOL_PLOTTER);
        plot_job().params.plot_doc = &doc;
        plot_job().window = PlotWindow{};
    }
    void TearDown() override
    {
        tool_list_free();
        for (DocObject* o : objects_) delete o;
        plot_job().params.plot_doc = nullptr;
        PlotOutTest::TearDown();
    }
    // An object of the document in the colour (a name, or none).
    DocObject* coloured(uint32_t rgb, const char* name, uint32_t flags = 0)
    {
        auto* o = new DocObject{};
        o->type = OBJ_VECTOR;
        o->flags = flags;
        o->color = rgb;
        col_rgb_to_spec(int32_t(rgb), &o->color_spec);
        std::memset(o->color_spec.name, 0, sizeof o->color_spec.name);
        std::snprintf(o->color_spec.name, sizeof o->color_spec.name, "%s", name);
        o->prev = doc.last_object;
        (doc.last_object ? doc.last_object->next : doc.first_object) = o;
        doc.last_object = o;
        objects_.push_back(o);
        return o;
    }
    static std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (int i = 0; i < plot_job().window.total_entries; ++i)
            out.push_back(plot_job().window.filter_entries[i].text);
        return out;
    }
    static int tool_of(const char* text)
    {
        for (int i = 0; i < plot_job().window.total_entries; ++i)
            if (std::strcmp(plot_job().window.filter_entries[i].text, text) == 0)
                return plot_job().window.tool_numbers[i];
        return -99;
    }
    static void set_tool(const char* text, int tool)
    {
        for (int i = 0; i < plot_job().window.total_entries; ++i)
            if (std::strcmp(plot_job().window.filter_entries[i].text, text) == 0)
                plot_job().window.tool_numbers[i] = tool;
    }
    void use_file(const std::string& bytes)
    {
        const std::string path = dir_ + "/list.qtl";
        test_files::spit(path, bytes);
        xvt_fsys_convert_str_to_fspec(path.c_str(), &plot_job().window.tool_list);
    }
    DocRecord doc{};
    std::vector<DocObject*> objects_;
};

TEST_F(ToolTab, FilterEntriesAreTheFixedOnesThenTheDocumentsColours)
{
    struct Case {
        bool selection;
        std::vector<std::string> want;
        int first_colour;
    } cases[] = {
        {false, {"Alle Objekte", "Rot", "Blau", "Gelb"}, 1},
        {true, {"Alle Objekte", "Selektierte Objekte", "Rot", "Blau", "Gelb"}, 2},
    };
    DocObject* red = coloured(0xFF0000, "Rot");
    coloured(0x0000FF, "Blau");
    coloured(0xFF0000, "Rot");                // the same colour again
    coloured(0x00FF00, "Grün", OBJF_HIDDEN);  // hidden: not listed
    DocObject* layered = coloured(0x0000FF, "Blau", OBJF_OUTLINE);
    // An object with coloured layers lists each layer's colour.
    layered->outline = cnta_new(1);
    PathLayer* layer = layr_new(1);
    ColorSpec yellow{};
    col_rgb_to_spec(0xFFFF00, &yellow);
    std::snprintf(yellow.name, sizeof yellow.name, "Gelb");
    layr_set_colour(layer, &yellow);
    cnta_append_layer(layered->outline, &layer);
    for (const Case& c : cases) {
        doc.current_object = c.selection ? red : nullptr;
        tool_list_build(0);
        EXPECT_EQ(entries(), c.want) << c.selection;
        EXPECT_EQ(plot_job().window.first_colour, c.first_colour);
        EXPECT_EQ(plot_job().window.doc_entries, int(c.want.size()));
        EXPECT_EQ(plot_job().window.filter_entries[c.first_colour].colour, 0xFF0000);
        EXPECT_EQ(plot_job().window.filter_entries[c.first_colour].flags & TLI_SWATCH, TLI_SWATCH);
        EXPECT_EQ(plot_job().window.tool_numbers[c.first_colour], -1);
    }
    cnta_free(layered->outline);
    layered->outline = nullptr;
}

// A text's runs are plotted in their colours, so the tool table lists each
// run's colour after the text's own; a run without a colour of its own is
// the text's colour and adds nothing. Once only the text's colour was
// listed, and its runs of other colours could get no tool.
TEST_F(ToolTab, ATextsRunsAreListedInTheirColours)
{
    coloured(0xFF0000, "Rot");
    DocObject* text = coloured(0x0000FF, "Blau");
    text->type = OBJ_TEXT;
    ObjTextTail& t = text->tail.text;
    t.runs = static_cast<TextAttr*>(std::calloc(3, sizeof(TextAttr)));
    t.run_count = t.run_capacity = 3;
    col_rgb_to_spec(0xFFFF00, &t.runs[0].colour);
    std::memset(t.runs[0].colour.name, 0, sizeof t.runs[0].colour.name);
    std::snprintf(t.runs[0].colour.name, sizeof t.runs[0].colour.name, "Gelb");
    t.runs[1].start = 1;  // no colour of its own: the text's
    t.runs[2] = t.runs[0];
    t.runs[2].start = 2;
    tool_list_build(0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Alle Objekte", "Rot", "Blau", "Gelb"}));
    EXPECT_EQ(plot_job().window.filter_entries[3].colour, 0xFFFF00);
    std::free(t.runs);
    t.runs = nullptr;
    t.run_count = t.run_capacity = 0;
}

// Saved and read back into a changed document: the named colour finds its
// entry by name (its RGB changed), the unnamed one by RGB; a colour that
// the document no longer has comes after the document's and can be
// deleted in the dialog.
TEST_F(ToolTab, ASavedListMapsToolsBackByNameAndByRgb)
{
    coloured(0xFF0000, "Rot");
    coloured(0x00FF00, "");
    coloured(0x0000FF, "Blau");
    tool_list_build(0);
    set_tool("Rot", 2);
    set_tool("", 1);
    set_tool("Blau", 0);
    const std::string path = dir_ + "/werkzeug";
    xvt_headless_push_file(path.c_str());
    ASSERT_EQ(tool_list_save(), 0);
    const std::string text = test_files::slurp(path + ".QTL");
    EXPECT_EQ(text.substr(0, 13), "TOOLLIST\n1\n3\n") << "the count is the number of entry lines";
    EXPECT_NE(text.find("1,16711680,2,Rot,"), std::string::npos) << text;
    EXPECT_NE(text.find("2,65280,1,\n"), std::string::npos) << text;
    EXPECT_STREQ(plot_job().window.tool_list.name, "werkzeug.QTL");

    // The changed document: red has another shade, blue is gone.
    tool_list_free();
    for (DocObject* o : objects_) delete o;
    objects_.clear();
    doc.first_object = doc.last_object = nullptr;
    coloured(0xEE0000, "Rot");
    coloured(0x00FF00, "");
    tool_list_build(0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Alle Objekte", "Rot", "", "Blau"}));
    EXPECT_EQ(plot_job().window.doc_entries, 3);
    EXPECT_EQ(tool_of("Rot"), 2);
    EXPECT_EQ(tool_of(""), 1);
    EXPECT_EQ(tool_of("Blau"), 0);
    // The markers: '*' for the tool being edited, '>' for the others.
    tool_list_mark(2);
    EXPECT_EQ(tli_marker(plot_job().window.filter_entries[1].flags), '*');
    EXPECT_EQ(tli_marker(plot_job().window.filter_entries[2].flags), '>');
    EXPECT_TRUE(plot_job().window.filter_entries[3].flags & TLI_MARKER);
}

TEST_F(ToolTab, AListOfAnotherPlotterIsOpenedOnlyWhenTheUserAgrees)
{
    coloured(0xFF0000, "Rot");
    for (bool agree : {false, true}) {
        use_file("TOOLLIST\n7\n1\n1,16711680,2,Rot,0,100,100,0\n");
        xvt_headless_push_step([&](WINDOW dlg) { xvt_headless_click_id(dlg, agree ? 1 : 2); });
        tool_list_build(0);
        EXPECT_EQ(tool_of("Rot"), agree ? 2 : -1) << agree;
        EXPECT_EQ(plot_job().window.tool_list.name[0] != 0, agree) << "a refused list is forgotten";
    }
    // The current plotter's list is taken without a question.
    use_file("TOOLLIST\n1\n1\n1,16711680,1,Rot,0,100,100,0\n");
    tool_list_build(0);
    EXPECT_EQ(tool_of("Rot"), 1);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
}

TEST_F(ToolTab, AFileThatIsNoToolListIsRefusedWithItsName)
{
    coloured(0xFF0000, "Rot");
    use_file("TOOLS\n1\n1\n1,16711680,2,Rot\n");
    xvt_headless_clear_shown();
    tool_list_build(0);
    EXPECT_EQ(tool_of("Rot"), -1);
    EXPECT_EQ(plot_job().window.tool_list.name[0], 0);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_NE(xvt_headless_shown().back().text.find("list.qtl"), std::string::npos);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Alle Objekte", "Rot"})) << "the document's entries stay";
}

TEST_F(ToolTab, TheReaderTakesWhatTheLinesHold)
{
    struct Case {
        const char* what;
        std::string bytes;
        int rc;
        std::vector<std::string> texts;
        std::vector<int> tools;
    } cases[] = {
        {"Windows line ends",
         "TOOLLIST\r\n1\r\n2\r\n2,255,3,Blau\r\n2,65280,1,Grün\r\n",
         TOOLLIST_OK,
         {"Blau", "Grün"},
         {3, 1}},
        {"comments and empty lines do not count",
         "TOOLLIST\n1\n2\n\n;note\n2,255,3,A\n\n2,1,4,B\n2,2,5,C\n",
         TOOLLIST_OK,
         {"A", "B"},
         {3, 4}},
        {"the file ends before the count", "TOOLLIST\n1\n5\n2,255,3,A\n", TOOLLIST_OK, {"A"}, {3}},
        {"only type and colour: tool 0", "TOOLLIST\n1\n1\n2,255\n", TOOLLIST_OK, {""}, {0}},
        {"a name with commas", "TOOLLIST\n1\n1\n1,255,2,Blau, hell,1,2,3,4\n", TOOLLIST_OK, {"Blau, hell"}, {2}},
        {"unknown kinds are skipped", "TOOLLIST\n1\n2\n9,1,1,X\nabc\n", TOOLLIST_OK, {}, {}},
        {"a negative count", "TOOLLIST\n1\n-4\n2,255,3,A\n", TOOLLIST_OK, {}, {}},
        {"not a tool list", "TOOLLISX\n1\n1\n", TOOLLIST_NOT_A_LIST, {}, {}},
        {"no count", "TOOLLIST\n1\n", TOOLLIST_TRUNCATED, {}, {}},
        {"empty", "", TOOLLIST_NOT_A_LIST, {}, {}},
    };
    for (const Case& c : cases) {
        ToolListFile f{};
        EXPECT_EQ(tool_list_parse(c.bytes.data(), c.bytes.size(), &f), c.rc) << c.what;
        std::vector<std::string> texts;
        std::vector<int> tools;
        for (const ToolListLine& l : f.lines) texts.push_back(l.text), tools.push_back(l.tool);
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_EQ(tools, c.tools) << c.what;
    }
    // The RGB value is masked to 24 bits; the components of a colour line
    // are read; a long line counts with its first 253 characters.
    ToolListFile f{};
    const std::string lines = "TOOLLIST\n1\n2\n1,-1,2,Rot,10,20,30,40\n2,5,6," + std::string(300, 'x') + "\n";
    ASSERT_EQ(tool_list_parse(lines.data(), lines.size(), &f), TOOLLIST_OK);
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0].rgb, 0xFFFFFF);
    const int32_t k = f.lines[0].colour.k;
    EXPECT_EQ(k, 40);
    EXPECT_STREQ(f.lines[0].colour.name, "Rot");
    EXPECT_EQ(f.lines[1].text.size(), 253u - 6u);
}

TEST_F(ToolTab, ToolEntriesComeFromThePlotterDescription)
{
    struct Case {
        const char* keys;
        std::vector<std::string> want;
    } cases[] = {
        {"PENCOUNT=3\nFLAGS=524288\n", {"Autom. Werkzeugwahl", "Stift 1", "Stift 2", "Stift 3"}},
        {"PENCOUNT=3\nFLAGS=524288\nSTRPENNAME[1]=\"Schlepp\"\nSTRPENNAME[2]=\"#3014\"\nSTRPENNAME[3]=\"#99999\"\n",
         {"Autom. Werkzeugwahl", "Schlepp", "Messer", "#99999"}},
        {"PENCOUNT=2\nFLAGS=524288\nSTRPENNAME[1]=\"Fräser %d %s %n\"\n",
         {"Autom. Werkzeugwahl", "Fräser 1 %s %n", "Stift 2"}},
        {"PENCOUNT=2\nFLAGS=192\n", {"Stift", "Messer"}},
        {"PENCOUNT=2\nFLAGS=64\nSTRPENNAME[2]=\"Tangential\"\n", {"Tangential"}},
    };
    for (const Case& c : cases) {
        plotter(std::string("CMDLANGUAGE=1\nRESOLUTION=40\n") + c.keys);
        tool_names_build();
        std::vector<std::string> got;
        for (int i = 0; i < plot_job().window.tool_entry_count; ++i)
            got.push_back(plot_job().window.tool_entries[i].text);
        EXPECT_EQ(got, c.want) << c.keys;
    }
    plotter(TOOL_PLOTTER);
    tool_names_build();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(tli_marker(plot_job().window.tool_entries[i].flags), '*');
    tool_names_select(1);
    EXPECT_FALSE(plot_job().window.tool_entries[1].flags & TLI_MARKER);
    EXPECT_TRUE(plot_job().window.tool_entries[2].flags & TLI_MARKER) << "the default tool's entry";
    tool_names_select(7);  // beyond the tools: no mark
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(plot_job().window.tool_entries[i].flags & TLI_MARKER);
}

TEST_F(ToolTab, TheDialogAssignsToolsAndDeletesOnlyEntriesOfTheFile)
{
    coloured(0xFF0000, "Rot");
    coloured(0x0000FF, "Blau");
    use_file("TOOLLIST\n1\n1\n1,65280,2,Grün,100,0,100,0\n");
    tool_list_build(0);
    plot_job().window.def_tool = 0;
    struct Seen {
        bool delete_enabled_on_document = true, delete_enabled_on_file = false;
        int lines_document = 0, lines_all = 0;
    } seen;
    xvt_headless_push_step([&](WINDOW dlg) {
        WINDOW colours = xvt_win_get_ctl(dlg, 7), tools = xvt_win_get_ctl(dlg, 8);
        seen.lines_document = xvt_list_count_all(colours);
        EXPECT_EQ(xvt_list_count_all(tools), 3) << "the tools without the automatic choice";
        // Tool 3 current; "Rot" double-clicked gets it, "Blau" by "setzen".
        xvt_headless_select(tools, 2);
        xvt_headless_select(colours, 0, true);
        xvt_headless_select(colours, 1);
        xvt_headless_click_id(dlg, 10);
        // The document's entries cannot be deleted.
        seen.delete_enabled_on_document = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 12));
        // All colours: the file's "Grün" shows and can be deleted.
        xvt_headless_click_id(dlg, 13);
        seen.lines_all = xvt_list_count_all(colours);
        xvt_list_clear_sel(colours);
        xvt_headless_select(colours, 2);
        seen.delete_enabled_on_file = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 12));
        xvt_headless_click_id(dlg, 12);
        // The current tool becomes the default tool.
        xvt_headless_click_id(dlg, 9);
        xvt_headless_click_id(dlg, 1);
    });
    dlg_tool_table();
    EXPECT_EQ(seen.lines_document, 2);
    EXPECT_EQ(seen.lines_all, 3);
    EXPECT_FALSE(seen.delete_enabled_on_document);
    EXPECT_TRUE(seen.delete_enabled_on_file);
    EXPECT_EQ(tool_of("Rot"), 2);
    EXPECT_EQ(tool_of("Blau"), 2);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Alle Objekte", "Rot", "Blau"}));
    EXPECT_EQ(plot_job().window.def_tool, 2);
    EXPECT_FALSE(plot_job().window.filter_entries[2].flags & TLI_SEPARATOR);
}

// Objects on screen: their box meets the window's client rectangle (1
// pixel per millimetre from the window's lower left corner here).
TEST_F(ToolTab, ObjectsOnScreenAreThoseTheWindowShows)
{
    RCT r{0, 0, 400, 600};
    WINDOW win = xvt_win_create(W_DOC, &r, "Plotten", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
    ASSERT_NE(win, NULL_WIN);
    RCT client{};
    xvt_vobj_get_client_rect(win, &client);
    doc.window = win;
    doc.view.client_rect = client;
    doc.view.scale_x = doc.view.scale_y = 1;
    auto placed = [&](double left, double right, uint32_t flags = 0) {
        DocObject* o = coloured(0xFF0000, "Rot", flags);
        o->bbox = DRect{50, left, 10, right};
        return o;
    };
    DocObject* off = placed(1000, 1100);
    DocObject* hidden = placed(10, 50, OBJF_HIDDEN);
    DocObject* member = placed(10, 50, OBJF_MEMBER);
    DocObject* shown = placed(100, 150);
    DocObject* edge = placed(-40, 0);  // touches the left edge
    EXPECT_FALSE(obj_on_screen(&doc, off));
    EXPECT_TRUE(obj_on_screen(&doc, shown));
    EXPECT_TRUE(obj_on_screen(&doc, edge));
    EXPECT_EQ(obj_next_on_screen(off, &doc, 1), shown) << "hidden objects and group members are passed over";
    EXPECT_EQ(obj_next_on_screen(shown, &doc, 1), shown);
    EXPECT_EQ(obj_next_on_screen(off, &doc, 2), nullptr);
    (void)hidden, (void)member;
    doc.window = NULL_WIN;
    xvt_vobj_destroy(win);
}

// The tool list's choosers come from the document file floor's dialogs
// with their own titles and filters; without that floor (its slots empty)
// nothing is shown and the list stays as it was.
TEST_F(ToolTab, ToolListChoosersKeepTheirTitlesAndFilters)
{
    const struct {
        bool save;
        XvtShownKind kind;
        const char* title;
        std::vector<std::string> filters;
    } cases[] = {
        {false,
         SHOWN_FILE_OPEN,
         "\xd6"
         "ffnen",
         {"Werkzeug-Liste (*.QTL)|*.qtl", "Alle Dateien (*.*)|*.*"}},
        {true, SHOWN_FILE_SAVE, "Sichern als ...", {"Werkzeug-Liste (*.QTL)|*.qtl"}},
    };
    for (const auto& c : cases) {
        xvt_headless_clear_shown();
        xvt_headless_push_file(nullptr);
        if (c.save)
            EXPECT_EQ(tool_list_save(), 0);
        else
            tool_list_build(2);
        ASSERT_EQ(xvt_headless_shown().size(), 1u) << c.title;
        EXPECT_EQ(xvt_headless_shown()[0].kind, c.kind) << c.title;
        EXPECT_EQ(xvt_headless_shown()[0].text, c.title);
        EXPECT_EQ(xvt_headless_shown()[0].filters, c.filters) << c.title;
        EXPECT_EQ(plot_job().window.tool_list.name[0], 0) << "a cancel keeps no name";
    }
    doc_services().open_dialog = nullptr;
    doc_services().save_dialog = nullptr;
    xvt_headless_clear_shown();
    tool_list_build(2);
    EXPECT_EQ(tool_list_save(), 0);
    EXPECT_TRUE(xvt_headless_shown().empty());
    EXPECT_EQ(plot_job().window.tool_list.name[0], 0);
    docfile_serve_document();
}

}  // namespace
