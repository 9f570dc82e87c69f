// The digitizer tablet's driver: settings keys, serial defaults, opening
// with the type's initialisation, the packet readers and closing.
#include "tablet/tablet.h"

#include <cstdio>
#include <cstring>

#include "core/dlg.h"
#include "core/systime.h"
#include "platform/sound/ossound.h"
#include "plot/port.h"
#include "document/doccontext.h"
#include "document/view.h"

namespace {
// Until a calibration or fit replaces it, the mapping is the identity: c 1, s 0 and scale 1 turn
// one count into one world millimetre, with no tablet type set.
TabletRecord g_tablet{{-1, 0, 300, 300, 0},
                      {-1, 0.01, nullptr, 0, 0, 0, 0},
                      {nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 1, 0},
                      {0, 0, 0}};
}  // namespace

TabletRecord& tablet_record()
{
    return g_tablet;
}

const char* const tablet_type_names[8] = {"Kontron 16-Button", "GTCO",        "Aristo 16-Button",  "CalComp",
                                          "Summagraphics",     "SummaSketch", "Kontron  5-Button", "Aristo  5-Button"};

namespace {

// Bound during static initialisation. The key table below takes addresses of this channel's
// fields, so the reference has to be defined above it.
PortChannel& tablet_port = port_channel(PORT_CHANNEL_TABLET);

// ---------------------------------------------------------------- settings keys

// A tablet is configured when a type is set.
IniAnswer tablet_type(IniStage stage, const IniKey&, IniWalk&)
{
    // Derived once the type has been read: -1 gives 0, while type 0 (Kontron) already counts as
    // configured.
    if (stage == INI_LOADED) tablet_record().settings.configured = tablet_record().settings.type_id != -1;
    return INI_GO_ON;
}

// "TAB_RES" is only read: a resolution in counts per millimetre, kept as
// its reciprocal (0 takes the type's own).
IniAnswer tablet_resolution(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage != INI_LOADING) return INI_DONE;
    double res = 0;
    ini_read_double(walk.section, walk.name, &res, 0);
    // 100 counts per millimetre become 0.01 mm per count. The default 0 is tested first, so there
    // is no division by zero, and tablet_open reads the stored 0 as "keep the type's resolution".
    tablet_record().settings.resolution = res != 0 ? 1.0 / res : 0.0;
    return INI_DONE;
}

// "TAB_PORT": a device path, or the number of /dev/ttyS<n> as older
// settings store it.
IniAnswer tablet_port_key(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage == INI_LOADING) {
        // As large as the channel's path, so whatever fits here can be copied there whole.
        char text[sizeof tablet_port.path] = "";
        ini_read_string(walk.section, walk.name, text, int(sizeof text), "");
        if (text[0] != '/') {
            // A path left from an earlier load would win again when saving, so it is cleared
            // before the number is handled.
            tablet_port.path[0] = 0;
            return INI_GO_ON;
        }
        std::snprintf(tablet_port.path, sizeof tablet_port.path, "%s", text);
        // Path and number exclude each other: a path resets the number, and a number clears the
        // path above.
        tablet_port.port_number = 0;
        return INI_DONE;
    }
    // A leading slash marks a path in use. Without one the walk goes on and the number is saved.
    if (stage == INI_SAVING && tablet_port.path[0] == '/') {
        ini_write_string(walk.section, walk.name, tablet_port.path);
        return INI_DONE;
    }
    return INI_GO_ON;
}

// The serial defaults repeat the common part of tablet_serial_defaults (8, 3, 2, 0, 1), so a
// change to one belongs in the other too.
const IniKey tablet_keys[] = {
    ini_int("TAB_ID", &tablet_record().settings.type_id, -1, INI_RW, tablet_type),
    ini_int("TAB_BAUDRATE", &tablet_port.baud_index, 8),
    ini_int("TAB_DATABITS", &tablet_port.data_bits_index, 3),
    ini_int("TAB_STOPBITS", &tablet_port.stop_bits_index, 2),
    ini_int("TAB_PARITY", &tablet_port.parity_index, 0),
    ini_flag("TAB_HARDPROT", &tablet_port.hard_handshake, 1),
    ini_int("TAB_PORT", &tablet_port.port_number, 0, INI_RW, tablet_port_key),
    ini_double("TAB_WIDTH", &tablet_record().settings.width, 300),
    ini_double("TAB_HEIGHT", &tablet_record().settings.height, 300),
    ini_hook("TAB_RES", tablet_resolution, INI_READ_ONLY),
};

