// What the user's input may do while jobs run: the one place that every
// road of input asks before it changes, closes or ends what a running job
// holds (document/jobhold.h): the command dispatch (menus, accelerators,
// the tool strip's and status line's commands, commands posted by keys),
// the events of the document windows (keys, the mouse, status fields, the
// close box), closing a document, the plot window's own commands, opening
// the plot window, and the program's end. What is refused is told to the
// user ("Bitte warten: ... läuft."); the program's end asks the running job
// to stop (as its own stop does) and follows the job's end.
#pragma once

#include "platform/toolkit/xvt.h"

struct DocContext;

// Whether the menu command may run now on the document (null for none);
// when not, the user was told.
bool jobguard_command(DocContext* doc, MENU_TAG tag);
// Whether an event of the document's window may go on to its handling; when
// not, it was answered (the user told where it would have changed
// something). Painting, sizes, focus, scrolling and pointer moves go on.
bool jobguard_doc_event(DocContext* doc, const EVENT* ep);
// Whether the document may be closed now; when not, the user was told.
bool jobguard_may_close(DocContext* doc);
// Whether a plot window may open now (it binds the plotter anew); when not,
// the user was told.
bool jobguard_may_open_plot_window();
// Whether the program may go on to end now. While a job runs whose waits
// the request came through, the user is asked whether to stop it (its own
// question); once it has stopped and ended, the program's end comes again
// by itself. Without a job: true.
bool jobguard_may_end();
