#include "plot/sendfile.h"

#include "core/dlg.h"
#include "core/log.h"
#include "core/settings.h"
#include "document/docservice.h"
#include "document/jobhold.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/port.h"
#include "plot/ports/spooler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
SendFileJob g_sendfile;
}  // namespace

SendFileJob& sendfile_job()
{
    return g_sendfile;
}

namespace {

// String resources.
constexpr int STR_SPOOLER_ERROR = 2036;  // "Spooler-Fehler #%d !"
constexpr int STR_PORT_BUSY = 2037;
constexpr int STR_NAME_TOO_LONG = 2046;
constexpr int STR_OPEN_TITLE = 2101;
constexpr int STR_START = 2172;
constexpr int STR_STOP = 2173;
constexpr int STR_SPOOL_TITLE = 2178;
constexpr int STR_SEND_FILTER = 2218;
constexpr int STR_SPOOL_FILTER = 2219;
constexpr int STR_SPOOL_NOT_MADE = 2990;
constexpr int STR_SPOOL_NOT_WRITTEN = 2991;

// Codes of a start that failed.
constexpr int START_PORT_BUSY = -3;
constexpr int START_NO_BUFFER = -5;
// "Die Datei %s gibt es nicht mehr ...", "... kann nicht gelesen werden ...".
constexpr int STR_FILE_GONE = 2992;
constexpr int STR_FILE_UNREADABLE = 2993;
// "Der Plotter hat das Ende des Auftrags nicht angenommen ..."
constexpr int STR_END_UNFINISHED = 2996;
// What is read at a time to find where the command in flight ends.
constexpr size_t COMMAND_WINDOW = 4096;
// A file that shrank or could not be read while it was sent.
constexpr int SEND_READ_FAILED = -6;

// The longest base of numbered spool names with their number.
constexpr size_t SPOOL_NAME_MAX = 8;
// The time-out of the sender's first transfer (tenths of a second).
constexpr int32_t FIRST_TIMEOUT = 20;

WINDOW s_radios[3] = {NULL_WIN, NULL_WIN, NULL_WIN};
// The dialog shows the percentage.
int16_t s_show_percent = 0;

// The open spool file of a job and whether writing to it failed.
std::string s_spool_path;
bool s_spool_failed = false;

PortChannel& sender_channel()
{
    return port_channel(PORT_CHANNEL_SENDER);
}

std::string path_of(const FILE_SPEC& spec)
{
    char buf[XVT_PATH_MAX + SZ_FNAME + 2] = "";
    xvt_fsys_convert_fspec_to_str(&spec, buf, sizeof buf);
    return buf;
}

void set_text(WINDOW dlg, int ctl, const char* text)
{
    if (WINDOW c = xvt_win_get_ctl(dlg, ctl)) xvt_vobj_set_title(c, text);
}

// The spool file type: the description's STRSPOOLEXT, else "SPO".
std::string spool_type()
{
    const char* ext = plot_job().desc.spool_ext;
    return drv_str_len(ext) > 0 ? std::string(ext, size_t(drv_str_len(ext))) : std::string("SPO");
}

void put_type(FILE_SPEC& spec, const std::string& type)
{
    std::snprintf(spec.type, sizeof spec.type, "%s", type.c_str());
}

int digits(int n)
{
    int d = 1;
    for (n = std::abs(n); n >= 10; n /= 10) ++d;
    return d;
}

// ---------------------------------------------------------------- the dialog

void show_file(WINDOW dlg)
{
    const SendFileState* s = sendfile_job().state;
    char size[24];
    std::snprintf(size, sizeof size, "%li", long(s ? s->file_size : 0));
    set_text(dlg, SENDFILE_NAME, s ? s->spec.name : "");
    set_text(dlg, SENDFILE_SIZE, size);
    set_text(dlg, SENDFILE_PERCENT, "");
}

void clear_fields(WINDOW dlg)
{
    for (int ctl : {SENDFILE_NAME, SENDFILE_SIZE, SENDFILE_PERCENT}) set_text(dlg, ctl, "");
}

void update_buttons(WINDOW dlg)
{
    const bool named = sendfile_job().state && sendfile_job().state->spec.name[0];
    if (WINDOW c = xvt_win_get_ctl(dlg, SENDFILE_CHOOSE)) xvt_vobj_set_enabled(c, !sendfile_job().busy);
    if (WINDOW c = xvt_win_get_ctl(dlg, SENDFILE_START)) {
        xvt_vobj_set_enabled(c, named);
        char title[256] = "";
        sys_load_string(sendfile_job().busy ? STR_STOP : STR_START, title);
        xvt_vobj_set_title(c, title);
    }
}

void check_speed(int step)
{
    if (step < 0 || step > 2 || !s_radios[step]) return;
    xvt_ctl_check_radio_button(s_radios[step], s_radios, 3);
}

void on_create(WINDOW dlg)
{
    sendfile_job().dialog = dlg;
    for (int i = 0; i < 3; ++i) s_radios[i] = xvt_win_get_ctl(dlg, SENDFILE_SLOW + i);
    check_speed(sendfile_job().state ? sendfile_job().state->speed : 1);
    if (sendfile_job().state && sendfile_job().state->spec.name[0])
        show_file(dlg);
    else
        clear_fields(dlg);
    s_show_percent = 1;
    update_buttons(dlg);
    dlg_restore_pos(dlg, DLG_SENDFILE);
}

// Closes the dialog; the state stays while a transfer runs.
void close_dialog(WINDOW dlg)
{
    sendfile_job().dialog = NULL_WIN;
    if (!sendfile_job().busy) sendfile_free();
    xvt_vobj_destroy(dlg);
}

// A control of the dialog; false when the dialog was closed.
bool on_control(WINDOW dlg, int id)
{
    switch (id) {
    case SENDFILE_START:
        if (sendfile_job().busy) {
            sendfile_abort();
            set_text(dlg, SENDFILE_PERCENT, "");
        } else {
            sendfile_start();
            s_show_percent = 1;
        }
        update_buttons(dlg);
        return true;
    case SENDFILE_CLOSE:
        s_show_percent = 0;
        close_dialog(dlg);
        return false;
    case SENDFILE_CHOOSE:
        if (sendfile_choose())
            show_file(dlg);
        else
            clear_fields(dlg);
        update_buttons(dlg);
        return true;
    case SENDFILE_DONE:
        show_file(dlg);
        s_show_percent = 0;
        sendfile_stop();
        // After the stop: the buttons show the idle state.
        update_buttons(dlg);
        return true;
    default:
        if (id >= SENDFILE_SLOW && id <= SENDFILE_FAST && sendfile_job().state) {
            sendfile_job().state->speed = id - SENDFILE_SLOW;
            check_speed(sendfile_job().state->speed);
        }
        return true;
    }
}

// ---------------------------------------------------------------- spool names

// Asks for the spool name until one is accepted or the user cancels:
// false without a name.
bool ask_spool_name(FILE_SPEC* spec, int total)
{
    const std::string type = spool_type();
    const bool own_type = drv_str_len(plot_job().desc.spool_ext) > 0;
    while (true) {
        FILE_SPEC s{};
        s.dir = settings_spool_dir;
        put_type(s, type);
        const int answer = doc_save_dialog(&s, STR_SPOOL_TITLE, own_type ? -1 : STR_SPOOL_FILTER);
        if (!std::strchr(s.name, '.')) {
            const std::string named = std::string(s.name) + "." + type;
            std::snprintf(s.name, sizeof s.name, "%s", named.c_str());
        }
        bool accepted = answer == 2;
        if (accepted) {
            settings_spool_dir = s.dir;
            save_settings();
        }
        if (accepted && total != 1) {
            const size_t base = std::strcspn(s.name, ".");
            if (base + size_t(digits(total)) > SPOOL_NAME_MAX) {
                accepted = false;
                dlg_message_res(STR_NAME_TOO_LONG);
            }
        }
        xvt_app_process_pending_events();
        if (accepted) {
            *spec = s;
            return true;
        }
        // Only a refused name asks again: a cancel or a failing dialog ends.
        if (answer != 2) return false;
    }
}

// The spool file's name: without extension for FLAGS 0x1000, numbered
// when the job has several files.
std::string spool_name(const FILE_SPEC& spec, int index, int total)
{
    std::string name = spec.name;
    if (plot_job().desc.flags & PDF_SPOOL_NO_EXT) name = name.substr(0, name.find('.'));
    if (total > 1) {
        const size_t dot = name.find('.');
        const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
        std::string number = std::to_string(std::abs(index));
        const size_t width = size_t(digits(total));
        if (number.size() < width) number.insert(0, width - number.size(), '0');
        name = name.substr(0, dot) + number + ext;
    }
    return name;
}

void spool_failed(int err)
{
    s_spool_failed = true;
    plot_job().output.plot_abort = 1;
    plot_job().params.aborted = 1;
    const char* values[2] = {s_spool_path.c_str(), std::strerror(err)};
    char text[256];
    dlg_res_fill_values(STR_SPOOL_NOT_WRITTEN, values, 2, text, sizeof text);
    log_printf("spool file %s: %s", s_spool_path.c_str(), std::strerror(err));
    dlg_message("%s", text);
}

// Where the command that holds the file's byte before offset ends: offset
// itself where a command ends (or the plotter's language is not known).
int64_t command_end(const SendFileState* s, int64_t offset)
{
    const DrvCommandLength length = drv_command_framing(plot_job().desc.cmd_language);
    if (!length || offset <= 0 || s->file < 0) return offset;
    std::vector<unsigned char> window;
    int64_t window_at = 0;
    size_t want = COMMAND_WINDOW;
    int64_t at = 0;
    while (at < offset) {
        const size_t from = size_t(at - window_at);
        const bool at_end = window_at + int64_t(window.size()) >= s->file_size;
        const size_t n = from < window.size() ? length(window.data() + from, window.size() - from, at_end) : 0;
        if (n > 0) {
            at += int64_t(n);
            continue;
        }
        // The next window from the command's start: twice as long when the
        // command did not fit into the last one.
        if (from < window.size()) want = std::max(want, (window.size() - from) * 2);
        window.resize(want);
        const ssize_t r = pread(s->file, window.data(), want, at);
        window.resize(r > 0 ? size_t(r) : 0);
        window_at = at;
        if (window.empty()) return offset;
    }
    return at;
}

// Ends the transfer: the rest of the command going out, whole, then the
// closing bytes; a device that takes them not within the time-out is let
// go, and the user told that the cutter may hold an unfinished job.
void end_transfer(const std::string& closing)
{
    SendFileState* s = sendfile_job().state;
    std::string rest;
    if (s && s->buffer && s->left > 0) {
        const int64_t sent = int64_t(s->file_size) - s->left;
        rest.resize(size_t(std::max<int64_t>(command_end(s, sent) - sent, 0)));
        const ssize_t r = rest.empty() ? 0 : pread(s->file, rest.data(), rest.size(), sent);
        rest.resize(r > 0 ? size_t(r) : 0);
    }
    rest += closing;
    if (s) s->stopping = 1;
    PortChannel& ch = sender_channel();
    if (!rest.empty() && ch.handle >= 0 &&
        port_write_stopped(&ch, rest.data(), int32_t(rest.size())) == PORT_ERR_CLOSED)
        dlg_message_res(STR_END_UNFINISHED);
    if (s) s->stopping = 0;
    sendfile_finish();
}

}  // namespace

