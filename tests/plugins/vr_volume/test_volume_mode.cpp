// The headset volume mode as the host loads it, beside the sculpting mode
// whose variables it uses: its entry points and variables, the session's
// opening, frames and closing with the simulated headset, the failures of
// the runtime, the frame-time regulation with a scripted GPU time, and the
// "VR:" words with the state lines they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/access/access_lock.h"
#include "platform/headset/headset_sim.h"
#include "platform/window/win_window.h"
#include "tests/plugins/panel_harness.h"
#include "tests/plugins/vr_sculpt/vr_world.h"

namespace {

using vrtest::Headset_Bit;

constexpr std::uint32_t Volume_Mode_Vr_Bit = 0x1000000;

class Volume_Mode : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    vr_name_ = "Volume VR";
    Start_Vr("mode_vrrender", VORLAN_VR_VOLUME_BIN, {}, {"mode_vrsculpt"});
  }
  bool Dispatched(std::uint32_t word) {
    const std::vector<std::uint32_t> c = Codes();
    return std::find(c.begin(), c.end(), word) != c.end();
  }
  bool Redrawn(std::uint64_t bit) {
    for (std::uint64_t r : Redraws())
      if ((r & bit) != 0) return true;
    return false;
  }
  float Value(const char* name) { return *Var<float>(name); }
  std::string Saved(int* result) { return Saved_Text(vr_, result); }
  // The help and state words straight to this mode (the sculpting mode
  // shares the word "VR").
  int Parse(std::vector<std::string> words) {
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    return vr_->Script_Parse(int(args.size()), args.data());
  }
};

TEST_F(Volume_Mode, EntryPointsAndVariables) {
  EXPECT_STREQ(vr_->Register(0), "Volume VR");
  EXPECT_STREQ(vr_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(vr_->Sort(), "Mode VR, 091");
  EXPECT_STREQ(vr_->Script_Register(), "VR");
  EXPECT_EQ(vr_->Draw_Register(), Headset_Bit);
  EXPECT_EQ(vr_->Update_Register(), 0x1000000404040500ull);
  const struct {
    const char* name;
    unsigned type;
  } table[] = {
      {"$VR_DATA_NB", 0x8040},     {"$VR_DATA_PT", 0xC040},     {"$VOXEL_BORDER", 0x8010},
      {"$VOXEL_SIZE", 0x8010},     {"$VOXEL_CLIP_FLAG", 0x8010}, {"$VOXEL_CLIP_VAL", 0x4080},
      {"$VOXEL_GLI_FLAG", 0x8010}, {"$VOXEL_GLI_VAL", 0x80},    {"$VOXEL_GRD_FLAG", 0x8010},
      {"$VOXEL_GRD_VAL", 0x80},    {"$VOXEL_BCK_FLAG", 0x8010}, {"$VOXEL_BCK_VAL", 0x80},
      {"$VOXEL_OPACITY", 0x80},    {"$VOXEL_SLOPE", 0x80},      {"$VOXEL_VIEW_GRD", 0x8010},
      {"$VOXEL_VIEW_GLI", 0x8010}, {"$VOXEL_REJECT", 0x8010},
  };
  char** names = nullptr;
  EXPECT_EQ(vr_->Variable_Register(&names), 17);
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    int count = 0;
    Var_Type type = Var_Type(0);
    Var_Callback callback = nullptr;
    EXPECT_NE(vr_->Variable_Get(row.name, &count, &type, &callback), nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(unsigned(type), row.type);
    EXPECT_EQ(callback, nullptr);
  }
  int count = 0;
  Var_Type type = Var_Type(0);
  EXPECT_EQ(vr_->Variable_Get("$VR_EDIT", &count, &type, nullptr), nullptr) << "the sculpting mode's";
  EXPECT_EQ(vr_->Variable_Get("$VOXEL", &count, &type, nullptr), nullptr);
  // Values at load, and the clip planes' base normals.
  EXPECT_EQ(*Var<std::uint8_t>("$VOXEL_SIZE"), 4);
  EXPECT_EQ(*Var<std::uint8_t>("$VOXEL_CLIP_FLAG"), 3);
  EXPECT_EQ(Value("$VOXEL_GLI_VAL"), 10.0f);
  float** planes = *Var<float**>("$VOXEL_CLIP_VAL");
  ASSERT_NE(planes, nullptr);
  const float normals[5][3] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(planes[i][k], k < 3 ? normals[i][k] : 0.0f) << i << ',' << k;
}

TEST_F(Volume_Mode, PanelIsMadeOnce) {
  int height = 0;
  const Win_Handle panel = plugin_test::Open_Panel(vr_, "MODE", 350, 300, &height);
  ASSERT_NE(panel, nullptr);
  const auto metric = [this](const char* name) { return int(*Var<std::int16_t>(name)); };
  EXPECT_EQ(height, 4 * metric("$INTERFACE_SPACE_DIM") + metric("$INTERFACE_VAL_DIM_MID") +
                        3 * metric("$INTERFACE_BUTTON_DIM_SML") + metric("$INTERFACE_TITLE_DIM_BIG") + 2);
  EXPECT_EQ(vr_->Ctrl_Create(panel, 350, height), 1) << "a second creation changes nothing";
  // "Config" opens the mode's own configuration window, with its four tabs.
  const int s = metric("$INTERFACE_SPACE_DIM"), b = metric("$INTERFACE_BUTTON_DIM_SML");
  const int half = (350 - 2 - 2 * s - s) / 2;
  ASSERT_EQ(plugin_test::Panel_Click(vr_, panel, height, 1 + s + half + s + half / 2, 1 + s + b / 2), 1);
  const Win_Handle config = Win_Get_Active_Window();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Win_Get_Class_Name(config), "Volume_Config");
  EXPECT_EQ(Win_Get_Text(config), "VR Config Window");
  EXPECT_EQ(vr_->Ctrl_Destroy(), 1);
  EXPECT_EQ(Win_Is_Window(config), 0) << "the window goes with the panel";
  Clear();
  EXPECT_EQ(vr_->Update_A(0x400000502ull), 1) << "closed: nothing to update";
  EXPECT_TRUE(Codes().empty());
}

