// The drawing tools and the clip of a window, taken when the keeper is made
// and put back when it goes: for drawing that changes them for a while.
#pragma once

#include "platform/toolkit/xvt.h"

class XvtDrawKeep {
  public:
    // A null window keeps nothing and puts nothing back.
    explicit XvtDrawKeep(WINDOW win) : win_(win)
    {
        if (!win_) return;
        xvt_dwin_get_draw_ctools(win_, &tools_);
        clipped_ = xvt_dwin_get_clip(win_, &clip_);
    }
    ~XvtDrawKeep()
    {
        if (!win_) return;
        xvt_dwin_set_draw_ctools(win_, &tools_);
        xvt_dwin_set_clip(win_, clipped_ ? &clip_ : nullptr);
    }
    XvtDrawKeep(const XvtDrawKeep&) = delete;
    XvtDrawKeep& operator=(const XvtDrawKeep&) = delete;

    // The tools as they were.
    const DRAW_CTOOLS& tools() const { return tools_; }
    // The clip as it was; null when the window was not clipped.
    const RCT* clip() const { return clipped_ ? &clip_ : nullptr; }
    // Clips to the rectangle inside the clip kept: while a paint runs, its
    // area, so that what is drawn in exclusive-or reaches no pixel the paint
    // does not draw afresh (there it would meet its own earlier picture).
    void clip_within(const RCT& r) const
    {
        if (!win_) return;
        RCT c = r;
        if (clipped_ && !xvt_rect_intersect(&c, &r, &clip_)) c = RCT{0, 0, 0, 0};
        xvt_dwin_set_clip(win_, &c);
    }

  private:
    WINDOW win_;
    DRAW_CTOOLS tools_{};
    RCT clip_{};
    bool clipped_ = false;
};
