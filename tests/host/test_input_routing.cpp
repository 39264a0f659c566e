// Input routing on the headless layer: a table of synthetic messages sent to
// an image window and to module panels checks which modules hear each event,
// in which order and with which flag word, under the lock bits; the wheel
// accumulators, the help key, the focus and the key bindings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_variables.h"
#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "host/windows/general_windows.h"
#include "host/input/input_routing.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_input.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "tests/testkit/capture_sink.h"
#include "widgets/keys.h"

namespace {

constexpr unsigned VK_F2 = VK_F1 + 1, VK_F3 = VK_F1 + 2;

// ---- Variables with their counts ------------------------------------------

struct Var {
  void* storage;
  int count;
  Var_Type type;
};
std::map<std::string, Var>& Vars() {
  static std::map<std::string, Var> vars;
  return vars;
}
void* Lookup(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  auto it = Vars().find(name);
  if (count) *count = it != Vars().end() ? it->second.count : 0;
  if (type) *type = it != Vars().end() ? it->second.type : 0;
  if (callback) *callback = nullptr;
  return it != Vars().end() ? it->second.storage : nullptr;
}

// ---- Fake modules: each logs its calls and answers `answer` ----------------

std::vector<std::string> Log;
struct Fake {
  std::string name;
  int answer = 0;
};
Fake Fakes[8];

std::string Entry(const char* what, int n, int value, int x, int y) {
  return std::string(what) + " " + Fakes[n].name + " " + std::to_string(value) + " " + std::to_string(x) + "," +
         std::to_string(y);
}
template <int N>
int Ima_In(const char* what, Vorlan_Window* view, int value, int x, int y) {
  Log.push_back(Entry(what, N, value, x, y) + (view != nullptr ? " view" : ""));
  return Fakes[N].answer;
}
template <int N> int I_Click(Win_Handle, Vorlan_Window* v, int f, int x, int y) { return Ima_In<N>("Click", v, f, x, y); }
template <int N> int I_Dbl(Win_Handle, Vorlan_Window* v, int f, int x, int y) { return Ima_In<N>("Dbl", v, f, x, y); }
template <int N> int I_Help(Win_Handle, Vorlan_Window* v, int k, int x, int y) { return Ima_In<N>("Help", v, k, x, y); }
template <int N> int I_Key(Win_Handle, Vorlan_Window* v, int k, int x, int y) { return Ima_In<N>("Key", v, k, x, y); }
template <int N> int I_Motion(Win_Handle, Vorlan_Window* v, int f, int x, int y) { return Ima_In<N>("Motion", v, f, x, y); }
template <int N> int I_Scroll(Win_Handle, Vorlan_Window* v, int c, int x, int y) { return Ima_In<N>("Scroll", v, c, x, y); }
template <int N> int I_Leave() { Log.push_back("Leave " + Fakes[N].name); return 1; }
template <int N> int C_Help(Win_Handle, int k, int, int) { Log.push_back("CHelp " + Fakes[N].name + " " + std::to_string(k)); return Fakes[N].answer; }
template <int N> int C_Key(Win_Handle, int k, int, int) { Log.push_back("CKey " + Fakes[N].name + " " + std::to_string(k)); return Fakes[N].answer; }
template <int N> int C_Click(Win_Handle, int f, int, int) { Log.push_back("CClick " + Fakes[N].name + " " + std::to_string(f)); return 1; }
template <int N> int C_Register(int*) { return 40; }
template <int N> const char* Reg(int) { return Fakes[N].name.c_str(); }

template <int N>
Module_Functions Make() {
  Module_Functions m{};
  m.Register = Reg<N>;
  m.Ima_Click = I_Click<N>;
  m.Ima_DblClick = I_Dbl<N>;
  m.Ima_Help = I_Help<N>;
  m.Ima_Key = I_Key<N>;
  m.Ima_Motion = I_Motion<N>;
  m.Ima_Scroll = I_Scroll<N>;
  m.Ima_Leave = I_Leave<N>;
  m.Ctrl_Register = C_Register<N>;
  m.Ctrl_Help = C_Help<N>;
  m.Ctrl_Key = C_Key<N>;
  m.Ctrl_Click = C_Click<N>;
  return m;
}

// Script lines reach this dispatcher: "word: arg arg".
std::vector<std::string> Input_Routing_Lines;
int Input_Routing_Dispatch(char* key, int* argc, char*** argv) {
  std::string line = key != nullptr ? key : "";
  for (int i = 0; i < *argc; ++i) line += std::string(" ") + (*argv)[i];
  Input_Routing_Lines.push_back(line);
  return 1;
}

Win_Result Ima_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  Win_Result r = 0;
  if (Main_Input_Ima(w, m, wp, lp, &r)) return r;
  return Win_Default_Proc(w, m, wp, lp);
}
Win_Result Panel_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp, bool mode) {
  Win_Result r = 0;
  if (Main_Input_Panel(mode, w, m, wp, lp, &r)) return r;
  return Win_Default_Proc(w, m, wp, lp);
}
Win_Result Mode_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) { return Panel_Proc(w, m, wp, lp, true); }
Win_Result Tool_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) { return Panel_Proc(w, m, wp, lp, false); }

