// Resource texts: dialogs, menus, accelerators, strings and images.
#include "platform/toolkit/res.h"

#include "platform/os/charset.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

// The files of resources/, compiled in by the build.
extern const XvtResFile xvt_res_files[];
// The number of entries in xvt_res_files; the array is declared without a size here, so loops over
// it need this count.
extern const size_t xvt_res_files_count;

namespace {

// One complete set of parsed definitions. It is copied and assigned as a whole, which parse_into
// relies on to drop a half-parsed text.
struct Tables {
    std::map<int, ResDialog> dialogs;
    std::map<int, std::vector<ResMenuNode>> menus;
    std::map<int, std::string> strings;
    // The kind is part of the key, so a bitmap, an icon and a cursor may share one resource id.
    std::map<std::pair<int, int>, ResImage> images;  // (kind, resource id) -> file
    std::vector<ResAccel> accels;
    // language pack only: texts of controls and dialog titles by id
    std::map<std::pair<int, int>, std::string> ctl_texts;
    std::map<int, std::string> titles;
};

Tables g_base;
// The loaded language pack. Menus and strings are looked up here directly; its dialogs are served
// from g_lang_dialogs instead, after its single texts have been merged in.
Tables g_lang;
bool g_loaded = false;
bool g_have_lang = false;
const XvtResFile* g_res_files = nullptr;  // null: the program's own
size_t g_res_file_count = 0;
std::map<int, ResDialog> g_lang_dialogs;  // base dialogs with the pack's texts
// File contents by name: the .res texts from loading, other files from their first request.
// Lookups hand out pointers to the values, which stay good while entries are added because map
// nodes do not move; only res_reset empties it.
std::map<std::string, std::string> g_files;

// A NUMBER keeps its spelling in text as well, so a digit can still serve as a key name, as in
// "accel 5 300". num has a meaning only for NUMBER.
struct Token {
    enum Kind { WORD, NUMBER, STRING } kind;
    std::string text;
    long num = 0;
};

// Splits one line into words, numbers and quoted texts. Blank and comment lines give no tokens and
// succeed. On failure err holds the reason without file or line, which Parser::run puts in front.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& err)
{
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            // A '#' starts a comment only where a token could start: inside a text, or in the
            // middle of a word such as a#b, it is an ordinary character.
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string s;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // \n and \t become newline and tab; any other escaped character stands for itself,
                // which is how a quote or a backslash gets into a text. A backslash that ends the
                // line is kept, but the text then fails as unterminated.
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    s += d;
                }
            }
            if (!closed) {
                err = "unterminated text";
                return false;
            }
            // Resource files are UTF-8 while the parsed texts are kept in Windows-1252, so a
            // character that has no place there fails the line instead of being lost in the
            // conversion below.
            if (!utf8_fits_cp1252(s)) {
                err = "text with characters outside Windows-1252";
                return false;
            }
            out.push_back({Token::STRING, utf8_to_cp1252(s), 0});
        } else {
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '"') ++j;
            std::string w = line.substr(i, j - i);
            i = j;
            char* end = nullptr;
            // Base 0 accepts decimal, hexadecimal and octal: 0x1F is 31 and 010 is 8. The whole
            // word must be used up, so 12abc remains a WORD.
            long v = strtol(w.c_str(), &end, 0);
            if (!w.empty() && end && *end == 0)
                out.push_back({Token::NUMBER, w, v});
            else
                out.push_back({Token::WORD, w, 0});
        }
    }
    return true;
}

struct KindName {
    const char* name;
    WIN_TYPE kind;
};
// The control keywords of dialog blocks. They are compared exactly, so case matters, and a word
// without a row here fails the whole text.
const KindName k_kinds[] = {
    {"button", WC_PUSHBUTTON}, {"radio", WC_RADIOBUTTON}, {"check", WC_CHECKBOX},
    {"hscroll", WC_HSCROLL},   {"vscroll", WC_VSCROLL},   {"edit", WC_EDIT},
    {"text", WC_TEXT},         {"list", WC_LBOX},         {"droplist", WC_LISTBUTTON},
    {"combo", WC_LISTEDIT},    {"group", WC_GROUPBOX},    {"multiedit", WC_TEXTEDIT},
    {"icon", WC_ICON},         {"picture", WC_PICTURE},   {"colorpicker", WC_COLORPICKER},
    {"slider", WC_SLIDER},
};

