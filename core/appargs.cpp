/*
 * Turns command-line arguments into actions or document paths by text work alone. One walk over
 * the start's arguments either collects text for a plug-in group or opens documents through the
 * caller's callbacks, carrying the last opened window into later groups. The other walk takes
 * arguments handed over by a later start and only returns paths. Both resolve relative names
 * through the same helper.
 */
#include "core/appargs.h"

#include <cctype>
#include <climits>

const char APP_PLUGID_MARK[] = "/PLUGID=";

static std::string upper(std::string s)
{
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

std::string app_absolute_path(const std::string& cwd, const std::string& path)
{
    if (path.empty() || path[0] == '/' || cwd.empty()) return path;
    std::string rel = path;
    while (rel.size() > 2 && rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
    // Trailing slashes are dropped because the join adds its own: "/home/" and "./a.mor" give
    // "/home/a.mor", while a cwd of "/" stays as it is.
    std::string dir = cwd;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir == "/" ? dir + rel : dir + "/" + rel;
}

int app_plugid_of(const std::string& arg)
{
    size_t at = arg.find(APP_PLUGID_MARK);
    if (at == std::string::npos) return 0;
    // sizeof counts the terminating zero, so subtracting 1 lands just behind the "=".
    const char* p = arg.c_str() + at + sizeof APP_PLUGID_MARK - 1;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Capping at one past INT_MAX after each digit keeps v from overflowing however long the
        // number is, yet lets "-2147483648" through; a positive 2147483648 is lowered to INT_MAX
        // below.
        if (v > (long long)INT_MAX + 1) v = (long long)INT_MAX + 1;
    }
    if (neg) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return (int)v;
}

// The file name part of a path: what follows its last '/'.
static std::string name_part(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

static bool has_mor_extension(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot != std::string::npos && upper(name.substr(dot)) == ".MOR";
}

bool app_process_args(const std::vector<std::string>& args, bool print_flag, const std::string& cwd,
                      const AppArgsActions& actions)
{
    if (args.empty() || print_flag) return true;

    bool group_open = false;
    int group_id = 0;
    std::string group_text;
    DocWindow* last_doc = nullptr;

    // Ends the open group. The space after its last argument is removed, so "a" and "b" arrive as
    // "a b"; last_doc is kept for later groups.
    auto send_group = [&]() {
        if (!group_text.empty() && group_text.back() == ' ') group_text.pop_back();
        if (actions.send_plugin_args) actions.send_plugin_args(group_id, group_text, last_doc);
        group_open = false;
        group_id = 0;
        group_text.clear();
    };

    for (const std::string& arg : args) {
        if (arg.find(APP_PLUGID_MARK) != std::string::npos) {
            if (group_open) send_group();
            group_open = true;
            group_id = app_plugid_of(arg);
            group_text.clear();
        } else if (group_open) {
            group_text += arg;
            group_text += ' ';
        } else {
            std::string path = app_absolute_path(cwd, arg);
            std::string name = name_part(path);
            if (!name.empty() && has_mor_extension(name) && actions.open_document) {
                // A failed open keeps the earlier window as the one later groups receive.
                if (DocWindow* w = actions.open_document(path)) last_doc = w;
            }
        }
    }
    if (group_open) send_group();
    return false;
}

std::vector<std::string> app_instance_documents(const std::string& cwd, const std::vector<std::string>& args)
{
    std::vector<std::string> docs;
    for (const std::string& arg : args) {
        size_t start = 0;
        while (start < arg.size() && (arg[start] == '"' || arg[start] == ' ')) ++start;
        std::string text = arg.substr(start);
        while (!text.empty() && text.back() == '"') text.pop_back();

        // Only the file name is searched: a directory named "x.mor" is
        // no document.
        size_t name_at = text.rfind('/');
        name_at = name_at == std::string::npos ? 0 : name_at + 1;
        std::string up = upper(text);
        size_t ext = up.find(".MOR", name_at);
        if (ext == std::string::npos) ext = up.find(".MOX", name_at);
        if (ext == std::string::npos) continue;
        // Upper-casing keeps the length, so the position found in up also holds in text: "a.mor
        // -p" is cut to "a.mor".
        text.resize(ext + 4);
        docs.push_back(app_absolute_path(cwd, text));
    }
    return docs;
}
