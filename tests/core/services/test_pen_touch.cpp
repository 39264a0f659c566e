/*
 * Drives the pen and touch code without a digitizer, by giving it a system table whose lookups
 * lead to fake functions. A test fills the fixture's Pen_Touch_Fake, sends a pointer or touch
 * message, and checks the return value, the state handed back through the out pointer and the
 * finger slots. Finger positions carry over from one message to the next, so the order of the
 * Touch calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/model/pen_touch.h"
#include "tests/testkit/capture_sink.h"

namespace {

// A scripted digitizer: the pointer and touch inputs of the next message.
struct Pen_Touch_Fake {
  std::uint32_t metric = DIGITIZER_READY;
  std::uint32_t type = POINTER_TYPE_PEN;
  Pointer_Pen_Info pen;
  std::uint32_t pointer_flags = 0;
  std::vector<Touch_Input> inputs;
  int registered = 0;
  // Names that Symbol answers with null, as a system without these functions would.
  std::vector<std::string> missing;
};
// The fakes are plain functions called through pointers and get no context, so they find the
// running test's script here. It must be set before one of them is called.
Pen_Touch_Fake* The_Fake = nullptr;

int Get_Type(std::uint32_t, std::uint32_t* type) {
  *type = The_Fake->type;
  return 1;
}
int Get_Info(std::uint32_t, Pointer_Info* info) {
  info->pointer_flags = The_Fake->pointer_flags;
  return 1;
}
int Get_Pen(std::uint32_t, Pointer_Pen_Info* info) {
  *info = The_Fake->pen;
  return 1;
}
int Register(Win_Handle, unsigned) { return ++The_Fake->registered; }
int Get_Touch(std::intptr_t, unsigned count, Touch_Input* inputs, int size) {
  // Answers 0 when the caller's idea of the structure size differs or it asks for more inputs than
  // were scripted, which also keeps the copy inside the vector.
  if (size != int(sizeof(Touch_Input)) || count > The_Fake->inputs.size()) return 0;
  std::memcpy(inputs, The_Fake->inputs.data(), count * sizeof(Touch_Input));
  return 1;
}
int Close_Touch(std::intptr_t) { return 1; }

std::uint32_t Metric() { return The_Fake->metric; }
int Module() { return 1; }
void* Symbol(const char* name) {
  // The missing names are checked first, because the table below is built once and shared by all
  // tests.
  for (const std::string& m : The_Fake->missing)
    if (m == name) return nullptr;
  static const std::map<std::string, void*> table = {
      {"GetPointerType", reinterpret_cast<void*>(&Get_Type)},
      {"GetPointerInfo", reinterpret_cast<void*>(&Get_Info)},
      {"GetPointerPenInfo", reinterpret_cast<void*>(&Get_Pen)},
      {"RegisterTouchWindow", reinterpret_cast<void*>(&Register)},
      {"GetTouchInputInfo", reinterpret_cast<void*>(&Get_Touch)},
      {"CloseTouchInputHandle", reinterpret_cast<void*>(&Close_Touch)},
  };
  auto it = table.find(name);
  return it != table.end() ? it->second : nullptr;
}
const Pointer_System Fake_System = {Metric, Module, Symbol};

class PenTouch : public ::testing::Test {
 protected:
  void SetUp() override {
    The_Fake = &fake_;
    Fct_Pointer_System_Set(&Fake_System);
  }
  void TearDown() override {
    // The fake system is taken out before the pointer is cleared, since its functions read
    // The_Fake without a null check.
    Fct_Pointer_System_Set(nullptr);
    The_Fake = nullptr;
  }
  // One touch message with these inputs (positions in pixels).
  int Touch(std::initializer_list<Touch_Input> inputs, void** out) {
    fake_.inputs = inputs;
    for (Touch_Input& t : fake_.inputs) {
      // Touch messages carry hundredths of a pixel, so a finger at pixel 12 is sent as 1200.
      t.x *= 100;
      t.y *= 100;
    }
    // The third argument is the number of inputs. The handle 77 is arbitrary, as the fakes ignore
    // it.
    return Fct_Pointer_Touch(nullptr, 0x240, std::uintptr_t(fake_.inputs.size()), 77, out);
  }
  static Touch_Input In(std::uint32_t id, int x, int y, std::uint32_t flags) { return Touch_Input{x, y, id, flags}; }

  Pen_Touch_Fake fake_;
  testkit::Capture_Sink sink_;
};

TEST_F(PenTouch, WithoutDigitizerEveryCallAnswersZero) {
  Fct_Pointer_System_Set(nullptr);
  void* out = nullptr;
  EXPECT_EQ(Fct_Pointer_Pen(nullptr, 0x245, 1, 0, &out), 0);
  EXPECT_EQ(Fct_Pointer_Touch(nullptr, 0x240, 2, 0, &out), 0);
  Fct_RegisterTouchWindow(nullptr);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(sink_.contains(4, "Looking touch input devices..."));
  EXPECT_TRUE(sink_.contains(4, "    System Metrics( DIGITIZER=00000000 )"));
  EXPECT_TRUE(sink_.contains(4, "    System does not support pen or touch."));
  // Three calls were made above, yet the search for devices may be reported only once: a failed
  // binding is remembered too and not tried again on each message.
  int bind_reports = 0;
  for (const auto& m : sink_.messages())
    if (m.text.find("Looking touch") != std::string::npos) ++bind_reports;
  EXPECT_EQ(bind_reports, 1);  // bound once
}

TEST_F(PenTouch, BindingReportsFoundAndMissingNames) {
  // The name is withdrawn after SetUp has installed the system and is still reported as missing,
  // so the functions are looked up on first use and not on installation.
  fake_.missing = {"GetPointerType"};
  Fct_RegisterTouchWindow(nullptr);
  // One missing pen function does not stop the touch window from being registered.
  EXPECT_EQ(fake_.registered, 1);
  EXPECT_TRUE(sink_.contains(4, "    -> Failed to register GetPointerType"));
  EXPECT_TRUE(sink_.contains(4, "    -> Found function:\x01 \"GetTouchInputInfo\""));
  void* out = nullptr;
  EXPECT_EQ(Fct_Pointer_Pen(nullptr, 0x245, 1, 0, &out), 0);  // needs the missing one
}

// Contact or pressure sets the tip state 0x11, while an inverted pen in contact gives 0x41 even at
// pressure 0. A hovering pen still returns 1, with state 0.
TEST_F(PenTouch, PenStates) {
  struct Case {
    std::uint32_t pointer_flags, pen_flags, pressure, state;
  } cases[] = {
      {0, 0, 0, 0},                                          // hovering
      {POINTER_FLAG_INCONTACT, 0, 300, 0x11},                // tip in contact
      {POINTER_FLAG_INCONTACT, PEN_FLAG_INVERTED, 0, 0x41},  // eraser end
      {0, 0, 12, 0x11},                                      // pressure alone counts
  };
  for (const Case& c : cases) {
    fake_.pointer_flags = c.pointer_flags;
    fake_.pen = Pointer_Pen_Info{c.pointer_flags, c.pen_flags, c.pressure};
    void* out = nullptr;
    // The position is taken from the last argument, with x = 123 in the low 16 bits and y = 456 in
    // the high ones; the fakes supply none.
    ASSERT_EQ(Fct_Pointer_Pen(nullptr, 0x245, 0x10005, (456 << 16) | 123, &out), 1);
    const auto* pen = static_cast<const Pen_State*>(out);
    EXPECT_EQ(pen->state, c.state);
    EXPECT_EQ(pen->x, 123u);
    EXPECT_EQ(pen->y, 456u);
    EXPECT_EQ(pen->pressure, c.pressure);
  }
  fake_.type = 2;  // a finger: not the pen's business
  void* out = nullptr;
  EXPECT_EQ(Fct_Pointer_Pen(nullptr, 0x245, 1, 0, &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST_F(PenTouch, TwoFingersMovingApartScaleByOneAndAHalf) {
  // Starts as a non-null value, so the check below proves that a call without a gesture clears it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(Touch({In(1, 100, 100, TOUCH_EVENT_DOWN | TOUCH_EVENT_PRIMARY)}, &out), 0);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(Touch({In(1, 100, 100, TOUCH_EVENT_MOVE | TOUCH_EVENT_PRIMARY), In(2, 200, 100, TOUCH_EVENT_DOWN)}, &out),
            1);  // a second finger down: nothing moved yet
  EXPECT_FLOAT_EQ(static_cast<const Touch_Gesture*>(out)->scale, 1.0f);
  // The fingers go from 100 to 150 pixels apart, hence 1.5. Their centre stays at (75 + 225) / 2 =
  // 150, so there is no shift, and their line stays level, so there is no rotation.
  ASSERT_EQ(Touch({In(1, 75, 100, TOUCH_EVENT_MOVE | TOUCH_EVENT_PRIMARY), In(2, 225, 100, TOUCH_EVENT_MOVE)}, &out),
            1);
  const auto* g = static_cast<const Touch_Gesture*>(out);
  EXPECT_FLOAT_EQ(g->scale, 1.5f);
  EXPECT_FLOAT_EQ(g->rotation, 0.0f);
  EXPECT_FLOAT_EQ(g->centre_x, 150.0f);
  EXPECT_FLOAT_EQ(g->centre_y, 100.0f);
  EXPECT_FLOAT_EQ(g->shift_x, 0.0f);
  EXPECT_FLOAT_EQ(g->ratio_h, 1.5f);
  EXPECT_FLOAT_EQ(g->ratio_v, 1.0f);  // no vertical extent before: no stretch measured
}

// Both fingers land on the same point, so the next move has a previous distance of 0 and no scale
// can be formed from 20 / 0. The call must answer 0 and hand nothing back.
TEST_F(PenTouch, ZeroPreviousDistanceIsNoGesture) {
  void* out = nullptr;
  (void)Touch({In(1, 50, 50, TOUCH_EVENT_DOWN | TOUCH_EVENT_PRIMARY), In(2, 50, 50, TOUCH_EVENT_DOWN)}, &out);
  out = nullptr;
  EXPECT_EQ(Touch({In(1, 40, 50, TOUCH_EVENT_MOVE | TOUCH_EVENT_PRIMARY), In(2, 60, 50, TOUCH_EVENT_MOVE)}, &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST_F(PenTouch, OneFingerAndLiftingTheSecond) {
  void* out = nullptr;
  (void)Touch({In(1, 10, 10, TOUCH_EVENT_DOWN | TOUCH_EVENT_PRIMARY), In(2, 30, 10, TOUCH_EVENT_DOWN)}, &out);
  EXPECT_EQ(Touch({In(1, 12, 10, TOUCH_EVENT_MOVE | TOUCH_EVENT_PRIMARY)}, &out), 0);  // one input
  // A single input makes no gesture, but its slot is still updated: the old 1000 moves to prev_x
  // and 1200 becomes current. Slots keep hundredths of a pixel.
  EXPECT_EQ(Fct_Pointer_Touch_Slot(0)->cur_x, 1200);
  EXPECT_EQ(Fct_Pointer_Touch_Slot(0)->prev_x, 1000);
  EXPECT_EQ(Fct_Pointer_Touch_Slot(0)->state, 2);
  // The lifted finger frees its slot, and the message that lifts it makes no gesture although it
  // carries two inputs.
  EXPECT_EQ(Touch({In(1, 12, 10, TOUCH_EVENT_MOVE | TOUCH_EVENT_PRIMARY), In(2, 30, 10, TOUCH_EVENT_UP)}, &out), 0);
  EXPECT_EQ(Fct_Pointer_Touch_Slot(1)->state, 0);
  EXPECT_EQ(Touch({In(1, 14, 10, TOUCH_EVENT_MOVE | TOUCH_EVENT_PRIMARY)}, &out), 0);
  (void)Touch({In(1, 14, 10, TOUCH_EVENT_UP | TOUCH_EVENT_PRIMARY)}, &out);
  EXPECT_EQ(Fct_Pointer_Touch_Slot(0)->state, 0);
}

}  // namespace
