// The start-up sequence, in its fixed order.
#include "host/startup/startup.h"
#include "panels/settings/config_window.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/undo_crash.h"
#include "core/model/module_tables.h"
#include "core/model/undo_ring.h"
#include "core/services/library_version.h"
#include "core/services/progress_strip.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/update_dispatch.h"
#include "host/startup/autosave.h"
#include "host/startup/host_runtime.h"
#include "host/draw/draw_2d.h"
#include "host/draw/draw_3d.h"
#include "host/startup/startup_texts.h"
#include "host/windows/general_windows.h"
#include "host/startup/log_sink.h"
#include "host/startup/main_loop.h"
#include "host/plugins/plugin_host.h"
#include "host/startup/shutdown.h"
#include "host/draw/splash.h"
#include "panels/browser/browse_work.h"
#include "host/startup/system_info.h"
#include "host/startup/util_interface.h"
#include "imgconv/core/convert_lib.h"
#include "imgconv/core/rules.h"
#include "platform/os/os_places.h"
#include "platform/os/os_signals.h"
#include "platform/os/os_system.h"
#include "platform/window/win_dialogs.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_metrics.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/dicomlib/dicom_lib.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/places.h"
#include "support/utilcore/strings.h"
#include "support/utilcore/util_hooks.h"
#include "support/utilcore/util_version.h"
#include "widgets/popup.h"
#include "widgets/progressbar/progress.h"
#include "widgets/tools.h"


namespace {

// The ending signal that asked the program to quit (0: none). Such a quit
// is an ordinary one: the main loop ends, saves finish, the crash journal
// goes.
std::atomic<int> Quit_Signal{0};

// [signal watcher thread] Whoever sent the signal is not at the screen:
// nothing the end meets may wait for an answer (a box of a failure met on
// the way out among them).
void On_Quit_Signal(int number) {
  // The number is stored before the request is made: Main_Run reads it after Win_Init and repeats
  // the request for a signal that came too early, and the report after the main loop reads it
  // again.
  Quit_Signal.store(number);
  Win_End_Unattended(0);
}

// Ends in a slash because it is appended to the result of Folder, and file names are appended to
// it in turn.
constexpr char Tables_Folder[] = "DICOM Tables/";
constexpr char Rules_File[] = "Conversion_rules.txt";
constexpr long Grey = 0xAAAAAA;
constexpr char Dash_Line[] = "---------------------------------------------------------";

// The text goes through "%s", so a percent sign in it is printed and not read as a format.
void Trace(const char* text) { Error_Fct(hwnd, Level_Trace, "%s", text); }
void Report(const char* text) { Error_Fct(hwnd, Level_Report, "%s", text); }

// String variables hold heap strings: the writer frees the old one and
// stores a copy (NULL for an empty value). Answers 0 when the variable does
// not exist or the copy failed (reported).
int Set_String(const char* name, const char* value, const char* what) {
  int count = 0;
  Var_Type type = 0;
  auto* slot = static_cast<char**>(Fct_Variable_Get(name, &count, &type, nullptr, 1));
  // Only a variable whose type has this bit is handled as a char pointer; freeing or replacing the
  // storage of another type would corrupt it.
  if (slot == nullptr || (type & 0x1000) == 0) return 0;
  char* copy = nullptr;
  // The copy is made before the old string is freed. So `value` may point at the variable's own
  // current string, and a failed copy leaves the old value in place.
  if (value && value[0]) {
    copy = strdup(value);
    if (copy == nullptr) {
      Error_Fct(hwnd, Level_Error, startup_texts::Line_Of_Memory_Error_In_Strdup, __LINE__, "w_main", what);
      return 0;
    }
  }
  std::free(*slot);
  *slot = copy;
  return 1;
}

// Answers the variable's own string, not a copy: a later Set_String on the same name frees it.
// NULL stands for a missing variable, one of another type and an empty value alike, so callers
// test for NULL before use.
const char* Get_String(const char* name) {
  int count = 0;
  Var_Type type = 0;
  auto* slot = static_cast<char**>(Fct_Variable_Get(name, &count, &type, nullptr, 1));
  if (slot == nullptr || (type & 0x1000) == 0) return nullptr;
  return *slot;
}

// Gives a folder exactly one added slash when it has none: "/opt/app" becomes "/opt/app/", and
// "/opt/app/" stays. NULL and "" stay empty, since a slash added there would name the root folder.
std::string Folder(const char* path) {
  std::string f = path ? path : "";
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

// The first number of "version.txt" in `folder`; `missing` when unreadable.
double Tables_Version(const std::string& folder, double missing) {
  std::FILE* f = std::fopen((folder + "version.txt").c_str(), "r");
  if (f == nullptr) return missing;
  double v = missing;
  // Covers an empty file as well as one that begins with something other than a number; `missing`
  // is then answered as if the file were not there.
  if (std::fscanf(f, "%lf", &v) != 1) v = missing;
  std::fclose(f);
  return v;
}

// Copies every ".txt" table of `from` into `to` (existing files are kept).
void Copy_Tables(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  // With an error code the iterator does not throw: a folder that cannot be opened ends the loop
  // before its first pass. An entry whose type cannot be read is only skipped, because the
  // increment sets the code anew before the loop tests it.
  std::error_code ec;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".txt") continue;
    std::error_code copy_ec;
    // An existing target counts as no error here, so tables the user has changed survive. A real
    // failure is reported for that file and the loop goes on with the next.
    fs::copy_file(it->path(), fs::path(to) / it->path().filename(), fs::copy_options::skip_existing, copy_ec);
    if (copy_ec)
      Error_Fct(hwnd, Level_Warning, startup_texts::Unable_To_Copy, it->path().c_str(),
                copy_ec.message().c_str());
  }
}

