// One running program per user and display. The first start on a display
// claims a per-user local socket of that display and listens on it; a
// later start of the same user on the same display connects, hands over
// its working directory and its whole argument vector, waits for the first
// to acknowledge, and ends. A start on another display (another X display
// or Wayland display, DISPLAY and WAYLAND_DISPLAY) runs on its own. Only a
// peer of the same user id is accepted on either side.
//
// The socket lives in $XDG_RUNTIME_DIR (a directory private to the user)
// as "<name>-<display>.sock" (mode 0600), guarded by an advisory lock on
// "<name>-<display>.lock" that the first instance holds for its whole run.
// Without a usable runtime directory an abstract socket
// "<name>-<uid>-<display>" is used; there the bound name itself is the
// guard. Without a display the name stands alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a later start hands over: its working directory and its arguments
// (without the program path), as the operating system gave them.
struct InstanceArgs {
    std::string cwd;
    std::vector<std::string> args;
};

struct OsInstance;

enum {
    INSTANCE_FIRST = 1,   // we are the first: *out listens
    INSTANCE_SECOND = 2,  // another instance of this user runs
    // Error codes of the functions below.
    INSTANCE_ERR_SYSTEM = -10,    // a socket or lock call failed
    INSTANCE_ERR_NOPEER = -20,    // no first instance answered
    INSTANCE_ERR_FOREIGN = -30,   // the peer belongs to another user
    INSTANCE_ERR_PROTOCOL = -40,  // malformed or incomplete hand-over
};

// Claims the single-instance name. Returns INSTANCE_FIRST (and *out, to be
// released with os_instance_release), INSTANCE_SECOND, or an error; with
// INSTANCE_ERR_FOREIGN the name is held by another user and this process
// should run on its own without a hand-over.
int os_instance_claim(const char* name, OsInstance** out);

// Second instance: hands the arguments to the first. Waits at most
// timeout_ms for the connection and the acknowledgement. 0 when the first
// instance acknowledged, else an error code.
int os_instance_send(const char* name, const InstanceArgs& args, int timeout_ms);

// The descriptor for a main loop to watch for readability: it becomes
// readable when a later start calls, when a connection being read has more
// data, and when a connection's time is up. The main loop then calls
// os_instance_receive with timeout 0.
int os_instance_fd(const OsInstance* inst);

// Takes what has arrived, never blocking on a peer: connections are read
// as their data come, each with 2 seconds for its whole hand-over, so a
// peer that stalls holds up neither the caller nor other peers. Waits at
// most timeout_ms (0: only what is there already) for something to end.
// 1 with *out filled, 0 when no hand-over is complete, or an error code
// for one connection (dropped; the listener and the others stay).
int os_instance_receive(OsInstance* inst, InstanceArgs* out, int timeout_ms);

// Stops listening, removes the socket and releases the guard.
void os_instance_release(OsInstance* inst);

// True while this process holds a claim and no other instance of this
// user runs, on any display, that could be writing files of ours. Every
// instance holds a guard shared by all of the user's instances
// ("<name>-all.lock" in the runtime directory, else in the user's cache
// directory).
bool os_instance_held();

// The display of this start as it stands in the instance's name ("x_0"
// for DISPLAY=:0.1, "xhost_10" for host:10.0, "w" and WAYLAND_DISPLAY for
// a Wayland display); empty without a display.
std::string os_instance_display();

// Where the socket of a name lives: the socket path, or "@" followed by the
// abstract name. For messages and tests.
std::string os_instance_address(const char* name);

// The hand-over's wire form: "MV7I", uint32 payload length, then the
// payload: uint32 length + bytes of the working directory, uint32 argument
// count, and per argument uint32 length + bytes; all little-endian.
std::vector<uint8_t> os_instance_encode(const InstanceArgs& args);
// Decodes a whole message; 0 or INSTANCE_ERR_PROTOCOL. Every length and
// count is checked against what the message holds; a zero byte inside the
// directory or an argument refuses the message.
int os_instance_decode(const uint8_t* data, size_t size, InstanceArgs* out);

// Limits of a hand-over: larger messages are refused.
constexpr uint32_t INSTANCE_MAX_MESSAGE = 1u << 20;
constexpr uint32_t INSTANCE_MAX_ARGS = 4096;