// The tablet speaks XON/XOFF with the usual characters.
void tablet_keys_loaded(int)
{
    // These three have no settings key, so they are set after every load, to the values
    // tablet_serial_defaults uses as well.
    tablet_port.xon_char = 17;
    tablet_port.xoff_char = 19;
    tablet_port.handshake_line = 0;
}

// ---------------------------------------------------------------- byte source

int16_t port_byte(char* byte)
{
    return port_read_byte(&tablet_port, byte);
}

void port_purge()
{
    port_purge_input(&tablet_port);
}

const TabletByteSource port_source = {port_byte, port_purge, sys_delay_ms};
// The readers go through this pointer, which tablet_set_byte_source exchanges. The initialisation
// commands do not: they are written straight to the port.
const TabletByteSource* source = &port_source;

// ---------------------------------------------------------------- wire formats

constexpr int BUTTON_CODES = 17;
// Rows: 16-button and 5-button tablets.
const int32_t kontron_buttons[2][BUTTON_CODES] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
    {0, 14, 33, 33, 34, 33, 33, 33, 9, 33, 33, 33, 33, 33, 33, 33, 11},
};
// The second row turns the few codes of a five-button tablet into roles of the sixteen-button one:
// code 1 becomes 9 (undo), 2 becomes 14 (palette), 3 becomes 34 and 4 becomes 11 (zoom). Codes
// from 5 up count as the primary button 33.
const int32_t aristo_buttons[2][BUTTON_CODES] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
    {0, 9, 14, 34, 11, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33},
};
// Indexed by the low four bits of the received code. Entry 0 is reached by code 16, because
// decode_sketch handles code 0 itself; code 8 yields 0, no button.
const int32_t sketch_buttons[16] = {9, 10, 11, 12, 13, 14, 15, 16, 0, 2, 3, 4, 5, 6, 7, 8};

// A received code through a button table; a code beyond the table is no
// button.
int32_t map_button(const int32_t (&table)[2][BUTTON_CODES], int code)
{
    // Codes come unchecked from the line, and this test keeps them inside the 17 columns.
    if (code < 0 || code >= BUTTON_CODES) return 0;
    return table[tablet_record().state.five_button ? 1 : 0][code];
}

// One row of this table drives both read_poll and tablet_read_format. A new format must keep read
// within MAX_READ, and read must leave room for skip and packet behind a sync byte.
struct WireFormat {
    int read;    // bytes read per poll
    int packet;  // bytes of one packet after its start
    int window;  // the sync byte is searched among the first `window` bytes
    int restart_wait_ms;
    bool strip_high_bit;
    bool (*is_sync)(uint8_t b);
    // With 1, decode gets the byte after the sync byte; with 0, the sync byte is itself the
    // packet's first byte.
    int skip;  // bytes between the sync byte and the packet (Aristo's carriage return)
    void (*decode)(const uint8_t* p);
};

bool sync_40(uint8_t b)
{
    return b & 0x40;
}
bool sync_80(uint8_t b)
{
    return b & 0x80;
}
bool sync_cr(uint8_t b)
{
    return b == 0x0D;
}

// Each coordinate is put together from six, six and four bits, with bits 16 and 17 taken from the
// first byte. Bytes b[0]=0x50, b[2]=10, b[3]=2, b[4]=1 give x = 10 + 128 + 4096 + 65536 = 69770.
// Bit 0x10 of b[4] and b[7] is the sign.
void decode_kontron(const uint8_t* b)
{
    tablet_record().state.button = map_button(kontron_buttons, b[1]);
    int32_t x = b[2] + 64 * b[3] + 4096 * (b[4] & 0x0F) + 4096 * (b[0] & 0x30);
    // The factor differs from x because the y bits sit two places lower in b[0]: 4 * 16384 is
    // 65536, the same weight as 16 * 4096.
    int32_t y = b[5] + 64 * b[6] + 4096 * (b[7] & 0x0F) + 16384 * (b[0] & 0x0C);
    tablet_record().state.x = (b[4] & 0x10) ? -x : x;
    tablet_record().state.y = (b[7] & 0x10) ? -y : y;
}