Win_LParam At(int x, int y) { return static_cast<Win_LParam>((y & 0xFFFF) << 16 | (x & 0xFFFF)); }
Win_WParam Wheel(int delta) { return static_cast<Win_WParam>(static_cast<std::uint16_t>(std::int16_t(delta))) << 16; }

// Two System modules (S0, S1), the current Mode_2D module (C), a Tool (T)
// and a User_Tool (U); an image window 200 x 100 registered as entry 0 of
// $WINDOW_PT (identifier 101) and the image area (identifier 100).
class Input_Routing : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* names[] = {"S0", "S1", "C", "T", "U"};
    for (int i = 0; i < 5; ++i) Fakes[i] = Fake{names[i], 0};
    mods_[0] = Make<0>();
    mods_[1] = Make<1>();
    mods_[2] = Make<2>();
    mods_[3] = Make<3>();
    mods_[4] = Make<4>();
    sys_[0] = &mods_[0];
    sys_[1] = &mods_[1];
    mode_[0] = &mods_[2];
    tool_[0] = &mods_[3];
    user_[0] = &mods_[4];
    Module_Vorlan_Pt[Category_System] = sys_;
    Module_Vorlan_Nb[Category_System] = 2;
    Module_Vorlan_Pt[Category_Mode_2D] = mode_;
    Module_Vorlan_Nb[Category_Mode_2D] = 1;
    Module_Vorlan_Pt[Category_Tool] = tool_;
    Module_Vorlan_Nb[Category_Tool] = 1;
    Module_Vorlan_Pt[Category_User_Tool] = user_;
    Module_Vorlan_Nb[Category_User_Tool] = 1;
    Vorlan_Module_Cur = Module_Cur_Make(Category_Mode_2D, 0, 0);

    Vars().clear();
    Fct_Main_Var_Get = Lookup;
    Vars()["$INTERFACE_LOCK_ACTION"] = {&lock_, 1, 0x8010};
    Vars()["$INTERFACE_LOCK_FOCUS"] = {&lock_focus_, 1, 0x8010};
    Vars()["$INTERFACE_HELP_KEY"] = {&help_name_, 1, Var_String};
    Vars()["$KEY_NAME"] = {&key_names_pt_, 1, Var_Array | Var_Pointer};
    Vars()["$KEY_CODE"] = {&bindings_pt_, 1, 0x6003};
    Vars()["$WINDOW_NB"] = {&window_nb_, 1, Var_Int};
    Vars()["$WINDOW_PT"] = {windows_, 10, 0x6000};
    Model_Variables_Forget();
    Fct_Script_Dispatch = Input_Routing_Dispatch;

    ASSERT_EQ(Win_Init("headless"), 1);
    Register("INPUT TEST MAIN", Win_Default_Proc);
    Register("INPUT TEST IMA", Ima_Proc);
    Register("INPUT TEST MODE", Mode_Proc);
    Register("INPUT TEST TOOL", Tool_Proc);
    hwnd = Win_Create_Window("INPUT TEST MAIN", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 600, 400,
                             nullptr, 0, nullptr);
    ASSERT_NE(hwnd, nullptr);
    area_ = Child("INPUT TEST IMA", 100);
    ima_ = Child("INPUT TEST IMA", 101);
    view_ = std::make_unique<Vorlan_Window>();
    view_->Window_Handle = ima_;
    windows_[0] = view_.get();
    help_code_ = Parse_Keyboard(hwnd, WM_KEYDOWN, VK_F1, 0);
    key_names_[0] = {help_code_, const_cast<char*>("HELPK")};
    Log.clear();
    Input_Routing_Lines.clear();
    Main_Wheel_Reset();
  }
  void TearDown() override {
    Main_Console_Keys_Set(nullptr);
    Win_Shutdown();
    hwnd = nullptr;
    Main_General_Windows_Forget();
    for (int c : {Category_System, Category_Mode_2D, Category_Tool, Category_User_Tool}) {
      Module_Vorlan_Pt[c] = nullptr;
      Module_Vorlan_Nb[c] = 0;
    }
    Vorlan_Module_Cur = Module_Cur_None;
    Fct_Script_Dispatch = nullptr;
    Fct_Main_Var_Get = nullptr;
    Vars().clear();
    Model_Variables_Forget();
  }
  static void Register(const char* name, Win_Proc proc) {
    Win_Class cls;
    cls.name = name;
    cls.proc = proc;
    cls.style = CS_DBLCLKS;
    ASSERT_EQ(Win_Register_Class(cls), 1);
  }
  Win_Handle Child(const char* cls, int id, Win_Handle parent = nullptr, int h = 100) {
    return Win_Create_Window(cls, "", WS_CHILD | WS_VISIBLE, 0, 10, 30, 200, h, parent ? parent : hwnd, id, nullptr);
  }
  // The mode panel of the current module, the tool's panel and the
  // User_Tool's.
  void Make_Panels() {
    Main_Windows.mode = Child("INPUT TEST MAIN", 0);
    Main_Windows.tool = Child("INPUT TEST MAIN", 0);
    Main_Windows.mode_panels[Category_Mode_2D] = static_cast<Win_Handle*>(std::calloc(1, sizeof(Win_Handle)));
    Main_Windows.mode_panels[Category_Mode_2D][0] = Child("INPUT TEST MODE", 1200, Main_Windows.mode, 40);
    Main_Windows.tool_panels = static_cast<Win_Handle*>(std::calloc(2, sizeof(Win_Handle)));
    Main_Windows.tool_panels[0] = Child("INPUT TEST TOOL", 1100, Main_Windows.tool, 40);
    Main_Windows.tool_panels[1] = Child("INPUT TEST TOOL", 1102, Main_Windows.tool, 40);
    Main_Windows.tool_panel_nb = 2;
    Main_Panel_Lookup_Set(Main_Window_Panels());
  }
  std::vector<std::string> Send(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
    Log.clear();
    (void)Win_Send_Message(w, m, wp, lp);
    return Log;
  }

  Module_Functions mods_[5];
  Module_Functions* sys_[2];
  Module_Functions* mode_[1];
  Module_Functions* tool_[1];
  Module_Functions* user_[1];
  std::uint8_t lock_ = 0, lock_focus_ = 1;  // the focus lock keeps Leave calls out of the tables
  const char* help_name_ = "HELPK";
  Main_Key_Binding key_names_[1] = {};
  Main_Key_Binding* key_names_pt_ = key_names_;
  Main_Key_Binding bindings_[1] = {};
  Main_Key_Binding* bindings_pt_ = nullptr;
  std::int32_t window_nb_ = 1;
  Vorlan_Window* windows_[10] = {};
  std::unique_ptr<Vorlan_Window> view_;
  Win_Handle area_ = nullptr, ima_ = nullptr;
  int help_code_ = 0;
};

