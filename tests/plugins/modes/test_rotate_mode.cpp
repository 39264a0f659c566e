// The rotate mode on a headless panel beside the GPU module, its pipeline
// words recorded: the "Rotate: matrix" line and the state script's block,
// the quarter-turn buttons wrapping past a half turn, and "Apply
// transformation", which turns the GPU volume and records the turn only
// when the volume was really turned.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/view/vorlan_window.h"
#include "platform/device/device_runtime.h"
#include "support/utilcore/matrix4x4.h"
#include "tests/plugins/modes/mode_world.h"
#include "tests/plugins/panel_harness.h"

namespace {

// Row_Button and Apply derive their click positions from this width, so it must be the one the
// panel is opened with.
constexpr int Rotate_Mode_Width = 350;
using plugin_test::Press_Left;

// Captures what Script_Save writes by giving it a temporary file, rewinding it and reading it
// back; the module's return code goes out through result. Closing the file also deletes it.
std::string Saved(Module_Functions* m, int* result) {
  std::FILE* f = std::tmpfile();
  *result = m->Script_Save(f);
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
  std::fclose(f);
  return text;
}

// Fixture that owns the one window the modules see and drives the open panel by clicks at computed
// positions. The tests then compare the module's matrices and the recorded codes.
class Rotate_Mode : public modetest::Mode_World {
 protected:
  void SetUp() override {
    Mode_World::SetUp();
    plugin_test::Headless_Main({"PANEL TEST MAIN", "MODE"});
    // A fatal assertion inside a helper only returns from that helper, so set-up has to check for
    // it and stop by itself.
    if (HasFatalFailure()) return;
    for (const char* m : {"system_ui", "system_pointer", "system_viewport"}) Add(Category_System, m);
    Start_Modes({"mode_spin"});
    if (HasFatalFailure()) return;
    spin_ = Mode("Rotate");
    ASSERT_NE(spin_, nullptr);
    window_.Class_A_Set(WINDOW_MODE_3D);
    // The module table holds a bare pointer to a member of this fixture, so TearDown empties the
    // slot before the window is destroyed.
    Var<Vorlan_Window*>("$WINDOW_PT")[0] = &window_;
    *Var<std::int32_t>("$WINDOW_NB") = 1;
    panel_ = plugin_test::Open_Panel(spin_, "MODE", Rotate_Mode_Width, 300, &height_);
    ASSERT_NE(panel_, nullptr);
    s_ = int(*Var<std::uint16_t>("$INTERFACE_SPACE_DIM"));
    border_ = int(*Var<std::uint16_t>("$INTERFACE_BORDER_DIM"));
    b_big_ = int(*Var<std::uint16_t>("$INTERFACE_BUTTON_DIM_BIG"));
    b_sml_ = int(*Var<std::uint16_t>("$INTERFACE_BUTTON_DIM_SML"));
    v_mid_ = int(*Var<std::uint16_t>("$INTERFACE_VAL_DIM_MID"));
    cumul_ = Var<Matrix_4x4>("$ROTATE_MAT_CUMUL");
    ASSERT_NE(cumul_, nullptr);
    // Drops whatever was recorded while the modules started and the panel opened, so each test
    // sees only its own codes.
    Clear();
  }
  // The order matters: the panel closes first, then the volume's buffers are freed and the window
  // slot emptied while the variables can still be looked up, and only then does the base class
  // tear down.
  void TearDown() override {
    if (spin_ != nullptr) (void)spin_->Ctrl_Close();
    for (const char* name : {"$CUDA_CAR_GLI", "$CUDA_CAR_TAG"})
      if (void** p = Var<void*>(name); p != nullptr && *p != nullptr) {
        (void)cudaFree(*p);
        *p = nullptr;
      }
    if (Vorlan_Window** list = Var<Vorlan_Window*>("$WINDOW_PT")) list[0] = nullptr;
    Mode_World::TearDown();
    plugin_test::Headless_End();
  }

