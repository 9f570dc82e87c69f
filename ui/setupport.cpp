// The port settings dialog (137): the kind of a channel and the settings of
// that kind. The serial line is any device file of the machine (the list
// offers those that exist; a path may be typed), the file kind any path
// (a file, a FIFO, a device), the USB kind a printer-class device.
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/settings.h"
#include "platform/os/osport.h"
#include "plot/port.h"
#include "ui/setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The kind radios must stay consecutive and in this order: create, enable_kind and control reach
// them by counting from CTL_KIND_FIRST, and the bits of allowed follow the same order.
enum {
    CTL_OK = 1,
    CTL_CANCEL = 2,
    CTL_SERIAL_DEVICE = 7,
    CTL_BAUD = 8,
    CTL_STOP_BITS = 9,
    CTL_DATA_BITS = 10,
    CTL_PARITY = 11,
    CTL_HANDSHAKE = 12,
    CTL_PARALLEL = 13,
    CTL_CTS = 19,
    CTL_DSR = 20,
    CTL_STANDARD = 29,
    CTL_TITLE = 30,
    CTL_BROWSE = 39,
    CTL_NAME = 40,
    CTL_USB_TEST = 41,
    CTL_USB_RESULT = 42,
    CTL_USB_DEVICE = 43,
    CTL_IP = 51,
    CTL_TCP_PORT = 52,
    CTL_KIND_FIRST = 60,  // serial, parallel, file, TCP/IP, USB
    CTL_KIND_LAST = 64,
    CTL_USB_GROUP = 1100,
};

constexpr int kDevices = 4;  // parallel and USB devices offered

// The record stores the position in these tables, not the text, so "9600" is kept as baud index 8.
// Inserting or reordering entries would change the meaning of records already saved.
const char* const kBaud[] = {"300",  "600",  "1200",  "1800",  "2400",  "3600",  "4800",
                             "7200", "9600", "19200", "38400", "56000", "128000"};
const char* const kDataBits[] = {"5", "6", "7", "8"};
const char* const kStopBits[] = {"1", "1.5", "2"};
const char* const kParity[] = {"none", "even", "odd"};
// The positions run against the stored value: row 0 (hardware) stands for handshake 1 and row 1
// for handshake 0. refresh and control both convert.
const char* const kHandshake[] = {"Hardware", "Xon-Xoff"};

// The channel's values as the dialog edits them.
struct PortValues {
    int32_t kind;
    // store falls back on this number when the device path is not one that serial_number can read.
    int32_t serial;  // serial port number (the device when no path is typed)
    int32_t baud, data_bits, stop_bits, parity;
    int32_t handshake;  // 1 hardware, 0 XON/XOFF
    int32_t line;       // 1 CTS, 0 DSR
    // One value for two lists: a choice in either moves the other at the next refresh, and
    // switching between the parallel and USB kinds keeps it.
    int32_t parallel;   // parallel port, also the USB device
    std::string device; // serial device file
    std::string name;   // file or device by name
};

// The list controls that show one value of the working copy each (the
// parallel port's list and the USB device's show the same value).
struct ListField {
    int ctl;
    int32_t PortValues::*value;
};
constexpr ListField LIST_FIELDS[] = {
    {CTL_BAUD, &PortValues::baud},     {CTL_DATA_BITS, &PortValues::data_bits}, {CTL_STOP_BITS, &PortValues::stop_bits},
    {CTL_PARITY, &PortValues::parity}, {CTL_PARALLEL, &PortValues::parallel},   {CTL_USB_DEVICE, &PortValues::parallel},
};

// cur is what the user is editing, shown is the copy of it that refresh last brought to the
// controls. port and defaults belong to the caller; the dialog frees neither.
struct PortDlgState {
    PortValues cur;
    PortValues shown;
    // False forces the next refresh to set every control it manages, whatever shown holds.
    bool shown_valid;
    PortChannel* port;
    const PortChannel* defaults;
    PortDefaultsProc proc;
    const char* title;
    int32_t allowed;  // kinds offered: bit 0 serial ... bit 4 USB
};

