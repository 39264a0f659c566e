// The interface module: its 36 variables, the size table, the messages its
// change callbacks post to the main window, and the "Interface" word.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "tests/plugins/plugin_harness.h"

namespace {

// Starts the module through the plugin harness, drives it with script lines or direct calls, and
// compares the outcome with two tables, one of start values and one of sizes. Start_Module must
// come first because it finds the module under test. Tests that look at messages then call
// Main_Window, which sets hwnd, and drain the queue with Posted before the step they check. Number
// and Text read variables back through the host's lookup.
constexpr const char* kNull = nullptr;

// A row is numeric when text is null and a string otherwise, so an empty string has to be written
// as "" and not as kNull. With kNull the row would be read through Number and compared with 0.
struct Var_Case {
  const char* name;
  Var_Type type;
  int number;        // start value of a number
  const char* text;  // start value of a string ("" for NULL)
};

// Registration order, type words and start values.
const Var_Case kVars[] = {
    {"$INTERFACE_SIZE", 0x8010, 2, kNull},
    {"$INTERFACE_ANONYMOUS", 0x0011, 0, kNull},
    {"$INTERFACE_FLOATING", 0x8010, 0, kNull},
    {"$INTERFACE_HELP_KEY", 0x1000, 0, "F12"},
    {"$INTERFACE_HELP_INDEX", 0x1000, 0, "https://help.kestrovane.example/Vorlan_Help/"},
    {"$INTERFACE_HELP_NAME", 0x1000, 0, "Vorlan_Help"},
    {"$INTERFACE_HELP_LOCAL", 0x1000, 0, ""},
    {"$INTERFACE_SCROLL_LOCK_KEY", 0x1000, 0, "SCROLL_LOCK"},
    {"$INTERFACE_LOCK_FOCUS", 0x8010, 0, kNull},
    {"$INTERFACE_LOCK_ACTION", 0x8010, 0, kNull},
    {"$INTERFACE_TITLE_FONT_NAME", 0x1000, 0, "Arial"},
    {"$INTERFACE_TITLE_FONT_SCALE", 0x0020, 14, kNull},
    {"$INTERFACE_TITLE_FONT_WEIGHT", 0x1000, 0, "bold"},
    {"$INTERFACE_TOOL_FONT_NAME", 0x1000, 0, "Arial"},
    {"$INTERFACE_TOOL_FONT_SCALE", 0x0020, 11, kNull},
    {"$INTERFACE_TOOL_FONT_WEIGHT", 0x1000, 0, "bold"},
    {"$INTERFACE_BUTTON_DIM_BIG", 0x0021, 25, kNull},
    {"$INTERFACE_BUTTON_DIM_SML", 0x0021, 19, kNull},
    {"$INTERFACE_LIST_DIM_BIG", 0x0021, 56, kNull},
    {"$INTERFACE_LIST_DIM_SML", 0x0021, 26, kNull},
    {"$INTERFACE_LIST_DIM_ARROW", 0x0021, 17, kNull},
    {"$INTERFACE_VAL_DIM_BIG", 0x0021, 25, kNull},
    {"$INTERFACE_VAL_DIM_MID", 0x0021, 23, kNull},
    {"$INTERFACE_VAL_DIM_SML", 0x0021, 16, kNull},
    {"$INTERFACE_NUM_BIG", 0x0021, 48, kNull},
    {"$INTERFACE_NUM_SML", 0x0021, 36, kNull},
    {"$INTERFACE_SELECT_DIM_BIG", 0x0021, 25, kNull},
    {"$INTERFACE_TITLE_DIM_BIG", 0x0021, 0, kNull},
    {"$INTERFACE_TITLE_DIM_SML", 0x0021, 0, kNull},
    {"$INTERFACE_SPACE_DIM", 0x0021, 6, kNull},
    {"$INTERFACE_CURSOR_DIM", 0x0021, 16, kNull},
    {"$INTERFACE_BORDER_DIM", 0x0021, 1, kNull},
    {"$INTERFACE_TOOL_WIDTH", 0x0020, 350, kNull},
    {"$INTERFACE_PROGRESS_HEIGHT", 0x0020, 14, kNull},
    {"$INTERFACE_TEXT_HEIGHT", 0x0020, 150, kNull},
    {"$INTERFACE_MENU_HEIGHT", 0x0020, 26, kNull},
};

// The size table: Small, Medium, Large, 4K.
struct Size_Row {
  const char* name;
  int column[4];
};
// The third column equals the start values in kVars except for the two TITLE_DIM rows, which start
// at 0 and become 22 and 18 once Large is applied.
const Size_Row kSizes[] = {
    {"$INTERFACE_TITLE_FONT_SCALE", {9, 10, 14, 24}}, {"$INTERFACE_TOOL_FONT_SCALE", {7, 9, 11, 20}},
    {"$INTERFACE_BUTTON_DIM_BIG", {15, 20, 25, 45}},  {"$INTERFACE_BUTTON_DIM_SML", {12, 16, 19, 39}},
    {"$INTERFACE_SELECT_DIM_BIG", {21, 23, 25, 45}},  {"$INTERFACE_LIST_DIM_BIG", {31, 44, 56, 100}},
    {"$INTERFACE_LIST_DIM_SML", {18, 22, 26, 55}},    {"$INTERFACE_LIST_DIM_ARROW", {9, 14, 17, 30}},
    {"$INTERFACE_VAL_DIM_BIG", {16, 20, 25, 45}},     {"$INTERFACE_VAL_DIM_MID", {18, 20, 23, 38}},
    {"$INTERFACE_VAL_DIM_SML", {10, 12, 16, 30}},     {"$INTERFACE_NUM_BIG", {30, 40, 48, 90}},
    {"$INTERFACE_NUM_SML", {24, 32, 36, 70}},         {"$INTERFACE_TITLE_DIM_BIG", {16, 17, 22, 37}},
    {"$INTERFACE_TITLE_DIM_SML", {12, 17, 18, 32}},   {"$INTERFACE_SPACE_DIM", {3, 4, 6, 10}},
    {"$INTERFACE_CURSOR_DIM", {10, 12, 16, 28}},      {"$INTERFACE_BORDER_DIM", {1, 1, 1, 2}},
    {"$INTERFACE_MENU_HEIGHT", {20, 26, 26, 38}},     {"$INTERFACE_TOOL_WIDTH", {220, 250, 350, 650}},
};

Win_Result Plain_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) { return Win_Default_Proc(w, m, wp, lp); }

