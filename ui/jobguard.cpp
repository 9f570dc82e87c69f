#include "ui/jobguard.h"

#include "document/doccontext.h"
#include "document/jobhold.h"
#include "ui/menu.h"
#include "ui/panel.h"

namespace {

// What a menu command does to what a job may hold.
enum class Reach {
    look,       // shows, scrolls, copies, opens: changes no document a job holds
    end,        // ends the program: jobguard_may_end answers it
    close,      // closes a document: jobguard_may_close answers it
    plotter,    // opens the plot window or "Datei senden...", or binds the plotter
    job,        // starts a job that reads or fills a document
    program,    // changes what every job reads (fonts, the program's settings)
    document,   // changes its document
};

constexpr MENU_TAG CMD_QUIT = 278;

Reach reach_of(MENU_TAG tag)
{
    switch (tag) {
    case 257:    // new
    case 258:    // open
    case 279:    // "Dateien löschen...": keeps what is in use itself
    case 522:    // copy
    case 534:    // guides shown
    case 539:    // dimensions shown
    case 1025:   // the views
    case 1026:
    case 1027:
    case 1028:
    case 1033:   // grid, snap, rulers, status line, tool strip, margins shown
    case 1034:
    case 1035:
    case 1036:
    case 1037:
    case 1038:
    case 32451:  // help and about
    case 32452:
    case 32453:
        return Reach::look;
    case CMD_QUIT:
        return Reach::end;
    case 261:
        return Reach::close;
    case 264:  // plot, send a file, QuickPlot, the plotter's settings, print
    case 265:
    case 266:
    case 267:
    case 268:
    case 270:
        return Reach::plotter;
    case 273:  // place a document, import, export
    case 275:
    case 276:
        return Reach::job;
    case 532:  // the spacing table, the program's settings
    case 543:
        return Reach::program;
    default:
        return Reach::document;
    }
}

// The job that keeps the command from running now, or null.
const JobHold* keeping(DocContext* doc, MENU_TAG tag)
{
    switch (reach_of(tag)) {
    case Reach::look:
    case Reach::end:
    case Reach::close:
        return nullptr;
    case Reach::plotter:
        if (const JobHold* j = job_on_plotter()) return j;
        return job_beneath();
    case Reach::job:
    case Reach::program:
        if (const JobHold* j = job_beneath()) return j;
        return job_holding(doc);
    case Reach::document:
        return job_holding(doc);
    }
    return nullptr;
}

// The program's end waits for a stopped job.
bool g_end_waits = false;

void end_after_jobs()
{
    g_end_waits = false;
    menu_command(WINDOW(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)), CMD_QUIT, false, false);
}

bool is_input(const EVENT* ep)
{
    switch (ep->type) {
    case E_CHAR:
    case E_MOUSE_DOWN:
    case E_MOUSE_DBL:
    case E_TABLET_DOWN:
    case E_TABLET_DBL:
    case E_CONTROL:
    case E_CLOSE:
        return true;
    case E_USER:
        return ep->v.user.id == UEV_PANEL_EDIT_VALUE;
    default:
        return false;
    }
}

}  // namespace

bool jobguard_command(DocContext* doc, MENU_TAG tag)
{
    const JobHold* j = keeping(doc, tag);
    if (!j) return true;
    job_tell_busy(*j);
    return false;
}

bool jobguard_doc_event(DocContext* doc, const EVENT* ep)
{
    const JobHold* j = job_holding(doc);
    if (!j) return true;
    // A release of the button pressed before the job began ends nothing.
    if (ep->type == E_MOUSE_UP || ep->type == E_TABLET_UP) return false;
    if (!is_input(ep)) return true;
    job_tell_busy(*j);
    return false;
}

bool jobguard_may_close(DocContext* doc)
{
    const JobHold* j = job_holding(doc);
    if (!j) return true;
    job_tell_busy(*j);
    return false;
}

bool jobguard_may_open_plot_window()
{
    const JobHold* j = job_on_plotter();
    if (!j) j = job_beneath();
    if (!j) return true;
    job_tell_busy(*j);
    return false;
}

bool jobguard_may_end()
{
    const JobHold* beneath = job_beneath();
    if (!beneath) return true;
    const JobHold j = *beneath;
    if (g_end_waits) {
        job_tell_busy(j);
        return false;
    }
    // A job that cannot be stopped is waited for.
    if (j.ask_stop && !j.ask_stop(j)) return false;
    if (!j.ask_stop) job_tell_busy(j);
    g_end_waits = true;
    job_hold_when_all_ended(end_after_jobs);
    return false;
}