// ---------------------------------------------------------------- the dialog and its commands

int sendfile_command()
{
    if (!sendfile_job().dialog) {
        if (!sendfile_job().state) {
            sendfile_job().state = new (std::nothrow) SendFileState{};
            if (!sendfile_job().state) return -1;
            sendfile_job().state->file = -1;
            sendfile_job().state->speed = 1;
        }
        xvt_dlg_create_res(WD_MODELESS, DLG_SENDFILE, EM_ALL, sendfile_dlg_cb, 0);
    }
    if (!sendfile_job().dialog) return -1;
    xvt_vobj_set_visible(sendfile_job().dialog, true);
    xvt_scr_set_focus_vobj(sendfile_job().dialog);
    xvt_vobj_raise(sendfile_job().dialog);
    return 0;
}

long sendfile_dlg_cb(WINDOW dlg, EVENT* ep)
{
    if (!ep) return 0;
    switch (ep->type) {
    case E_CREATE:
        on_create(dlg);
        break;
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_SENDFILE);
        for (WINDOW& r : s_radios) r = NULL_WIN;
        if (sendfile_job().dialog == dlg) sendfile_job().dialog = NULL_WIN;
        return 0;
    case E_CLOSE:
        close_dialog(dlg);
        return 0;
    case E_CONTROL:
        if (!on_control(dlg, ep->v.ctl.id)) return 0;
        break;
    case E_USER:
        s_show_percent = 1;
        break;
    default:
        break;
    }
    const SendFileState* s = sendfile_job().state;
    if (s && s_show_percent && s->show_progress) {
        char text[16];
        std::snprintf(text, sizeof text, "%i", int(s->percent));
        set_text(dlg, SENDFILE_PERCENT, text);
    }
    return 0;
}