struct FlagName {
    const char* name;
    long flag;
};
// Flag words allowed after a control's text; dialog_line_ ORs together the bits of those given, so
// their order is free.
const FlagName k_flags[] = {
    {"invisible", CTL_FLAG_INVISIBLE}, {"disabled", CTL_FLAG_DISABLED}, {"checked", CTL_FLAG_CHECKED},
    {"default", CTL_FLAG_DEFAULT},     {"group", CTL_FLAG_GROUP},       {"multiple", CTL_FLAG_MULTIPLE},
    {"sorted", CTL_FLAG_SORTED},       {"readonly", CTL_FLAG_READONLY}, {"password", CTL_FLAG_PASSWORD},
    {"multiline", CTL_FLAG_MULTILINE}, {"center", CTL_FLAG_CENTER},     {"right", CTL_FLAG_RIGHT},
};

// Turns the key word of an accel line into a key code, 0 when it is unknown. Single characters are
// uppercased, so "s" and "S" name the same key; the longer names ignore case too.
int key_from_word(const std::string& w)
{
    if (w.size() == 1) return (unsigned char)toupper((unsigned char)w[0]);
    if ((w[0] == 'F' || w[0] == 'f') && w.size() <= 3) {
        int n = atoi(w.c_str() + 1);
        // Counts on the codes of F1 to F12 being consecutive: F5 gives K_F1 + 4. A lone "F" never
        // gets here, as it was taken as a letter above.
        if (n >= 1 && n <= 12) return K_F1 + n - 1;
    }
    static const struct {
        const char* n;
        int k;
    } names[] = {
        {"DEL", K_DEL}, {"INS", K_INS},   {"ENTER", K_ENTER}, {"ESC", K_ESC},        {"TAB", K_TAB},
        {"UP", K_UP},   {"DOWN", K_DOWN}, {"LEFT", K_LEFT},   {"RIGHT", K_RIGHT},    {"HOME", K_HOME},
        {"END", K_END}, {"PGUP", K_PREV}, {"PGDN", K_NEXT},   {"NUMPLUS", K_KP_ADD}, {"NUMMINUS", K_KP_SUBTRACT}};
    for (auto& n : names)
        if (strcasecmp(w.c_str(), n.n) == 0) return n.k;
    return 0;
}

// The parser: one definition per line, dialog and menu blocks closed by "end".
class Parser {
  public:
    // The parser writes straight into the tables it is given, even when a later line fails;
    // parse_into therefore hands it a copy.
    Parser(Tables& t, const char* source) : t_(t), source_(source ? source : "resource") {}