void decode_gtco(const uint8_t* b)
{
    // Bit 0x40 tells that a button is down, so code 0 can be a real button and is moved up by one:
    // b[0]=0xC4 holds code 1 and gives button 2.
    tablet_record().state.button = (b[0] & 0x40) ? ((b[0] & 0x3C) >> 2) + 1 : 0;
    // Two high bits and two groups of seven: b[1]=3 and b[2]=5 give 384 + 5 = 389 when the low
    // bits of b[0] are clear.
    tablet_record().state.x = b[2] + 128 * b[1] + 16384 * (b[0] & 3);
    tablet_record().state.y = b[5] + 128 * b[4] + 16384 * (b[3] & 3);
}

// Five digits, highest first, of which the low four bits count: the characters 00102 give 256 + 2
// = 258.
int32_t hex_digits(const uint8_t* p)
{
    int32_t v = 0;
    for (int i = 0; i < 5; ++i) v = v * 16 + (p[i] & 15);
    return v;
}

void decode_aristo(const uint8_t* p)
{
    tablet_record().state.button = map_button(aristo_buttons, p[0] & 0x1F);
    const int32_t x = hex_digits(p + 1), y = hex_digits(p + 6);
    // A zero in either coordinate keeps the whole old position, so x and y stay a pair. The button
    // has been updated by then.
    if (x != 0 && y != 0) {
        tablet_record().state.x = x;
        tablet_record().state.y = y;
    }
}

// The first byte serves for synchronisation alone. The sums use no masks, as read_poll has already
// cleared the high bit for this format, and the button code is taken without a table.
void decode_summa(const uint8_t* b)
{
    tablet_record().state.button = b[1];
    tablet_record().state.x = b[2] + 64 * b[3] + 4096 * b[4];
    tablet_record().state.y = b[5] + 64 * b[6] + 4096 * b[7];
}

void decode_sketch(const uint8_t* b)
{
    if (b[0] & 0x40) {
        tablet_record().state.button = 0;
    } else {
        const int d = b[0] & 0x1F;
        // b[0]=0x83 gives d 3 and button 12; b[0]=0x90 gives d 16, which wraps to entry 0 and
        // button 9.
        tablet_record().state.button = d == 0 ? 1 : sketch_buttons[d & 0x0F];
    }
    tablet_record().state.x = b[1] + 128 * b[2];
    tablet_record().state.y = b[3] + 128 * b[4];
}

// Indexed directly by TabletFormat, so the rows keep the enum's order. Each read spans about two
// packets, so that a poll starting in mid-packet still holds a whole one: for Summa the last sync
// position is 7, and 7 + 8 is exactly the 15 bytes read.
const WireFormat formats[] = {
    {17, 8, 17, 50, false, sync_40, 0, decode_kontron},  // TABLET_FMT_KONTRON
    {12, 6, 12, 0, false, sync_80, 0, decode_gtco},      // TABLET_FMT_GTCO
    {26, 11, 26, 0, false, sync_cr, 1, decode_aristo},   // TABLET_FMT_ARISTO
    {15, 8, 8, 0, true, sync_40, 0, decode_summa},       // TABLET_FMT_SUMMA
    {9, 5, 9, 0, false, sync_80, 0, decode_sketch},      // TABLET_FMT_SKETCH
};
// The longest read in the table; it sizes the buffer in tablet_read_format.
constexpr int MAX_READ = 26;

// One poll's bytes: false after the third failed read.
bool read_poll(const WireFormat& f, uint8_t* buf)
{
    // Input that has queued up describes old positions. Dropping it makes the poll report where
    // the pointer is now.
    source->purge();
    int failures = 0;
    for (int i = 0; i < f.read;) {
        char c = 0;
        if (source->read_byte(&c)) {
            buf[i++] = f.strip_high_bit ? uint8_t(c) & 0x7F : uint8_t(c);
            continue;
        }
        // Failures add up over the whole poll and are not reset by good bytes, which bounds the
        // time a silent tablet can block.
        if (++failures == 3) return false;
        source->purge();
        if (f.restart_wait_ms) source->wait_ms(f.restart_wait_ms);
        // Bytes from before a time-out may not join up with later ones, so the buffer is filled
        // again from the start.
        i = 0;
    }
    return true;
}