int sendfile_choose()
{
    SendFileState* state = sendfile_job().state;
    if (!state) return 0;
    FILE_SPEC spec{};
    spec.dir = settings_spool_dir;
    const bool own_type = drv_str_len(plot_job().desc.spool_ext) > 0;
    put_type(spec, spool_type());
    if (doc_open_dialog(&spec, STR_OPEN_TITLE, own_type ? -1 : STR_SEND_FILTER) != 2) return 0;
    const int fd = os_open(path_of(spec).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return 0;
    const off_t size = lseek(fd, 0, SEEK_END);
    close(fd);
    if (size < 0 || size > INT32_MAX) return 0;
    state->file_size = int32_t(size);
    state->show_progress = 0;
    state->spec = spec;
    return 1;
}

void sendfile_start()
{
    SendFileState* s = sendfile_job().state;
    if (!s || sendfile_job().hold) return;
    // The plotter takes one job at a time: none starts beside another.
    JobHold job;
    job.kind = JOB_SEND_FILE;
    job.plotter = true;
    job.between_events = true;
    if (!job_hold_may_begin(job)) return;
    // The file first: one that cannot be read leaves the port as it was
    // (a file port is emptied as it opens).
    const std::string path = path_of(s->spec);
    s->file = os_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (s->file < 0) {
        dlg_message_res_value(errno == ENOENT ? STR_FILE_GONE : STR_FILE_UNREADABLE, path.c_str());
        return;
    }
    PortChannel& ch = sender_channel();
    // The copy gets a device of its own: the plotter's stays the plotter's.
    port_close(&ch);
    ch = plot_job().settings.port;
    ch.handle = ch.answer_handle = -1;
    ch.channel_object = nullptr;
    const size_t n = std::min(std::strlen(s->spec.name), sizeof ch.job_name - 1);
    std::memcpy(ch.job_name, s->spec.name, n);
    ch.job_name[n] = 0;
    ch.flags |= PORT_FLAG_NEVER_ASK;
    port_open(&ch, FIRST_TIMEOUT, plot_job().desc.timeout);

    int code = 0;
    if (ch.handle == -1) {
        code = START_PORT_BUSY;
    } else {
        const off_t size = lseek(s->file, 0, SEEK_END);
        lseek(s->file, 0, SEEK_SET);
        s->file_size = int32_t(std::clamp<off_t>(size, 0, INT32_MAX));
        s->left = s->file_size;
        s->buf_len = SENDFILE_PIECE;
        s->buffer = new (std::nothrow) char[size_t(SENDFILE_PIECE)]();
        if (!s->buffer) code = START_NO_BUFFER;
    }
    if (code == 0) {
        s->buf_pos = s->buf_len;
        s->show_progress = 0;
        sendfile_refill();
        s->show_progress = 1;
        send_timer_start();
        sendfile_job().busy = 1;
        sendfile_job().hold = job_hold_begin(job);
        return;
    }
    // Nothing starts: what was opened is closed again at once.
    sendfile_finish();
    if (code == START_PORT_BUSY)
        dlg_message_res(STR_PORT_BUSY);
    else
        dlg_message_res_value(STR_SPOOLER_ERROR, std::to_string(code).c_str());
}

void sendfile_refill()
{
    SendFileState* s = sendfile_job().state;
    if (!s || !s->buffer || s->buf_pos < s->buf_len || s->left <= 0) return;
    if (s->left < s->buf_len) s->buf_len = s->left;
    int32_t got = 0;
    while (got < s->buf_len) {
        const ssize_t r = read(s->file, s->buffer + got, size_t(s->buf_len - got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += int32_t(r);
    }
    s->buf_pos = 0;
    if (got < s->buf_len) {
        // The file shrank or cannot be read: what was read goes out, then
        // the transfer ends, and the user is told.
        s->buf_len = got;
        s->left = got;
        dlg_message_res_value(STR_SPOOLER_ERROR, std::to_string(SEND_READ_FAILED).c_str());
    }
    s->percent = s->file_size > 0 ? int32_t((int64_t(s->file_size) - s->left) * 100 / s->file_size) : 0;
    if (s->show_progress && sendfile_job().dialog) {
        EVENT ev{};
        ev.type = E_USER;
        xvt_win_dispatch_event(sendfile_job().dialog, &ev);
    }
}

void sendfile_abort()
{
    SendFileState* s = sendfile_job().state;
    if (s && s->stopping) return;
    if (s && !s->paused) send_timer_stop();
    const char* abort = plot_job().desc.str_abort;
    end_transfer(std::string(abort, size_t(std::max(drv_str_len(abort), 0))));
}

void sendfile_stop()
{
    SendFileState* s = sendfile_job().state;
    if (s && s->stopping) return;
    if (s) s->show_progress = 0;
    sendfile_job().finished = 0;
    if (!s || !s->paused) send_timer_stop();
    end_transfer("");
}

void sendfile_finish()
{
    sendfile_job().busy = 0;
    job_hold_end(sendfile_job().hold);
    sendfile_job().hold = 0;
    port_close(&sender_channel());
    SendFileState* s = sendfile_job().state;
    if (!s) return;
    if (s->file >= 0) close(s->file);
    s->file = -1;
    delete[] s->buffer;
    s->buffer = nullptr;
}

void sendfile_free()
{
    SendFileState* s = sendfile_job().state;
    if (!s) return;
    if (s->file >= 0) close(s->file);
    delete[] s->buffer;
    delete s;
    sendfile_job().state = nullptr;
}

void sendfile_check_finished()
{
    static bool busy = false;
    if (!sendfile_job().finished || busy) return;
    busy = true;
    if (sendfile_job().dialog) {
        EVENT ev{};
        ev.type = E_CONTROL;
        ev.v.ctl.id = SENDFILE_DONE;
        xvt_win_dispatch_event(sendfile_job().dialog, &ev);
    }
    if (sendfile_job().finished) sendfile_stop();
    busy = false;
}

// ---------------------------------------------------------------- spool files

void plot_spool_open(int32_t* handle, FILE_SPEC* spec, int index, int total)
{
    if (!handle || !spec) return;
    *handle = -1;
    plot_job().hooks.drv_send = plot_spool_write;
    s_spool_path.clear();
    s_spool_failed = false;
    if (index < 0 && !ask_spool_name(spec, total)) return;
    if (!spec->name[0] || !os_dir_exists(spec->dir.path)) return;
    FILE_SPEC file = *spec;
    std::snprintf(file.name, sizeof file.name, "%s", spool_name(*spec, index, total).c_str());
    const std::string path = path_of(file);
    *handle = os_open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (*handle < 0) {
        dlg_message_res_value(STR_SPOOL_NOT_MADE, path.c_str());
        return;
    }
    s_spool_path = path;
}

int plot_spool_write(PortChannel*, const char* data, int32_t length)
{
    const int fd = plot_job().settings.port.handle;
    if (!data || fd < 0 || s_spool_failed) return 0;
    const size_t n = length > 0 ? size_t(length) : std::strlen(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = write(fd, data + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            spool_failed(r < 0 ? errno : ENOSPC);
            break;
        }
        done += size_t(r);
    }
    return int(done);
}

const char* plot_spool_path()
{
    return s_spool_path.c_str();
}