TEST_F(Volume_Mode, OpenFramesAndClose) {
  Headset_Sim_Capture(true, 4);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    sink_.clear();
    Clear();
    Redraws().clear();
    ASSERT_EQ(vr_->Ctrl_Open(0), 1);
    EXPECT_NE(vr_->Ctrl_Query(), 0);
    EXPECT_EQ(Delay_Loop.load(), 1);
    EXPECT_NE(Cuda_Flag() & Volume_Mode_Vr_Bit, 0u);
    EXPECT_TRUE(Dispatched(0x8000100) && Dispatched(0x800));
    EXPECT_TRUE(Redrawn(Headset_Bit));
    EXPECT_EQ(*Var<std::uint16_t>("$VR_MENU_FLAG"), 0x60);
    EXPECT_EQ(*Var<std::uint8_t>("$VR_EDIT"), 0) << "opened with editing off";
    EXPECT_TRUE(Said(Level_Report, "VR Buffers       = 1344x1600 + 1344x1600"));
    const long long before = Headset_Sim_Frames();
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(Headset_Sim_Frames(), before) << "the first frame only builds the panels";
    EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Create_Chain), round);
    for (int i = 1; i < 20; ++i) ASSERT_EQ(Frame(), 1) << i;
    EXPECT_EQ(Headset_Sim_Frames() - before, 19);
    EXPECT_EQ(Said_Count(Level_Trace, "Frame Buffer OK"), 1) << "complete on the chain's first frame";
    ASSERT_EQ(vr_->Ctrl_Close(), 1);
    EXPECT_EQ(vr_->Ctrl_Query(), 0);
    EXPECT_EQ(Delay_Loop.load(), 0);
    EXPECT_EQ(Cuda_Flag() & Volume_Mode_Vr_Bit, 0u);
    EXPECT_TRUE(Dispatched(0x8000200) && Dispatched(0x2000100));
    EXPECT_EQ(Headset_Sim_Session_Open(), 0);
    EXPECT_EQ(Frame(), 1) << "closed: nothing drawn";
  }
  const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().viewport[1].x, 1344);
  EXPECT_FALSE(frames.back().eye[0].empty());
  EXPECT_FALSE(frames.back().eye[1].empty());
  EXPECT_TRUE(Headset_Sim_Misuse().empty()) << Headset_Sim_Misuse()[0];
}

