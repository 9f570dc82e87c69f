// Output channel classes: COutputChannel opens one output target named by a
// descriptive text and writes bytes to it: a TCP/IP connection ("TCP..."),
// a raw job of a printer queue ("PRINTER_DRIVER:queue"), a null sink
// ("NULL..."), a directory check ("PATH:dir") or a plain file or device
// (any other name). CCgSocket is its TCP/IP connection. The port layer uses
// them for TCP/IP and queue channels through the glue calls below.
//
// Single-threaded (user-interface thread). Waits of a connection run the
// pending events; a wait hook lets the owner stop a wait that stands still.
#pragma once

#include <cstdint>
#include <string>

struct PortChannel;
struct RawPrintJob;

enum {
    OUTCHAN_ERR_NO_NAME = -10,         // no name, no socket, or a write on a closed channel
    OUTCHAN_ERR_NAME = -11,            // the name lacks the part after its ":"
    OUTCHAN_ERR_SOCKET = -12,          // the socket could not be made
    OUTCHAN_ERR_OPEN = -20,            // printer queue, file or device could not be opened
    OUTCHAN_ERR_NO_SOCKET_FILE = -22,  // TCP/IP write without a connection
    OUTCHAN_ERR_WRITE = -23,           // a file, device or queue did not take the bytes
    OUTCHAN_ERR_CONNECT = -112,        // the connection failed
    OUTCHAN_ERR_DROPPED = -113,        // the connection broke (peer hung up or reset)
    OUTCHAN_ERR_STOPPED = -114         // the wait hook stopped a wait
};

enum OutChanKind {
    OUTCHAN_FILE = 0,
    OUTCHAN_TCP = 1,
    OUTCHAN_PRINTER = 3,
    OUTCHAN_NULL = 4,
    OUTCHAN_DIRECTORY = 5,
};

// Called in every round of a wait, after pending events ran, with the
// milliseconds since a byte last moved (or the wait began).
enum { OUTCHAN_WAIT_ON = 0, OUTCHAN_WAIT_RESTART = 1, OUTCHAN_WAIT_STOP = -1 };
// Answers OUTCHAN_WAIT_ON to wait on, OUTCHAN_WAIT_RESTART to wait on with
// the clock started anew, OUTCHAN_WAIT_STOP to end the wait (the call then
// returns OUTCHAN_ERR_STOPPED).
using OutChanWaitFn = int (*)(void* ctx, uint32_t idle_ms);

// A TCP stream connection.
class CCgSocket {
  public:
    CCgSocket() = default;
    virtual ~CCgSocket();
    CCgSocket(const CCgSocket&) = delete;
    CCgSocket& operator=(const CCgSocket&) = delete;

    // Connects within timeout_ms: 0, OUTCHAN_ERR_SOCKET, OUTCHAN_ERR_CONNECT,
    // or OUTCHAN_ERR_STOPPED.
    int Connect(const char* host, int port, int timeout_ms);
    // Sends all bytes: 0, OUTCHAN_ERR_DROPPED or OUTCHAN_ERR_STOPPED.
    int Send(const char* data, size_t n);
    // Sends what the connection takes now: the bytes sent (0 when its
    // buffer is full) or OUTCHAN_ERR_DROPPED.
    int SendSome(const char* data, size_t n);
    // Receives exactly n bytes: 0, OUTCHAN_ERR_DROPPED (also when the peer
    // ends the stream) or OUTCHAN_ERR_STOPPED.
    int Receive(char* buf, size_t n);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The descriptor a wait for the connection watches; -1 when closed.
    int Fd() const { return m_fd; }

    // Runs while a call waits: the pending events of the user interface.
    virtual void OnMessagePending();

    int32_t m_aborted = 0;  // read by the channel before each write
    OutChanWaitFn m_wait = nullptr;
    void* m_wait_ctx = nullptr;

  private:
    bool wait_round(bool for_write, uint32_t& since);
    // Moves n bytes by calls of step (bytes done -> bytes moved now, < 0
    // dropped), a wait round whenever none moved: 0, OUTCHAN_ERR_DROPPED or
    // OUTCHAN_ERR_STOPPED.
    template <class Step>
    int move_all(size_t n, bool for_write, Step step);
    int m_fd = -1;
};

class COutputChannel {
  public:
    COutputChannel() = default;
    virtual ~COutputChannel();
    COutputChannel(const COutputChannel&) = delete;
    COutputChannel& operator=(const COutputChannel&) = delete;

    int SetName(const char* name);
    // The title of a printer queue's job (default "ColorGATE").
    void SetJobTitle(const char* title);
    // The wait hook of TCP/IP waits.
    void SetWaitHook(OutChanWaitFn fn, void* ctx);
    int Open();
    int Close();
    int Write(const void* bytes, int32_t length);
    int Write(const char* text);
    // What the target takes without waiting: the bytes written, or a
    // negative code. Only a TCP/IP connection takes less than all.
    int WriteSome(const void* bytes, int32_t length);
    // Reads length bytes (file and TCP/IP kinds): 0 or a negative code.
    int Read(void* buffer, int32_t length);
    // The descriptor a wait for a TCP/IP connection watches; -1 for the
    // other kinds and when closed.
    int WaitFd() const { return m_socket ? m_socket->Fd() : -1; }

    int32_t m_null_output = 0;  // a null sink whatever the name
    int m_handle = -1;          // file descriptor, or 1 for the other kinds; -1 closed
    std::string m_name;
    int32_t m_kind = OUTCHAN_FILE;
    // The overlapped parallel switch of an outside driver's settings: no
    // meaning here, always off.
    int32_t m_overlapped_io = 0;
    int32_t m_aborted = 0;  // set by port_tcp_abort: the destructor leaves the channel as it is
    CCgSocket* m_socket = nullptr;

  private:
    int open_tcp();
    std::string after_colon() const;
    std::string m_title = "ColorGATE";
    RawPrintJob* m_job = nullptr;
    OutChanWaitFn m_wait = nullptr;
    void* m_wait_ctx = nullptr;
};

// How long a TCP/IP connection may take to stand.
enum { OUTCHAN_CONNECT_MS = 5000 };

// The TCP port when a channel names none.
enum { PORT_TCP_DEFAULT_PORT = 9100 };

// Glue of the port layer for TCP/IP channels: the channel's address, port,
// handle and channel object.
// A new connection to "TCP/IP:a.b.c.d:port": 0 or the negative code of
// Open. The channel object stays attached either way.
int port_tcp_open(PortChannel* ch);
// Closes and deletes the connection; handle -1. 0.
int port_tcp_close(PortChannel* ch);
// 0 (also without a connection object) or a negative code; a write that
// stood still longer than the channel's time-out asks the transfer
// question (unless flag 0x20), and one the user gave up answers
// PORT_TCP_GIVEN_UP. The abort flag of the plot job ends a wait with
// OUTCHAN_ERR_STOPPED.
enum { PORT_TCP_GIVEN_UP = -115 };
int port_tcp_write(PortChannel* ch, const char* bytes, int32_t length);
// Marks the connection aborted and closes it. 0.
int port_tcp_abort(PortChannel* ch);
// The name port_tcp_open gives its connection.
std::string port_tcp_name(const PortChannel* ch);