// Registers the two window classes and stores the new window in the global `hwnd`. The class
// structure points into the caller's string, which Startup_And_Run keeps until after the shutdown,
// so the pointer stays valid for the whole run. The same text serves as class name and title.
bool Create_Main_Window(const Startup_Options& o, std::string* class_name) {
  Main_Banner(startup_texts::Creating_The_Main_Window);
  *class_name = std::string(Prog_Name) + " " + Prog_Version;
  Win_Class main_class;
  main_class.name = class_name->c_str();
  main_class.proc = WndProc_Main;
  main_class.style = CS_HREDRAW | CS_VREDRAW;
  main_class.background = Grey;
  Win_Class progress_class;
  progress_class.name = "Progress";
  progress_class.proc = WndProcProgress;
  progress_class.background = Grey;
  (void)Win_Register_Class(progress_class);  // already there when a test runs the program twice
  (void)Win_Register_Class(main_class);
  // Each coordinate is decided on its own: with -x alone, x is the given value and y is left to
  // the window layer. Width and height always come from the options, 1150 by 800 by default.
  hwnd = Win_Create_Window(class_name->c_str(), class_name->c_str(),
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
                           o.x_given ? o.x : CW_USEDEFAULT, o.y_given ? o.y : CW_USEDEFAULT, o.width, o.height,
                           nullptr, 0, nullptr);
  if (hwnd != nullptr) return true;
  Error_Fct(hwnd, Level_Trace, startup_texts::File_Line, __FILE__, __LINE__);
  Error_Fct(hwnd, Level_Warning, startup_texts::WARINIG_Unable_To_Create_Main_Window);
  Error_Fct(hwnd, Level_Warning, "%s", Error_Windows(errno));
  return false;
}

