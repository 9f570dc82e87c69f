// Every question the program asks, answered by Return, by Escape and by
// its close box: Return gives the default button, Escape and the close box
// the answer that changes nothing ("Nein", "Abbrechen", carrying on). The
// table holds itself to the sources: a question asked anywhere in the
// program (a yes/no box, a question of two or three buttons, a dialog
// whose button 2 is no cancelling answer) without a row fails.
#include "../text/tedit_fixture.h"
#include "../docfile/docfile_fixture.h"

#include "colour/ctab.h"
#include "core/calc.h"
#include "core/sysutil.h"
#include "core/dlg.h"
#include "docfile/filedlg.h"
#include "document/group.h"
#include "document/jobhold.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "fonts/fontdlg.h"
#include "fonts/fontinfo.h"
#include "fonts/letterdlg.h"
#include "fonts/spacewin.h"
#include "fonts/spacing.h"
#include "platform/os/charset.h"
#include "platform/os/osfile.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/regmark.h"
#include "plot/plot.h"
#include "plot/plotjob.h"
#include "plot/plotopts.h"
#include "plot/plotoutside.h"
#include "plot/plotsel.h"
#include "plot/plotwin.h"
#include "plot/plotseg.h"
#include "plot/port.h"
#include "plot/segments.h"
#include "plot/ports/portkind.h"
#include "plot/print/band.h"
#include "plot/print/wprn.h"
#include "core/printset.h"
#include "plot/tooltab.h"
#include "render/bmp.h"
#include "render/prnrec.h"
#include "tablet/tablet.h"
#include "text/textdlg.h"
#include "ui/doccontext.h"
#include "ui/docopen.h"
#include "ui/valuedlg.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The toolkit's question (xvt_dm_post_ask); its title comes from dialog
// 9051 of the resources.
constexpr int QUESTION = 9051;
// Rows carry this number, and asked() compares it with the resource number of the dialog shown. A
// yes/no box is therefore found as a dialog, not through the toolkit's own question.
constexpr int YES_NO = 142;

// The button each way chooses.
struct Answers {
    // The words are button labels, compared as a whole with the label the headless toolkit
    // recorded as chosen. A button renamed in the program has to be renamed here too.
    const char* by_return;
    const char* by_escape;
    const char* by_close_box;
};
// Return takes "Ja" here, so a row with these answers says that the question's default button goes
// ahead.
const Answers YES_DEFAULT{"Ja", "Nein", "Nein"};
// For questions where going ahead overwrites, deletes or recalculates something: Return alone must
// not do it, so all three ways give "Nein".
const Answers NO_DEFAULT{"Nein", "Nein", "Nein"};

// Declared ahead because a row's function takes the fixture by reference, while the fixture itself
// is defined after the source scan.
class Questions;

// One question: where it is asked (the file and the function that asks,
// or for a file's own asking helper the function that calls it), the box
// (142, the toolkit's question or a dialog of its own), a piece of its
// text, the answer of each way, and how a user meets it.
struct Question {
    // Written as sources_under() returns it, from the sources' root with forward slashes, because
    // rows and findings are matched as the string "file function".
    const char* file;
    // The bare name, without class or namespace, as DEFINITION captures it. Several rows may share
    // one name when the function asks several questions.
    const char* function;
    int box;
    // Searched for as a substring of the text shown, so it may stop before a formatted part or an
    // umlaut. It must still tell apart the questions that one run of the row can show.
    const char* text;
    Answers answers;
    // Brings the program to the point where it asks. It has to queue the answer before calling the
    // code that asks, and it runs three times in the same test, so what it changes must not
    // disturb the next run.
    std::function<void(Questions&)> ask;
};

// ---------------------------------------------------------------- the sources

// The functions of the program that put a question, and the calls that
// make a message box of one button (no question).
const std::regex ASKING(R"(\b(dlg_yes_no|dlg_ask|dlg_ask_cancel|xvt_dm_post_ask|xvt_dm_post_ask_cancel|dlg_ask_interrupt_transfer)\s*\()");
// Two nullptr labels after the first argument mean a box with one button: dlg_ask("OK", nullptr,
// nullptr, ...) matches and is left out of the count. The pattern sees a single line, so the
// labels must stand on the line of the call.
const std::regex ONE_BUTTON(R"(\b(dlg_ask|xvt_dm_post_ask)\s*\([^,]*,\s*nullptr\s*,\s*nullptr\s*,)");
// A file's own helper that asks the question its caller names: each call
// of it is a question of the caller.
const std::map<std::string, std::string> ASKING_HELPERS{{"fonts/letterdlg.cpp", "ask"},
                                                        {"fonts/spacewin.cpp", "ask_yes_no"}};
// The start of a function's definition: its name.
const std::regex DEFINITION(R"(^[A-Za-z][\w:<>,\*& ]*?\b([A-Za-z_]\w*)\s*\()");

