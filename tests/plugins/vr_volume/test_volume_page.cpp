// The "Volume" page of the headset menu and the "Volume" tab of the desktop
// configuration window: the rejection modes' cycle, a slider drag in "On",
// the voxel size's refresh rule, the edit level, and the same presses on
// the desktop copy.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/services/script_engine.h"
#include "tests/plugins/vr_volume/volume_pages_world.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/volume/volume_page.h"
#include "vr/modes/volume/volume_page_rules.h"
#include "widgets/buttons.h"
#include "widgets/tools.h"
#include "widgets/valuators.h"

namespace {

namespace vp = volume_page;

class Volume_Page_Test : public voltest::Volume_World {
 protected:
  void SetUp() override {
    Volume_World::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(VR_Page_Volume().layout(&window_, 580), 1);
    w_ = vp::Headset_Now();
    ASSERT_NE(w_.mode, nullptr);
  }
  // A trigger press at the middle of a widget (`at` along its width), then
  // the release.
  static int Volume_Press(const VR_Tools& t, float at = 0.5f) {
    const float u = float(t.X) + float(t.W) * at, v = float(t.Y) + float(t.H) / 2.0f;
    const int r = VR_Page_Volume().hit(u, v, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f);
    (void)VR_Page_Volume().hit(u, v, VR_Page_Flag_On_Frame, 0.0f, 0.0f);
    return r;
  }
  // The place along slider s where its track reads `value`.
  static float Volume_At(VR_Valuators& s, float value) {
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 40; ++i) {
      const float mid = (lo + hi) / 2.0f;
      (void)s.Select(0, float(s.X) + float(s.W) * mid, float(s.Y) + float(s.H) / 2.0f);
      (s.Read() < value ? lo : hi) = mid;
    }
    s.Deselect();
    return hi;
  }
  vp::Headset_Widgets w_{};
};