// Text beyond 255 bytes is cut. A control that the dialog lacks reads as empty text, the same as
// an empty field.
std::string text_of(WINDOW dlg, int id)
{
    char buf[256] = "";
    WINDOW c = xvt_win_get_ctl(dlg, id);
    if (c) xvt_vobj_get_title(c, buf, sizeof buf);
    return buf;
}

void set_text(WINDOW dlg, int id, const std::string& text)
{
    if (WINDOW c = xvt_win_get_ctl(dlg, id)) xvt_vobj_set_title(c, text.c_str());
}

void fill(WINDOW dlg, int id, const std::vector<std::string>& entries)
{
    WINDOW c = xvt_win_get_ctl(dlg, id);
    if (!c) return;
    xvt_list_clear(c);
    for (const std::string& e : entries) xvt_list_add(c, -1, e.c_str());
}

// Takes the fixed tables above; N comes from the array itself, so a table can grow without a count
// to adjust.
template <size_t N>
void fill(WINDOW dlg, int id, const char* const (&entries)[N])
{
    fill(dlg, id, std::vector<std::string>(entries, entries + N));
}

// Gives -1 for a missing control; control stores the result as it comes, without a range check.
int selected(WINDOW dlg, int id)
{
    WINDOW c = xvt_win_get_ctl(dlg, id);
    return c ? xvt_list_get_sel_index(c) : -1;
}

void select(WINDOW dlg, int id, int index)
{
    WINDOW c = xvt_win_get_ctl(dlg, id);
    if (!c) return;
    // A record may hold an index that the list does not have, such as -1 or one past the end; the
    // list then shows no selection instead of a wrong one.
    if (index >= 0 && index < xvt_list_count_all(c))
        xvt_list_set_sel(c, index, true);
    else
        xvt_list_clear_sel(c);
}

void enable(WINDOW dlg, int id, bool on)
{
    if (WINDOW c = xvt_win_get_ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}

void check(WINDOW dlg, int id, bool on)
{
    if (WINDOW c = xvt_win_get_ctl(dlg, id)) xvt_ctl_set_checked(c, on);
}

bool is_device_path(const char* path)
{
    return std::strncmp(path, "/dev/", 5) == 0;
}

// The number of a /dev/ttyS<n> path, else -1.
int serial_number(const std::string& device)
{
    // The stem is the name of port 0 without its last digit. With "/dev/ttyS0" it is "/dev/ttyS",
    // so "/dev/ttyS3" gives 3, while "/dev/ttyUSB0" differs from the stem and gives -1.
    const std::string base = os_port_device_name(OS_PORT_SERIAL, 0);
    const std::string stem = base.substr(0, base.size() - 1);
    if (device.size() <= stem.size() || device.compare(0, stem.size(), stem) != 0) return -1;
    char* end = nullptr;
    const long n = std::strtol(device.c_str() + stem.size(), &end, 10);
    // The whole rest must be the number: "/dev/ttyS1x" stops at the x and gives -1, as does a
    // number of 1000 or more.
    return *end == 0 && n >= 0 && n < 1000 ? int(n) : -1;
}

std::string ip_text(int32_t ip)
{
    const uint32_t a = uint32_t(ip);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03u.%03u.%03u.%03u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF,
                  a & 0xFF);
    return buf;
}

// Up to four decimal numbers separated by '.', each cut to 8 bits, missing
// ones 0, the first in the highest byte.
int32_t parse_ip(const std::string& text)
{
    uint32_t ip = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        long n = 0;
        if (pos <= text.size()) {
            const size_t dot = text.find('.', pos);
            const std::string piece = text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
            // Base 10 is given explicitly so that the zero-padded parts written by ip_text are
            // read back as decimal: "010" is 10, not octal 8.
            n = std::strtol(piece.c_str(), nullptr, 10);
            // Past the last part pos goes beyond the end, which makes the remaining rounds yield
            // 0: "10.1" becomes 10.1.0.0.
            pos = dot == std::string::npos ? text.size() + 1 : dot + 1;
        }
        // Only the low 8 bits of a part count, so 300 turns into 44; the parts land at shifts 24,
        // 16, 8 and 0.
        ip |= uint32_t(n & 0xFF) << (24 - 8 * part);
    }
    return int32_t(ip);
}