// The state's read_packet takes no argument, so each format needs a small function of its own to
// name it.
int16_t read_kontron()
{
    return tablet_read_format(TABLET_FMT_KONTRON);
}
int16_t read_gtco()
{
    return tablet_read_format(TABLET_FMT_GTCO);
}
int16_t read_aristo()
{
    return tablet_read_format(TABLET_FMT_ARISTO);
}
int16_t read_summa()
{
    return tablet_read_format(TABLET_FMT_SUMMA);
}
int16_t read_sketch()
{
    return tablet_read_format(TABLET_FMT_SKETCH);
}

// ---------------------------------------------------------------- opening

void send(const char* text)
{
    port_write(&tablet_port, text, 0);
}

// The Kontron sequence: ESC and a command, 20 ms after each.
void init_kontron()
{
    static const char* const commands[] = {"Z1\r", "C3\r",  "Q0\r", "E0\r", "F0\r", "I0\r",
                                           "R7\r", "U14\r", "X0\r", "Y0\r", "M0\r", "H2\r"};
    for (const char* c : commands) {
        // The longest command, U14, takes six bytes with ESC, carriage return and terminator. A
        // command of more than six characters would be cut.
        char line[8];
        std::snprintf(line, sizeof line, "\x1B%s", c);
        send(line);
        sys_delay_ms(20);
    }
}

void init_aristo()
{
    static const char* const commands[] = {"R;\r",     "I;\r",     "PBIN;\r",  "MM;\r",     "FULL;\r",
                                           "NXDEL;\r", "NYDEL;\r", "NFLAG;\r", "SDEL M;\r", "KALPHA;\r",
                                           "KDOWN;\r", "H;\r",     "MC;\r",    "V;\r"};
    for (const char* c : commands) send(c);
}

// Sends the type's initialisation and picks its reader and resolution;
// false for a type that cannot be opened.
bool start_type(int32_t type)
{
    TabletState& t = tablet_record().state;
    // Reset first, since an earlier five-button type may have left it set and map_button picks its
    // row by it.
    t.five_button = 0;
    switch (type) {
    case TABLET_KONTRON_5:
        t.five_button = 1;
        [[fallthrough]];
    case TABLET_KONTRON:
        init_kontron();
        t.read_packet = read_kontron, t.mm_per_count = 0.01;
        return true;
    case TABLET_GTCO:
        t.read_packet = read_gtco, t.mm_per_count = 0.025;
        return true;
    case TABLET_CALCOMP:
        // CalComp shares GTCO's packets and differs in the size of a count.
        t.read_packet = read_gtco, t.mm_per_count = 0.02;
        return true;
    case TABLET_ARISTO_5:
        t.five_button = 1;
        [[fallthrough]];
    case TABLET_ARISTO:
        init_aristo();
        t.read_packet = read_aristo, t.mm_per_count = 0.01;
        return true;
    case TABLET_SUMMAGRAPHICS:
        send("\x1B");
        send("M0");
        send("\x1B");
        send("C3");
        t.read_packet = read_summa, t.mm_per_count = 0.025;
        return true;
    case TABLET_SUMMASKETCH:
        port_write(&tablet_port, "", 1);
        sys_delay_ms(50);
        send("\x40");
        // 0.0508 mm is 25.4 / 500, that is 500 counts per inch.
        t.read_packet = read_sketch, t.mm_per_count = 0.0508;
        return true;
    case TABLET_SUMMA_PLAIN:
        // The same packets as Summagraphics, but nothing is sent to the tablet first.
        t.read_packet = read_summa, t.mm_per_count = 0.025;
        return true;
    default:
        return false;
    }
}

}  // namespace

const IniTable tablet_table = ini_table(tablet_keys, nullptr, tablet_keys_loaded);

// ---------------------------------------------------------------- driver

int tablet_init()
{
    return 1;
}

int tablet_exit()
{
    tablet_close(nullptr);
    os_sound_exit();
    return 1;
}

