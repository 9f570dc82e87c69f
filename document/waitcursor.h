// The wait cursor over a document's window for the length of a scope;
// nothing for a document without a window.
#pragma once

#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"

class DocWaitCursor {
  public:
    explicit DocWaitCursor(DocContext* doc, bool on = true)
    {
        if (!on || !doc || !doc->window) return;
        win_ = static_cast<WINDOW>(doc->window);
        saved_ = xvt_win_get_cursor(win_);
        xvt_win_set_cursor(win_, CURSOR_WAIT);
    }
    ~DocWaitCursor()
    {
        if (win_) xvt_win_set_cursor(win_, saved_);
    }
    DocWaitCursor(const DocWaitCursor&) = delete;
    DocWaitCursor& operator=(const DocWaitCursor&) = delete;

  private:
    WINDOW win_ = nullptr;
    int saved_ = 0;
};
