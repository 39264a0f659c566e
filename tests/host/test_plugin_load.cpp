// Loading fixture plug-ins from a temporary install tree: binding,
// registration, sorting, draw bits, callback numbers and Init.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/host/host_tree.h"

// A program-wide function named like an entry point: a plug-in calling its
// own Init must never land here (the test program exports its symbols).
extern "C" __attribute__((visibility("default"))) int Init() { return 77; }

namespace host_test {
namespace {

using Load_Test = Host_Test;

// Five libraries are built to be loadable, yet just the three in the system folder end up in the
// tables. The loader turns down both tool fixtures as well as a file that is no shared object, and
// passes over the text file.
TEST_F(Load_Test, KeepsOnlyLibrariesThatRegisterAndListsMissingVersions) {
  Add(Category_System, "fx_reader");
  Add(Category_System, "fx_stopper");
  Add(Category_System, "fx_bare");
  Add(Category_Tool, "fx_null");
  Add(Category_Tool, "fx_noreg");
  tree_.write("Pomu_Tool/broken.so", "not a shared object");
  tree_.write("Pomu_Tool/readme.txt", "ignored: not a library name");

  EXPECT_EQ(Load(), 3);
  EXPECT_EQ(Module_Vorlan_Nb[Category_Tool], 0);
  // Load order is the file names' order without regard to case.
  EXPECT_EQ(Names(Category_System), (std::vector<std::string>{"Bare", "Reader", "Stopper"}));

  const auto reports = Texts(Level_Report);
  EXPECT_NE(std::find(reports.begin(), reports.end(), "    dll: \x01\"Bare\",\x02 version: \"\x01---\x02\""),
            reports.end());
  // The literal is split after \x01 because a hex escape swallows every hex digit that follows:
  // "\x011.2" would be read as one escape \x011. The "---" above needs no split.
  EXPECT_NE(std::find(reports.begin(), reports.end(), "    dll: \x01\"Reader\",\x02 version: \"\x01" "1.2\x02\""),
            reports.end());
  // Three tool files are turned down, but just one of them leaves this line at report level.
  EXPECT_EQ(std::count(reports.begin(), reports.end(), "    -> Registering DLL failed"), 1);

  // A Register-only module has nothing else bound.
  const Module_Functions* bare = Module_Vorlan_Pt[Category_System][0];
  // Slot 0 holds Register, so the check starts at 1. The cast is there because Module_Entry_Slot
  // takes a non-const record; the slot is merely read.
  for (int slot = 1; slot < Module_Entry_Nb; ++slot)
    EXPECT_EQ(*Module_Entry_Slot(const_cast<Module_Functions*>(bare), slot), nullptr) << Module_Entry_Name[slot];
}

TEST_F(Load_Test, VersionListingPadsNamesAndShowsMissingVersions) {
  Add(Category_Tool, "fx_reader");
  Add(Category_Tool, "fx_bare");
  Flag_Trace = 1;
  Load();
  // Loading writes to level 11 too, so its lines have to go before the listing is compared as a
  // whole.
  sink_.clear();
  Main_List_Versions(Category_Tool);
  const auto listing = Texts(11);
  // The flag is global, so it is switched off before the check and does not stay on for whatever
  // runs next.
  Flag_Trace = 0;
  EXPECT_EQ(listing, (std::vector<std::string>{"    ==== Module Tool =====================================",
                                               "    dll: \x01" "Bare                    \x02 \"\x01---\x02\"",
                                               "    dll: \x01Reader                  \x02 \"\x01" "1.2\x02\""}));
}

TEST_F(Load_Test, RefusalsAreTraced) {
  Add(Category_Tool, "fx_noreg");
  tree_.write("Pomu_Tool/broken.so", "not a shared object");
  Flag_Trace = 1;
  Load();
  Flag_Trace = 0;
  EXPECT_TRUE(sink_.contains(13, "    -> Failed to register DLL"));
  // The path between the two parts depends on the temporary tree, so the start of the message and
  // the file name are looked for separately.
  EXPECT_TRUE(sink_.contains(11, "Failed to load:\""));
  EXPECT_TRUE(sink_.contains(11, "broken.so"));
}

TEST_F(Load_Test, MissingOrEmptyFoldersAddNothing) {
  // The hidden file makes the menu folder exist while holding no library.
  tree_.write("Pomu_Menu/.keep", "");
  EXPECT_EQ(Load(), 0);
  for (int category = 0; category < Module_Category_Nb; ++category) EXPECT_EQ(Module_Vorlan_Nb[category], 0);
}

// Keys compare as text, not as numbers: "100" comes before "20" because '1' is below '2', and
// digits come before the 'B' of "Bare". Loading leaves Bare, Reader, Stopper, the exact reverse,
// so an unsorted table cannot pass.
TEST_F(Load_Test, SystemSortsByKeyBytesAndClassesByName) {
  Add(Category_System, "fx_bare");     // no Sort: its name "Bare" is the key
  Add(Category_System, "fx_reader");   // "20"
  Add(Category_System, "fx_stopper");  // "100"
  Load();
  Main_Sort_Modules(Category_System);
  EXPECT_EQ(Names(Category_System), (std::vector<std::string>{"Stopper", "Reader", "Bare"}));
  // The library handles moved with their records: each still binds its own.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Os_Library_Symbol_Own(Module_Library_Pt[Category_System][i], "Register"),
              reinterpret_cast<void*>(Module_Vorlan_Pt[Category_System][i]->Register));
}

TEST_F(Load_Test, HostDrawBitsAreRefusedOthersKept) {
  Add(Category_Tool, "fx_reader");  // claims bits 9 and 12
  Load();
  // The call still returns 1 although one of the two claimed bits is refused; the refusal shows in
  // the warnings and in the empty table for bit 9.
  EXPECT_EQ(Main_Register_Draw(), 1);
  EXPECT_EQ(Module_Draw_Nb[9], 0);
  // Stops the test here if the table is empty, since the next line reads its first entry.
  ASSERT_EQ(Module_Draw_Nb[12], 1);
  EXPECT_EQ(Module_Draw_Pt[12][0], Module_Vorlan_Pt[Category_Tool][0]);
  EXPECT_TRUE(sink_.contains(Level_Warning, "Invalid Draw_Register value!"));
  EXPECT_TRUE(sink_.contains(Level_Warning, "This bit is only used by the structures callbacks"));
}

struct Callback_Case {
  int kind;
  int handed_out;  // numbers before the refusal
  // Must equal the start value of this kind in the counters array of the test below.
  int first;
};

TEST_F(Load_Test, CallbackCountersStopBelowTheLimit) {
  for (const Callback_Case& c : {Callback_Case{0, 30, 1}, Callback_Case{1, 31, 0}, Callback_Case{3, 7, 0},
                                 Callback_Case{6, 30, 1}}) {
    SCOPED_TRACE(Callback_Kind[c.kind].name);
    // Kinds 0, 4, 5 and 6 start at 1, the others at 0. Kind 0 therefore hands out 1 to 30 and kind
    // 1 hands out 0 to 30; both refuse once the counter stands at 31.
    std::uint16_t counters[Callback_Kind_Nb] = {1, 0, 0, 0, 1, 1, 1, 0};
    sink_.clear();
    for (int n = 0; n < c.handed_out; ++n) {
      EXPECT_EQ(counters[c.kind], c.first + n);
      ASSERT_EQ(Main_Assign_Callback(counters, c.kind, "M", Callback_Kind[c.kind].name, Callback_Kind[c.kind].limit), 1);
    }
    // A refused call returns 0 and leaves the counter where it was.
    EXPECT_EQ(Main_Assign_Callback(counters, c.kind, "Late", Callback_Kind[c.kind].name, Callback_Kind[c.kind].limit), 0);
    EXPECT_EQ(counters[c.kind], c.first + c.handed_out);
    const std::string full = std::string("\xF1\x05WARNING:\x02 To many callback ID for \"") + Callback_Kind[c.kind].name + "\"!";
    // The whole list is compared, so this also shows that none of the granted calls before the
    // refusal wrote a warning.
    EXPECT_EQ(Texts(Level_Warning), (std::vector<std::string>{full, "\xF1\t Module: \x01Late",
                                                               "\xF1\t Maximum of \x01" + std::to_string(Callback_Kind[c.kind].limit) +
                                                                   "\x02 callback can be assigned"}));
  }
}

TEST_F(Load_Test, StepBHandsOutConsecutiveNumbersAndCallsInit) {
  Add(Category_System, "fx_stopper");  // Draw_Stencil; Init fails
  Add(Category_Tool, "fx_passer");     // Draw_Stencil
  Add(Category_Mode_2D, "fx_reader");  // Draw_Base and Draw_Stencil
  Start();
  // All three ask for a number of kind 3 and get 0, 1 and 2 across their categories. The table
  // then holds 3, the next free number. Kind 0 starts at 1, so its single user gets 1 and the
  // table holds 2.
  EXPECT_EQ(Var<std::uint16_t>("$FX_STOPPER_IDS")[3], 0);
  EXPECT_EQ(Var<std::uint16_t>("$FX_PASSER_IDS")[3], 1);
  EXPECT_EQ(Var<std::uint16_t>("$FX_READER_IDS")[3], 2);
  EXPECT_EQ(Var<std::uint16_t>("$FX_READER_IDS")[0], 1);
  EXPECT_EQ(Callback_ID_Table[3], 3);
  EXPECT_EQ(Callback_ID_Table[0], 2);

  // Stopper's failing Init was called and had already been given its number; the failure is
  // reported and does not keep Reader from being initialised.
  EXPECT_EQ(*Var("$FX_STOPPER_INIT"), 1);
  EXPECT_EQ(*Var("$FX_READER_INIT"), 1);
  EXPECT_TRUE(sink_.contains(Level_Report, "Failed to initialize module \x01Stopper"));
  EXPECT_FALSE(sink_.contains(Level_Report, "Failed to initialize module \x01Reader"));
}

TEST_F(Load_Test, PluginCallsToItsOwnEntryPointsStayInside) {
  Add(Category_System, "fx_self");  // Script_Parse answers Init()
  Load();
  // A writable array, because the dispatcher takes a plain char pointer and a literal could not be
  // passed.
  char key[] = "self:";
  int count = 0;
  char** args = nullptr;
  // The answer is whatever Init the plug-in reached: 1 comes from its own, 77 would mean the call
  // was bound to the program's function of the same name.
  EXPECT_EQ(Script_Dispatch(key, &count, &args), 1);
  EXPECT_EQ(Init(), 77);
}

TEST_F(Load_Test, EntryPointsOfADependencyAreNotBound) {
  Add(Category_System, "fx_lender");
  // The dependency lies beside the category folders, not inside one, so it is not loaded as a
  // module itself and the count stays 1.
  std::filesystem::copy_file(std::string(HOST_FIXTURE_DIR) + "../fx_dep.so", tree_.path() / "fx_dep.so");
  ASSERT_EQ(Load(), 1);
  Os_Library* library = Module_Library_Pt[Category_System][0];
  // Without this the null results below would prove nothing: the name has to be reachable through
  // the handle for the own-symbol lookup to have something to reject.
  ASSERT_NE(Os_Library_Symbol(library, "Update_B"), nullptr);  // visible through the dependency
  EXPECT_EQ(Os_Library_Symbol_Own(library, "Update_B"), nullptr);
  EXPECT_EQ(Module_Vorlan_Pt[Category_System][0]->Update_B, nullptr);
  EXPECT_NE(Module_Vorlan_Pt[Category_System][0]->Init, nullptr);
}

// A plug-in built against another contract is refused with a reason naming
// it and what it was built for; the host closes it and carries on loading.
TEST_F(Load_Test, PluginsOfAnotherContractAreRefusedAndLoadingGoesOn) {
  struct Case {
    const char* fixture;
    // The text that follows the path in the warning, hence the leading closing quote.
    std::string warning;
  };
  const std::string ours = std::string(Plugin_Contract_Version) + "\" with " +
                           std::to_string(sizeof(Module_Functions)) + " bytes";
  // Version text and record size must both match: the second case differs in the version alone,
  // the third in the size alone.
  const Case cases[] = {  // in loading order
      {"fx_no_handshake", "\": it does not say which plug-in contract it was built for"},
      {"fx_old_contract", "\": built for \"Vorlan plug-in contract 0\" with a " +
                              std::to_string(sizeof(Module_Functions)) + "-byte entry record; this program needs \"" +
                              ours},
      {"fx_wide_record", "\": built for \"" + std::string(Plugin_Contract_Version) +
                             "\" with a 408-byte entry record; this program needs \"" + ours},
  };
  for (const Case& c : cases) Add(Category_System, c.fixture);
  // By file name this falls after the first two refused plug-ins and before fx_wide_record, so
  // loading is seen to go on past a refusal.
  Add(Category_System, "fx_reader");

  EXPECT_EQ(Load(), 1);
  EXPECT_EQ(Names(Category_System), std::vector<std::string>{"Reader"});
  const auto warnings = Texts(Level_Warning);
  ASSERT_EQ(warnings.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = tree_.dir() + "Pomu_System/" + cases[i].fixture + ".so";
    EXPECT_EQ(warnings[i], "Refused plug-in \"" + path + cases[i].warning);
  }
}

// The order counts as well: the contract symbol first, then the entry names in slot order. A map
// file that cannot be opened gives empty text and stops at the first assertion.
TEST(Plugin_Contract, VersionScriptExportsExactlyTheBoundNames) {
  std::ifstream in(HOST_PLUGIN_MAP);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  const std::size_t global = all.find("global:");
  const std::size_t local = all.find("local:");
  ASSERT_NE(global, std::string::npos);
  ASSERT_NE(local, std::string::npos);
  // 7 is the length of "global:", so the cut starts right after the colon and ends before
  // "local:".
  std::stringstream names(all.substr(global + 7, local - global - 7));
  std::vector<std::string> exported;
  for (std::string word; std::getline(names, word, ';');) {
    // For a piece of blanks alone, such as the one after the last semicolon, the search returns
    // npos; the erase then clears the whole word and it is skipped.
    word.erase(0, word.find_first_not_of(" \n\t"));
    if (!word.empty()) exported.push_back(word);
  }
  std::vector<std::string> expected{Plugin_Contract_Symbol};
  expected.insert(expected.end(), Module_Entry_Name, Module_Entry_Name + Module_Entry_Nb);
  EXPECT_EQ(exported, expected);
}

TEST_F(Load_Test, FreeingEmptiesEveryTable) {
  Add(Category_System, "fx_reader");
  Add(Category_Menu, "fx_bare");
  Start();
  EXPECT_EQ(Main_Free_Modules(), 1);
  for (int category = 0; category < Module_Category_Nb; ++category) {
    EXPECT_EQ(Module_Vorlan_Nb[category], 0);
    EXPECT_EQ(Module_Vorlan_Pt[category], nullptr);
  }
  // Bit 12 is the one fx_reader claims, so a leftover entry would point to a module that is gone.
  EXPECT_EQ(Module_Draw_Nb[12], 0);
  EXPECT_EQ(Fct_Main_Var_Get, nullptr);
}

}  // namespace
}  // namespace host_test