// Sets up the installation folder first and the user folder second, for both the rules and the
// DICOM tables. Each rules version is read right after its own set-up, so the order of the calls
// decides which file is meant. Problems here are reported but never end the start-up.
void Places_And_Rules() {
  Main_Banner(startup_texts::Loading_Rules_Tables_Using_Registry_Path);
  char inst[Util_Path_Max];
  if (!Registry_Get_Path("vorlanworks", inst, sizeof inst)) {
    Trace(startup_texts::Unable_To_Get_Path_From_Registry);
    Error_Fct(hwnd, Level_Trace, startup_texts::File_Dot_Line, __FILE__, __LINE__);
    // Without a registered path the folder of the executable takes its place: "/opt/app/prog"
    // gives "/opt/app/".
    std::string exe = Folder(std::filesystem::path(Os_Executable_Path()).parent_path().c_str());
    std::snprintf(inst, sizeof inst, "%s", exe.c_str());
  }
  if (!Inst_Path_Set(inst)) Error_Fct(hwnd, Level_Error, startup_texts::Line_Of_Memory_Error_In_Strdup, __LINE__, "w_main", "Inst_Path");
  const std::string inst_dir = Folder(Inst_Path);
  (void)DICOM_Module_Setup(hwnd, (inst_dir + Tables_Folder).c_str());
  (void)Kest_Rules_Setup(hwnd, (inst_dir + Rules_File).c_str());
  // Read before the user's rules file is set up below; afterwards the same call would answer for
  // that file, and the comparison would have nothing to compare.
  const float inst_rules = Kest_Rules_Read(hwnd);

  const std::string user = Os_User_Dir();
  if (!Application_Path_Set(user.c_str()))
    Error_Fct(hwnd, Level_Error, startup_texts::Line_Of_Memory_Error_In_Strdup, __LINE__, "w_main", "Application_Path");
  if (!Os_User_Dir_Create()) {
    Error_Fct(hwnd, Level_Trace, startup_texts::File_Line, __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Warning, startup_texts::Unable_To_Create_Dir);
    Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t \"%s\"", user.c_str());
  }
  (void)Kest_Rules_Setup(hwnd, (user + Rules_File).c_str());
  (void)DICOM_Module_Setup(hwnd, (user + Tables_Folder).c_str());

  // Called with NULL for its answer alone. The existence check, the copy and the version
  // comparison below all work on this folder.
  const char* current = DICOM_Module_Setup(hwnd, nullptr);
  const std::string tables = Folder(current);
  // An unset folder is left out: with an empty target the copy would put the tables into the
  // current directory.
  if (!tables.empty() && !Is_Dir(tables.c_str())) {
    Error_Fct(hwnd, Level_Report, startup_texts::DICOM_Tables_Do_Not_Exist_In, tables.c_str());
    Error_Fct(hwnd, Level_Report, startup_texts::Copying_All_Files_From, inst_dir.c_str(), Tables_Folder);
    Error_Fct(hwnd, Level_Report, startup_texts::To, tables.c_str());
    Report("");
    (void)Create_Dir(tables.c_str());
    Copy_Tables(inst_dir + Tables_Folder, tables);
  }

  const float user_rules = Kest_Rules_Read(hwnd);
  // A user version of 0 gives no warning. With 3.2 installed, a user version of 3.1 warns, while
  // 3.2 or 3.3 does not.
  if (user_rules != 0 && user_rules < inst_rules) {
    Error_Fct(hwnd, Level_Warning, startup_texts::WARNING_The_Rules_File_In, inst_dir.c_str());
    Error_Fct(hwnd, Level_Warning, startup_texts::Is_More_Recent_Than_The_One, user.c_str());
    Error_Fct(hwnd, Level_Warning,
              startup_texts::You_May_Want_To_Delete_The,
              inst_rules, user_rules);
    Error_Fct(hwnd, Level_Warning, "%s", "");
  }
  // The two fallbacks differ. Without either version file the comparison is 2004 against 0 and
  // warns; with user tables of 2010 and no installed version it is 2004 against 2010 and stays
  // quiet.
  const double user_tables = Tables_Version(tables, 0);
  const double inst_tables = Tables_Version(inst_dir + Tables_Folder, 2004);
  if (inst_tables > user_tables) {
    Error_Fct(hwnd, Level_Warning, startup_texts::WARNING_The_DICOM_Tables_In, inst_dir.c_str(),
              Tables_Folder);
    Error_Fct(hwnd, Level_Warning, startup_texts::Are_More_Recent_Than_The_Ones, tables.c_str());
    Error_Fct(hwnd, Level_Warning,
              startup_texts::You_May_Want_To_Delete_The_Older_Directory,
              inst_tables, user_tables);
    Error_Fct(hwnd, Level_Warning, "%s", "");
  }
}