// Takes the folders to scan from the [floors] section of floors.txt, so a folder added there is
// scanned without a change here. A file that can't be opened gives an empty list, and then every
// row of a common box fails for want of its question.
std::vector<std::string> program_folders()
{
    std::ifstream in(std::string(MORVEK_SOURCE_DIR) + "/floors.txt");
    std::vector<std::string> folders;
    std::string line;
    bool floors = false;
    while (std::getline(in, line)) {
        // Each heading sets the switch anew: "[floors]" turns it on, and the next heading of
        // another name turns it off again.
        if (!line.empty() && line[0] == '[') floors = line == "[floors]";
        if (!floors || line.empty() || line[0] == '#' || line[0] == '[') continue;
        std::istringstream words(line);
        // A line may name several folders, parted by blanks, and each becomes an entry of its own.
        for (std::string w; words >> w;) folders.push_back(w);
    }
    return folders;
}

// The files below the folder of the sources whose names end so, each
// named from the sources' root, in order.
std::vector<std::string> sources_under(const std::string& folder, const std::string& ending)
{
    namespace fs = std::filesystem;
    const fs::path root = MORVEK_SOURCE_DIR;
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
        const std::string name = e.path().filename().string();
        // The name must be longer than the ending, so a file called just ".cpp" is not taken.
        if (e.is_regular_file() && name.size() > ending.size() && name.ends_with(ending))
            out.push_back(e.path().lexically_relative(root).string());
    }
    // The directory iterator promises no order; sorting keeps the order of the findings the same
    // on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

// "file function" of every question the program's sources put (the
// question module itself and the toolkit aside).
std::multiset<std::string> questions_in_sources()
{
    // A multiset, since the number counts: a function that asks three questions, as validate in
    // fonts/letterdlg.cpp has three rows, must be found three times.
    std::multiset<std::string> found;
    for (const std::string& folder : program_folders()) {
        if (folder == "platform") continue;
        for (const std::string& file : sources_under(folder, ".cpp")) {
            // This module holds the asking functions themselves, whose definitions and inner calls
            // would otherwise count as questions.
            if (file == "core/dlg.cpp") continue;
            std::ifstream in(std::string(MORVEK_SOURCE_DIR) + "/" + file);
            const auto helper = ASKING_HELPERS.find(file);
            const bool has_helper = helper != ASKING_HELPERS.end();
            // The pattern "x" is a mere filler for files without a helper; has_helper is tested
            // before the pattern is used, so it decides nothing.
            const std::regex helper_call(has_helper ? "\\b" + helper->second + "\\s*\\(" : std::string("x"));
            std::string line, function;
            while (std::getline(in, line)) {
                std::smatch m;
                // A definition has to start in the first column, so indented calls inside a body
                // don't change the current function. A line ending in ';' is a declaration. An
                // empty line can't match the pattern, so back() is not reached for it.
                const bool defines = std::regex_search(line, m, DEFINITION) && line.back() != ';';
                // The name stays current until the next definition: after "bool Editor::save(int
                // n)" the questions on the following lines are put down to "save".
                if (defines) function = m[1];
                // Cuts a trailing comment so that a call merely mentioned there isn't counted.
                // Without "//", find gives npos and substr keeps the whole line.
                const std::string code = line.substr(0, line.find("//"));
                const bool in_helper = has_helper && function == helper->second;
                // A call of the helper counts for its caller. The helper's own definition line
                // looks like a call as well, which is why defining lines are left out.
                if (has_helper && !defines && !in_helper && std::regex_search(code, helper_call))
                    found.insert(file + " " + function);
                // Inside the helper the asking call is passed over, for its callers have been
                // counted instead; counting both would demand a row too many. A line adds one
                // finding here, however many calls it holds.
                if (!in_helper && std::regex_search(code, ASKING) && !std::regex_search(code, ONE_BUTTON))
                    found.insert(file + " " + function);
            }
        }
    }
    return found;
}

// The dialogs of the resources whose button 2 (the one Escape and the
// close box press unless a dialog names another) shows no cancelling word.
std::set<int> dialogs_without_cancel_button_2()
{
    // The first pattern takes the dialog's number. The second wants button 2, four more fields and
    // then the quoted label; what follows the label is kept as the second group for its
    // attributes.
    const std::regex dialog(R"(^dialog\s+(\d+))"), button2(R"(^\s*button\s+2\s+\S+\s+\S+\s+\S+\s+\S+\s+"([^"]*)\"(.*))");
    const std::set<std::string> cancelling{"Abbrechen", "Schließen", "Cancel", "Beenden"};
    std::set<int> out;
    for (const std::string& name : sources_under("resources", ".res")) {
        std::ifstream in(std::string(MORVEK_SOURCE_DIR) + "/" + name);
        std::string line;
        int rid = 0;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, dialog)) rid = std::stoi(m[1]);
            // Buttons before the first dialog heading belong to no dialog and are skipped, as rid
            // is still 0 there.
            if (!rid || !std::regex_search(line, m, button2)) continue;
            std::string text = utf8_to_cp1252(std::string(m[1]));
            // Drops the marks of the shortcut letter before the comparison: "&Abbrechen" and
            // "~Abbrechen" both become "Abbrechen".
            text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '&' || c == '~'; }), text.end());
            // A button the user can't see shows no misleading label, so its dialog needs no row.
            const bool hidden = std::string(m[2]).find("invisible") != std::string::npos;
            if (!hidden && !cancelling.count(text)) out.insert(rid);
        }
    }
    return out;
}

}  // namespace