class Interface : public plugin_test::Plugin_Test {
 protected:
  void Start_Module() {
    Add(Category_System, "system_ui");
    Start();
    for (int i = 0; i < Module_Vorlan_Nb[Category_System]; ++i)
      if (std::strcmp(Module_Vorlan_Pt[Category_System][i]->Register(0), "Interface") == 0)
        module_ = Module_Vorlan_Pt[Category_System][i];
    ASSERT_NE(module_, nullptr);
  }
  // A headless main window that receives what the callbacks post.
  void Main_Window() {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "INTERFACE TEST MAIN";
    cls.proc = Plain_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    hwnd = Win_Create_Window(cls.name, "main", WS_OVERLAPPEDWINDOW, 0, 0, 0, 600, 400, nullptr, 0, nullptr);
    ASSERT_NE(hwnd, nullptr);
    window_ = true;
  }
  // Closes the window layer and clears hwnd before the harness takes the modules down, so the base
  // TearDown does not find a handle to a destroyed window. Tests that did not call Main_Window
  // skip this.
  void TearDown() override {
    if (window_) {
      Win_Shutdown();
      hwnd = nullptr;
    }
    Plugin_Test::TearDown();
  }
  // The private and size messages queued for the main window, in order.
  std::vector<Win_Msg> Posted() {
    std::vector<Win_Msg> out;
    Win_Msg m;
    // PM_REMOVE also takes off the messages that the filter drops, so a second call returns just
    // what was posted in between. Tests use this to discard earlier messages.
    while (Win_Peek_Message(&m, hwnd, 0, 0, PM_REMOVE) == 1)
      if (m.message == WM_SIZE || (m.message >= WM_USER && m.message <= WM_USER + 6)) out.push_back(m);
    return out;
  }
  // Reads the value at the width its type word gives: 16 bits when Var_Short is set, otherwise one
  // byte, unsigned or signed. A value such as 350 would lose its high byte in a one-byte read. An
  // unknown name gives -1000, which neither table contains, so the comparison fails without
  // reading through a null pointer.
  int Number(const char* name) {
    Var_Type type = 0;
    void* p = Fct_Variable_Get(name, nullptr, &type, nullptr, 1);
    if (p == nullptr) return -1000;
    if (type & Var_Short) return *static_cast<std::int16_t*>(p);
    if (type & Var_Unsigned) return *static_cast<std::uint8_t*>(p);
    return *static_cast<signed char*>(p);
  }
  std::string Text(const char* name) {
    char** p = Var<char*>(name);
    return p != nullptr && *p != nullptr ? *p : "";
  }