  // Places the cursor, presses, then sends a second call with button 0 at the same point. The
  // press's result is returned, the second one's is dropped.
  int Click(int x, int y) {
    plugin_test::Panel_Cursor(panel_, height_, x, y);
    const int r = spin_->Ctrl_Click(panel_, Press_Left, x, y);
    (void)spin_->Ctrl_Click(panel_, 0, x, y);
    return r;
  }
  int Apply() { return Click(Rotate_Mode_Width / 2, 1 + s_ + b_big_ / 2); }
  // Button i of the bottom row: "X + 90", "Y + 90", "Z + 90", "Reset".
  int Row_Button(int i) {
    // Four equal buttons with one-pixel gaps share the row. With s_ = 5, row_w is 338 and part is
    // 335 / 4 = 83, so button 2 is clicked at x = 6 + 2 * 84 + 41 = 215.
    const int row_x = 1 + s_, row_w = Rotate_Mode_Width - 2 - 2 * s_, part = (row_w - 3) / 4;
    const int y = 1 + s_ + b_big_ + s_ + 3 * (v_mid_ + border_) + b_sml_ / 2;
    return Click(row_x + i * (part + 1) + part / 2, y);
  }
  // The variable holds a pointer to the 16 floats; they are copied so that a later click can't
  // change a result already taken.
  std::vector<float> Flt() {
    const float* f = *Var<float*>("$ROTATE_FLT_MATRIX");
    return std::vector<float>(f, f + 16);
  }
  static std::vector<float> Floats(const Matrix_4x4& m) {
    std::vector<float> v(16);
    (void)m.to_float(v.data());
    return v;
  }
  // A GPU volume of nx x ny x 1 with grey levels 0, 1, 2 ... and labels 1.
  void Volume(std::uint16_t nx, std::uint16_t ny) {
    // Sizes and buffers are set together: 4 x 2 gives 8 floats (32 bytes) and 8 label bytes.
    // TearDown frees whatever the two pointers hold by then.
    std::uint16_t* res = *Var<std::uint16_t*>("$CUDA_CAR_RES");
    res[0] = nx, res[1] = ny, res[2] = 1;
    std::vector<float> grey(std::size_t(nx) * ny);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = float(i);
    std::vector<std::uint8_t> tags(grey.size(), 1);
    float** gli = Var<float*>("$CUDA_CAR_GLI");
    std::uint8_t** tag = Var<std::uint8_t*>("$CUDA_CAR_TAG");
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(gli), grey.size() * 4), cudaSuccess);
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(tag), tags.size()), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(*gli, grey.data(), grey.size() * 4, cudaMemcpyHostToDevice), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(*tag, tags.data(), tags.size(), cudaMemcpyHostToDevice), cudaSuccess);
  }

  Module_Functions* spin_ = nullptr;
  Win_Handle panel_ = nullptr;
  int height_ = 0, s_ = 0, border_ = 0, b_big_ = 0, b_sml_ = 0, v_mid_ = 0;
  Matrix_4x4* cumul_ = nullptr;
  Vorlan_Window window_;
};