// Every field of the record but the serial port number.
void load_values(PortValues& v, const PortChannel& p)
{
    v.kind = p.kind;
    v.baud = p.baud_index;
    v.data_bits = p.data_bits_index;
    v.stop_bits = p.stop_bits_index;
    v.parity = p.parity_index;
    v.handshake = p.hard_handshake ? 1 : 0;
    v.line = p.handshake_line ? 1 : 0;
    v.parallel = p.parallel_number;
    // The length is bounded by the array, since a path that fills it completely may have no
    // terminating zero.
    v.name.assign(p.path, strnlen(p.path, sizeof p.path));
}

// The serial device shown: a device path the record names, else the
// device of its port number.
void load_device(PortValues& v, const PortChannel& p)
{
    v.serial = p.port_number;
    // The record has a single path for all kinds, so it counts as a serial device only if the kind
    // is serial and the path starts with /dev/.
    v.device = p.kind == PORT_KIND_SERIAL && is_device_path(p.path)
                   ? std::string(p.path, strnlen(p.path, sizeof p.path))
                   : os_port_device_name(OS_PORT_SERIAL, p.port_number);
}

// Text fields are written here directly because refresh does not touch them; lists, radios and
// check marks wait for the next refresh. The serial device comes from cur, which load_values
// leaves alone, so a caller that wants the record's device runs load_device afterwards and sets
// the field again.
void show_record(WINDOW dlg, PortDlgState* s, const PortChannel& p)
{
    load_values(s->cur, p);
    s->shown_valid = false;
    set_text(dlg, CTL_NAME, s->cur.name);
    set_text(dlg, CTL_SERIAL_DEVICE, s->cur.device);
    set_text(dlg, CTL_IP, ip_text(p.ip_address));
    set_text(dlg, CTL_TCP_PORT, std::to_string(p.ip_port));
}

// The queue and file kinds share one radio. An unknown kind gives 0, which matches no radio, so
// enable_kind leaves all of them unchecked.
int radio_of(int32_t kind)
{
    switch (kind) {
    case PORT_KIND_SERIAL:
        return CTL_KIND_FIRST;
    case PORT_KIND_PARALLEL:
        return CTL_KIND_FIRST + 1;
    case PORT_KIND_QUEUE:
    case PORT_KIND_FILE:
        return CTL_KIND_FIRST + 2;
    case PORT_KIND_TCP:
        return CTL_KIND_FIRST + 3;
    case PORT_KIND_USB:
        return CTL_KIND_FIRST + 4;
    default:
        return 0;
    }
}

void enable_kind(WINDOW dlg, const PortDlgState* s)
{
    const int32_t kind = s->cur.kind;
    const int radio = radio_of(kind);
    for (int id = CTL_KIND_FIRST; id <= CTL_KIND_LAST; ++id) check(dlg, id, id == radio);
    const bool serial = kind == PORT_KIND_SERIAL;
    for (int id : {CTL_SERIAL_DEVICE, CTL_BAUD, CTL_STOP_BITS, CTL_DATA_BITS, CTL_PARITY, CTL_HANDSHAKE})
        enable(dlg, id, serial);
    // The choice between CTS and DSR matters for the hardware handshake alone, so both go grey
    // with XON/XOFF or another kind.
    enable(dlg, CTL_CTS, serial && s->cur.handshake == 1);
    enable(dlg, CTL_DSR, serial && s->cur.handshake == 1);
    enable(dlg, CTL_PARALLEL, kind == PORT_KIND_PARALLEL);
    const bool file = kind == PORT_KIND_FILE || kind == PORT_KIND_QUEUE;
    enable(dlg, CTL_BROWSE, file);
    enable(dlg, CTL_NAME, file);
    enable(dlg, CTL_IP, kind == PORT_KIND_TCP);
    enable(dlg, CTL_TCP_PORT, kind == PORT_KIND_TCP);
    const bool usb = kind == PORT_KIND_USB;
    enable(dlg, CTL_USB_TEST, usb);
    enable(dlg, CTL_USB_DEVICE, usb);
    if (WINDOW c = xvt_win_get_ctl(dlg, CTL_USB_RESULT)) xvt_vobj_set_visible(c, usb && (s->allowed & 0x10));
}