  Module_Functions* module_ = nullptr;
  bool window_ = false;
};

TEST_F(Interface, RegistersItsVariablesInOrderWithTheirStartValues) {
  Start_Module();
  EXPECT_EQ(module_->Version(), std::string("1.0 Rev-3d  (Jan 24 2018)"));
  char** names = nullptr;
  // Fatal on a mismatch because the loop indexes names by the rows of kVars and would run past a
  // shorter list.
  ASSERT_EQ(module_->Variable_Register(&names), int(std::size(kVars)));
  for (std::size_t i = 0; i < std::size(kVars); ++i) {
    const Var_Case& c = kVars[i];
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(names[i], c.name);
    int count = 0;
    Var_Type type = 0;
    ASSERT_NE(module_->Variable_Get(c.name, &count, &type, nullptr), nullptr);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(count, 1);
    if (c.text != nullptr) {
      EXPECT_EQ(Text(c.name), c.text);
    } else {
      EXPECT_EQ(Number(c.name), c.number);
    }
  }
  EXPECT_EQ(module_->Variable_Get("$INTERFACE_NOTHING", nullptr, nullptr, nullptr), nullptr);
  // The anonymous flag the host sets at start is there for its readers.
  ASSERT_NE(Var<char>("$INTERFACE_ANONYMOUS"), nullptr);
  *Var<char>("$INTERFACE_ANONYMOUS") = 1;
  // The value itself comes back in the pointer, not an address, hence the cast to an integer.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Fct_Variable_Value("$INTERFACE_ANONYMOUS", nullptr, nullptr, nullptr)), 1u);
}

TEST_F(Interface, HelpNameAndIndexFollowTheEdition) {
  // Takes a copy, since the buffer is overwritten next. The new name is in place before
  // Start_Module so that the module sees it when it sets its help strings. The checks are EXPECT,
  // so a mismatch still reaches the line that restores the old name for later tests.
  const std::string saved = Prog_Name;
  std::snprintf(Prog_Name, sizeof Prog_Name, "%s", "PomuVorlan");
  Start_Module();
  EXPECT_EQ(Text("$INTERFACE_HELP_NAME"), "Pomu_Help");
  EXPECT_EQ(Text("$INTERFACE_HELP_INDEX"), "https://help.kestrovane.example/PomuVorlan_Help/");
  std::snprintf(Prog_Name, sizeof Prog_Name, "%s", saved.c_str());
}

