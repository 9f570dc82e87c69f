/*
 * Holds the tablet's settings and coordinate mapping as globals and ties the settings keys to
 * them. The key table writes some values to tablet_settings and the serial ones straight into the
 * tablet's port channel; hooks then derive what no key stores as such, namely the configured mark,
 * the reciprocal resolution and the fixed handshake fields.
 */
#include "digitize/tablet.h"

#include "core/pending.h"
#include "plot/port.h"

TabletSettings tablet_settings{-1, 0, 300, 300, 0};
// With a = 1 and all else 0 the mapping is the identity: raw position (120, 45) gives world (120,
// 45).
TabletMapping tablet_mapping{0, 0, 0, 0, 1, 0, 0, 0};

namespace {

// A tablet is configured when a type is set.
IniAnswer tablet_type(IniStage stage, const IniKey&, IniWalk&)
{
    // Derived from the type at this stage, not stored under a key; only -1 means none, so type 0
    // counts as configured.
    if (stage == INI_LOADED) tablet_settings.configured = tablet_settings.type_id != -1;
    return INI_GO_ON;
}

// "TAB_RES" is only read: a resolution in counts per millimetre, kept as
// its reciprocal (0 takes the type's own).
IniAnswer tablet_resolution(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage != INI_LOADING) return INI_DONE;
    double res = 0;
    ini_read_double(walk.section, walk.name, &res, 0);
    // 20 counts per millimetre become 0.05 millimetres per count; a missing key reads as 0 and
    // must not be divided by.
    tablet_settings.resolution = res != 0 ? 1.0 / res : 0.0;
    return INI_DONE;
}

// A reference to the channel itself, so the key table can take the addresses of its fields.
PortChannel& tablet_port = port_channels[PORT_CHANNEL_TABLET];

const IniKey tablet_keys[] = {
    ini_int("TAB_ID", &tablet_settings.type_id, -1, INI_RW, tablet_type),
    ini_int("TAB_BAUDRATE", &tablet_port.baud_index, 8),
    ini_int("TAB_DATABITS", &tablet_port.data_bits_index, 3),
    ini_int("TAB_STOPBITS", &tablet_port.stop_bits_index, 2),
    ini_int("TAB_PARITY", &tablet_port.parity_index, 0),
    ini_flag("TAB_HARDPROT", &tablet_port.hard_handshake, 1),
    ini_int("TAB_PORT", &tablet_port.port_number, 0),
    ini_double("TAB_WIDTH", &tablet_settings.width, 300),
    ini_double("TAB_HEIGHT", &tablet_settings.height, 300),
    ini_hook("TAB_RES", tablet_resolution, INI_READ_ONLY),
};

// The tablet speaks XON/XOFF with the usual characters.
void tablet_keys_loaded(int)
{
    // No key of the table sets these three fields, so they get their values here.
    tablet_port.xon_char = 17;
    tablet_port.xoff_char = 19;
    tablet_port.handshake_line = 0;
}

}  // namespace

const IniTable tablet_table = ini_table(tablet_keys, nullptr, tablet_keys_loaded);

int tablet_init()
{
    PENDING_COMPONENT("tablet");
    return 1;
}

int tablet_exit()
{
    PENDING_COMPONENT("tablet");
    return 1;
}

void tablet_crosshair(DocContext*, int)
{
    PENDING_COMPONENT("tablet");
}

int tablet_template_dialog(DocContext*)
{
    PENDING_COMPONENT("tablet");
    return 1;
}

int tablet_in_use()
{
    PENDING_COMPONENT("tablet");
    return 0;
}

void tablet_set_in_use(int)
{
    PENDING_COMPONENT("tablet");
}

void tablet_close()
{
    PENDING_COMPONENT("tablet");
}