TEST_F(Rotate_Mode, MatrixLineAndStateScript) {
  EXPECT_EQ(height_, 2 * border_ + 3 * (v_mid_ + s_) + int(*Var<std::uint16_t>("$INTERFACE_TITLE_DIM_BIG")) +
                         b_big_ + b_sml_ + 2);
  int saved = 0;
  EXPECT_EQ(Saved(spin_, &saved), "");
  EXPECT_EQ(saved, -1) << "the identity leaves nothing to save";

  // The keyword is followed by 16 values, row by row: element [r][c] is word 1 + 4 * r + c, so 2.5
  // at word 13 lands in [3][0].
  std::vector<std::string> words = {"matrix", "0", "1", "0", "0", "-1", "0", "0", "0",
                                    "0",      "0", "1", "0", "2.5", "0", "0", "1"};
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  EXPECT_EQ(spin_->Script_Parse(int(args.size()), args.data()), 1);
  EXPECT_EQ((*cumul_)[0][1], 1.0);
  EXPECT_EQ((*cumul_)[3][0], 2.5);
  EXPECT_EQ(Saved(spin_, &saved),
            "; --- Rotation matrix ---\n; Rotate: matrix a11 ... a44 \n"
            "Rotate: matrix 0.0000 1.0000 0.0000 0.0000  -1.0000 0.0000 0.0000 0.0000  0.0000 0.0000 1.0000 0.0000  "
            "2.5000 0.0000 0.0000 1.0000\n\n");
  EXPECT_EQ(saved, 1);
  // With no file the call only answers whether there is something to save.
  EXPECT_EQ(spin_->Script_Save(nullptr), 1);
  EXPECT_TRUE(Codes().empty()) << "the line does not resample";

  // A short line is refused and changes nothing; help and other words are not taken.
  const Matrix_4x4 before = *cumul_;
  // Five words are the keyword and only 4 of the 16 values.
  EXPECT_EQ(spin_->Script_Parse(5, args.data()), 0);
  EXPECT_TRUE(*cumul_ == before);
  std::string help = "help", other = "turn";
  char* one[] = {help.data()};
  EXPECT_EQ(spin_->Script_Parse(1, one), 0);
  one[0] = other.data();
  EXPECT_EQ(spin_->Script_Parse(1, one), 0);
  EXPECT_EQ(spin_->Script_Parse(0, nullptr), 0);
}

TEST_F(Rotate_Mode, QuarterTurnsWrapPastAHalfTurn) {
  Matrix_4x4 expect;
  // Each pass clicks once more without a reset, so the angle builds up: 90, 180, then 270, which
  // must show as -90.
  for (double degrees : {90.0, 180.0, -90.0}) {
    (void)Row_Button(1);
    expect.init();
    (void)expect.rot_y(float(degrees) * 0.017453292f, COMBINE_POST);
    const std::vector<float> got = Flt(), want = Floats(expect);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << degrees << " " << i;
  }
  (void)Row_Button(3);
  EXPECT_EQ(Flt(), Floats(Matrix_4x4())) << "Reset";
}

TEST_F(Rotate_Mode, ApplyRecordsOnlyATurnThatHappened) {
  // No GPU volume: the resampling refuses, the saved turn stays the
  // identity, the angles go back to 0 and the rebuild is still asked for.
  Group(1.0f, 0.0f, 0.0f, 255.0f);
  (void)Row_Button(2);
  // The click counts as handled even though nothing could be resampled.
  EXPECT_EQ(Apply(), 1);
  EXPECT_TRUE(*cumul_ == Matrix_4x4());
  EXPECT_EQ(Flt(), Floats(Matrix_4x4()));
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{0x410311CC}));

  // With a volume the quarter turn about z happens and is recorded.
  Volume(4, 2);
  // Forgets the code from the first Apply, so the check below counts the second one alone.
  Clear();
  (void)Row_Button(2);
  EXPECT_EQ(Apply(), 1);
  const std::uint16_t* res = *Var<std::uint16_t*>("$CUDA_CAR_RES");
  // A quarter turn about z swaps the first two sizes: 4 x 2 becomes 2 x 4.
  EXPECT_EQ(res[0], 2);
  EXPECT_EQ(res[1], 4);
  Matrix_4x4 z;
  (void)z.rot_z(1.5707964f, COMBINE_POST);
  EXPECT_EQ(Floats(*cumul_), Floats(z));
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{0x410311CC}));
  int saved = 0;
  // The float 1.5707964 lies just above a quarter turn, so its cosine is a tiny negative number
  // and prints as -0.0000.
  EXPECT_NE(Saved(spin_, &saved).find("Rotate: matrix -0.0000 1.0000 0.0000 0.0000  -1.0000 -0.0000"),
            std::string::npos);
}

}  // namespace
