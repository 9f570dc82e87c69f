// Walking GTK's widget trees, for the backend and the state report alike.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

// Calls f for w and then for every widget inside it, depth first in the
// order of their containers, GTK's own inner widgets (a dialog's parts)
// too.
inline void gtk_each_widget(GtkWidget* w, const std::function<void(GtkWidget*)>& f)
{
    f(w);
    if (!GTK_IS_CONTAINER(w)) return;
    std::vector<GtkWidget*> kids;
    gtk_container_forall(
        GTK_CONTAINER(w), [](GtkWidget* k, gpointer data) { static_cast<std::vector<GtkWidget*>*>(data)->push_back(k); },
        &kids);
    for (GtkWidget* k : kids) gtk_each_widget(k, f);
}