    // Feeds the text line by line to line_ and stops at the first error, reported as source:line:
    // reason with lines counted from 1. A parser is meant for one text, since an error can leave a
    // block open in its state.
    bool run(const std::string& text, std::string& err)
    {
        size_t pos = 0;
        int lineno = 0;
        while (pos <= text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) nl = text.size();
            std::string line = text.substr(pos, nl - pos);
            pos = nl + 1;
            ++lineno;
            std::vector<Token> tk;
            std::string e;
            if (!tokenize(line, tk, e) || (!tk.empty() && !line_(tk, e))) {
                err = std::string(source_) + ":" + std::to_string(lineno) + ": " + e;
                return false;
            }
            // The last line may lack its newline. A text ending in a newline yields one more empty
            // line, which has no tokens and does nothing.
            if (nl == text.size()) break;
        }
        // Dialogs and menus are stored only at their closing "end", so a block still open here
        // would otherwise vanish without a word.
        if (dlg_ || !menu_stack_.empty()) {
            err = std::string(source_) + ": block without end";
            return false;
        }
        return true;
    }

  private:
    // Reads token i as a number, and fails when it is missing, of another kind or outside 32 bits.
    // Callers cast the result to int, which the range check keeps from cutting it. v is untouched
    // on failure.
    static bool num(const std::vector<Token>& tk, size_t i, long& v)
    {
        if (i >= tk.size() || tk[i].kind != Token::NUMBER) return false;
        if (tk[i].num < INT32_MIN || tk[i].num > INT32_MAX) return false;
        v = tk[i].num;
        return true;
    }
    static bool str(const std::vector<Token>& tk, size_t i, std::string& s)
    {
        if (i >= tk.size() || tk[i].kind != Token::STRING) return false;
        s = tk[i].text;
        return true;
    }

    // Handles one line that has at least one token. An open dialog or menu block takes the line
    // first, so top-level keywords are not recognised until its "end".
    bool line_(const std::vector<Token>& tk, std::string& err)
    {
        if (tk[0].kind != Token::WORD) {
            err = "a line starts with a keyword";
            return false;
        }
        const std::string& k = tk[0].text;
        if (dlg_) return dialog_line_(k, tk, err);
        if (!menu_stack_.empty()) return menu_line_(k, tk, err);
        long id = 0;
        if (k == "string") {
            std::string s;
            // The comma form used throughout sets err and returns false in one statement; the
            // message shows the expected syntax. A repeated id simply overwrites the earlier
            // string.
            if (!num(tk, 1, id) || !str(tk, 2, s) || tk.size() != 3) return (err = "string ID \"text\""), false;
            t_.strings[(int)id] = s;
            return true;
        }
        if (k == "dialog") {
            // dialog ID modal|modeless X|center Y|center W H "title"
            long x = 0, y = 0, w = 0, h = 0;
            std::string title;
            if (!num(tk, 1, id) || tk.size() != 8 || tk[2].kind != Token::WORD || !num(tk, 5, w) || !num(tk, 6, h) ||
                !str(tk, 7, title))
                return (err = "dialog ID modal|modeless X Y W H \"title\""), false;
            // -1 records "center". It cannot clash with a written position, because negative
            // numbers are refused: "dialog 100 modal center 40 200 120 "Find"" gives x = -1, y =
            // 40.
            if (tk[3].kind == Token::WORD && tk[3].text == "center")
                x = -1;
            else if (!num(tk, 3, x) || x < 0 || x > 4000)
                return (err = "dialog position"), false;
            if (tk[4].kind == Token::WORD && tk[4].text == "center")
                y = -1;
            else if (!num(tk, 4, y) || y < 0 || y > 4000)
                return (err = "dialog position"), false;
            if (w <= 0 || h <= 0 || w > 2000 || h > 2000) return (err = "dialog size"), false;
            // Starts from an empty record so that no control of the previous dialog is carried
            // over.
            cur_ = ResDialog{};
            cur_.id = (int)id;
            if (tk[2].text == "modal")
                cur_.kind = WD_MODAL;
            else if (tk[2].text == "modeless")
                cur_.kind = WD_MODELESS;
            else
                return (err = "dialog kind modal or modeless"), false;
            cur_.x = (int)x, cur_.y = (int)y, cur_.w = (int)w, cur_.h = (int)h;
            cur_.title = title;
            // Set only after every check has passed; from the next line on, dialog_line_ gets the
            // input.
            dlg_ = true;
            return true;
        }
        if (k == "menu") {
            if (!num(tk, 1, id) || tk.size() != 2) return (err = "menu ID"), false;
            menu_id_ = (int)id;
            menu_root_.clear();
            // The bottom of the stack is the menu's own top level. A stack that is not empty is
            // also what tells line_ that a menu is open.
            menu_stack_.push_back(&menu_root_);
            return true;
        }
        if (k == "accel") {
            // accel KEY ID [shift] [control] [alt]
            ResAccel a{};
            if (tk.size() < 3 || !num(tk, 2, id)) return (err = "accel KEY ID [shift] [control] [alt]"), false;
            // Uses the token's text and not its number, so digit keys work. "accel F5 1200
            // control" gives key K_F1 + 4, tag 1200 and control set.
            a.key = key_from_word(tk[1].text);
            if (!a.key) return (err = "unknown key " + tk[1].text), false;
            a.tag = id;
            for (size_t i = 3; i < tk.size(); ++i) {
                if (tk[i].text == "shift")
                    a.shift = true;
                else if (tk[i].text == "control")
                    a.control = true;
                else if (tk[i].text == "alt")
                    a.alt = true;
                else
                    return (err = "unknown accelerator flag " + tk[i].text), false;
            }
            // A later accelerator of the same keys replaces the earlier one.
            auto same = std::find_if(t_.accels.begin(), t_.accels.end(), [&](const ResAccel& o) {
                return o.key == a.key && o.shift == a.shift && o.control == a.control && o.alt == a.alt;
            });
            if (same != t_.accels.end())
                *same = a;
            else
                t_.accels.push_back(a);
            return true;
        }
        if (k == "bitmap" || k == "icon" || k == "cursor") {
            ResImage img;
            bool cursor = k == "cursor";
            if (!num(tk, 1, id) || !str(tk, 2, img.file)) return (err = k + " ID \"file\""), false;
            // Only a cursor may carry a hot spot, and then both coordinates, each 0 to 255.
            // Without them the line must have exactly three tokens, as for bitmaps and icons.
            if (cursor && tk.size() == 5) {
                long x = 0, y = 0;
                if (!num(tk, 3, x) || !num(tk, 4, y) || x < 0 || y < 0 || x > 255 || y > 255)
                    return (err = "cursor ID \"file\" HOTX HOTY"), false;
                img.hot_x = (int)x;
                img.hot_y = (int)y;
            } else if (tk.size() != 3) {
                return (err = cursor ? "cursor ID \"file\" [HOTX HOTY]" : k + " ID \"file\""), false;
            }
            ResImageKind kind = k == "bitmap" ? RES_BITMAP : k == "icon" ? RES_ICON : RES_CURSOR;
            // Just the file name is kept; whether such a file exists shows only when
            // res_find_image asks for it.
            t_.images[{(int)kind, (int)id}] = img;
            return true;
        }
        if (k == "title") {  // language packs: title DIALOG "text"
            std::string s;
            if (!num(tk, 1, id) || !str(tk, 2, s) || tk.size() != 3) return (err = "title DIALOG \"text\""), false;
            t_.titles[(int)id] = s;
            return true;
        }
        // Titles and control texts are only collected here and applied by xvt_res_load_lang after
        // the whole pack is parsed, so they may stand before or after a dialog block they refer
        // to.
        if (k == "text") {  // language packs: text DIALOG CONTROL "text"
            long ctl = 0;
            std::string s;
            if (!num(tk, 1, id) || !num(tk, 2, ctl) || !str(tk, 3, s) || tk.size() != 4)
                return (err = "text DIALOG CONTROL \"text\""), false;
            t_.ctl_texts[{(int)id, (int)ctl}] = s;
            return true;
        }
        err = "unknown keyword " + k;
        return false;
    }

    // Takes one line inside a dialog block: a control to append to cur_, or "end", which stores
    // the dialog and replaces any earlier one with that id.
    bool dialog_line_(const std::string& k, const std::vector<Token>& tk, std::string& err)
    {
        if (k == "end") {
            t_.dialogs[cur_.id] = cur_;
            dlg_ = false;
            return true;
        }
        // KIND ID X Y W H "text" [flags]
        ResControl c{};
        bool found = false;
        for (auto& kn : k_kinds)
            if (k == kn.name) c.kind = kn.kind, found = true;
        if (!found) return (err = "unknown control kind " + k), false;
        long id, x, y, w, h;
        if (!num(tk, 1, id) || !num(tk, 2, x) || !num(tk, 3, y) || !num(tk, 4, w) || !num(tk, 5, h) ||
            !str(tk, 6, c.text))
            return (err = "KIND ID X Y W H \"text\" [flags]"), false;
        // Unlike the dialog itself, a control may have zero width or height.
        if (x < 0 || y < 0 || w < 0 || h < 0 || x > 4000 || y > 4000 || w > 4000 || h > 4000)
            return (err = "control rectangle"), false;
        c.id = (int)id, c.x = (int)x, c.y = (int)y, c.w = (int)w, c.h = (int)h;
        for (size_t i = 7; i < tk.size(); ++i) {
            bool ok = false;
            for (auto& f : k_flags)
                if (tk[i].text == f.name) c.flags |= f.flag, ok = true;
            if (!ok) return (err = "unknown control flag " + tk[i].text), false;
        }
        cur_.controls.push_back(c);
        return true;
    }

    // Takes one line inside a menu block and adds to the innermost open level, the top of
    // menu_stack_.
    bool menu_line_(const std::string& k, const std::vector<Token>& tk, std::string& err)
    {
        std::vector<ResMenuNode>* level = menu_stack_.back();
        if (k == "end") {
            menu_stack_.pop_back();
            // An "end" closes one level. Only the one that empties the stack stores the menu, by
            // then complete with its nested popups.
            if (menu_stack_.empty()) t_.menus[menu_id_] = menu_root_;
            return true;
        }
        if (k == "separator") {
            ResMenuNode n;
            n.separator = true;
            level->push_back(n);
            return true;
        }
        if (k != "item" && k != "popup") return (err = "item, popup, separator or end"), false;
        // item ID "text" [disabled] [checkable] [checked] [key C]
        ResMenuNode n;
        long id;
        if (!num(tk, 1, id) || !str(tk, 2, n.text)) return (err = k + " ID \"text\" [flags]"), false;
        n.tag = id;
        // "item 210 "Save" checked key S" gives an entry that is checked and checkable, with mkey
        // 'S'. "key" also consumes the token after it, which must be a single character and is
        // kept in its own case.
        for (size_t i = 3; i < tk.size(); ++i) {
            const std::string& f = tk[i].text;
            if (f == "disabled")
                n.enabled = false;
            else if (f == "checkable")
                n.checkable = true;
            else if (f == "checked")
                n.checked = n.checkable = true;
            else if (f == "key" && i + 1 < tk.size() && tk[i + 1].text.size() == 1)
                n.mkey = tk[++i].text[0];
            else
                return (err = "unknown menu flag " + f), false;
        }
        level->push_back(n);
        if (k == "popup") {
            // Marks the entry as a popup even if no children follow, so that an empty submenu is
            // not mistaken for a plain item.
            level->back().submenu = true;
            // The stack holds 1 level at the menu's top and a popup is accepted up to a size of 8,
            // so popups can nest eight deep.
            if (menu_stack_.size() > 8) return (err = "menus nested too deep"), false;
            // Points into the last entry of the level. This stays valid because nothing is added
            // to that level, which could move its entries, until the popup's "end" has popped the
            // pointer.
            menu_stack_.push_back(&level->back().children);
        }
        return true;
    }

    Tables& t_;
    const char* source_;
    bool dlg_ = false;
    ResDialog cur_;
    int menu_id_ = 0;
    std::vector<ResMenuNode> menu_root_;
    // The open levels, outermost first, as pointers into menu_root_ and its descendants; empty
    // outside a menu block.
    std::vector<std::vector<ResMenuNode>*> menu_stack_;
};