using Input_Routing_Calls = std::vector<std::string>;

TEST_F(Input_Routing, ButtonCodingsAndSubstitutions) {
  struct Case {
    unsigned message;
    unsigned keys;
    int flags;
    const char* why;
  } const cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, 0x12, "plain press"},
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0x52, "left pressed while right is held"},
      {WM_MBUTTONUP, MK_LBUTTON | MK_RBUTTON, 0x40, "middle released, left + right held: right alone"},
      {WM_LBUTTONUP, MK_LBUTTON | MK_MBUTTON | MK_RBUTTON, 0x60, "all three held: middle + right"},
      {WM_RBUTTONUP, 0, 0x00, "last release"},
      {WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 0x41, "move with left + right"},
      {WM_MOUSEMOVE, MK_MBUTTON, 0x21, "move with middle"},
      {WM_MOUSEMOVE, 0, 0x00, "move without buttons"},
  };
  for (const Case& c : cases) {
    const std::string kind = c.message == WM_MOUSEMOVE ? "Motion" : "Click";
    // y is counted upwards: 100 - 1 - 20.
    EXPECT_EQ(Send(ima_, c.message, c.keys, At(5, 20)),
              (Input_Routing_Calls{kind + " S0 " + std::to_string(c.flags) + " 5,79 view",
                     kind + " S1 " + std::to_string(c.flags) + " 5,79 view",
                     kind + " C " + std::to_string(c.flags) + " 5,79 view",
                     kind + " T " + std::to_string(c.flags) + " 5,79 view",
                     kind + " U " + std::to_string(c.flags) + " 5,79 view"}))
        << c.why;
  }
}

