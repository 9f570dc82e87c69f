// Sending a file to the plotter as it stands.
#pragma once

// The send-file dialog ("&Datei senden..."); 0.
int sendfile_dialog();