namespace {

enum Way { RETURN, ESCAPE, CLOSE_BOX };
// Indexed by Way, so the names must keep the order of the enumeration.
const char* const WAY_NAMES[] = {"Return", "Escape", "the close box"};

// The fixture is also the tool kit of the rows. The test sets way and box, then calls the row's
// function, which reaches back through answer(), on_dialog() and file(). The using lines put the
// inherited members into the public part, because the rows' lambdas are not members of the class.
class Questions : public tedit_test::TeditSession {
  public:
    using TeditSession::add_text;
    using TeditSession::d;
    using TeditSession::edit;
    using UiSession::new_doc;
    using UiSession::root;
    // Queues the answer of the question being tried, given the way tried:
    // the toolkit's question takes it as its answer, a dialog as a step.
    void answer()
    {
        // The two kinds of box read different queues: the toolkit's question takes a pushed
        // answer, with 1 for its first button, while a dialog waits for a step that presses its
        // keys. An entry in the wrong queue would leave the box unanswered.
        if (box == QUESTION) {
            xvt_headless_push_answer(way == RETURN ? 1 : way == ESCAPE ? XVT_ANSWER_ESCAPE : XVT_ANSWER_CLOSE_BOX);
            return;
        }
        // The step runs later, when the dialog is up, so it takes a copy of the way and doesn't
        // look at the fixture's field then.
        const Way w = way;
        xvt_headless_push_step([w](WINDOW dlg) {
            if (w == CLOSE_BOX)
                xvt_headless_close_box(dlg);
            else
                xvt_headless_key(dlg, w == RETURN ? K_ENTER : K_ESC);
        });
    }
    // A step on the dialog that asks: what it does, then its cancel button
    // while it is still open (the question's "Nein" keeps it open).
    void on_dialog(std::function<void(WINDOW)> act, int cancel_id = 2)
    {
        // The action is copied into the step, as the caller's lambda is gone by the time the
        // dialog opens.
        xvt_headless_push_step([act, cancel_id](WINDOW dlg) {
            act(dlg);
            // The action's OK click brings up the question and returns after its answer. "Ja" may
            // have closed the dialog, so its window is tested first; after "Nein" it is still open
            // and must be cancelled for the program's call to return.
            if (xvt_vobj_is_valid(dlg)) xvt_headless_click_id(dlg, cancel_id);
        });
    }
    // A file of the test's own with the bytes.
    std::string file(const std::string& name, const std::string& bytes)
    {
        const std::string path = root + "/" + name;
        test_files::spit(path, bytes);
        return path;
    }