TEST_F(Input_Routing, OrdersAndFirstTaker) {
  Fakes[3].answer = 1;  // the tool takes everything
  EXPECT_EQ(Send(ima_, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 99)),
            (Input_Routing_Calls{"Click S0 18 1,0 view", "Click S1 18 1,0 view", "Click C 18 1,0 view", "Click T 18 1,0 view"}));
  // Wheel: S, T, U first; the current module only when nobody took it.
  EXPECT_EQ(Send(ima_, WM_MOUSEWHEEL, Wheel(120), 0).size(), 3u);
  Fakes[3].answer = 0;
  Input_Routing_Calls wheel = Send(ima_, WM_MOUSEWHEEL, Wheel(-120), 0);
  ASSERT_EQ(wheel.size(), 5u);
  EXPECT_EQ(wheel[3].rfind("Scroll U -1", 0), 0u);
  EXPECT_EQ(wheel[4].rfind("Scroll C -1", 0), 0u);
  // The image area is not registered: no view, never the current module.
  Input_Routing_Calls area = Send(area_, WM_LBUTTONDOWN, MK_LBUTTON, At(0, 0));
  EXPECT_EQ(area, (Input_Routing_Calls{"Click S0 18 0,99", "Click S1 18 0,99", "Click T 18 0,99", "Click U 18 0,99"}));
}

TEST_F(Input_Routing, WheelAccumulatorsKeepTheirRemainder) {
  EXPECT_EQ(Main_Wheel_Add(Input_Wheel_Ima, 60), 0);
  EXPECT_EQ(Main_Wheel_Add(Input_Wheel_Ima, 60), 1);
  EXPECT_EQ(Main_Wheel_Rest(Input_Wheel_Ima), 0);
  EXPECT_EQ(Main_Wheel_Add(Input_Wheel_Mode, -200), -1);
  EXPECT_EQ(Main_Wheel_Rest(Input_Wheel_Mode), -80);
  EXPECT_EQ(Main_Wheel_Rest(Input_Wheel_Tool), 0);  // three separate accumulators
  Main_Wheel_Reset();
  // Through the window: 60 and 60 give one click, -200 one back, -80 left.
  EXPECT_TRUE(Send(ima_, WM_MOUSEWHEEL, Wheel(60), 0).empty());
  Input_Routing_Calls one = Send(ima_, WM_MOUSEWHEEL, Wheel(60), 0);
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ(one[0].rfind("Scroll S0 1 ", 0), 0u);
  Input_Routing_Calls back = Send(ima_, WM_MOUSEWHEEL, Wheel(-200), 0);
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(back[0].rfind("Scroll S0 -1 ", 0), 0u);
  EXPECT_EQ(Main_Wheel_Rest(Input_Wheel_Ima), -80);
}

TEST_F(Input_Routing, LockBitTwoBlocksImageInputButCountsTheWheel) {
  lock_ = Input_Lock_Ima;
  for (unsigned m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_LBUTTONDBLCLK})
    EXPECT_TRUE(Send(ima_, m, MK_LBUTTON, At(3, 3)).empty()) << m;
  EXPECT_TRUE(Send(ima_, WM_KEYDOWN, VK_F1, 0).empty());  // the help key too
  EXPECT_TRUE(Send(ima_, WM_KEYDOWN, 'A', 0).empty());
  EXPECT_TRUE(Send(ima_, WM_MOUSEWHEEL, Wheel(-200), 0).empty());
  EXPECT_EQ(Main_Wheel_Rest(Input_Wheel_Ima), -80);  // reduced all the same
  lock_ = Input_Lock_Mode | Input_Lock_Tool;  // other kinds' bits leave image windows alone
  EXPECT_EQ(Send(ima_, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3)).size(), 5u);
}

