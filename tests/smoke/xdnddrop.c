/* Drops files on an X window the way a file manager does: as the source of
 * an XDND drag (protocol version 5) offering text/uri-list, without moving
 * the pointer. Usage: xdnddrop WINDOW PATH... (WINDOW as a decimal or hex
 * window id; the paths absolute). Exit 0 when the target accepted the drop
 * and said it was finished, 1 otherwise, 2 for bad arguments. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

/* Shared by the helpers below. main fills in the connection, both windows and the atoms before it
   sends the first message or waits for an event. */
static Display* dpy;
static Window source, target;
static Atom a_aware, a_enter, a_position, a_status, a_drop, a_finished, a_copy, a_selection, a_urilist;

/* Sends one XDND client message to the target. Its first data word is the source window, which the
   target uses as the address for its answers; l1 to l4 land in data.l[1] to data.l[4]. */
static void send_message(Atom type, long l1, long l2, long l3, long l4)
{
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)source;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XFlush(dpy);
}

/* The next event within the seconds left; 0 on time-out. */
static int next_event(XEvent* e, time_t until)
{
    /* XPending comes before select because Xlib may already have read events from the socket into
       its queue, and select would not wake for those. The deadline is looked at only when the
       queue is empty. */
    while (!XPending(dpy)) {
        time_t now = time(NULL);
        if (now >= until) return 0;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(dpy), &fds);
        /* Waits a second at most, so that the deadline is checked again even when the display
           stays silent. */
        struct timeval tv = {1, 0};
        select(ConnectionNumber(dpy) + 1, &fds, NULL, NULL, &tv);
    }
    XNextEvent(dpy, e);
    return 1;
}

/* Hands the URI list to whoever asks for the drag's selection. */
static void answer_request(const XSelectionRequestEvent* r, const char* uris)
{
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = r->display;
    reply.xselection.requestor = r->requestor;
    reply.xselection.selection = r->selection;
    reply.xselection.target = r->target;
    reply.xselection.time = r->time;
    /* None tells the requestor that the conversion was refused; it stays so for every target but
       text/uri-list. */
    reply.xselection.property = None;
    if (r->target == a_urilist) {
        /* A requestor that names no property gets the data under the target's own name, the ICCCM
           rule for old clients. */
        Atom prop = r->property != None ? r->property : r->target;
        XChangeProperty(dpy, r->requestor, prop, a_urilist, 8, PropModeReplace, (const unsigned char*)uris,
                        (int)strlen(uris));
        reply.xselection.property = prop;
    }
    XSendEvent(dpy, r->requestor, False, NoEventMask, &reply);
    XFlush(dpy);
}

/* file:// URIs with every byte outside the unreserved set escaped, each
 * line ended by CR LF. */
static char* uri_list(int n, char** paths)
{
    size_t size = 1;
    for (int i = 0; i < n; ++i) size += 7 + 3 * strlen(paths[i]) + 2;
    char* out = malloc(size);
    if (!out) return NULL;
    char* p = out;
    for (int i = 0; i < n; ++i) {
        p += sprintf(p, "file://");
        /* Read as unsigned so that a byte above 127 prints as two hex digits: the UTF-8 bytes C3
           BC become %C3%BC. */
        for (const unsigned char* c = (const unsigned char*)paths[i]; *c; ++c) {
            if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || strchr("/-_.~", *c))
                *p++ = (char)*c;
            else
                p += sprintf(p, "%%%02X", *c);
        }
        p += sprintf(p, "\r\n");
    }
    *p = 0;
    return out;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: xdnddrop WINDOW PATH...\n");
        return 2;
    }
    target = (Window)strtoul(argv[1], NULL, 0);
    char* uris = uri_list(argc - 2, argv + 2);
    dpy = XOpenDisplay(NULL);
    if (!dpy || !target || !uris) {
        fprintf(stderr, "xdnddrop: no display, window or memory\n");
        return 2;
    }
    a_aware = XInternAtom(dpy, "XdndAware", False);
    a_enter = XInternAtom(dpy, "XdndEnter", False);
    a_position = XInternAtom(dpy, "XdndPosition", False);
    a_status = XInternAtom(dpy, "XdndStatus", False);
    a_drop = XInternAtom(dpy, "XdndDrop", False);
    a_finished = XInternAtom(dpy, "XdndFinished", False);
    a_copy = XInternAtom(dpy, "XdndActionCopy", False);
    a_selection = XInternAtom(dpy, "XdndSelection", False);
    a_urilist = XInternAtom(dpy, "text/uri-list", False);

    Atom type;
    int format;
    unsigned long count, left;
    unsigned char* version = NULL;
    if (XGetWindowProperty(dpy, target, a_aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &left,
                           &version) != Success ||
        !version || count < 1) {
        fprintf(stderr, "xdnddrop: window 0x%lx takes no drops\n", target);
        return 1;
    }
    XFree(version);

    /* Never mapped; it exists to own the selection and to receive the target's messages. */
    source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
    /* Owned before the drag is announced, since the target may ask for the data as soon as it
       hears of it. */
    XSetSelectionOwner(dpy, a_selection, source, CurrentTime);
    XWindowAttributes wa;
    XGetWindowAttributes(dpy, target, &wa);
    int rx = 0, ry = 0;
    Window child;
    /* XdndPosition carries root coordinates, x in the high 16 bits and y in the low. The middle of
       a 400 by 300 window at 100, 50 gives 300, 200. */
    XTranslateCoordinates(dpy, target, DefaultRootWindow(dpy), wa.width / 2, wa.height / 2, &rx, &ry, &child);

    /* The protocol version sits in the top byte. The low bit stays 0, so the target reads the
       offered types from the message itself and not from a property. */
    send_message(a_enter, 5L << 24, (long)a_urilist, 0, 0);
    send_message(a_position, 0, ((long)rx << 16) | ry, CurrentTime, (long)a_copy);

    const time_t until = time(NULL) + 10;
    int accepted = 0, dropped = 0;
    XEvent e;
    while (next_event(&e, until)) {
        /* Answered before and after the drop alike, as the target chooses when to fetch the list. */
        if (e.type == SelectionRequest) {
            answer_request(&e.xselectionrequest, uris);
        } else if (e.type == ClientMessage && e.xclient.message_type == a_status && !dropped) {
            /* Bit 0 of the status says whether the target would take the drop here. Once the drop
               is sent, later statuses are ignored, so it goes out only once. */
            accepted = (e.xclient.data.l[1] & 1) != 0;
            if (!accepted) break;
            send_message(a_drop, 0, CurrentTime, 0, 0);
            dropped = 1;
        } else if (e.type == ClientMessage && e.xclient.message_type == a_finished) {
            const int done = e.xclient.data.l[1] & 1;
            XCloseDisplay(dpy);
            free(uris);
            return done ? 0 : 1;
        }
    }
    /* Reached on a refusal or on time-out; a target that never sent a status is reported as not
       accepting. */
    fprintf(stderr, "xdnddrop: %s\n", !accepted ? "the window did not accept the drop" : "no end of the drop");
    XCloseDisplay(dpy);
    free(uris);
    return 1;
}