// Hands each library the version the host was built for; NULL as answer means it does not match,
// and a second call with NULL fetches the version it has for the message. The search ends at the
// first mismatch, so the box names one library. The caller ends the program on false.
bool Versions_Match() {
  Main_Banner(startup_texts::Checking_DLL_Versions);
  Main_Trace_Library_Banners(true);
  struct Check {
    const char* (*get)(const char*);
    const char* file;
  };
  // The file names serve the message only; nothing is loaded by them.
  const Check checks[] = {{Get_Version_Util, "utilcore.dll"},
                          {Get_Version_Tools, "widgetkit.dll"},
                          {Get_Version_Convert, "imgconv.dll"},
                          {Get_Version_DICOM, "dicomlib.dll"}};
  char text[1024];
  bool ok = true;
  for (const Check& c : checks) {
    if (c.get(Host_Library_Version) != nullptr) continue;
    const char* have = c.get(nullptr);
    std::snprintf(text, sizeof text, startup_texts::Dll_Out_Of_Date, c.file, Host_Library_Version, have ? have : "");
    ok = false;
    break;
  }
  // The core is compared with a version of its own, and only when the libraries passed, so that it
  // does not overwrite the text of an earlier mismatch.
  if (ok && Get_Version_Vorlan(Host_Core_Version) == nullptr) {
    const char* have = Get_Version_Vorlan(nullptr);
    std::snprintf(text, sizeof text, startup_texts::Core_Out_Of_Date, Host_Version, Host_Revision, have ? have : "");
    ok = false;
  }
  if (ok) return true;
  Fct_Progress_Clear(3);
  (void)PopUp_Message(startup_texts::Error_Caption, startup_texts::Wrong_DLL_Version, text, 0, 0);
  Fct_Progress_Clear(1);
  return false;
}

void Load_Plugins(Host_Runtime& runtime) {
  // The loading flag is still set when this function returns. It covers module initialisation and
  // window creation too, until Startup_And_Run clears it just before the configuration scripts.
  Script_Flag_Set(Script_Flag_Get() | Script_Flag_Loading);
  Main_Banner(startup_texts::Loading_All_External_DLLs);
  for (int c = 0; c < Module_Category_Nb; ++c) {
    Error_Fct(hwnd, Level_Report, startup_texts::Looking_For_DLL_Libraries, Module_Category_Name[c]);
    int kept = runtime.Load_Category(c);
    Error_Fct(hwnd, Level_Report, startup_texts::Done_Lib_Have_Been_Registered, kept);
    Report("");
  }
  Main_Rule_Line();
  Error_Fct(hwnd, Level_Report, startup_texts::Registering_All_Draw_Functions);
  Main_Rule_Line();
  // Done once after the loop, when the modules of every category have had their turn.
  int draws = runtime.Register_Draws();
  Error_Fct(hwnd, Level_Report, startup_texts::Done_Draw_Fct_Have_Been_Registered, draws);
  Report("");
}

// Runs the script of the installation folder and then the user's, so where both set a variable the
// user's value stands. Either file may be missing; that is reported and the start-up goes on.
void Read_Configuration() {
  Main_Rule_Line();
  Error_Fct(hwnd, Level_Report, startup_texts::Reading_Configuration_Files);
  Main_Rule_Line();
  const char* extension_var = Get_String(var_names::FILE_EXTENSION_SCRIPT);
  // The variable holds the extension without its dot: "txt" gives ".txt", NULL or "" gives ".scp".
  // It is worked out before either script runs, so a change made by the first script does not
  // affect the name of the second.
  std::string extension = std::string(".") + (extension_var && extension_var[0] ? extension_var : "scp");
  const char* name = Main_Config_Script_Name(Prog_Name);
  const std::string folders[] = {Folder(Inst_Path), Folder(Application_Path)};
  for (const std::string& folder : folders) {
    if (Is_File(folder.c_str(), name, extension.c_str())) {
      Error_Fct(hwnd, Level_Report, STYLE_BLUE "    %s%s%s", folder.c_str(), name, extension.c_str());
      (void)Script_Read_File((folder + name + extension).c_str());
    } else {
      Error_Fct(hwnd, Level_Report, startup_texts::Not_Found, folder.c_str(), name, extension.c_str());
    }
  }
}

bool Scratch_Folder() {
  // An empty name is replaced by the default place first, since the folder is created next and a
  // failure there ends the start-up.
  if (Kest_Scratch_Dir[0] == '\0') (void)Util_Places_Default();
  if (Create_Dir(Kest_Scratch_Dir)) {
    Error_Fct(hwnd, Level_Report, startup_texts::Done);
    Report("");
    return true;
  }
  Error_Fct(hwnd, Level_Error, startup_texts::Unable_To_Create_Scratch_Directory, Kest_Scratch_Dir);
  return false;
}