// Parses all or nothing: the work is done on a copy that replaces t only on success, so a faulty
// text leaves the tables as they were. Success replaces the maps, so pointers obtained from t
// earlier are no longer valid.
bool parse_into(Tables& t, const std::string& text, const char* source, std::string& err)
{
    Tables copy = t;
    Parser p(copy, source);
    if (!p.run(text, err)) return false;
    t = std::move(copy);
    return true;
}

void load_builtin()
{
    if (g_loaded) return;
    // Set before parsing, so a lookup made while loading returns at once and does not start
    // another load.
    g_loaded = true;
    // The resource texts now; pictures when they are first asked for.
    const XvtResFile* files = g_res_files ? g_res_files : xvt_res_files;
    const size_t count = g_res_files ? g_res_file_count : xvt_res_files_count;
    for (size_t i = 0; i < count; ++i) {
        const XvtResFile& f = files[i];
        std::string name = f.name;
        // The length test must come first: for a shorter name size() - 4 would wrap around and
        // compare would throw.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".res") != 0) continue;
        g_files[name] = std::string((const char*)f.data, f.size);
    }
    // Files are parsed in name order, not in the order of the array, and a later one overrides
    // equal ids of an earlier one. A file with an error is reported and left out as a whole; the
    // others still load.
    for (auto& [name, data] : g_files) {
        std::string err;
        if (!parse_into(g_base, data, name.c_str(), err)) xvt_error(SEV_ERROR, 0, err.c_str());
    }
}

}  // namespace

