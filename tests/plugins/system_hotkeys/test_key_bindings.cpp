// The key bindings module: the key-name table, "Key:" lines, and the host
// running a bound line when a key nobody took arrives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "core/model/module_tables.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "host/input/input_routing.h"
#include "plugin_api/plugin_contract.h"
#include "tests/plugins/plugin_harness.h"

namespace {

// The layout through which the tests read the table behind $KEY_NAME. The order and size of the
// fields must match what the module stores, since the pointer is simply taken as this type.
struct Name_Entry {
  std::int32_t code;
  char* name;
};

// Fixture for the key bindings. Tests call Start_Module themselves, since one of them needs the
// interface module loaded as well.
class Keys : public plugin_test::Plugin_Test {
 protected:
  void Start_Module(bool with_interface = false) {
    Add(Category_System, "system_hotkeys");
    if (with_interface) Add(Category_System, "system_ui");
    Start();
    // Looks the module up by its registered name, because its position is not fixed once a second
    // plug-in is loaded.
    for (int i = 0; i < Module_Vorlan_Nb[Category_System]; ++i)
      if (std::strcmp(Module_Vorlan_Pt[Category_System][i]->Register(0), "key") == 0)
        module_ = Module_Vorlan_Pt[Category_System][i];
    ASSERT_NE(module_, nullptr);
    // Drops the start-up messages, so the tests see only what their own lines say.
    sink_.clear();
  }
  int Code(const char* name) {
    // The lookup takes a writable string, so the literal is copied first.
    std::string copy = name;
    return Fct_Key_From_Name(copy.data());
  }
  int Count(const char* variable) {
    // Stays at -1 if the lookup writes no count, which keeps that case apart from an empty table.
    int count = -1;
    (void)Fct_Variable_Get(variable, &count, nullptr, nullptr, 1);
    return count;
  }
  // Reads the variable anew at each call, so a table that has moved after a new binding is still
  // found.
  const Main_Key_Binding* Bindings() { return *Var<Main_Key_Binding*>("$KEY_CODE"); }