// Runs after the configuration scripts. The execution mode and the file path are filled in only
// when still empty, which keeps a script's choice; the user path, the pipe name and the journal
// are set regardless.
void Set_Defaults(const Startup_Options& o) {
  if (Get_String(var_names::DEFAULT_EXEC_MODE) == nullptr)
    (void)Set_String(var_names::DEFAULT_EXEC_MODE, Prog_Name, "(*Default_Exec_Mode)");
  (void)Set_String(var_names::DEFAULT_USER_PATH, Application_Path, "(*Default_User_Path)");
  if (Get_String(var_names::DEFAULT_FILE_PATH) == nullptr)
    (void)Set_String(var_names::DEFAULT_FILE_PATH, "/tmp/", "(*Default_File_Path)");
  std::string crash = o.crash_name.empty() ? std::string(Prog_Name) + "_crash.scp" : o.crash_name;
  (void)Str_2_Windows(crash.data());  // a name, never a path: the journal stays in the user folder
  // The name was converted in place, which cannot change the string's own length. Taking it
  // through c_str() ends it at its first null character, so a shortened name carries no leftovers
  // into the path.
  crash = Folder(Application_Path) + crash.c_str();
  Main_Crash_Journal_Set(crash.c_str());
  (void)Set_String(var_names::DEFAULT_PIPE_NAME, crash.c_str(), "(*Default_Pipe_Name)");
}

// Prefers a help folder installed with the program and points the help index at it; otherwise the
// index variable keeps the value it already has.
void Help_Files() {
  Main_Rule_Line();
  Error_Fct(hwnd, Level_Report, startup_texts::Looking_For_Help_Files);
  Main_Rule_Line();
  const char* help_name = Get_String(var_names::INTERFACE_HELP_NAME);
  // With the installation in "/opt/app" and the help name "guide" this is
  // "/opt/app/guide/index.htm". A missing name counts as empty here and is ruled out by the next
  // test.
  std::string local = Folder(Inst_Path) + (help_name ? help_name : "") + "/index.htm";
  if (help_name && Is_File(local.c_str())) {
    std::string address = "file:///" + local;
    Error_Fct(hwnd, Level_Report, startup_texts::Local_Copy_At, address.c_str());
    // "index.htm" has nine characters; the slash before it stays, so the stored address ends in
    // "guide/" for the example above.
    address.resize(address.size() - 9);  // the folder, without "index.htm"
    (void)Set_String(var_names::INTERFACE_HELP_INDEX, address.c_str(), "*Interface_Help_Index");
  } else {
    const char* index = Get_String(var_names::INTERFACE_HELP_INDEX);
    Error_Fct(hwnd, Level_Report, startup_texts::Use_Web_Pages_At, index ? index : "");
  }
  Error_Fct(hwnd, Level_Report, startup_texts::Done);
  Report("");
}

// The mere presence of a file named "anonymous" in the user folder switches the flag on; its
// content is not read. The flag is written either way, so a value set by a configuration script
// does not last.
void Anonymous_Flag() {
  int count = 0;
  Var_Type type = 0;
  auto* flag = static_cast<char*>(Fct_Variable_Get(var_names::INTERFACE_ANONYMOUS, &count, &type, nullptr, 1));
  if (flag == nullptr) {
    Error_Fct(hwnd, Level_Warning,
              startup_texts::WARNING_Var_Is_Undefined,
              var_names::INTERFACE_ANONYMOUS);
    return;
  }
  *flag = Is_File((Folder(Application_Path) + "anonymous").c_str()) ? 1 : 0;
}