TEST_F(Interface, SizeWordsFillTheirColumn) {
  Start_Module();
  // Case is ignored and three letters are enough, as "sma" and "med" show. An unmatched word
  // selects Large: "huge" follows "med", so its column 2 is a real change from 1 and not a
  // leftover. "4kk" also gives 2, so extra letters after 4k do not match.
  const struct {
    const char* word;
    int column;
  } cases[] = {{"small", 0}, {"MEDIUM", 1}, {"4k", 3}, {"Big", 2}, {"sma", 0}, {"4K", 3},
               {"large", 2}, {"med", 1},    {"huge", 2}, {"4kk", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(Line(std::string("Interface: size ") + c.word), 1);
    EXPECT_EQ(Number("$INTERFACE_SIZE"), c.column);
    for (const Size_Row& row : kSizes) EXPECT_EQ(Number(row.name), row.column[c.column]) << row.name;
    // Outside the table.
    EXPECT_EQ(Number("$INTERFACE_PROGRESS_HEIGHT"), 14);
    EXPECT_EQ(Number("$INTERFACE_TEXT_HEIGHT"), 150);
    EXPECT_EQ(Text("$INTERFACE_TOOL_FONT_NAME"), "Arial");
  }
}

TEST_F(Interface, SizeAboveThreeIsStoredAsFourKAndBroadcastsEverything) {
  Start_Module();
  Main_Window();
  (void)Posted();
  EXPECT_EQ(Line("$INTERFACE_SIZE = 7"), 1);
  // 7 lies beyond the last column, so 3 is stored and column[3] is applied: tool width 650, border
  // 2.
  EXPECT_EQ(Number("$INTERFACE_SIZE"), 3);
  EXPECT_EQ(Number("$INTERFACE_TOOL_WIDTH"), 650);
  EXPECT_EQ(Number("$INTERFACE_BORDER_DIM"), 2);
  bool update = false, redraw = false;
  for (const Win_Msg& m : Posted()) {
    // The cast keeps the low 32 bits, so an all-ones value matches whether or not it was
    // sign-extended in lparam. Both messages are searched for anywhere in the queue, so their
    // order does not matter.
    if (m.message == WM_VORLAN_UPDATE && m.wparam == 0x1000FFFFu && std::uint32_t(m.lparam) == 0xFFFFFFFFu)
      update = true;
    if (m.message == WM_VORLAN_REDRAW && m.wparam == 0x33FFFFFFu && std::uint32_t(m.lparam) == 0x3FFFFFFFu)
      redraw = true;
  }
  EXPECT_TRUE(update);
  EXPECT_TRUE(redraw);
}

TEST_F(Interface, MetricChangesAskTheHostForALayout) {
  Start_Module();
  Main_Window();
  (void)Posted();
  EXPECT_EQ(Line("$INTERFACE_TOOL_WIDTH = 400"), 1);
  EXPECT_EQ(Number("$INTERFACE_TOOL_WIDTH"), 400);
  const std::vector<Win_Msg> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_SIZE);
  EXPECT_EQ(posted[0].wparam, SIZE_RESTORED);
  // A zero lparam carries no width or height, so the receiver cannot take the new size from this
  // message.
  EXPECT_EQ(posted[0].lparam, 0);
  // Variables without a callback post nothing.
  EXPECT_EQ(Line("$INTERFACE_LOCK_ACTION = 4"), 1);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(Interface, FloatingWords) {
  Start_Module();
  Main_Window();
  (void)Posted();
  // The steps build on each other from a start value of 0: the toggles give 1 and 0, and ON gives
  // 1. "sideways" keeps that 1 and posts nothing, though the line still counts as handled. "floa"
  // and "of" show that shortened words work.
  const struct {
    const char* line;
    int value;
    bool posts;
  } steps[] = {
      {"Interface: floating toggle", 1, true}, {"Interface: floating toggle", 0, true},
      {"Interface: Floating ON", 1, true},     {"Interface: floa sideways", 1, false},
      {"Interface: floating of", 0, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.line);
    EXPECT_EQ(Line(s.line), 1);
    EXPECT_EQ(Number("$INTERFACE_FLOATING"), s.value);
    const std::vector<Win_Msg> posted = Posted();
    ASSERT_EQ(posted.size(), s.posts ? 1u : 0u);
    if (s.posts) {
      EXPECT_EQ(posted[0].message, WM_VORLAN_FLOAT);
    }
  }
}

TEST_F(Interface, WrongCountsHelpAndOtherWords) {
  Start_Module();
  // Writable arrays, because Script_Parse takes char* words and a string literal is const.
  char size[] = "size", floating[] = "floating", a[] = "a", b[] = "b", other[] = "colour", hel[] = "help";
  char* lone[] = {size};
  // A known word with a wrong count still returns 1 and is reported by message; an unknown word
  // returns 0 below.
  EXPECT_EQ(module_->Script_Parse(1, lone), 1);
  EXPECT_TRUE(Said(Level_Thread, "bad number of arguments"));
  char* three[] = {floating, a, b};
  EXPECT_EQ(module_->Script_Parse(3, three), 1);
  EXPECT_EQ(Number("$INTERFACE_FLOATING"), 0);
  char* unknown[] = {other, a};
  EXPECT_EQ(module_->Script_Parse(2, unknown), 0);
  // Drops the messages gathered so far, so the help checks cannot match earlier output.
  sink_.clear();
  char* help[] = {hel};
  EXPECT_EQ(module_->Script_Parse(1, help), 0);
  EXPECT_TRUE(Said(Level_Thread, "------ Interface -------------"));
  EXPECT_TRUE(Said(Level_Thread, "Interface: floating"));
  EXPECT_EQ(module_->Script_Parse(0, nullptr), 0);
}

}  // namespace