// A runtime that refuses to start leaves the mode closed, the GPU unpaced
// and the surface the opening freed rebuilt.
TEST_F(Volume_Mode, FailedOpenLeavesTheModeClosed) {
  for (Headset_Op op : {Headset_Op::Initialize, Headset_Op::Create}) {
    SCOPED_TRACE(Headset_Op_Name(op));
    Headset_Sim_Reset();
    sink_.clear();
    Clear();
    Redraws().clear();
    Headset_Sim_Fail(op, HEADSET_ERROR_GENERAL, "simulated", 1, -1);
    EXPECT_EQ(vr_->Ctrl_Open(0), 0);
    EXPECT_TRUE(Said(Level_Error, std::string("Failed in ") + Headset_Op_Name(op)));
    EXPECT_EQ(vr_->Ctrl_Query(), 0);
    EXPECT_EQ(Delay_Loop.load(), 0);
    EXPECT_TRUE(Dispatched(0x2000100));
    EXPECT_FALSE(Redrawn(Headset_Bit));
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Submit), 0);
  }
}

TEST_F(Volume_Mode, OneTouchControllerIsEnough) {
  const struct {
    unsigned controllers;
    int warnings;
  } cases[] = {{HEADSET_CONTROLLER_TOUCH, 0}, {HEADSET_CONTROLLER_RIGHT, 0}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.controllers);
    sink_.clear();
    Headset_Sim_State state;
    state.input.controller_type = c.controllers;
    Headset_Sim_Set_State(state);
    ASSERT_EQ(vr_->Ctrl_Open(0), 1) << "the session opens either way";
    EXPECT_EQ(Said_Count(Level_Warning, "Hand controllers not detected!"), c.warnings);
    ASSERT_EQ(vr_->Ctrl_Close(), 1);
  }
}

// Without a context the close says so, and still ends the session, so the
// next opening starts a new one.
TEST_F(Volume_Mode, CloseWithoutContextStillEndsTheSession) {
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(Frame(), 1);
  window_.Draw_Handle = nullptr;
  EXPECT_EQ(vr_->Ctrl_Close(), 0);
  EXPECT_EQ(Headset_Sim_Session_Open(), 0);
  EXPECT_EQ(Delay_Loop.load(), 0);
  window_.Draw_Handle = gl_window_;
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(Frame(), 1);
}

// The runtime ending the session: the mode leaves the headset with one
// warning, closes and ends the host's headset loop.
TEST_F(Volume_Mode, TheRuntimeEndingTheSessionLeavesTheHeadset) {
  std::string why;
  ASSERT_TRUE(Headset_Sim_Script_Load("frame 2\nquit 1\n", &why)) << why;
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  Redraws().clear();
  for (int f = 0; f < 5 && vr_->Ctrl_Query() != 0; ++f) EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(vr_->Ctrl_Query(), 0) << "the mode left the headset";
  EXPECT_EQ(Said_Count(Level_Warning, "runtime ended the session: leaving VR"), 1);
  EXPECT_EQ(Headset_Sim_Session_Open(), 0);
  EXPECT_EQ(Cuda_Flag() & Volume_Mode_Vr_Bit, 0u);
  EXPECT_TRUE(Redrawn(vrtest::Headset_End_Bit));
}

// The "VR:" lines a script (or the mode's own opening and pages) runs while
// the session's workers read the words they change: the edit level with
// the brush it resets, the haptic strength and the hand. Under
// ThreadSanitizer a plain store of any of them is reported.
TEST_F(Volume_Mode, StateLinesWhileTheWorkersRun) {
  Group(1.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  const auto word = [this](const char* name) { return int(Shared_Load(Var<std::uint8_t>(name))); };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Line("VR: edit 1"), 1);
    ASSERT_EQ(Frame(), 1);
    EXPECT_EQ(word("$VR_EDIT"), 1);
    EXPECT_EQ(Shared_Load(Var<std::uint16_t>("$CUDA_EDIT_MODE")), 1) << "the basic tools' brush";
    EXPECT_EQ(word("$CUDA_EDIT_SHAPE"), 1);
    ASSERT_EQ(Line(round % 2 == 0 ? "VR: haptic 3" : "VR: haptic off"), 1);
    ASSERT_EQ(Line(round % 2 == 0 ? "VR: handedness left" : "VR: handedness right"), 1);
    ASSERT_EQ(Frame(), 1);
    EXPECT_EQ(word("$VR_HAPTIC"), round % 2 == 0 ? 3 : 0);
    EXPECT_EQ(word("$VR_HANDEDNESS"), round % 2 == 0 ? 1 : 0);
    ASSERT_EQ(Line("VR: edit 0"), 1);
    ASSERT_EQ(Frame(), 1);
    EXPECT_EQ(word("$VR_EDIT"), 0);
  }
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
}