// Steps 1 to 37; answers the exit code. Early ends skip the shutdown; the
// runtime still unloads what it loaded.
int Startup_And_Run(const Startup_Options& o, const Host_Hooks& chosen) {
  (void)Util_Places_Default();  // the trace file's folder before the first trace line
  // The core's locks, iterators and model stage, its areas joined with the
  // model's way to the GUI thread and to the person at the workstation, the
  // script dispatch and the log sink: everything the host owns for the run.
  Host_Runtime::Options owned;
  // The caller's hooks go in with the options, before Install_Host_Parts fills the slots that are
  // still empty; the other way round the host's own functions would take those slots.
  owned.sink = Main_Log_Sink;
  owned.hooks = chosen;
  Host_Runtime runtime(owned);
  Access_Cuda_Create();
  Undo_Create();
  Cuda_DB_Setup();  // the GPU copies the pixel undo calls
  runtime.Install_Host_Parts();
  if (Flag_Trace != 0) {
    (void)Main_Console_Open();
    Main_System_Info(1);
    Main_Trace_Library_Banners(false);
    Trace("");
  }
  std::string class_name;
  if (!Create_Main_Window(o, &class_name)) return Exit_Fatal;
  Util_Cuda_Crash = Undo_Cuda_Crash;  // a fatal GPU error offers a last save
  Cuda_Dispatch_Attach();             // undo and redo bring the GPU copies up to date
  Main_Util_Hooks_Install();
  Places_And_Rules();
  (void)Win_Set_Active_Window(hwnd);
  Report("");
  Error_Fct(hwnd, Level_Report, startup_texts::Version_Compiled, Prog_Name, Host_Version, Host_Revision,
            Host_Prog_Date);
  Report("");
  if (!Versions_Match()) return Exit_Fatal;
  (void)Win_Set_Style(hwnd, Win_Get_Style(hwnd), Win_Get_Ex_Style(hwnd) | WS_EX_ACCEPTFILES);
  (void)Win_Show_Window(hwnd, SW_SHOW);
  (void)Win_Invalidate(hwnd);
  if (Main_Startup_Hooks().text_window_layout) {
    Win_Rect r;
    (void)Win_Get_Window_Rect(hwnd, &r);
    // The layout gets the window's measured size less its frame and a fixed margin. With a frame
    // of F, a window of 1150 by 800 gives 1141 - 2F by 786 - 2F.
    Main_Startup_Hooks().text_window_layout(r.Width() - 2 * WIN_SIZING_FRAME - 9,
                                          r.Height() - 2 * WIN_SIZING_FRAME - 14);
  }
  Report(Dash_Line);
  Error_Fct(hwnd, Level_Report, startup_texts::Version_Banner, Prog_Name, Host_Version, Host_Revision,
            Host_Prog_Date);
  Report(Dash_Line);
  Load_Plugins(runtime);
  Main_Banner(startup_texts::Initialisation_Step_B);
  // A reference, so the assignments change the runtime's own table, and they are in place before
  // the modules are initialised. The pump and the two draw functions replace whatever the caller
  // chose; release_windows is set only when it is empty.
  Host_Hooks& hooks = runtime.Hooks();
  hooks.init.redraw_pump = Main_Redraw_Pump;
  hooks.draw.draw_2d = Main_2D_Draw_Image;
  hooks.draw.draw_3d = Main_3D_Draw_Image;
  if (hooks.shutdown.release_windows == nullptr) hooks.shutdown.release_windows = Main_Splash_Free;
  if (!runtime.Initialise_Modules()) return Exit_Fatal;
  (void)Config_Create();  // the configuration window's classes, once the module variables exist
  (void)Browser_Create();
  (void)Set_String(var_names::DEFAULT_INSTALL_PATH, Inst_Path, "(*Default_Install_Path)");
  (void)Set_String(var_names::DEFAULT_ICON_PATH, (Folder(Inst_Path) + "Icons/").c_str(), "(*Default_Icon_Path)");
  Main_Banner(startup_texts::Creating_Remaining_Windows);
  // A missing hook skips the step, while a hook that answers 0 ends the program. The OpenGL check
  // below follows the same rule.
  if (Main_Startup_Hooks().create_windows && !Main_Startup_Hooks().create_windows()) return Exit_Fatal;
  (void)Win_Invalidate(hwnd);
  // Cleared before the configuration is read, so those scripts run as ordinary ones and not as
  // part of loading.
  Script_Flag_Set(Script_Flag_Get() & ~Script_Flag_Loading);
  Read_Configuration();
  if (!Scratch_Folder()) return Exit_Fatal;
  Set_Defaults(o);
  Help_Files();
  Main_Banner(startup_texts::Opening_OpenGL_Context);
  if (Main_Startup_Hooks().gl_check && !Main_Startup_Hooks().gl_check()) return Exit_Fatal;
  Main_Banner(startup_texts::Reading_Startup_Script);
  // The script is only posted here and runs once the main loop handles messages, when the
  // remaining steps are done. It is posted ahead of the crash journal's offer.
  if (const char* script = Get_String(var_names::STARTUP_SCRIPT); script && script[0])
    (void)Win_Post_Message(hwnd, WM_VORLAN_STARTUP, 0, 0);
  Anonymous_Flag();
  Main_Banner(startup_texts::Starting_The_Autosave_Thread);
  // The last step that can end the start-up early. From here on every path reaches Main_Shutdown,
  // which stops this thread.
  if (!Main_Autosave_Start()) return Exit_Fatal;
  Main_Rule_Line();
  Error_Fct(hwnd, Level_Trace, startup_texts::Reading_Crash_File, Main_Crash_Journal());
  Main_Rule_Line();
  // An orderly shutdown deletes the journal, so one found here was left by a run that ended
  // otherwise or lost its display.
  if (Is_File(Main_Crash_Journal())) (void)Win_Post_Message(hwnd, WM_VORLAN_CRASH, 0, 0);
  if (const auto layout_all = Main_Startup_Hooks().layout_all) layout_all();
  Main_Banner(startup_texts::Starting_Main_Loop);
  int code = Main_Loop(hwnd);
  // A lost display overrides the loop's own code. The message goes to stderr, as no window is left
  // to show it, and names the journal because Main_Shutdown keeps it in this case.
  if (Win_Display_Lost()) {
    std::fprintf(stderr, startup_texts::Display_Lost, Prog_Name, Win_Display_Name(), Main_Crash_Journal());
    code = Exit_Display_Lost;
  }
  // Reported here and not in On_Quit_Signal, so the line is written by the GUI thread after the
  // loop has ended.
  if (const int signal_number = Quit_Signal.load(); signal_number != 0)
    Error_Fct(hwnd, Level_Report, startup_texts::Received_Quitting, signal_number == SIGINT ? "SIGINT" : "SIGTERM");
  Main_Banner(startup_texts::Exiting_Main_Loop);
  Trace("");
  // Runs while `runtime` still exists: the core's locks are released only when it is destroyed on
  // return.
  return Main_Shutdown(code);
}

}  // namespace

