// The program's arguments: those of its own start (documents and plug-in
// groups) and those that a later start hands over. Pure text work; the
// caller opens the documents and sends the groups.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct DocWindow;

// What processing the start's arguments asks of the program.
struct AppArgsActions {
    // Opens a document by its full path; returns its window or null when
    // it did not open (the opener reports why).
    std::function<DocWindow*(const std::string& path)> open_document;
    // Sends a plug-in group: the plug-in id, its text and the document
    // window last opened from the arguments (or null).
    std::function<void(int plugin_id, const std::string& text, DocWindow* doc)> send_plugin_args;
};

// The marker of a plug-in group in an argument: "/PLUGID=<id>".
extern const char APP_PLUGID_MARK[];

// Processes the start's arguments (without the program path) in order.
// An argument holding "/PLUGID=" opens a group (sending an open one first);
// any other argument joins the open group, or else names a document, opened
// when its name has the extension ".MOR" (any case). A relative path is
// taken in the directory cwd. Returns true when the about box is to be
// shown as the splash: no arguments, or the print flag set.
bool app_process_args(const std::vector<std::string>& args, bool print_flag, const std::string& cwd,
                      const AppArgsActions& actions);

// The plug-in id of a "/PLUGID=" argument, as the C library's atoi reads
// the digits after the "=", but without overflow (the value is clamped).
int app_plugid_of(const std::string& arg);

// The documents that a later start's arguments name: from each argument,
// leading quotes and blanks and trailing quotes are removed; the name is
// cut right after its first ".MOR", or when it has none after its first
// ".MOX" (any case); arguments with neither name no document. Relative
// paths are taken in the sender's directory cwd.
std::vector<std::string> app_instance_documents(const std::string& cwd, const std::vector<std::string>& args);

// A path made absolute against a directory ('/' separators); an absolute
// path or an empty directory leaves it as it is.
std::string app_absolute_path(const std::string& cwd, const std::string& path);