// Sets the common values first and then what the type changes. It goes by the type in the
// settings, not that of the open tablet, so it can follow a new choice before the tablet is
// opened. The values are indices, not rates or bit counts.
void tablet_serial_defaults()
{
    PortChannel& p = tablet_port;
    p.baud_index = 8;
    p.data_bits_index = 3;
    p.stop_bits_index = 2;
    p.parity_index = 0;
    p.xoff_char = 19;
    p.xon_char = 17;
    p.hard_handshake = 1;
    p.handshake_line = 0;
    switch (tablet_record().settings.type_id) {
    case TABLET_GTCO:
        p.baud_index = 9;
        break;
    case TABLET_SUMMAGRAPHICS:
        p.data_bits_index = 2, p.stop_bits_index = 2, p.parity_index = 1;
        break;
    case TABLET_SUMMASKETCH:
        p.stop_bits_index = 0, p.parity_index = 2;
        break;
    case TABLET_ARISTO_5:
        p.stop_bits_index = 0, p.hard_handshake = 0;
        break;
    case TABLET_SUMMA_PLAIN:
        p.stop_bits_index = 2, p.parity_index = 2;
        break;
    default:
        break;
    }
}

int16_t tablet_open(DocContext* doc)
{
    // An open channel is left as it is, without a message.
    if (tablet_port.handle != -1) return 0;
    tablet_record().mapping.button = &tablet_record().state.button;
    tablet_record().mapping.x = &tablet_record().state.x;
    tablet_record().mapping.y = &tablet_record().state.y;
    // A copy, so that a later change of the settings does not alter which closing commands
    // tablet_close sends.
    tablet_record().state.type_id = tablet_record().settings.type_id;
    int16_t ok = 0;
    if (tablet_record().state.type_id != TABLET_NONE) {
        tablet_port.kind = PORT_KIND_SERIAL;
        tablet_port.flags &= ~PORT_FLAG_NEVER_ASK;
        // With equal first and later time-outs the first write changes
        // nothing.
        ok = port_open(&tablet_port, 10, 10) == 0 && tablet_port.handle >= 0;
    }
    if (ok) ok = start_type(tablet_record().state.type_id);
    // Has to follow start_type, which sets the type's own value.
    if (ok && tablet_record().settings.resolution != 0)
        tablet_record().state.mm_per_count = tablet_record().settings.resolution;
    // Takes counts per millimetre: 0.01 mm per count gives 100.
    if (ok && doc) doc->view.tablet_step = view_ruler_step(1.0 / tablet_record().state.mm_per_count, doc->unit);
    if (!ok) {
        // Nothing stays half open.
        if (tablet_port.handle >= 0) port_close(&tablet_port);
        tablet_record().state.read_packet = nullptr;
        dlg_message_res(TABLET_STR_NO_TRANSFER);
    }
    return ok;
}

void tablet_close(DocContext*)
{
    // Goes by the type that was opened, as the settings may name another by now.
    const int32_t type = tablet_record().state.type_id;
    if ((type == TABLET_ARISTO || type == TABLET_ARISTO_5) && tablet_port.handle >= 0) {
        port_purge_input(&tablet_port);
        send("H;\r");
        // The pauses give each command time to go out before the channel is closed.
        sys_delay_ms(20);
        send("I;\r");
        sys_delay_ms(20);
    }
    port_close(&tablet_port);
    // With no reader, poll in the digitizing code pauses instead of reading.
    tablet_record().state.read_packet = nullptr;
    tablet_record().mapping.button = tablet_record().mapping.x = tablet_record().mapping.y = nullptr;
}

void tablet_busy(int) {}

// Returns 0 for an unknown format or a failed read. A poll without a usable packet still returns 1
// and leaves the last values standing. The first sync byte found decides; the search does not go
// on behind it. For Kontron a sync byte at 9 is decoded (9 + 8 = 17), one at 10 is not.
int16_t tablet_read_format(TabletFormat format)
{
    if (format < TABLET_FMT_KONTRON || format > TABLET_FMT_SKETCH) return 0;
    const WireFormat& f = formats[format];
    uint8_t buf[MAX_READ];
    if (!read_poll(f, buf)) return 0;
    for (int i = 0; i < f.window && i < f.read; ++i) {
        if (!f.is_sync(buf[i])) continue;
        // A packet that would run past the bytes read keeps the previous
        // values.
        if (i + f.skip + f.packet <= f.read) f.decode(buf + i + f.skip);
        return 1;
    }
    return 1;
}

void tablet_set_byte_source(const TabletByteSource* s)
{
    // The pointer is kept, not the struct, so a source must stay alive until it is replaced.
    source = s ? s : &port_source;
}