bool res_parse(const std::string& utf8_text, const char* source, std::string& err)
{
    // The built-in texts go in first, so that the given text overrides them and is not overwritten
    // by a later first load.
    load_builtin();
    return parse_into(g_base, utf8_text, source, err);
}

void res_ensure_loaded()
{
    load_builtin();
}

// Forgets everything parsed, the language pack included, but keeps the chosen file set, so the
// next lookup loads again from the same files. Pointers handed out by the lookups are invalid
// afterwards.
void res_reset()
{
    g_base = Tables{};
    g_lang = Tables{};
    g_lang_dialogs.clear();
    g_files.clear();
    g_have_lang = false;
    g_loaded = false;
}

// Switches the file set; null returns to the program's own files. The array is kept by pointer and
// read again on later loads and file requests, so it must outlive its use here.
void res_use_files(const XvtResFile* files, size_t count)
{
    res_reset();
    g_res_files = files;
    g_res_file_count = files ? count : 0;
}

// Prefers the pack's version and falls back to the base dialog, null when neither has the id. The
// pointer leads into the tables: do not hold it across res_parse, res_reset or a change of
// language.
const ResDialog* res_find_dialog(int id)
{
    load_builtin();
    if (g_have_lang) {
        auto l = g_lang_dialogs.find(id);
        if (l != g_lang_dialogs.end()) return &l->second;
    }
    auto it = g_base.dialogs.find(id);
    return it == g_base.dialogs.end() ? nullptr : &it->second;
}

