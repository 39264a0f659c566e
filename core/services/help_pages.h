// Help pages: opens the page of a topic (and an anchor in it) in the user's
// default viewer, from the local help folder `$INTERFACE_HELP_LOCAL` or the
// help site `$INTERFACE_HELP_INDEX`. The address is handed to the viewer
// directly, anchor included (no shortcut file).
#pragma once

// Opens an address in the default viewer; 1 when the viewer was started.
using Help_Launcher_Fct = int (*)(const char* address);

// [gui thread] The launcher in use: NULL restores the default, which runs
// "xdg-open" with the address as its one argument (no shell).
void Fct_Help_Launcher_Set(Help_Launcher_Fct launcher);

// Longest address, terminator excluded; longer parts are cut to fit.
inline constexpr int HELP_ADDRESS_MAX = 770;

// [gui thread] Composes the address of `topic` (NULL: the index page) with
// `anchor` (NULL: none) into `out` (HELP_ADDRESS_MAX + 1 bytes). Answers out.
char* Fct_Help_Address(const char* topic, const char* anchor, char* out);

// [gui thread] Opens the page. 1 when the viewer was started, 0 when it
// could not be (reported).
int Fct_Help(const char* topic, const char* anchor);