    // Set by the test before each run of a row. answer() depends on both, so a row can't be run
    // without them.
    Way way = RETURN;
    int box = YES_NO;
};

// A plain 24-bit BMP of w x h white pixels.
std::string bmp_bytes(int w, int h)
{
    // Rows of a BMP fill whole groups of four bytes: 8 pixels take 24 bytes and stay 24, while 5
    // pixels take 15 and become 16.
    const int row = (w * 3 + 3) / 4 * 4;
    // Filling with 0xFF makes all pixels white at once. For 8 x 4 pixels that is 54 + 24 * 4 = 150
    // bytes. The header starts as 0xFF too, so its zero fields have to be written explicitly
    // below.
    std::string b(size_t(54 + row * h), '\xff');
    // Writes the low byte first, as BMP wants it, whatever the machine's own order: 54 in four
    // bytes becomes 36 00 00 00 in hexadecimal.
    auto put = [&b](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(b.size()), 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    put(34, uint32_t(row * h), 4);
    // 2835 pixels per metre is about 72 per inch (72 / 0.0254 = 2834.6).
    put(38, 2835, 4);
    put(42, 2835, 4);
    put(46, 0, 4);
    put(50, 0, 4);
    return b;
}

// A text of the test font with a run of its own (a larger size): a text
// with modifications the dialog would lose.
DocObject* text_with_run(Questions& t)
{
    DocObject* o = t.add_text("HA");
    ObjTextTail& x = o->tail.text;
    // Zeroed memory, so the fields of the run not set below are 0 and its font name is ended. The
    // counts in the next line must agree with the one element allocated.
    x.runs = static_cast<TextAttr*>(std::calloc(1, sizeof(TextAttr)));
    x.run_count = x.run_capacity = 1;
    std::snprintf(x.runs[0].font_name, sizeof x.runs[0].font_name, "TESTFONT");
    x.runs[0].size_factor = 2;
    x.runs[0].width_factor = 1;
    return o;
}

// The letter dialog storing letter `letter` into font `font`, OK pressed.
void store_letter(Questions& t, const char* font, const char* letter)
{
    static LetterParams p;
    // The record is static and keeps its values between calls, so it is emptied first; otherwise
    // one row's font or letter could reach the next.
    p = LetterParams{};
    p.height = 20;
    p.width = 15;
    p.character = 'A';
    std::snprintf(p.font_name, sizeof p.font_name, "%s", font);
    const std::string l = letter;
    // Two steps are queued in the order the windows open: this one fills the letter dialog and
    // presses OK, and the one from answer() serves the question which that OK raises. Swapped, the
    // answering key would go to the letter dialog.
    t.on_dialog(
        [l](WINDOW dlg) {
            xvt_headless_type_id(dlg, LTD_LETTER, l.c_str());
            xvt_headless_click_id(dlg, FONT_DLG_OK);
        },
        FONT_DLG_CANCEL);
    t.answer();
    fnt_letter_dlg(&p);
}

// The spacing editor on the test font, its pair A-B shown.
SpacingEditor* spacing_editor()
{
    if (fnt_spacing_editor("TESTFONT", "") != 0) return nullptr;
    WINDOW all[64];
    // The list may report more windows than the array holds, so the count is held to 64 before it
    // is used as an index.
    const int n = std::min(xvt_win_list(NULL_WIN, all, 64), 64);
    // Goes from the end of the list to its start and takes the first window that belongs to a
    // spacing editor. Null is returned when there is none, and callers test for it.
    for (int i = n - 1; i >= 0; --i)
        if (SpacingEditor* e = spe_of(all[i])) {
            e->chars[0] = 'A';
            e->chars[1] = 'B';
            return e;
        }
    return nullptr;
}

void close_editor(SpacingEditor* e)
{
    if (!e) return;
    // Both marks are cleared so that closing doesn't raise the question about saving again, for
    // which no answer is queued.
    e->modified = e->dirty = false;
    spe_close(e);
}

// A document read from the bytes of a hand-made file.
void read_document(Questions& t, const docfile_test::Bytes& bytes)
{
    const std::string path = t.file("alt.mor", std::string(bytes.begin(), bytes.end()));
    DocContext* d = t.new_doc();
    xvt_fsys_convert_str_to_fspec(path.c_str(), &d->file);
    FILE* f = os_fopen(path.c_str(), "rb");
    // The question comes up during this call, so the caller must have queued its answer before. If
    // the file can't be opened, nothing is read and the test reports the question as not asked.
    if (f) doc_read(f, d, 0);
    if (f) std::fclose(f);
    docwin_set_modified(d, 0);
    xvt_vobj_destroy(d->window);
}

// Builds a small document: header, a block with a page of 300 x 200, and the end mark. The version
// goes into the header as given, and the extra records are written inside the block, after the
// page size.
docfile_test::Bytes document_bytes(int32_t version, std::initializer_list<std::function<void(docfile_test::RecWriter&)>> extra)
{
    docfile_test::RecWriter w;
    w.header(1, version);
    w.mark(TAG_BLOCK_BEGIN);
    w.dbl(TAG_PAGE_WIDTH, 300);
    w.dbl(TAG_PAGE_HEIGHT, 200);
    for (const auto& f : extra) f(w);
    w.mark(TAG_BLOCK_END);
    return w.b;
}

// The plot job's port: a file of the test's own, open.
void open_plot_port(Questions& t)
{
    PortChannel& ch = plot_job().settings.port;
    // The channel belongs to the shared plot job and may hold values of an earlier row, so it is
    // emptied before kind, handles and path are set. Whoever calls this closes the port
    // afterwards.
    ch = PortChannel{};
    ch.kind = PORT_KIND_FILE;
    ch.handle = ch.answer_handle = -1;
    std::snprintf(ch.path, sizeof ch.path, "%s", t.file("plot.plt", "").c_str());
    port_open(&ch, 20, 450);
}

// Builds the rows anew on each call; nothing is asked until the test runs a row's function.
// Several rows work on shared records such as the plot job, the print job and the tablet, and
// reset what they changed, because all rows and ways run in one test.
std::vector<Question> program_questions()
{
    return {
        {"core/calc.cpp", "factorial", QUESTION, "can take long time", {"Yes", "No", "No"},
         [](Questions& t) {
             t.answer();
             CFL_Calc().Calculate("1000!");
         }},
        {"document/group.cpp", "grp_drop_distortions", YES_NO, "Modifikationen werden beim Aufl", YES_DEFAULT,
         [](Questions& t) {
             DocObject o{};
             o.mirror_x = 1;
             t.answer();
             grp_drop_distortions(&o);
         }},
        {"document/pluginhost.cpp", "question", YES_NO, "Modul fragt", YES_DEFAULT,
         [](Questions& t) {
             int16_t v = 1;
             t.answer();
             plugin_host_entry()(0x106, const_cast<char*>("Modul fragt"), &v);
         }},
        {"document/pluginhost.cpp", "question", QUESTION, "Modul fragt mehr", {"Sichern", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             HostAskRec ask{HOSTREC_ASK, sizeof ask, reinterpret_cast<intptr_t>("Modul fragt mehr"), 2104, 2105, 2106, 0};
             t.answer();
             plugin_host_entry()(0x107, &ask, nullptr);
         }},
        {"render/bmp.cpp", "bmp_check_preview", QUESTION, "soll Vorschau neu erstellt werden", {"Ja", "Nein", "Nein"},
         [](Questions& t) {
             t.file("bild.bmp", bmp_bytes(8, 4));
             DocObject* o = obj_create(t.d, OBJ_BITMAP);
             std::snprintf(o->name, sizeof o->name, "%s", "bild.bmp");
             std::snprintf(o->tail.bmp.dir, sizeof o->tail.bmp.dir, "%s", t.root.c_str());
             // The flag says the picture has a preview, but the row writes just the picture itself
             // into the folder, which is what leads the check to its question.
             o->flags2 |= OBJF2_BMP_PREVIEW;
             t.answer();
             bmp_check_preview(t.d, o);
         }},
        {"fonts/fontinfo.cpp", "fnt_spacing_calc", YES_NO, "Kerning-Tabelle wirklich berechnet", NO_DEFAULT,
         [](Questions& t) {
             t.answer();
             fnt_spacing_calc("TESTFONT", "", 0, 'A');
         }},
        {"fonts/letterdlg.cpp", "validate", YES_NO, "Neue Schrift anlegen", YES_DEFAULT,
         [](Questions& t) { store_letter(t, "NEUESCHRIFT", "A"); }},
        {"fonts/letterdlg.cpp", "validate", YES_NO, "Breite des Leerzeichens", YES_DEFAULT,
         [](Questions& t) { store_letter(t, "TESTFONT", " "); }},
        {"fonts/letterdlg.cpp", "validate", YES_NO, "Existierenden Buchstaben", NO_DEFAULT,
         [](Questions& t) { store_letter(t, "TESTFONT", "A"); }},
        {"fonts/spacewin.cpp", "spe_reset", YES_NO, "auf die gespeicherten Werte", NO_DEFAULT,
         [](Questions& t) {
             SpacingEditor* e = spacing_editor();
             t.answer();
             // Without an editor nothing is asked; the test then reports the row as failed and
             // drops the answer that was queued.
             if (e) spe_reset(e, true);
             close_editor(e);
         }},
        {"fonts/spacewin.cpp", "spe_load_table", YES_NO, "Spationierung der aktuellen Schrift", YES_DEFAULT,
         [](Questions& t) {
             SpacingEditor* e = spacing_editor();
             // This step serves the font dialog, which opens before the question, so it must be
             // queued ahead of answer(). It finds the font by its name, since its place in the
             // list depends on the fonts present.
             xvt_headless_push_step([](WINDOW dlg) {  // the font chosen
                 WINDOW list = xvt_win_get_ctl(dlg, FSD_LIST);
                 char name[128];
                 for (int i = 0; i < xvt_list_count_all(list); ++i)
                     if (xvt_list_get_elt(list, i, name, sizeof name) && std::strcmp(name, "TESTFONT") == 0)
                         xvt_headless_select(list, i);
                 xvt_headless_click_id(dlg, FONT_DLG_OK);
             });
             t.answer();
             if (e) spe_load_table(e);
             close_editor(e);
         }},
        {"fonts/spacewin.cpp", "spe_save", YES_NO, "nderungen an der Schrift 'TESTFONT' speichern", YES_DEFAULT,
         [](Questions& t) {
             SpacingEditor* e = spacing_editor();
             t.answer();
             if (e) spe_save(e, true);
             close_editor(e);
         }},
        {"fonts/spacewin.cpp", "spe_close", QUESTION, "nderungen an der Schrift 'TESTFONT' speichern",
         {"Ja", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             SpacingEditor* e = spacing_editor();
             if (!e) return;
             // The window is remembered beforehand, because after "Ja" the editor may be gone and
             // e must not be read. If the window is still valid the close was cancelled, and the
             // editor is closed without a further question.
             WINDOW win = e->window;
             e->modified = true;
             t.answer();
             spe_close(e);
             if (xvt_vobj_is_valid(win)) close_editor(e);
         }},
        {"text/tedit.cpp", "may_open", YES_NO, "Grafische Modifikationen werden gel", YES_DEFAULT,
         [](Questions& t) {
             DocObject* o = t.add_text("HA");
             o->arc_angle = 30;
             t.answer();
             // The text opens for editing when the question is accepted, and that session has to
             // be ended. After "Nein" there is none to end.
             if (t.edit(o)) tedit_end(t.d);
         }},
        {"text/textdlg.cpp", "on_ok", YES_NO, "Text-Modifikationen werden gel", YES_DEFAULT,
         [](Questions& t) {
             DocObject* o = text_with_run(t);
             // The dialog works on the selection and the current object, so the text is made the
             // sole selected object and the current one too.
             sel_clear(t.d, 0);
             sel_add(t.d, o, 1, 0);
             t.d->current_object = o;
             t.on_dialog(
                 [](WINDOW dlg) {
                     xvt_headless_type_id(dlg, 5, "20");
                     xvt_headless_click_id(dlg, 25);
                 },
                 26);
             t.answer();
             text_edit_dlg(t.d);
         }},
        {"plot/drivers/drvutil.cpp", "drv_area_unanswered", QUESTION, "antwortet nicht auf die Frage nach seiner Plotfl",
         {"Mit dieser Fl\xe4" "che", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             // The counter lives in the shared plot job. It is set to 0 before and after, so every
             // way starts from the same state and later rows find no trace.
             plot_job().silent_count = 0;
             DRect area{};
             t.answer();
             drv_area_unanswered(&area);
             plot_job().silent_count = 0;
         }},
        {"plot/drivers/drvutil.cpp", "drv_give_up_transfer", QUESTION, "Datentransfer zum Plotter ist nicht m",
         {"Weitermachen", "Weitermachen", "Weitermachen"},
         [](Questions& t) {
             plot_job().params.aborted = 0;
             t.answer();
             drv_give_up_transfer();
             plot_job().params.aborted = 0;
             plot_job().output.plot_abort = 0;
         }},
        {"plot/drivers/regmark.cpp", "send_marks", YES_NO, "Wurden die Marker gefunden", YES_DEFAULT,
         [](Questions& t) {
             MarkBlock* b = drv_record_new<MarkBlock>();
             if (!b) return;
             b->marks_on = 1;
             b->count = 2;
             t.answer();
             drv_find_language(43, nullptr)->hooks.drv_job_init(t.d);
             drv_record_free();
         }},
        {"plot/plotjob.cpp", "final_feed", YES_NO, "Nach dem Ende abschneiden", YES_DEFAULT,
         [](Questions& t) {
             PlotJob job{};
             // Declared after the job and therefore destroyed before it, so the scope ends while
             // its job still exists.
             PlotJobScope scope(job);
             plot_job_reset();
             PortChannel& ch = plot_job().settings.port;
             ch.kind = PORT_KIND_FILE;
             ch.handle = ch.answer_handle = -1;
             std::snprintf(ch.path, sizeof ch.path, "%s", t.file("schnitt.plt", "").c_str());
             plot_job().port_io.open = port_open;
             plot_job().port_io.close = port_close;
             plot_job().settings.options = PLOPT_CUT_OFF;
             plot_job().output.plot_area = DRect{1000, 0, 0, 600};
             PlotParams& p = plot_job().params;
             p.plot_doc = t.d;
             p.job_width = p.mirror_width = p.job_height = p.mirror_height = 10;
             calc_segments(t.d, 1);
             t.answer();
             plot_job_bound(t.d);
             port_close(&ch);
             plot_exit();
         }},
        {"plot/plotoutside.cpp", "plot_outside_confirm", QUESTION, "Trotzdem plotten", {"Plotten", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             // The page measures 300 x 200 and the text is placed with a coordinate of 900, beyond
             // either side, so the check finds an object outside. It is removed at the end so that
             // the next run has one such text again, not two.
             t.d->page_width = 300;
             t.d->page_height = 200;
             DocObject* o = t.add_text("HA", 900.0, 40.0);
             t.answer();
             plot_outside_confirm(t.d);
             obj_unlink_free(t.d, o, 0, 1);
         }},
        {"plot/plotsel.cpp", "plot_ask_still_sending", QUESTION, "Es werden noch Daten zum Plotter gesendet",
         {"Weitermachen", "Weitermachen", "Weitermachen"},
         [](Questions& t) {
             open_plot_port(t);
             t.answer();
             plot_query_still_sending(t.d);
             port_close(&plot_job().settings.port);
         }},
        {"document/jobhold.cpp", "job_ask_stop_to_end", QUESTION, "Export l\xe4uft. Unterbrechen und das Programm beenden",
         {"Weitermachen", "Weitermachen", "Weitermachen"},
         [](Questions& t) {
             JobHold job;
             job.kind = JOB_EXPORT;
             t.answer();
             job_ask_stop_to_end(job);
         }},
        {"plot/port.cpp", "port_ask_give_up", QUESTION, "Datentransfer zum Plotter ist nicht m",
         {"Weitermachen", "Weitermachen", "Weitermachen"},
         [](Questions& t) {
             plot_job().params.aborted = 0;
             t.answer();
             port_ask_give_up();
         }},
        {"plot/print/band.cpp", "prn_fill_question", YES_NO, "zu komplex zum F", YES_DEFAULT,
         [](Questions& t) {
             PrintRecord r{};
             r.fill = 1;
             prn_job().record = &r;
             t.answer();
             prn_fill_question();
             // The print job points at a record on this function's stack, so the pointer must be
             // taken back before the function returns.
             prn_job().record = nullptr;
             plot_job().output.plot_abort = 0;
         }},
        {"plot/print/wprn.cpp", "copy_not_delivered", QUESTION, "kann nicht gesichert werden",
         {"Wiederholen", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             // A copy printed into a file of a folder that is not there.
             PrintRecord r{};
             prn_job().record = &r;
             sys_printer_set_source([] { return std::vector<SysPrinter>(); });
             sys_printer_restore("");
             wprn_set_output_file((t.root + "/fehlt/druck.pdf").c_str());
             if (wprn_begin_job(nullptr)) {
                 t.answer();
                 // With Return the first answer repeats the attempt, which fails again and takes
                 // this second answer. With Escape or the close box it stays unused and the test
                 // drops it. asked() returns the first question shown, so the row is judged by the
                 // first answer and not by this one.
                 xvt_headless_push_answer(2);  // "Wiederholen" asks again: then "Abbrechen"
                 wprn_begin_copy(nullptr);
             }
             wprn_end_job(nullptr);
             wprn_set_output_file(nullptr);
             // Gives the program its real printer list again; the empty one above would otherwise
             // stay in force for whatever runs later.
             sys_printer_set_source(os_printer_list);
             prn_job().record = nullptr;
             plot_job().output.plot_abort = 0;
         }},
        {"plot/tooltab.cpp", "file_lines", YES_NO, "nicht f\xfcr den aktuellen Plotter", YES_DEFAULT,
         [](Questions& t) {
             const std::string list = t.file("liste.qtl", "TOOLLIST\n7\n1\n1,16711680,2,Rot,0,100,100,0\n");
             xvt_fsys_convert_str_to_fspec(list.c_str(), &plot_job().window.tool_list);
             plot_job().desc.flags |= PDF_TOOL_BY_COLOUR;
             plot_job().settings.plotter_id = 1;
             plot_job().current_entry = -1;
             plot_job().params.plot_doc = t.d;
             t.answer();
             tool_list_build(0);
             tool_list_free();
             plot_job().params.plot_doc = nullptr;
             plot_job().desc.flags &= ~PDF_TOOL_BY_COLOUR;
             plot_job().window.tool_list = FILE_SPEC{};
         }},
        {"colour/ctab.cpp", "ctab_save", QUESTION, "erst gesichert werden", {"Sichern", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             ColorTable table{};
             const std::string text = "T\r\n1\r\nA,1,2,3,4\r\n";
             ctab_read_text(&table, text.data(), text.size(), "t.ctb", false);
             FILE_SPEC fs{};
             sys_path_to_filespec((t.root + "/fehlt/t.ctb").c_str(), &fs);
             t.answer();
             ctab_save(&table, &fs, 1);
             ctab_free(&table);
         }},
        {"docfile/docread.cpp", "unknown", QUESTION, "tag not read", {"Weiter", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             t.answer();
             read_document(t, document_bytes(DOC_FORMAT_VERSION, {[](docfile_test::RecWriter& w) {
                               w.raw(0xEA05, 0, {});
                           }}));
         }},
        {"docfile/docread.cpp", "open_older", QUESTION, "lteren Programm-version", {"\xd6" "ffnen", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             t.answer();
             read_document(t, document_bytes(256, {}));
         }},
        {"docfile/filedlg.cpp", "filedlg_delfiles_delete", YES_NO, "ausgew\xe4hlten Dateien wirklich gel", NO_DEFAULT,
         [](Questions& t) {
             const std::string keep = t.file("behalten.mor", "x");
             filedlg_delfiles_setup(0, 0);
             t.answer();
             filedlg_delfiles_delete({keep}, false);
             filedlg_delfiles_free(0, 0);
         }},
        // A name the save dialog gave its extension to names a file that exists.
        {"docfile/filedlg.cpp", "filedlg_save_extension", YES_NO, "gibt es schon. Soll sie ersetzt werden", NO_DEFAULT,
         [](Questions& t) {
             t.file("da.mor", "alt");
             DocContext* doc = t.new_doc();
             // The name is given without an extension. Saving makes "da.mor" of "da", which the
             // row has just created, and so meets an existing file the save dialog was not asked
             // about.
             xvt_headless_push_file((t.root + "/da").c_str());
             t.answer();
             docwin_save(doc, 1, nullptr, 0, 0);
             xvt_vobj_destroy(doc->window);
         }},
        {"ui/docopen.cpp", "may_write", YES_NO, "gibt es schon. Soll sie ersetzt werden", NO_DEFAULT,
         [](Questions& t) {
             // A converted sign's first save onto a file of its new name.
             t.file("alt.mor", "alt");
             DocContext* doc = t.new_doc();
             // With the untitled mark gone the document counts as having a name, and the save goes
             // to the path set in the next line, where a file already lies.
             doc->doc_flags &= ~uint32_t(DOC_UNTITLED);
             sys_path_to_filespec((t.root + "/alt.mor").c_str(), &doc->file);
             sys_path_to_filespec((t.root + "/alt.sch").c_str(), &docwin_of(doc)->converted_from);
             t.answer();
             docwin_save(doc, 0, nullptr, 0, 0);
             docwin_set_modified(doc, 0);
             xvt_vobj_destroy(doc->window);
         }},
        {"ui/docopen.cpp", "docwin_close", QUESTION, "erst gesichert werden", {"Sichern", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             DocContext* doc = t.new_doc();
             docwin_set_modified(doc, 1);
             t.answer();
             // A true result means the window and its document are gone, so doc must not be
             // touched any more. Otherwise the close was refused and the row clears the mark and
             // removes the window itself.
             if (docwin_close(doc)) return;  // closed: the window is gone
             docwin_set_modified(doc, 0);
             xvt_vobj_destroy(doc->window);
         }},
        {"ui/valuedlg.cpp", "name_confirm", YES_NO, "Schrift 'TESTFONT' \xfc" "berschreiben", NO_DEFAULT,
         [](Questions& t) {
             char name[64] = "TESTFONT", dir[32] = "";
             t.on_dialog([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
             t.answer();
             dlg_import_name(0, name, dir, 0, "Import");
         }},
        // Dialogs of their own whose button 2 is no cancelling answer.
        {"plot/plotopts.cpp", "interrupt_dlg_cb_impl", 146, "Ausgabe unterbrechen",
         {"Weitermachen", "Weitermachen", "Weitermachen"},
         [](Questions& t) {
             t.answer();
             plotwin_interrupt();
             plot_job().output.plot_abort = 0;
         }},
        {"tablet/tabletmap.cpp", "template_cb", 147, "Einstellung f\xfcr das Tablett", {"Vorlage", "Abbrechen", "Abbrechen"},
         [](Questions& t) {
             // The tablet's settings are copied and put back at the end, since the template chosen
             // with Return may change them and the mark set below would stay.
             const TabletSettings kept = tablet_record().settings;
             tablet_record().settings.configured = 1;
             t.answer();
             tablet_setup(t.d);
             tablet_record().settings = kept;
         }},
    };
}

// The text of the question the row asked, and the button that answered.
const XvtShown* asked(const Question& q)
{
    // Goes through what was shown in order and returns the first match. The pointer leads into the
    // toolkit's own list, so it is good until that list is cleared.
    for (const XvtShown& s : xvt_headless_shown()) {
        // The toolkit's question is known by its kind, while other boxes are dialogs and must also
        // have the row's resource number. The same text in another kind of box does not count.
        const bool kind = q.box == QUESTION ? s.kind == SHOWN_ASK : s.kind == SHOWN_DIALOG && s.rid == q.box;
        if (kind && s.text.find(q.text) != std::string::npos) return &s;
    }
    return nullptr;
}

// Works in two halves. First the table is held against the sources and the resources, in both
// directions; then every row is run with each of the three ways and the button that answered is
// compared. Rows that fail are reported and the loop goes on, so one run shows all of them.
TEST_F(Questions, EveryQuestionAnswersEscapeAndItsCloseBoxWithWhatChangesNothing)
{
    const std::vector<Question> table = program_questions();
    std::multiset<std::string> rows;
    std::set<int> boxes;
    for (const Question& q : table) {
        rows.insert(std::string(q.file) + " " + q.function);
        boxes.insert(q.box);
    }
    // Every question of the sources has its row, every row its question.
    const std::multiset<std::string> sources = questions_in_sources();
    // Numbers are compared, not mere presence: a function with two questions and one row fails
    // here.
    for (const std::string& s : sources)
        EXPECT_EQ(rows.count(s), sources.count(s)) << s << ": a question without its row in the table";
    for (const Question& q : table) {
        const std::string r = std::string(q.file) + " " + q.function;
        // Rows with a dialog of their own, such as 146 and 147, are left out, since no asking call
        // in the sources stands for them. They are tied to the resources by the check of the boxes
        // below.
        if (q.box == YES_NO || q.box == QUESTION) {
            EXPECT_EQ(sources.count(r), rows.count(r)) << r << ": a row without its question in the sources";
        }
    }
    // The toolkit's question is covered by its rows even if the resources give its button 2 no
    // cancelling word, so it needs no row under its dialog number.
    boxes.insert(QUESTION);
    for (int rid : dialogs_without_cancel_button_2()) EXPECT_TRUE(boxes.count(rid)) << "dialog " << rid << " has no row";

    for (const Question& q : table) {
        for (Way w : {RETURN, ESCAPE, CLOSE_BOX}) {
            SCOPED_TRACE(std::string(q.file) + " " + q.function + " \"" + q.text + "\", " + WAY_NAMES[w]);
            // Both must be set before the row runs, as answer() reads them while it queues.
            way = w;
            box = q.box;
            // Forgets the boxes of the run before. The same row has just shown the same text, and
            // asked() would otherwise find that older box with its older answer.
            xvt_headless_clear_shown();
            q.ask(*this);
            const XvtShown* s = asked(q);
            if (!s) {
                ADD_FAILURE() << "the question was not asked";
                // An answer nobody took would be given to the next question and make the following
                // rows fail for no reason of their own.
                xvt_headless_drop_answers();
                continue;
            }
            const char* want = w == RETURN ? q.answers.by_return : w == ESCAPE ? q.answers.by_escape : q.answers.by_close_box;
            EXPECT_EQ(s->chosen, want);
            // A step left over means that a dialog the row counted on did not open, even if the
            // question itself was answered as expected.
            EXPECT_EQ(xvt_headless_steps_left(), 0);
            xvt_headless_drop_answers();
        }
    }
    // The message is built when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(xvt_headless_faults().empty()) << xvt_headless_faults().front();
}

}  // namespace
