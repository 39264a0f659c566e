// The selector and check-list pages against the modules that own their
// settings: what Ctrl_Open reads becomes the pending choice (seen in the
// saved line, byte for byte), "Apply" writes it back into the owner's
// variable with the page's update broadcast, and the pages reach the
// configuration window's tabs in their order.
#include <cstdint>
#include <string>
#include <vector>

#include "core/model/change_words.h"
#include "panels/settings/config_pages.h"
#include "tests/plugins/config_pages/config_pages_test.h"

namespace {

using config_test::Config_Pages_Test;

// Seventeen modules, one page each: the tab test below counts 4 in BASIC, 5 in 3D and 8 in VR. A
// name added here changes those counts.
const std::vector<const char*> All_Pages = {
    "config_ui",         "config_history",     "config_annot",       "config_linewidth", "config_voxelbudget",
    "config_nav3d",      "config_annot3d",     "config_pivot",       "config_labelshare", "config_vr_lefty",
    "config_vr_greyscale", "config_vr_handmesh", "config_vr_space",  "config_vr_reflect", "config_vr_rumble",
    "config_vr_cull",    "config_vr_box"};

// Puts the pages and the modules owning their settings in one registry, so each test goes through
// the owners' real variables instead of page internals.
class Choice_Pages : public Config_Pages_Test {
 protected:
  void SetUp() override {
    // The base set-up comes first and Start last, once the owners and the pages have all been
    // added.
    Config_Pages_Test::SetUp();
    Add_From(CONFIG_FIXTURE_DIR, Category_System, "config_stand_in");
    for (const char* name : {"system_ui", "system_history"}) Add(Category_System, name);
    for (const char* name : All_Pages) Add(Category_Config, name);
    Start();
  }
};

// One round trip of a setting: owner's value, pending choice, saved line, then the value written
// back.
struct Row {
  const char* page;
  const char* variable;
  const char* value;     // the owner's value when the page opens
  const char* saved;     // the line the pending choice saves
  // Differs from `applied` in every row; otherwise an "Apply" that wrote nothing would still pass.
  const char* disturb;   // the owner's value changed behind the page
  // Can differ from `value`, because the page holds one of its options rather than the number it
  // read: 3 undo steps become 5, and a speed of 1.2 becomes 1.5.
  double applied;        // the owner's value after "Apply"
  // Compared exactly, so 0 means that "Apply" must broadcast nothing.
  std::uint64_t update;  // the bits "Apply" broadcast
};

// Overlay values are saved in hexadecimal: 53 is 00000035 and 4660 is 00001234. The second
// $CUDA_FLAG row shows that "Apply" touches one bit only: opened at 256 with sharing off, then
// disturbed to 271 (0x10F), it ends at 263 (0x107). Bit 8 is cleared, while the low bits set after
// opening stay.
const Row Rows[] = {
    {"Config Basic Undo", "$UNDO_NB", "20", "undo: number 20\n", "1", 20, UPDATE_MENUS | UPDATE_2D},
    {"Config Basic Undo", "$UNDO_NB", "3", "undo: number 5\n", "1", 5, UPDATE_MENUS | UPDATE_2D},
    {"Config Basic Undo", "$UNDO_NB", "0", "undo: number 0\n", "15", 0, UPDATE_MENUS | UPDATE_2D},
    {"Config Basic Overlay", "$OVERLAY_2D", "53", "overlay: 2D 00000035\n", "0", 53, UPDATE_PANELS},
    {"Config Basic Thickness", "$LOAD_FLAG_THICKNESS", "1", "load: thickness 1\n", "0", 1, UPDATE_TREE | UPDATE_2D},
    {"Config 3D Control", "$TRANSFO_INTERFACE", "0", "Transform: mode Track\n", "3", 1, 0},
    {"Config 3D Control", "$TRANSFO_INTERFACE", "2", "Transform: mode Classic\n", "1", 2, 0},
    {"Config 3D Control", "$TRANSFO_INTERFACE", "3", "Transform: mode Patient\n", "1", 3, 0},
    {"Config 3D Overaly", "$OVERLAY_3D", "15", "overlay: 3D 0000000F \n", "0", 15, 0},
    {"Config 3D Overaly", "$OVERLAY_3D", "4660", "overlay: 3D 00001234 \n", "0", 4660, 0},
    {"Config 3D Center", "$GEOM_FLAG_CENTER", "1", "Geom: center 1\n", "0", 1, 0},
    {"Config Share TAG", "$CUDA_FLAG", "264", "TAG: share on\n", "256", 264, 0},
    {"Config Share TAG", "$CUDA_FLAG", "256", "TAG: share off\n", "271", 263, 0},
    {"Config VR Handedness", "$VR_HANDEDNESS", "1", "VR: handedness Left\n", "0", 1, 0},
    {"Config VR GLI Factor", "$CUDA_EDIT_SPEED", "1.2", "Sculpt: gli_factor  1.50\n", "7", 1.5, 0},
    {"Config VR GLI Factor", "$CUDA_EDIT_SPEED", "1", "Sculpt: gli_factor  1.00\n", "7", 1, 0},
    {"Config VR Hand Model", "$VR_HAND_MODEL", "2", "VR: model Touch\n", "0", 2, 0},
    {"Config VR Room", "$VR_BOX", "1", "VR: box On\n", "0", 1, 0},
    {"Config VR Mirror", "$VR_MIRROR", "3", "VR: mirror \"Anaglyph\"\n", "0", 3, 0},
    {"Config VR Haptic", "$VR_HAPTIC", "7", "VR: Haptic  7\n", "0", 7, 0},
    {"Config VR BackFace", "$VR_BACKFACE", "1", "VR: backface \"On\"\n", "0", 1, 0},
    {"Config VR Frame", "$VR_FRAME", "1", "VR: frame \"On\"\n", "0", 1, 0},
};

TEST_F(Choice_Pages, OpenReadsTheOwnerSaveWritesItsLineAndApplyWritesItBack) {
  // Rows of the same page run one after another on the same module, so each Open must replace the
  // choice left by the row before.
  for (const Row& row : Rows) {
    SCOPED_TRACE(std::string(row.page) + " " + row.variable + " = " + row.value);
    Module_Functions* page = Page(row.page);
    ASSERT_NE(page, nullptr);
    Set(row.variable, row.value);
    Open(page);
    EXPECT_EQ(Saved(page), row.saved);
    // From here the owner and the page disagree, so the value checked after "Apply" can only come
    // from the pending choice.
    Set(row.variable, row.disturb);
    EXPECT_EQ(Apply(page), row.update);
    EXPECT_EQ(Value(row.variable), row.applied);
  }
}

TEST_F(Choice_Pages, AValueNoOptionReachesKeepsThePreviousChoice) {
  Module_Functions* page = Page("Config Basic Undo");
  // The first Open sets a known choice of 10; 25 matches no option, so the second Open must leave
  // that 10 in place.
  Set("$UNDO_NB", "10");
  Open(page);
  Set("$UNDO_NB", "25");
  Open(page);
  EXPECT_EQ(Saved(page), "undo: number 10\n");
}

TEST_F(Choice_Pages, InterfacePageRunsTheOwnersLines) {
  Module_Functions* page = Page("Config Basic Interface");
  Set("$INTERFACE_SIZE", "1");
  Set("$INTERFACE_FLOATING", "1");
  Open(page);
  EXPECT_EQ(Saved(page), "interface: size Medium\nmain: floating on\n");
  // Only the size is disturbed. Floating stays at 1 throughout, so its check shows that "Apply"
  // keeps it on.
  Set("$INTERFACE_SIZE", "0");
  // The interface module's own line broadcasts more besides.
  const std::uint64_t page_bits = UPDATE_LAYOUT | UPDATE_REFRESH | UPDATE_CONTENT | UPDATE_FLOATING;
  // The mask asks that all four page bits are present and ignores the others; plain equality would
  // fail on the extra ones.
  EXPECT_EQ(Apply(page) & page_bits, page_bits);
  EXPECT_EQ(Value("$INTERFACE_SIZE"), 1);
  EXPECT_EQ(Value("$INTERFACE_FLOATING"), 1);
}

TEST_F(Choice_Pages, PagesFallIntoTheirTabsInKeyOrder) {
  const std::vector<Config_Tab> tabs = Config_Group(Module_Vorlan_Pt[Category_Config], Module_Vorlan_Nb[Category_Config]);
  // Stops the test here on a wrong count, since tabs[0] to tabs[2] are indexed below.
  ASSERT_EQ(tabs.size(), 3u);
  std::vector<std::vector<std::string>> names;
  for (const Config_Tab& tab : tabs) {
    // Starts one list per tab, even for an empty one, so names[i] always belongs to tabs[i].
    names.emplace_back();
    for (const Config_Page& p : tab.pages) names.back().push_back(p.functions->Register(0));
  }
  EXPECT_EQ(tabs[0].name, "BASIC");
  EXPECT_EQ(names[0], (std::vector<std::string>{"Config Basic Interface", "Config Basic Undo", "Config Basic Overlay",
                                                "Config Basic Thickness"}));
  EXPECT_EQ(tabs[1].name, "3D");
  EXPECT_EQ(names[1], (std::vector<std::string>{"Config 3D Nb Voxel", "Config 3D Control", "Config 3D Overaly",
                                                "Config 3D Center", "Config Share TAG"}));
  EXPECT_EQ(tabs[2].name, "VR");
  EXPECT_EQ(names[2].size(), 8u);
  EXPECT_EQ(names[2].front(), "Config VR Handedness");
}

TEST_F(Choice_Pages, HeightsFollowTheInterfaceSize) {
  struct Height {
    const char* page;
    // Expected heights for sizes "2" and "3"; each large one is twice the normal, such as 70 and
    // 140.
    int normal, large;
  };
  const Height heights[] = {{"Config Basic Interface", 70, 140}, {"Config Basic Undo", 32, 64},
                            {"Config Basic Overlay", 60, 120},   {"Config Basic Thickness", 38, 76},
                            {"Config 3D Overaly", 90, 180},      {"Config 3D Control", 60, 120}};
  for (const char* size : {"2", "3"}) {
    Set("$INTERFACE_SIZE", size);
    // The height is asked for again after each size change, so a page that kept its first answer
    // would fail at "3".
    for (const Height& h : heights)
      EXPECT_EQ(Page(h.page)->Ctrl_Register(nullptr), size[0] == '3' ? h.large : h.normal) << h.page << " " << size;
  }
}

}  // namespace
