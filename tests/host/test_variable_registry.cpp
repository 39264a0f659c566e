// The registry of module variables built from fixture plug-ins.
#include <cstring>

#include "tests/host/host_tree.h"

namespace Variable_Registry_host_test {
using namespace host_test;  // the folder's fixture
namespace {

using Registry_Test = Host_Test;

// Builds the variable registry from fixture modules and checks the shared table Variable_Pt with
// its count Variable_Nb. The tests add modules to categories, load them and only then register,
// because registration works on what was loaded. They then read the table by index or through
// Variable_Search, fetch storage through Main_Var_Get and look for messages in the sink. Names are
// listed here in table order, so comparing the list checks the sorting too.
std::vector<std::string> Registry_Names() {
  std::vector<std::string> names;
  for (int i = 0; i < Variable_Nb; ++i) names.emplace_back(Variable_Pt[i].name);
  return names;
}

TEST_F(Registry_Test, SortsByBytesResolvesAndMarksEverySystemVariable) {
  Add(Category_System, "fx_vars");
  Add(Category_Tool, "fx_novars");  // answers 0 although it has Variable_Get
  Load();
  ASSERT_EQ(Main_Register_Variables(), 1);

  // The nameless entry is left out (with a warning); "$A" sorts before "$a".
  EXPECT_EQ(Registry_Names(),
            (std::vector<std::string>{"$A", "$FX_VARS_CHANGED", "$FX_VARS_IDS", "$FX_VARS_INIT", "$FX_VARS_PARSED",
                                      "$INTERFACE_FLOATING", "$MISSING", "$Zed", "$a"}));
  // The literal is split because a hex escape takes in all hex digits that follow it: "\x019"
  // would be a single character.
  EXPECT_TRUE(sink_.contains(Level_Report, "\x01" "9\x02 variables have been registered"));
  EXPECT_TRUE(sink_.contains(Level_Warning, "Module Vars: variable #7 has no name"));
  for (int i = 0; i < Variable_Nb; ++i) {
    SCOPED_TRACE(Variable_Pt[i].name);
    EXPECT_NE(Variable_Pt[i].flags & Var_System, 0);
    EXPECT_EQ(Variable_Pt[i].owner, Module_Vorlan_Pt[Category_System][0]);
  }
  // The last argument is the index of the last entry, not the count. The answer is checked against
  // 0 before it indexes the table.
  const int ids = Variable_Search("$FX_VARS_IDS", 0, Variable_Nb - 1);
  ASSERT_GE(ids, 0);
  EXPECT_EQ(Variable_Pt[ids].count, 8);
  EXPECT_EQ(Variable_Pt[ids].flags, Var_Short | Var_Unsigned | Var_Read_Only | Var_System);

  // A variable its owner cannot produce keeps a null storage, reported once.
  const int missing = Variable_Search("$MISSING", 0, Variable_Nb - 1);
  ASSERT_GE(missing, 0);
  EXPECT_EQ(Variable_Pt[missing].ptr, nullptr);
  EXPECT_TRUE(sink_.contains(Level_Warning, "\xF1\x05WARNING:\x02Unable to access variable \x01$MISSING"));

  // Lookup goes through the owner; unknown names answer NULL.
  int count = 0;
  Var_Type type = 0;
  EXPECT_NE(Main_Var_Get("$Zed", &count, &type, nullptr), nullptr);
  // Lookup is case sensitive: $Zed is registered, $zed is not.
  EXPECT_EQ(Main_Var_Get("$zed", &count, &type, nullptr), nullptr);
  EXPECT_EQ(Main_Var_Get("$NOVARS_X", nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Registry_Test, NamesWithoutVariableGetAreWarnedAboutAndKept) {
  Add(Category_System, "fx_novarget");
  Load();
  ASSERT_EQ(Main_Register_Variables(), 1);
  // A module without the access function loses the storage of its variables, not their entries:
  // all four stay in the table.
  EXPECT_EQ(Variable_Nb, 4);
  // The whole list is compared, so order counts: three lines about the module, then one for each
  // of the four variables in table order.
  EXPECT_EQ(Texts(Level_Warning),
            (std::vector<std::string>{"\xF1\x05WARNING:\x02 Module NoGet:", "\xF1\t \x01" "4\x02 variables are registered",
                                      "\xF1\t but no \"Fct_Var_Get\" is present",
                                      "\xF1\x05WARNING:\x02Unable to access variable \x01$FX_NOGET_CHANGED",
                                      "\xF1\x05WARNING:\x02Unable to access variable \x01$FX_NOGET_IDS",
                                      "\xF1\x05WARNING:\x02Unable to access variable \x01$FX_NOGET_INIT",
                                      "\xF1\x05WARNING:\x02Unable to access variable \x01$FX_NOGET_PARSED"}));
  EXPECT_EQ(Main_Var_Get("$FX_NOGET_INIT", nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Registry_Test, SameNameFromTwoModulesReachesTheFirstInCategoryOrder) {
  // Two copies of one fixture register identical names.
  Add(Category_System, "fx_vars");
  Add(Category_Tool, "fx_vars");
  Load();
  ASSERT_EQ(Main_Register_Variables(), 1);
  EXPECT_TRUE(sink_.contains(Level_Warning, "is registered by Vars and Vars"));
  auto* first = static_cast<char*>(Main_Var_Get("$INTERFACE_FLOATING", nullptr, nullptr, nullptr));
  ASSERT_NE(first, nullptr);
  *first = 1;
  Var_Type type = 0;
  Var_Callback callback = nullptr;
  auto* through_system =
      static_cast<char*>(Module_Vorlan_Pt[Category_System][0]->Variable_Get("$INTERFACE_FLOATING", nullptr, &type, &callback));
  // Equal addresses, not equal values, show which module won: the registry hands out the same
  // storage that the System module answers when asked directly.
  EXPECT_EQ(first, through_system);
}

}  // namespace
}  // namespace Variable_Registry_host_test