// Brings the controls in line with the working copy where they differ from
// what they show.
void refresh(WINDOW dlg, PortDlgState* s)
{
    PortValues& c = s->cur;
    PortValues& w = s->shown;
    // After a record is loaded the comparison with shown means nothing, so everything is set once.
    const bool all = !s->shown_valid;
    // These three are handled together because enable_kind derives the state of the CTS and DSR
    // controls from the kind and the handshake.
    if (all || c.kind != w.kind || c.handshake != w.handshake || c.line != w.line) {
        enable_kind(dlg, s);
        check(dlg, CTL_CTS, c.line == 1);
        check(dlg, CTL_DSR, c.line != 1);
    }
    for (const ListField& f : LIST_FIELDS)
        if (all || c.*f.value != w.*f.value) select(dlg, f.ctl, c.*f.value);
    if (all || c.handshake != w.handshake) select(dlg, CTL_HANDSHAKE, c.handshake ? 0 : 1);
    // Without this copy the next event would find the same differences again; with it, a refresh
    // after an event that changed nothing sets no control.
    w = c;
    s->shown_valid = true;
}

// The values of the controls into the caller's record.
void store(WINDOW dlg, PortDlgState* s)
{
    PortChannel& p = *s->port;
    PortValues& v = s->cur;
    v.name = text_of(dlg, CTL_NAME);
    v.device = text_of(dlg, CTL_SERIAL_DEVICE);
    p.baud_index = v.baud;
    p.data_bits_index = v.data_bits;
    p.stop_bits_index = v.stop_bits;
    p.parity_index = v.parity;
    p.hard_handshake = int16_t(v.handshake);
    p.handshake_line = v.line;
    p.parallel_number = v.parallel;
    // A queue channel is saved as a file channel; the dialog shows the two alike.
    p.kind = v.kind == PORT_KIND_QUEUE ? PORT_KIND_FILE : v.kind;
    // The one path of the record holds the file name for every kind but serial, where the device
    // replaces it.
    std::string path = v.name;
    if (v.kind == PORT_KIND_SERIAL) {
        // A device typed or chosen is kept by its path; /dev/ttyS<n> also
        // as its port number.
        path = v.device;
        const int n = serial_number(v.device);
        // With "/dev/ttyS2" the port number becomes 2. For "/dev/ttyUSB0" the number stays as
        // loaded, and load_device later goes by the path.
        p.port_number = n >= 0 ? n : v.serial;
    }
    // A path too long for the record is cut, and the result is still zero-terminated.
    std::snprintf(p.path, sizeof p.path, "%s", path.c_str());
    p.ip_port = std::atoi(text_of(dlg, CTL_TCP_PORT).c_str());
    p.ip_address = parse_ip(text_of(dlg, CTL_IP));
}

void usb_test(WINDOW dlg, PortDlgState* s)
{
    // Cleared first so that the result of an earlier test does not stand while the new one runs.
    set_text(dlg, CTL_USB_RESULT, "");
    if (s->cur.kind != PORT_KIND_USB) return;
    // The test works on a copy with the USB device now chosen, so the caller's record and any
    // channel it has open keep their state. The handles and the channel object are reset because
    // the copied values belong to that record: port_close on the copy would otherwise act on them.
    PortChannel probe = *s->port;
    probe.kind = PORT_KIND_USB;
    probe.parallel_number = s->cur.parallel;
    probe.handle = probe.answer_handle = -1;
    probe.channel_object = nullptr;
    const int r = port_open(&probe, 20, 450);
    port_close(&probe);
    char text[64];
    if (r == 0)
        std::snprintf(text, sizeof text, "OK");
    else if (r == -1222)
        std::snprintf(text, sizeof text, "USB-dll not loaded");
    else if (r == -1223)
        std::snprintf(text, sizeof text, "Dll not correct");
    else if (r == PORT_ERR_USB_COMMANDS)
        std::snprintf(text, sizeof text, "error output-channel");
    else if (r == PORT_ERR_USB_ANSWERS)
        std::snprintf(text, sizeof text, "error input-channel");
    else
        std::snprintf(text, sizeof text, "Error %d", r);
    set_text(dlg, CTL_USB_RESULT, text);
}

