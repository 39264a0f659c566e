// The texts of settings_ui, in one place: each is exact data.
#pragma once

inline constexpr char CONFIG_BANNER[] = "settings_ui.dll %s (rev-%s)";
// Changing this also changes which request Get_Version_Vorlan_Config answers, since its contract
// asks for an exact match with "6.0".
inline constexpr char CONFIG_VERSION[] = "6.0";
inline constexpr char CONFIG_REVISION[] = "3d";

inline constexpr char CONFIG_CAPTION[] = "Vorlanworks Configuration";
inline constexpr char CONFIG_CLASS[] = "Config";
inline constexpr char CONFIG_CLASS_CHILD[] = "Config_Enpty";
inline constexpr char CONFIG_APPLY[] = "Apply";
inline constexpr char CONFIG_APPLY_SAVE[] = "Apply & Save";
inline constexpr char CONFIG_CANCEL[] = "Cancel";
inline constexpr char CONFIG_FONT[] = "Arial";
inline constexpr char CONFIG_FONT_WEIGHT[] = "bold";

// The user configuration script.
inline constexpr char CONFIG_SCRIPT_EXTENSION[] = ".scp";
inline constexpr char CONFIG_HEADER_TITLE[] = "Configuration file file for:";
inline constexpr char CONFIG_HEADER_NAME[] = "vorlanworks 5.0";
inline constexpr char CONFIG_TAB_RULE[] = "; ---------------------------------------------------------------------";
// %-10.10s both pads and cuts the name to 10 characters, so the closing dashes stay in one column:
// "Fonts" gets five spaces after it, "Description" loses its last letter.
inline constexpr char CONFIG_TAB_LINE[] = "; --- %-10.10s:                                                    --";
// Takes two strings in this order: what could not be opened, then the text for the second line.
// Swapped arguments would still compile, because both are strings.
inline constexpr char CONFIG_OPEN_FAILED[] = "Unable to open %s!\n%s";
inline constexpr char CONFIG_OPEN_WARNING[] = "WARNING:";
inline constexpr char CONFIG_OPEN_WARNING_TEXT[] = "Unable to open file!";
inline constexpr char CONFIG_OPEN_FILE[] = " file: %s";
inline constexpr char CONFIG_OPEN_ERROR[] = " %s";
inline constexpr char CONFIG_NO_WINDOW[] = "Unable to create Window";
inline constexpr char CONFIG_SOURCE[] = "config_work";

// Our own refusals of sort keys the tab tables cannot hold.
inline constexpr char CONFIG_BAD_KEY[] =
    "Configuration page \"%s\": its sort key \"%s\" does not begin with a number from 100 to 999; the page is not shown.";

// Trace lines at level 11.
inline constexpr char CONFIG_TRACE_EXIT[] = "Config_Exit()";
inline constexpr char CONFIG_TRACE_OPEN[] = "Config_Open()";
inline constexpr char CONFIG_TRACE_INIT_IN[] = "In Config_Work_Init()";
inline constexpr char CONFIG_TRACE_INIT_OUT[] = "Out Config_Work_Init( max_y = %d)";
inline constexpr char CONFIG_TRACE_WINDOWS_IN[] = "In Config_Work_Windows()";
inline constexpr char CONFIG_TRACE_MAIN[] = "--> Config_Work_Windows: Creating main Config Window...";
// %08X reads an unsigned int, so a pointer-sized handle must be converted to that type before it
// is passed. A value of 0x1A2B prints as 00001A2B.
inline constexpr char CONFIG_TRACE_MAIN_HWND[] = "--> Config_Work_Windows: Hwnd_Config = %08X";
inline constexpr char CONFIG_TRACE_TAB[] = "--> Config_Work_Windows: Creating Config Tab[%d] window";
// Takes the tab index first and the handle second, with the same conversion of the handle as for
// the main window's line.
inline constexpr char CONFIG_TRACE_TAB_HWND[] = "--> Config_Work_Windows: Hwnd_Config_Tab[%d] = %08X";
inline constexpr char CONFIG_TRACE_TAB_IN[] = "In Config_Work_Window_Tab(%d)";
inline constexpr char CONFIG_TRACE_TAB_PAGES[] = "--> Config_Work_Window_Tab[%d]: Creating %d sub-windows";
// The tab index comes first, then the page's index within that tab.
inline constexpr char CONFIG_TRACE_TAB_PAGE[] = "--> Config_Work_Window_Tab[%d]: Creating Config Child[%d] window";
inline constexpr char CONFIG_TRACE_TAB_OUT[] = "Out Config_Work_Window_Tab(%d)";
inline constexpr char CONFIG_TRACE_WINDOWS_OUT[] = "Out Config_Work_Windows()";
inline constexpr char CONFIG_TRACE_MOVE[] = "--> Config_Work_Resize_Tab[%d]:  move child[%d]";
inline constexpr char CONFIG_TRACE_CREATE[] = "==> WndProcConfig( WM_CREATE [%d][%d] )";
inline constexpr char CONFIG_TRACE_SIZE[] = "==> WndProcConfig( WM_SIZE [%d][%d] )";
inline constexpr char CONFIG_TRACE_PAINT[] = "==> WndProcConfig( WM_PAINT [%d][%d] )";
inline constexpr char CONFIG_TRACE_FILE_LINE[] = "file:%s line:%d";