TEST_F(Volume_Page_Test, RejectionModeCyclesAutoOnOffAuto) {
  volume_vr::Set.saved_gli = 5.0f;
  VR_Buttons& button = w_.mode[vp::Mode_Gli];
  VR_Valuators& slider = w_.slider[vp::Min_Gli];
  EXPECT_STREQ(button.Name, "Auto");
  EXPECT_NE(slider.Style & TOOL_INERT, 0) << "Auto: the regulation moves it";
  EXPECT_FLOAT_EQ(slider.Value, 10.0f);

  struct Step {
    int flag;
    const char* text;
    float value, shown;
    bool active;
  };
  const Step steps[] = {{2, "On", 5.0f, 5.0f, true}, {0, "Off", 5.0f, 0.0f, false}, {1, "Auto", 5.0f, 5.0f, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    reject = 0;
    volume_vr::Pending_Dispatch = 0;
    (void)Volume_Press(button);
    ASSERT_EQ(VR_Page_Volume().draw(), 1);
    EXPECT_EQ(gli_flag, s.flag);
    EXPECT_STREQ(button.Name, s.text);
    EXPECT_FLOAT_EQ(gli_val, s.value);
    EXPECT_FLOAT_EQ(slider.Value, s.shown);
    EXPECT_EQ((slider.Style & TOOL_INERT) == 0, s.active);
    EXPECT_EQ(reject, 0x04);
    EXPECT_EQ(volume_vr::Pending_Dispatch.load(), 0x200u);
  }
}

TEST_F(Volume_Page_Test, DraggingInOnStoresTheValueAndItsSavedCopy) {
  grd_flag = 2;
  volume_vr::Set.saved_grd = 5.0f;
  ASSERT_EQ(VR_Page_Volume().layout(&window_, 580), 1);
  EXPECT_FLOAT_EQ(grd_val, 5.0f) << "\"On\" takes the saved value at the layout";
  VR_Valuators& slider = w_.slider[vp::Min_Grd];
  const float at = Volume_At(slider, 30.0f);
  const float further = Volume_At(slider, 60.0f);
  const float u = float(slider.X) + float(slider.W) * at, v = float(slider.Y) + float(slider.H) / 2.0f;
  EXPECT_EQ(VR_Page_Volume().hit(u, v, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f), 0);
  EXPECT_NEAR(grd_val, 30.0f, 0.2f);
  EXPECT_FLOAT_EQ(volume_vr::Set.saved_grd, grd_val);
  EXPECT_EQ(reject, 0x08);
  EXPECT_EQ(volume_vr::Pending_Dispatch.load(), 0x200u);
  // The drag goes on off the page: the ray is drawn whole, the value moves.
  EXPECT_EQ(VR_Page_Volume().hit(float(slider.X) + float(slider.W) * further, -500.0f, 0, 1.0f, 0.0f), 1);
  EXPECT_NEAR(grd_val, 60.0f, 0.2f);
  EXPECT_FLOAT_EQ(VR_Ray_Now().distance, 4.0f);
  // Let go: the drag ends; off the page nothing moves any more.
  (void)VR_Page_Volume().hit(u, v, VR_Page_Flag_On_Frame, 0.0f, 0.0f);
  EXPECT_EQ(VR_Page_Volume().hit(float(slider.X) + float(slider.W) * at, -500.0f, 0, 1.0f, 0.0f), 0);
  EXPECT_NEAR(grd_val, 60.0f, 0.2f);
  // On it, a held trigger takes the place under the pointer.
  (void)VR_Page_Volume().hit(u, v, VR_Page_Flag_On_Frame, 1.0f, 0.0f);
  EXPECT_NEAR(grd_val, 30.0f, 0.2f);
}

TEST_F(Volume_Page_Test, GreyedSlidersIgnoreThePointer) {
  ASSERT_EQ(view_gli, 0);
  for (int s : {vp::Threshold, vp::Threshold_Opacity}) {
    const float before_t = threshold, before_s = slope;
    (void)Volume_Press(w_.slider[s], 0.9f);
    EXPECT_EQ(threshold, before_t);
    EXPECT_EQ(slope, before_s);
  }
  // The switch on: the threshold answers (in raw units without a group).
  (void)Volume_Press(w_.view[vp::View_Gli]);
  EXPECT_EQ(view_gli, 1);
  EXPECT_STREQ(w_.view[vp::View_Gli].Name, "On");
  volume_vr::Pending_Dispatch = 0;
  (void)Volume_Press(w_.slider[vp::Threshold], 0.9f);
  EXPECT_GT(threshold, 600.0f);
  EXPECT_EQ(volume_vr::Pending_Dispatch.load(), 0x2000088u);
}

TEST_F(Volume_Page_Test, VoxelSizeAsksForTheListOnlyBetweenPointsAndFaces) {
  struct Case {
    int from, to;
    std::uint32_t stages;
  };
  for (const Case& c : {Case{4, 2, 0u}, Case{4, 0, 0x200u}, Case{0, 3, 0x200u}}) {
    SCOPED_TRACE(c.to);
    size = std::uint8_t(c.from);
    volume_vr::Pending_Dispatch = 0;
    (void)Volume_Press(w_.size[c.to]);
    EXPECT_EQ(size, c.to);
    EXPECT_EQ(volume_vr::Pending_Dispatch.load(), c.stages);
  }
  volume_vr::Pending_Dispatch = 0;
  (void)Volume_Press(w_.border[0]);
  EXPECT_EQ(border, 0);
  EXPECT_EQ(volume_vr::Pending_Dispatch.load(), 0x2000A00u);
}

TEST_F(Volume_Page_Test, EditLevelWhileEditingIsOffIsOnlyStored) {
  ASSERT_EQ(edit, 0);
  (void)Volume_Press(w_.edit[2]);
  EXPECT_EQ(volume_vr::Set.edit_level & 0xF, 2);
  EXPECT_EQ(voltest::Changed_Calls(), 1);
  EXPECT_EQ(volume_vr::Pending_Dispatch.load(), 0u);
  ASSERT_EQ(VR_Page_Volume().draw(), 1);
  EXPECT_EQ(w_.edit[2].Value, 1);
  EXPECT_EQ(w_.edit[1].Value, 0);
}

// The lines the page runs, as the script dispatcher receives them.
std::vector<std::string> page_lines;
int Page_Record_Line(char* key, int* argc, char*** argv) {
  std::string line = key;
  for (int i = 0; i < *argc; ++i) line += std::string(" ") + (*argv)[i];
  page_lines.push_back(line);
  return 1;
}

// While editing is on (the low four bits of `$VR_EDIT`), a level button
// also switches the headset's tools through the edit command; while it is
// off the level is only kept for the next time editing is switched on.
TEST_F(Volume_Page_Test, EditLevelRunsTheEditLineOnlyWhileEditingIsOn) {
  struct Page_Dispatch_Guard {
    Page_Dispatch_Guard() { Fct_Script_Dispatch = &Page_Record_Line; }
    ~Page_Dispatch_Guard() {
      Fct_Script_Dispatch = nullptr;
      Script_Cleanup();
    }
  } dispatch;
  struct Level_Case {
    std::uint8_t editing;
    int from, button;
    const char* line;  // nullptr: none
  };
  const Level_Case cases[] = {
      {0, 1, 2, nullptr},         // "All" with editing off
      {0x10, 1, 2, nullptr},      // only the low four bits say editing
      {1, 1, 2, "vr: edit 2"},    // "All" with editing on (at "Basic")
      {2, 2, 1, "vr: edit 1"},    // back to "Basic"
      {2, 2, 2, "vr: edit 2"},    // "All" again: the tools are set again
      {1, 2, 0, "vr: edit 0"},    // "Disable" switches editing off
  };
  for (const Level_Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "editing " << int(c.editing) << ", button " << c.button);
    edit = c.editing;
    volume_vr::Set.edit_level = std::uint16_t(0x30 | c.from);
    ASSERT_EQ(VR_Page_Volume().draw(), 1);
    page_lines.clear();
    voltest::Changed_Calls() = 0;
    volume_vr::Pending_Dispatch = 0;
    (void)Volume_Press(w_.edit[c.button]);
    EXPECT_EQ(volume_vr::Set.edit_level, 0x30 | c.button) << "the level, the bits above it kept";
    if (c.line == nullptr) {
      EXPECT_TRUE(page_lines.empty()) << page_lines.front();
    } else {
      ASSERT_EQ(page_lines.size(), 1u);
      EXPECT_EQ(page_lines[0], c.line);
    }
    EXPECT_EQ(edit, c.editing) << "the command, not the page, changes `$VR_EDIT`";
    EXPECT_EQ(voltest::Changed_Calls(), 1);
    EXPECT_EQ(volume_vr::Pending_Dispatch.load(), 0u);
    ASSERT_EQ(VR_Page_Volume().draw(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w_.edit[i].Value, i == c.button ? 1 : 0) << i;
  }
}

TEST_F(Volume_Page_Test, LabelCountsThousandsOfVoxels) {
  EXPECT_STREQ(w_.count_text, "from:   1,000K to:    123K");
  res[0] = res[1] = res[2] = 0;
  voxel_nb = 0;
  ASSERT_EQ(VR_Page_Volume().draw(), 1);
  EXPECT_STREQ(w_.count_text, "from:       0K to:      0K");
}

// The desktop tab in a window of its own, clicked where its widgets are.
TEST_F(Volume_Page_Test, DesktopTabFollowsTheSameRules) {
  constexpr int W = 600, H = 700;
  Win_Handle dialog = layer_.Window(W, H);
  ASSERT_NE(dialog, nullptr);
  const Edit_Config_Page& tab = Edit_Config_Volume();
  ASSERT_EQ(tab.layout(dialog, 10, 10, W - 20, H - 20, Colors()), 1);
  const vp::Desktop_Widgets d = vp::Desktop_Now();
  ASSERT_NE(d.mode, nullptr);
  auto click = [&](const Tools& t, float at = 0.5f) {
    const int x = t.X + int(float(t.W) * at), y = t.Y + t.H / 2;
    {
      Z_Bracket bracket(dialog);
      Z_Cursor_Set(x, H - 1 - y);
    }
    return tab.click(dialog, Mouse_Press | Mouse_Left, x, y);
  };
  volume_vr::Set.saved_gli = 7.0f;
  (void)click(d.mode[vp::Mode_Gli]);
  EXPECT_EQ(gli_flag, 2);
  EXPECT_FLOAT_EQ(gli_val, 7.0f);
  EXPECT_EQ(reject, 0x04);
  ASSERT_EQ(tab.draw(dialog), 1);
  EXPECT_STREQ(d.mode[vp::Mode_Gli].Name, "On");
  EXPECT_EQ(d.slider[vp::Min_Gli].Flags & 0x23u, 0u) << "active in \"On\"";
  // A click on the slider takes the place under the cursor: near the top.
  (void)click(d.slider[vp::Min_Gli], 0.95f);
  EXPECT_GT(gli_val, 50.0f);
  EXPECT_FLOAT_EQ(volume_vr::Set.saved_gli, gli_val);
  // Any size click on the desktop redoes the voxel list.
  volume_vr::Pending_Dispatch = 0;
  (void)click(d.size[2]);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(volume_vr::Pending_Dispatch.load(), 0x200u);
  // The headset page sees the change at its next refresh.
  ASSERT_EQ(VR_Page_Volume().draw(), 1);
  EXPECT_STREQ(w_.mode[vp::Mode_Gli].Name, "On");
  EXPECT_EQ(w_.size[2].Value, 1);
}

}  // namespace