int Main_Run(int argc, const char* const* argv) { return Main_Run(argc, argv, Host_Hooks{}); }

int Main_Run(int argc, const char* const* argv, const Host_Hooks& hooks) {
  // Reset on each call, because a test may run the program several times in one process.
  Flag_Trace = 0;
  (void)Main_Set_Identity(nullptr);
  Startup_Options options;
  int parsed = Main_Parse_Command_Line(argc, argv, &options, stdout, stderr);
  if (parsed != Exit_Ok) return parsed;
  Flag_Trace = static_cast<int8_t>(options.trace);

  // An empty backend name means that no window layer is open. This one answer decides whether this
  // call takes the signals, opens the layer and closes it at the end.
  const bool own_layer = Win_Backend_Name()[0] == '\0';
  // Without a display the window layer would choose its headless backend:
  // a program nobody can see, that never ends. Only an explicit choice
  // runs it so.
  if (own_layer && Os_Env_Get("VORLAN_PLATFORM").empty() && Os_Env_Get("DISPLAY").empty()) {
    std::fprintf(stderr,
                 startup_texts::No_Display_Found_DISPLAY_Is_Not,
                 Prog_Name);
    return Exit_Fatal;
  }
  // Ctrl+C and SIGTERM end the program as a quit does, but asking nobody
  // anything on the way (Win_End_Unattended). Only a program that
  // opens its own window layer takes them: a caller that opened it keeps
  // its own signal handling.
  Os_Quit_Signals signals;
  // Cleared before the watcher starts: a number left from an earlier run must not count, and
  // clearing later could lose a signal that has just arrived.
  Quit_Signal.store(0);
  if (own_layer && !signals.Start(On_Quit_Signal))
    std::fprintf(stderr, startup_texts::SIGINT_And_SIGTERM_Could_Not_Be, Prog_Name);
  if (own_layer && !Win_Init(nullptr)) {
    std::fprintf(stderr, startup_texts::No_Window_System_Could_Be_Opened, Prog_Name, Win_Init_Why());
    return Exit_Fatal;
  }
  if (Quit_Signal.load() != 0) Win_End_Unattended(0);  // one that came before the layer was open
  int code = Exit_Ok;
  char text[512];
  std::snprintf(text, sizeof text, "%s %s Rev-%s \ncreated: %s", Prog_Name, Host_Version, Host_Revision,
                Host_Prog_Date);
  // With -v the box comes first: Cancel ends the program with Exit_Ok, and OK goes on to a normal
  // start. Without -v no box is shown.
  if (!options.version || Win_Message_Box(nullptr, text, Prog_Name, MB_OKCANCEL | MB_ICONINFORMATION) != IDCANCEL)
    code = Startup_And_Run(options, hooks);
  // By now Startup_And_Run has returned and its runtime is gone, so nothing of the run outlives
  // the window layer.
  if (own_layer) Win_Shutdown();
  return code;
}