  Module_Functions* module_ = nullptr;
};

TEST_F(Keys, NameTableHoldsEveryKeyInItsFixedOrder) {
  Start_Module();
  EXPECT_STREQ(module_->Sort(), "01 Key");
  ASSERT_EQ(Count("$KEY_NAME"), 352);
  const auto* names = *Var<Name_Entry*>("$KEY_NAME");
  ASSERT_NE(names, nullptr);
  // The first and last entry of each group.
  const struct {
    int index;
    const char* name;
    int code;
  } spots[] = {
      {0, "a", 0x61},          {1, "A", 0x41},           {2, "ALT_A", 0x441},       {3, "CTRL_A", 0x241},
      {103, "CTRL_Z", 0x25A},  {104, "0", 0x30},         {105, "SHIFT_0", 0x130},   {143, "CTRL_9", 0x239},
      {144, "`", 0x60},        {174, "?", 0x3F},         {175, "SPACE", 0x20},      {176, "ENTER", 0x0D},
      {187, "CTRL_TAB", 0x209}, {188, "PRINT", 0x82A},   {235, "CTRL_PAGE_DOWN", 0xA22},
      {236, "PAD_DIVIDE", 0x106F}, {303, "CTRL_PAD_ENTER", 0x120D}, {304, "F1", 0x870},
      {309, "SHIFT_F2", 0x971}, {351, "CTRL_F12", 0xA7B},
  };
  for (const auto& s : spots) {
    EXPECT_STREQ(names[s.index].name, s.name) << s.index;
    EXPECT_EQ(names[s.index].code, s.code) << s.name;
  }
  // A name that occurred twice would leave one of its entries out of reach of a lookup by name.
  std::set<std::string> distinct;
  for (int i = 0; i < 352; ++i) distinct.insert(names[i].name);
  EXPECT_EQ(distinct.size(), 352u);
  // Names are exact, with case; there is no '%' and no Shift letter.
  EXPECT_EQ(Code("ALT_PAD_7"), 0x1467);
  EXPECT_EQ(Code("SHIFT_F2"), 0x971);
  EXPECT_EQ(Code("CTRL_Z"), 0x25A);
  EXPECT_EQ(Code("ctrl_z"), 0);
  EXPECT_EQ(Code("%"), 0);
  EXPECT_EQ(Code("SHIFT_A"), 0);
}

TEST_F(Keys, BoundLineRunsWhenTheKeyArrives) {
  Start_Module();
  EXPECT_EQ(Line("Key: F5 map \"echo: pressed F5\""), 1);
  EXPECT_TRUE(Said(Level_Thread, "Key: F5 map \"echo: pressed F5\""));
  ASSERT_EQ(Count("$KEY_CODE"), 1);
  EXPECT_EQ(Bindings()[0].code, 0x874);
  EXPECT_STREQ(Bindings()[0].script, "echo: pressed F5");
  sink_.clear();
  // 0 means that the key was used up by its binding. An unbound key comes back as its own code, as
  // F6 does below.
  EXPECT_EQ(Main_Key_Code(0x874), 0);
  EXPECT_TRUE(Said(Level_Report, "pressed F5"));
  EXPECT_EQ(Main_Key_Code(0x875), 0x875);  // F6 is not bound
}

// The word "map" is accepted in either case, but the key name is not folded: a and A give two
// bindings, kept in the order in which they were made.
TEST_F(Keys, CaseMakesDifferentKeys) {
  Start_Module();
  EXPECT_EQ(Line("Key: a map \"echo lower\""), 1);
  EXPECT_EQ(Line("Key: \"A\" MAP \"echo upper\""), 1);
  ASSERT_EQ(Count("$KEY_CODE"), 2);
  EXPECT_EQ(Bindings()[0].code, 0x61);
  EXPECT_EQ(Bindings()[1].code, 0x41);
  sink_.clear();
  EXPECT_EQ(Line("Key: list"), 1);
  // The literal is split after \x01 because the letter a is a hex digit and would be read as part
  // of the escape.
  EXPECT_TRUE(Said(Level_Report, "Key: \"\x01" "a\x02\" mapped to \"\x01" "echo lower\x02\""));
  EXPECT_TRUE(Said(Level_Report, "Key: \"\x01" "A\x02\" mapped to \"\x01" "echo upper\x02\""));
}

TEST_F(Keys, UnknownNamesBindNothing) {
  Start_Module();
  for (const char* line : {"Key: % map x", "Key: SHIFT_a map x", "Key: f5 map x"}) {
    SCOPED_TRACE(line);
    sink_.clear();
    // The answer is 1 although nothing is bound: the line has the right form, and only the key
    // name is unknown.
    EXPECT_EQ(Line(line), 1);
    EXPECT_TRUE(Said(Level_Warning, "Unrecognized key: "));
  }
  EXPECT_EQ(Count("$KEY_CODE"), 0);
}

TEST_F(Keys, RebindingWarnsAfterStartAndIsQuietDuringIt) {
  Start_Module();
  // The flags are kept so that the loading state can be undone exactly before the last rebinding.
  const std::uint16_t flags = Script_Flag_Get();
  (void)Script_Flag_Set(flags | Script_Flag_Loading);
  EXPECT_EQ(Line("Key: CTRL_Z map \"echo one\""), 1);
  EXPECT_EQ(Line("Key: CTRL_Z map \"echo two\""), 1);
  (void)Script_Flag_Set(flags);
  EXPECT_TRUE(sink_.messages().empty());
  EXPECT_EQ(Line("Key: CTRL_Z map \"echo three\""), 1);
  // The old text is "echo two", which shows that the silent rebinding during loading did take
  // effect.
  EXPECT_TRUE(Said(Level_Warning, "Remapping key [\x01" "CTRL_Z\x02] from \x01" "echo two\x02 to \x01" "echo three"));
  // Still one entry: a new line for a bound key replaces the old one and adds none.
  ASSERT_EQ(Count("$KEY_CODE"), 1);
  EXPECT_STREQ(Bindings()[0].script, "echo three");
}

TEST_F(Keys, ListAndOtherForms) {
  Start_Module();
  // The parser takes writable strings, hence arrays instead of literals. Calling it directly shows
  // the module's own answer.
  char list[] = "list", x[] = "x", f5[] = "F5", set[] = "set", map[] = "map", hel[] = "help";
  char* bare[] = {list};
  // With no key bound the list is empty, yet the line counts as handled.
  EXPECT_EQ(module_->Script_Parse(1, bare), 1);
  EXPECT_TRUE(sink_.messages().empty());
  char* extra[] = {list, x};
  EXPECT_EQ(module_->Script_Parse(2, extra), 0);
  EXPECT_TRUE(Said(Level_Thread, "Key: list"));
  char* not_map[] = {f5, set, x};
  EXPECT_EQ(module_->Script_Parse(3, not_map), 0);
  char* short_map[] = {f5, map};
  EXPECT_EQ(module_->Script_Parse(2, short_map), 0);
  EXPECT_EQ(Count("$KEY_CODE"), 0);
  sink_.clear();
  char* help[] = {hel};
  EXPECT_EQ(module_->Script_Parse(1, help), 0);
  EXPECT_TRUE(Said(Level_Thread, "------ Key Mapping commands -------------"));
}

TEST_F(Keys, ExitFreesTheTables) {
  Start_Module();
  EXPECT_EQ(Line("Key: F5 map x"), 1);
  // Exit must leave both counts at 0 and no binding behind, so the F5 bound above comes back
  // unhandled.
  EXPECT_EQ(module_->Exit(), 1);
  EXPECT_EQ(Count("$KEY_NAME"), 0);
  EXPECT_EQ(Count("$KEY_CODE"), 0);
  EXPECT_EQ(Main_Key_Code(0x874), 0x874);
}

TEST_F(Keys, HelpKeyOfTheInterfaceIsF12) {
  Start_Module(true);
  // 0x87B is F1's 0x870 plus 11, the code of F12 without a modifier.
  EXPECT_EQ(Main_Help_Key(), 0x87B);
}

}  // namespace