// Ids of the base dialogs in ascending order; a dialog that exists only in a language pack is not
// listed.
std::vector<int> res_dialog_ids()
{
    load_builtin();
    std::vector<int> ids;
    for (const auto& [id, d] : g_base.dialogs) ids.push_back(id);
    return ids;
}

const std::vector<ResMenuNode>* res_find_menu(int id)
{
    load_builtin();
    if (g_have_lang) {
        auto l = g_lang.menus.find(id);
        if (l != g_lang.menus.end()) return &l->second;
    }
    auto it = g_base.menus.find(id);
    return it == g_base.menus.end() ? nullptr : &it->second;
}

const std::string* res_find_string(int id)
{
    load_builtin();
    if (g_have_lang) {
        auto l = g_lang.strings.find(id);
        if (l != g_lang.strings.end()) return &l->second;
    }
    return res_find_base_string(id);
}

// Reads the base text even while a language pack is loaded.
const std::string* res_find_base_string(int id)
{
    load_builtin();
    auto it = g_base.strings.find(id);
    return it == g_base.strings.end() ? nullptr : &it->second;
}

// Accelerators come from the base tables alone, so a language pack does not change them.
const std::vector<ResAccel>& res_accels()
{
    load_builtin();
    return g_base.accels;
}

const std::string* res_find_file(const std::string& name)
{
    load_builtin();
    auto it = g_files.find(name);
    if (it != g_files.end()) return &it->second;
    const XvtResFile* files = g_res_files ? g_res_files : xvt_res_files;
    const size_t count = g_res_files ? g_res_file_count : xvt_res_files_count;
    for (size_t i = 0; i < count; ++i)
        if (name == files[i].name) return &(g_files[name] = std::string((const char*)files[i].data, files[i].size));
    return nullptr;
}

const ResImage* res_find_image_entry(ResImageKind kind, int id)
{
    load_builtin();
    auto it = g_base.images.find({(int)kind, id});
    return it == g_base.images.end() ? nullptr : &it->second;
}

// Null both when no image has this kind and id and when its file is not in the current set.
const std::string* res_find_image(ResImageKind kind, int id)
{
    const ResImage* img = res_find_image_entry(kind, id);
    return img ? res_find_file(img->file) : nullptr;
}

char* xvt_res_get_str(int rid, char* buf, long size)
{
    if (!buf || size <= 0) return nullptr;
    // Emptied before the lookup, so after an unknown id the buffer holds "" as well as the result
    // being null.
    buf[0] = 0;
    const std::string* s = res_find_string(rid);
    if (!s) return nullptr;
    // Cuts the text to leave room for the final zero: "Hello" with size 4 becomes "Hel". The texts
    // have one byte per character, so a cut never splits one.
    size_t n = std::min(s->size(), (size_t)size - 1);
    memcpy(buf, s->data(), n);
    buf[n] = 0;
    return buf;
}

// Copies a menu array into nodes, children included. The array ends at the entry with no tag, no
// text and no separator mark; a null array gives an empty result, which also ends the recursion.
std::vector<ResMenuNode> res_menu_nodes(const MENU_ITEM* items)
{
    std::vector<ResMenuNode> out;
    for (const MENU_ITEM* m = items; m && (m->tag || m->text || m->separator); ++m) {
        ResMenuNode n;
        n.tag = m->tag;
        n.text = m->text ? m->text : "";
        n.mkey = m->mkey;
        n.enabled = m->enabled;
        n.checked = m->checked;
        n.checkable = m->checkable;
        n.separator = m->separator;
        n.submenu = m->child != nullptr;
        n.children = res_menu_nodes(m->child);
        out.push_back(std::move(n));
    }
    return out;
}