TEST_F(Input_Routing, HelpKeyReachesEverySystemModule) {
  Fakes[0].answer = 1;  // a System module taking it does not stop the others
  Fakes[2].answer = 1;
  Input_Routing_Calls calls = Send(ima_, WM_KEYDOWN, VK_F1, 0);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("Help S0 " + std::to_string(help_code_), 0), 0u);
  EXPECT_EQ(calls[1].rfind("Help S1 ", 0), 0u);
  EXPECT_EQ(calls[2].rfind("Help C ", 0), 0u);  // the first taker of C, T, U
  // Other keys: first taker of S, C, T, U.
  Fakes[0].answer = 0;
  Input_Routing_Calls keys = Send(ima_, WM_KEYDOWN, VK_F2, 0);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[2].rfind("Key C ", 0), 0u);
}

TEST_F(Input_Routing, UntakenKeysRunTheirBindingOrAreDropped) {
  const int f2 = Parse_Keyboard(hwnd, WM_KEYDOWN, VK_F2, 0);
  char script[] = "mark: set \"a%sb\"";  // run literally, never as a format
  bindings_[0] = {f2, script};
  bindings_pt_ = bindings_;
  testkit::Capture_Sink sink;
  EXPECT_EQ(Send(ima_, WM_KEYDOWN, VK_F2, 0).size(), 5u);
  EXPECT_EQ(Input_Routing_Lines, (std::vector<std::string>{"mark: set \"a%sb\""}));
  EXPECT_EQ(Main_Key_Code(f2), 0);
  EXPECT_EQ(Main_Key_Code(f2 + 1), f2 + 1);
  Input_Routing_Lines.clear();
  EXPECT_EQ(Send(ima_, WM_KEYDOWN, VK_F3, 0).size(), 5u);  // no binding: silently dropped
  EXPECT_TRUE(Input_Routing_Lines.empty());
  bindings_pt_ = nullptr;
  EXPECT_EQ(Main_Key_Code(f2), f2);  // no table
}

TEST_F(Input_Routing, FocusTellsEveryModuleOnce) {
  lock_focus_ = 0;
  Input_Routing_Calls first = Send(ima_, WM_MOUSEMOVE, 0, At(4, 4));
  EXPECT_EQ(Input_Routing_Calls(first.begin(), first.begin() + 5),
            (Input_Routing_Calls{"Leave S0", "Leave S1", "Leave T", "Leave U", "Leave C"}));  // category order
  EXPECT_EQ(Win_Get_Focus(), ima_);
  EXPECT_EQ(Send(ima_, WM_MOUSEMOVE, 0, At(5, 4)).size(), 5u);  // already focused: motion only
  lock_focus_ = 1;
  Input_Routing_Calls locked = Send(area_, WM_MOUSEMOVE, 0, At(5, 4));
  EXPECT_EQ(locked.size(), 4u);  // no Leave while the focus lock holds
  EXPECT_EQ(Win_Get_Focus(), ima_);
}

TEST_F(Input_Routing, PanelLocksAndHelp) {
  Make_Panels();
  Win_Handle mode_panel = Main_Windows.mode_panels[Category_Mode_2D][0];
  const std::string help = std::to_string(help_code_);

  lock_ = Input_Lock_Mode;
  EXPECT_EQ(Send(mode_panel, WM_KEYDOWN, VK_F1, 0), (Input_Routing_Calls{"CHelp C " + help}));  // help passes lock bit 0
  EXPECT_TRUE(Send(mode_panel, WM_KEYDOWN, VK_F2, 0).empty());
  EXPECT_TRUE(Send(mode_panel, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1)).empty());
  EXPECT_EQ(Send(Main_Windows.tool_panels[0], WM_KEYDOWN, VK_F2, 0).size(), 1u);  // tools unaffected

  lock_ = Input_Lock_Tool;
  EXPECT_TRUE(Send(Main_Windows.tool_panels[0], WM_KEYDOWN, VK_F1, 0).empty());  // help held too
  EXPECT_EQ(Send(mode_panel, WM_KEYDOWN, VK_F2, 0).size(), 1u);

  lock_ = 0;
  // The tool panel belongs to the tool; the User_Tool owns the second one.
  Input_Routing_Calls t = Send(Main_Windows.tool_panels[0], WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].rfind("CClick T 2", 0), 0u);
  Input_Routing_Calls u = Send(Main_Windows.tool_panels[1], WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1));
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0].rfind("CClick U ", 0), 0u);
  // A panel of a mode that is not current hears nothing.
  Vorlan_Module_Cur = Module_Cur_None;
  EXPECT_TRUE(Send(mode_panel, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1)).empty());
}

