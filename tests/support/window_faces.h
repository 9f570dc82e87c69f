// For tests that run commands of the floors below the window without the
// document windows: the slots of the window's faces that those
// commands ask, filled as the document windows fill them, and emptied again.
#pragma once

#include "document/docdialog.h"
#include "document/pointerface.h"
#include "ui/valuedlg.h"
#include "ui/viewdrag.h"

namespace window_faces {

// The shared dialogs: value, size ("Punktdaten"), name, port settings.
inline void install_dialogs()
{
    valuedlg_install();
}

// Moving the selection (the status line's position and size fields).
inline void install_moves()
{
    DocPointerFace f{};
    f.move_selection = view_move_selection;
    pointerface_install(&f);
}

inline void remove_all()
{
    docdialog_install(nullptr);
    pointerface_install(nullptr);
}

}  // namespace window_faces