// "Auswählen...": a file (or device) for the file kind.
void browse(WINDOW dlg, PortDlgState* s)
{
    // The button is enabled for the file and queue kinds, so this turns a queue into a file; it
    // holds even when the file dialog is cancelled.
    s->cur.kind = PORT_KIND_FILE;
    FILE_SPEC fs{};
    const std::string now = text_of(dlg, CTL_NAME);
    // The present name is the starting point of the file dialog; with an empty field the
    // specification stays zeroed.
    if (!now.empty()) xvt_fsys_convert_str_to_fspec(now.c_str(), &fs);
    if (xvt_dm_post_file_save(&fs, "Ausgabe in Datei:") != FL_OK) return;
    char path[512] = "";
    xvt_fsys_convert_fspec_to_str(&fs, path, sizeof path);
    s->cur.name = path;
    set_text(dlg, CTL_NAME, s->cur.name);
}

// The callback has precedence over the defaults record. It works on the caller's record itself,
// which is then loaded anew with its serial device. A defaults record is only read, and the serial
// device and its number keep their present values.
void standard(WINDOW dlg, PortDlgState* s)
{
    if (s->proc) {
        s->proc(s->port);
        show_record(dlg, s, *s->port);
        load_device(s->cur, *s->port);
        set_text(dlg, CTL_SERIAL_DEVICE, s->cur.device);
    } else if (s->defaults) {
        show_record(dlg, s, *s->defaults);
    }
}

// The lists are filled before the first refresh, because select clears the selection when an index
// has no row yet.
void create(WINDOW dlg, PortDlgState* s)
{
    set_text(dlg, CTL_TITLE, s->title ? s->title : "");
    enable(dlg, CTL_STANDARD, s->proc || s->defaults);
    fill(dlg, CTL_SERIAL_DEVICE, os_serial_devices());
    std::vector<std::string> parallel, usb;
    for (int i = 0; i < kDevices; ++i) {
        parallel.push_back(os_port_device_name(OS_PORT_PARALLEL, i));
        usb.push_back(os_port_device_name(OS_PORT_USB, i));
    }
    fill(dlg, CTL_PARALLEL, parallel);
    fill(dlg, CTL_USB_DEVICE, usb);
    fill(dlg, CTL_BAUD, kBaud);
    fill(dlg, CTL_DATA_BITS, kDataBits);
    fill(dlg, CTL_STOP_BITS, kStopBits);
    fill(dlg, CTL_PARITY, kParity);
    fill(dlg, CTL_HANDSHAKE, kHandshake);
    if (!(s->allowed & 0x10)) dlg_show_group(dlg, CTL_USB_GROUP, 0, 0);
    const int32_t mask = s->allowed & 0x1f;
    // With no kind allowed by the flags the serial radio alone is enabled. A mask of 5, for
    // example, enables bit 0 (serial) and bit 2 (file).
    for (int bit = 0; bit < 5; ++bit) enable(dlg, CTL_KIND_FIRST + bit, mask == 0 ? bit == 0 : (mask >> bit) & 1);
    show_record(dlg, s, *s->port);
    load_device(s->cur, *s->port);
    // show_record wrote this field before load_device had set the device, so it is written again.
    set_text(dlg, CTL_SERIAL_DEVICE, s->cur.device);
}

// The first field of a kind: it takes the focus when the kind is chosen.
int first_field(int32_t kind)
{
    switch (kind) {
    case PORT_KIND_SERIAL:
        return CTL_SERIAL_DEVICE;
    case PORT_KIND_PARALLEL:
        return CTL_PARALLEL;
    case PORT_KIND_FILE:
        return CTL_NAME;
    case PORT_KIND_TCP:
        return CTL_IP;
    case PORT_KIND_USB:
        return CTL_USB_DEVICE;
    default:
        return 0;
    }
}

