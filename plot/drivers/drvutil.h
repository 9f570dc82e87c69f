// Helpers that many command-language writers share.
#pragma once

// Sends a string of the plotter description through the bound drv_send on
// the plotter's channel, with its stored length (a "\x00" escape is a zero
// byte inside the string). Nothing for a null or empty string. The send's
// answer, 0 when nothing was sent.
int drv_send_desc(const char* s);
