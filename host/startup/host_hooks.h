// Every hook table of the host in one record: how start-up, step B, the
// update passes, the draw pump, shutdown, the script words and the log sink
// reach the windows, menus and drawing of the program without depending on
// them. The Host_Runtime of a run owns one; a test or an embedding program
// passes its choices in Host_Runtime::Options (or to Main_Run), and the
// host's own parts fill the slots left empty.
#pragma once

#include "host/plugins/plugin_host.h"
#include "host/startup/log_sink.h"
#include "host/startup/main_loop.h"
#include "host/startup/shutdown.h"
#include "host/startup/startup.h"
#include "host/startup/update_passes.h"

struct Host_Hooks {
  Host_Startup_Hooks startup;
  Host_Init_Hooks init;
  Host_Update_Hooks update;
  Host_Draw_Hooks draw;
  Host_Shutdown_Hooks shutdown;
  Host_Script_Hooks script;
  Log_Text_Hooks text;
};