void focus_kind(WINDOW dlg, PortDlgState* s)
{
    // The fields of the newly chosen kind are still disabled at this point; without the refresh
    // the check below would refuse the focus.
    refresh(dlg, s);
    WINDOW c = xvt_win_get_ctl(dlg, first_field(s->cur.kind));
    if (!c || !xvt_vobj_is_enabled(c)) return;
    xvt_scr_set_focus_vobj(c);
    const WIN_TYPE t = xvt_vobj_get_type(c);
    // Selecting the whole text lets the user type over it at once.
    if (t == WC_EDIT || t == WC_LISTEDIT) xvt_ctl_set_text_sel(c, 0, -1);
}

// A control's event; false when the dialog has closed.
bool control(WINDOW dlg, PortDlgState* s, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    PortValues& v = s->cur;
    // The plain lists need nothing but their index copied, so the table serves them and the switch
    // holds the controls with a conversion or an action.
    for (const ListField& f : LIST_FIELDS)
        if (id == f.ctl) {
            v.*f.value = selected(dlg, id);
            return true;
        }
    switch (id) {
    case CTL_KIND_FIRST:
    case CTL_KIND_FIRST + 1:
    case CTL_KIND_FIRST + 2:
        // The distance from the first radio is used as the kind itself for serial and parallel,
        // which relies on their constants being 0 and 1; the file kind is named explicitly.
        v.kind = id - CTL_KIND_FIRST == 2 ? PORT_KIND_FILE : id - CTL_KIND_FIRST;
        focus_kind(dlg, s);
        break;
    case CTL_KIND_FIRST + 3:
        v.kind = PORT_KIND_TCP;
        focus_kind(dlg, s);
        break;
    case CTL_KIND_LAST:
        v.kind = PORT_KIND_USB;
        // A test result belongs to the earlier visit to this kind, so choosing USB again starts
        // with an empty line.
        set_text(dlg, CTL_USB_RESULT, "");
        focus_kind(dlg, s);
        break;
    case CTL_SERIAL_DEVICE:
        v.device = text_of(dlg, CTL_SERIAL_DEVICE);
        break;
    case CTL_HANDSHAKE:
        v.handshake = selected(dlg, id) == 0 ? 1 : 0;
        break;
    case CTL_CTS:
        v.line = 1;
        break;
    case CTL_DSR:
        v.line = 0;
        break;
    case CTL_NAME:
        v.name = text_of(dlg, CTL_NAME);
        break;
    case CTL_BROWSE:
        browse(dlg, s);
        break;
    case CTL_USB_TEST:
        usb_test(dlg, s);
        break;
    case CTL_STANDARD:
        standard(dlg, s);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace

long port_dlg_cb(WINDOW dlg, EVENT* ev)
{
    static constexpr DlgStages<PortDlgState> STAGES{
        .create =
            [](WINDOW w, PortDlgState& s) {
                create(w, &s);
                refresh(w, &s);
            },
        .control =
            [](WINDOW w, PortDlgState& s, EVENT* e) {
                // Handlers change cur and leave the lists and radios to this one refresh, so a new
                // case in control needs no redraw of its own.
                if (control(w, &s, e)) refresh(w, &s);
            },
        .confirm =
            [](WINDOW w, PortDlgState& s) {
                store(w, &s);
                // The record is complete only after store, so the settings are written after it.
                save_settings();
                return true;
            },
        .close_cancels = true,
    };
    return dlg_stages_event(dlg, ev, STAGES);
}

// Edits the caller's record in a modal dialog and returns the dialog's result. A null record or a
// failed allocation gives 0 without opening it.
int16_t setup_port_dialog(PortChannel* port, const PortChannel* defaults, const char* title, PortDefaultsProc proc)
{
    if (!port) return 0;
    PortDlgState* s = new (std::nothrow) PortDlgState{};
    if (!s) return 0;
    s->port = port;
    s->defaults = defaults;
    s->proc = proc;
    s->title = title;
    // Bits 0 to 4 of the flags name the kinds offered; the higher bits have no meaning here and
    // are masked off.
    s->allowed = port->flags & 0x1f;
    // The state travels as a long, which must be as wide as a pointer. It can be deleted right
    // after the call because the dialog is modal.
    const int16_t ok = int16_t(dlg_run_modal(DLG_SETUP_PORT, port_dlg_cb, reinterpret_cast<long>(s)));
    delete s;
    return ok;
}