// The reverse of res_menu_nodes: builds a heap array the caller frees with xvt_res_free_menu_tree.
// Null means memory ran out; an empty list still gives an array holding just the end entry.
MENU_ITEM* res_menu_items(const std::vector<ResMenuNode>& nodes)
{
    // The extra zeroed entry is the end mark. Zeroing also lets a half-built array be freed, since
    // the entries not yet filled stop the walk.
    auto* items = static_cast<MENU_ITEM*>(calloc(nodes.size() + 1, sizeof(MENU_ITEM)));
    if (!items) return nullptr;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const ResMenuNode& n = nodes[i];
        MENU_ITEM& m = items[i];
        m.tag = n.tag;
        m.mkey = n.mkey;
        m.enabled = n.enabled;
        m.checked = n.checked;
        m.checkable = n.checkable;
        m.separator = n.separator;
        // An empty text is still allocated, so an entry with tag 0 and no wording is not taken for
        // the end mark.
        m.text = n.separator ? nullptr : strdup(n.text.c_str());
        bool ok = n.separator || m.text;
        // A popup without children gets an empty child array, which keeps it a popup when the tree
        // is read back.
        if (ok && (n.submenu || !n.children.empty())) ok = (m.child = res_menu_items(n.children)) != nullptr;
        if (!ok) {
            xvt_res_free_menu_tree(items);
            return nullptr;
        }
    }
    return items;
}

MENU_ITEM* xvt_res_get_menu(int rid)
{
    const std::vector<ResMenuNode>* m = res_find_menu(rid);
    return m ? res_menu_items(*m) : nullptr;
}

// Frees texts, child arrays and then the array itself. All of them must come from the C heap, as
// res_menu_items makes them; a static menu array must not be passed.
void xvt_res_free_menu_tree(MENU_ITEM* tree)
{
    if (!tree) return;
    for (MENU_ITEM* m = tree; m->tag || m->text || m->separator; ++m) {
        free(m->text);
        xvt_res_free_menu_tree(m->child);
    }
    free(tree);
}

// Loads a language pack in place of the current one. The new tables are built aside and swapped in
// at the end, so an unreadable, oversized or faulty file returns false and leaves the language in
// use as it was.
bool xvt_res_load_lang(const char* path)
{
    load_builtin();
    FILE* f = path ? os_fopen(path, "rb") : nullptr;
    if (!f) return false;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
        text.append(chunk, n);
        // The limit is 8 MiB: a file of exactly that size passes, and a larger one stops the
        // reading here and is refused below.
        if (text.size() > (8u << 20)) break;  // no language pack is that big
    }
    bool read_ok = !ferror(f) && text.size() <= (8u << 20);
    fclose(f);
    if (!read_ok) return false;
    Tables lang;
    std::string err;
    if (!parse_into(lang, text, path, err)) {
        xvt_error(SEV_WARNING, 0, err.c_str());
        return false;
    }
    // A pack's dialogs replace whole templates; its texts replace single texts.
    std::map<int, ResDialog> dialogs = lang.dialogs;
    // Finds the dialog to change: the pack's own template, else a copy of the base one made on
    // first need, so g_base stays unchanged. Null when neither has the id, and the text is then
    // ignored.
    auto dialog_for = [&](int id) -> ResDialog* {
        auto it = dialogs.find(id);
        if (it != dialogs.end()) return &it->second;
        auto b = g_base.dialogs.find(id);
        if (b == g_base.dialogs.end()) return nullptr;
        return &(dialogs[id] = b->second);
    };
    for (auto& [id, title] : lang.titles)
        if (ResDialog* d = dialog_for(id)) d->title = title;
    for (auto& [key, text2] : lang.ctl_texts)
        if (ResDialog* d = dialog_for(key.first))
            for (auto& c : d->controls)
                if (c.id == key.second) c.text = text2;
    g_lang = std::move(lang);
    g_lang_dialogs = std::move(dialogs);
    g_have_lang = true;
    return true;
}

// Returns the lookups to the base texts. Pointers to the pack's dialogs, menus and strings are
// invalid afterwards.
void xvt_res_unload_lang()
{
    g_lang = Tables{};
    g_lang_dialogs.clear();
    g_have_lang = false;
}