TEST_F(Volume_Mode, ClosingOnAnotherFrameShowsItInTheWindow) {
  Group(1.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  Clear();
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
  EXPECT_FALSE(Dispatched(0x1020000)) << "the same frame: only stopped and freed";
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  Vorlan_2D_Volume other(nullptr, 0);
  Store<Vorlan_2D*>("$CUDA_GROUP", &other);
  Clear();
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
  EXPECT_TRUE(Dispatched(0x1020000));
  Store<Vorlan_2D*>("$CUDA_GROUP", group_);
}

// Every tenth frame the automatic rejection values follow the GPU time.
TEST_F(Volume_Mode, RegulationFollowsTheScriptedGpuTime) {
  const struct {
    double gpu;  // seconds
    float gli, grd;
    float want_gli, want_grd;
  } cases[] = {
      {0.020, 10, 10, 11, 11},
      {0.020, 12, 10, 12, 11},
      {0.003, 12, 10, 11, 10},
      {0.003, 5, 5, 5, 5},  // the manual values are the floor
      {656.0, 10, 10, 10, 10},  // a timer's first answer is no sample
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gpu);
    *Var<float>("$VOXEL_GLI_VAL") = c.gli;
    *Var<float>("$VOXEL_GRD_VAL") = c.grd;
    Headset_Sim_Set_Gpu_Time(c.gpu);
    ASSERT_EQ(vr_->Ctrl_Open(0), 1);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 1);
    EXPECT_EQ(Value("$VOXEL_GLI_VAL"), c.want_gli);
    EXPECT_EQ(Value("$VOXEL_GRD_VAL"), c.want_grd);
    const bool moved = c.want_gli != c.gli || c.want_grd != c.grd;
    EXPECT_EQ((*Var<std::uint8_t>("$VOXEL_REJECT") & 0x0C) != 0, moved);
    *Var<std::uint8_t>("$VOXEL_REJECT") = 0;
    ASSERT_EQ(vr_->Ctrl_Close(), 1);
  }
}