// The console's keys: an image window's and a panel's keys are offered to
// the console first, with the pointer's place as each key was typed; what
// it takes reaches no module, what it leaves goes on as before.
Win_Point Console_Point{500, 300};
std::vector<std::string> Console_Took;
int Console_Taker(unsigned message, Win_WParam wparam, Win_LParam, Win_Point at) {
  if (at.x != Console_Point.x || at.y != Console_Point.y) return 0;
  Console_Took.push_back(std::to_string(message) + " " + std::to_string(wparam));
  return 1;
}

TEST_F(Input_Routing, KeysTypedOverTheConsoleAreOfferedToItFirst) {
  Make_Panels();
  Main_Console_Keys_Set(Console_Taker);
  const Win_Handle mode_panel = Main_Windows.mode_panels[Category_Mode_2D][0];
  for (Win_Handle w : {ima_, area_, mode_panel, Main_Windows.tool_panels[0]}) {
    for (const bool over : {true, false}) {
      SCOPED_TRACE(over ? "over the console" : "elsewhere");
      // The pointer's place as the layer stamps it on the keys.
      Win_Point at = over ? Console_Point : Win_Point{Console_Point.x + 1, Console_Point.y};
      ASSERT_EQ(Win_Screen_To_Client(w, &at), 1);
      ASSERT_EQ(Win_Synth_Mouse_Move(w, at.x, at.y), 1);
      (void)Win_Discard_Messages(nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE);
      Log.clear();
      Console_Took.clear();
      ASSERT_EQ(Win_Post_Message(w, WM_KEYDOWN, VK_F2, 0), 1);
      Win_Msg msg;
      while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) (void)Win_Dispatch_Message(&msg);
      EXPECT_EQ(Console_Took.size(), over ? 1u : 0u);
      EXPECT_EQ(Log.empty(), over) << "the modules heard a key the console took, or none it left";
    }
  }
}

}  // namespace

// X11 queues every pointer move where Windows keeps only the latest: a move
// handled while newer ones wait is answered with the newest position, and
// the queued ones are gone.
TEST_F(Input_Routing, QueuedMovesAreDroppedInFavourOfTheNewest) {
  ASSERT_EQ(Win_Post_Message(ima_, WM_MOUSEMOVE, 0, At(7, 20)), 1);
  ASSERT_EQ(Win_Post_Message(ima_, WM_MOUSEMOVE, 0, At(9, 30)), 1);
  const Input_Routing_Calls calls = Send(ima_, WM_MOUSEMOVE, 0, At(5, 10));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "Motion S0 0 9,69 view");
  Win_Msg left;
  EXPECT_EQ(Win_Peek_Message(&left, ima_, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE), 0);

  // Moves queued after a press stay behind it: a quick drag reaches the
  // modules as press, then move.
  ASSERT_EQ(Win_Post_Message(ima_, WM_MOUSEMOVE, 0, At(7, 20)), 1);
  ASSERT_EQ(Win_Post_Message(ima_, WM_LBUTTONDOWN, MK_LBUTTON, At(7, 20)), 1);
  ASSERT_EQ(Win_Post_Message(ima_, WM_MOUSEMOVE, MK_LBUTTON, At(9, 30)), 1);
  const Input_Routing_Calls before_press = Send(ima_, WM_MOUSEMOVE, 0, At(5, 10));
  ASSERT_FALSE(before_press.empty());
  EXPECT_EQ(before_press.front(), "Motion S0 0 7,79 view");
  Win_Msg next;
  ASSERT_EQ(Win_Peek_Message(&next, ima_, 0, 0, PM_REMOVE), 1);
  EXPECT_EQ(next.message, unsigned(WM_LBUTTONDOWN));
  ASSERT_EQ(Win_Peek_Message(&next, ima_, 0, 0, PM_REMOVE), 1);
  EXPECT_EQ(next.message, unsigned(WM_MOUSEMOVE));
}