TEST_F(Volume_Mode, CameraAndMeasureWordsAndTheirStateLines) {
  int result = 0;
  EXPECT_EQ(Saved(&result), "");
  EXPECT_EQ(result, -1) << "all at their defaults";
  const struct {
    const char* line;
    const char* saved;  // a line of the state, "" for none
  } cases[] = {
      {"VR: camera room off", "VR: camera room off\n"},
      {"VR: camera room maybe", "VR: camera room off\n"},
      {"VR: camera room on", ""},
      {"VR: MEAsure OFF", "VR: measure off\n"},
      {"VR: measure on", ""},
      {"VR: camera fov 60", "VR: Camera FoV 60\n"},
      {"VR: camera fov 45", ""},
      {"VR: camera resolution 1536 2048", "VR: Camera resolution 1536 2048\n"},
      {"VR: camera res 800", "VR: Camera resolution 1536 2048\n"},  // one number: refused
      {"VR: camera resolution 1536 1024", ""},
      {"VR: camera name \"Shot\"", "VR: Camera name \"Shot\"\n"},
      {"VR: camera name VR_Camera", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    (void)Line(c.line);
    const std::string text = Saved(&result);
    if (c.saved[0] == '\0') {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(text, "");
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_NE(text.find(c.saved), std::string::npos) << text;
    }
  }
  // The state lines bring a setting back.
  (void)Line("VR: camera fov 60");
  const std::string fov = Saved(&result);
  (void)Line("VR: camera fov 45");
  for (std::size_t at = 0, end; (end = fov.find('\n', at)) != std::string::npos; at = end + 1)
    if (fov.compare(at, 3, "VR:") == 0) (void)Line(fov.substr(at, end - at));
  EXPECT_EQ(Saved(&result), fov);
  EXPECT_EQ(vr_->Script_Save(nullptr), 1);
  (void)Line("VR: camera fov 45");
  // Values that do not fit are refused whole.
  sink_.clear();
  (void)Line("VR: camera path \"" + std::string(260, 'd') + "\"");
  (void)Line("VR: camera name \"" + std::string(128, 'n') + "\"");
  EXPECT_EQ(Saved(&result), "");
  EXPECT_EQ(Said_Count(Level_Warning, "longer than"), 2);
  // A folder gets its '/' (the pictures' names are appended to it), which
  // must fit as well.
  (void)Line("VR: camera path \"" + std::string(259, 'd') + "\"");
  EXPECT_EQ(Said_Count(Level_Warning, "longer than"), 3);
  (void)Line("VR: camera path \"" + std::string(258, 'd') + "\"");
  EXPECT_NE(Saved(&result).find(std::string(258, 'd') + "/\""), std::string::npos);
}

TEST_F(Volume_Mode, HelpPrintsNineLines) {
  for (const std::vector<std::string>& words : {std::vector<std::string>{"help"}, std::vector<std::string>{"?"}}) {
    SCOPED_TRACE(words[0]);
    sink_.clear();
    EXPECT_EQ(Parse(words), 0);
    int lines = 0;
    for (const testkit::Message& m : sink_.messages()) lines += m.level == 6;
    EXPECT_EQ(lines, 9);
    EXPECT_TRUE(Said(6, "VR: camera resolution"));
  }
}

// A line of the mode's own words answers 1, so the host does not take it for
// a line nobody answered; the help and any other line go on to the
// sculpting mode, which shares the word. (The settings are left at their
// defaults: a resolution with one number is refused.)
TEST_F(Volume_Mode, ItsOwnLinesAnswerOneTheOthersGoOn) {
  const struct {
    std::vector<std::string> words;
    int answer;
  } cases[] = {
      {{"camera", "on"}, 1},         {{"camera", "fov", "45"}, 1}, {{"CAMera", "res", "640"}, 1},
      {{"camera", "room", "on"}, 1}, {{"measure", "on"}, 1},       {{"MEAsure", "ON"}, 1},
      {{"camera", "zoom"}, 0},       {{"camera"}, 0},              {{"measure", "maybe"}, 0},
      {{"mirror", "2"}, 0},          {{"help"}, 0},                {{"?"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : std::string()));
    EXPECT_EQ(Parse(c.words), c.answer);
  }
}

// Without the sculpting mode there are no menu, editing or mirror words:
// the mode says so and stays closed.
class Volume_Mode_Alone : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr("mode_vrrender", VORLAN_VR_VOLUME_BIN);
  }
};

TEST_F(Volume_Mode_Alone, NeedsTheSculptingMode) {
  EXPECT_EQ(vr_->Ctrl_Open(0), 0);
  EXPECT_TRUE(Said(Level_Error, "needs the Edit VR mode"));
  EXPECT_EQ(vr_->Ctrl_Query(), 0);
  EXPECT_EQ(Delay_Loop.load(), 0);
  EXPECT_EQ(Headset_Sim_Session_Open(), 0);
  EXPECT_EQ(Frame(), 1);
}

// The second build: the same mode under its own version.
class Volume_Mode_B : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    vr_name_ = "Volume VR";
    Start_Vr("mode_vrrender_b", VORLAN_VR_VOLUME_B_BIN, {}, {"mode_vrsculpt"});
  }
};

TEST_F(Volume_Mode_B, SameModeItsOwnVersion) {
  EXPECT_STREQ(vr_->Register(0), "Volume VR");
  EXPECT_STREQ(vr_->Version(), "1.0 Rev-3d  (Jan 15 2018)");
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(Headset_Sim_Frames(), 1);
  EXPECT_EQ(vr_->Ctrl_Close(), 1);
}

}  // namespace
