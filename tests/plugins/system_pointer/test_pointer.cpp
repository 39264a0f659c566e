// The mouse module: identity and variables, activation of another window,
// the rubber band with and without Ctrl, pinch zoom limits, windows that
// show one child, and the frame count on update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/model/pen_touch.h"
#include "pointer_world.h"

namespace {

using pointer_test::Pointer_Test;

TEST_F(Pointer_Test, IdentityAndItsOwnVariables) {
  EXPECT_STREQ(m_->Sort(), "00 First");
  EXPECT_STREQ(m_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_EQ(m_->Update_Register(), 0x140700u);
  char** names = nullptr;
  ASSERT_EQ(m_->Variable_Register(&names), 12);
  const char* expected[] = {"$DRAG_FLAG",  "$DRAG_WND",  "$FRAME_OVR", "$FRAME_CUR",   "$FRAME_TOTAL", "$FRAME_LIST",
                            "$MOUSE_WND",  "$MOUSE_INF", "$MOUSE_FRM", "$FCT_REDRAW",  "$FLAG_UPDATE", "$FLAG_REDRAW"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_STREQ(names[i], expected[i]);
    // The registry hands out this module's storage, so nobody else owns them.
    EXPECT_EQ(Var(expected[i]), m_->Variable_Get(expected[i], nullptr, nullptr, nullptr)) << expected[i];
  }
  Var_Type type = 0;
  (void)m_->Variable_Get("$FLAG_UPDATE", nullptr, &type, nullptr);
  EXPECT_EQ(type, Var_Unsigned | Var_Long);
  (void)m_->Variable_Get("$FRAME_LIST", nullptr, &type, nullptr);
  EXPECT_EQ(type, 0xC042);
  Vorlan_2D** cur = *Var<Vorlan_2D**>("$FRAME_CUR");
  ASSERT_NE(cur, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(cur[i], nullptr);
}

TEST_F(Pointer_Test, APressInAnotherWindowOnlyActivatesIt) {
  EXPECT_EQ(Click(W(1), 0x12, 50, 50), 1);
  EXPECT_EQ(*Var<Vorlan_Window*>("$WINDOW_CUR"), W(1));
  EXPECT_EQ(*Var<Vorlan_Window*>("$WINDOW_OVR"), W(1));
  EXPECT_EQ(*Var<std::uint8_t>("$DRAG_FLAG"), 0);
  // The next press on empty space is the mode's and starts a rubber band.
  EXPECT_EQ(Click(W(1), 0x12, 50, 50), 0);
  EXPECT_EQ(*Var<std::uint8_t>("$DRAG_FLAG"), 1);
  // Events without a window are never the module's.
  EXPECT_EQ(m_->Ima_Click(nullptr, nullptr, 0x12, 1, 1), 0);
}

TEST_F(Pointer_Test, RubberBandReplacesOrWithCtrlAddsToTheSelection) {
  for (bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "with Ctrl" : "without Ctrl");
    Vorlan_2D_Frame* a = Frame(100, 10, 140, 40);
    Vorlan_2D_Frame* b = Frame(10, 10, 30, 30);
    a->Flag_Set_On(FLAG_MODE_SELF, W(0), FLAG_SELECTED);
    // Window (5, 95) is plane (5, 5); the band ends at window (35, 65).
    ASSERT_EQ(Click(W(0), 0x12, 5, 95), 0);
    EXPECT_EQ(Motion(W(0), 0x11, 35, 65), 1);
    const Region_2D band = *Var<Region_2D>("$DRAG_WND");
    EXPECT_EQ(band, Region_2D(SPACE_WINDOW, 5, 65, 35, 95));
    if (ctrl) Ctrl(true);
    EXPECT_EQ(Click(W(0), 0, 35, 65), 1);
    if (ctrl) Ctrl(false);
    EXPECT_EQ(*Var<std::uint8_t>("$DRAG_FLAG"), 0);
    EXPECT_TRUE(Selected(b, W(0)));
    EXPECT_EQ(Selected(a, W(0)), ctrl);
    EXPECT_FALSE(Selected(b, W(1)));  // only this window's selection changes
    root_->Child_Delete();
  }
}

TEST_F(Pointer_Test, CtrlPansTheWindowUntilItIsReleased) {
  W(0)->Scroll_H.Value = 10.0f;
  W(0)->Scroll_V.Value = 20.0f;
  W(0)->Scroll_V.Flags = 0x20;  // the vertical scroll bar is hidden
  EXPECT_EQ(m_->Ima_Key(W(0)->Draw_Handle, W(0), 'a', 50, 50), 0);  // no Ctrl: nothing to start
  Ctrl(true);
  EXPECT_EQ(m_->Ima_Key(W(0)->Draw_Handle, W(0), 'a', 50, 50), 1);
  EXPECT_EQ(Motion(W(0), 0, 40, 65), 1);
  EXPECT_FLOAT_EQ(W(0)->Scroll_H.Value, 20.0f);  // start x - x + start value
  EXPECT_FLOAT_EQ(W(0)->Scroll_V.Value, 20.0f);
  Ctrl(false);
  EXPECT_EQ(Motion(W(0), 0, 10, 65), 0);
  EXPECT_FLOAT_EQ(W(0)->Scroll_H.Value, 20.0f);
}

TEST_F(Pointer_Test, MotionFindsTheFrameUnderThePointer) {
  Vorlan_2D_Frame* f = Frame(10, 10, 30, 30);
  EXPECT_EQ(Motion(W(0), 0, 20, 80), 0);  // plane (20, 20)
  EXPECT_EQ(*Var<Vorlan_2D*>("$FRAME_OVR"), f);
  EXPECT_FLOAT_EQ(Var<Point_2D>("$MOUSE_WND")->x, 20.0f);
  EXPECT_FLOAT_EQ(Var<Point_2D>("$MOUSE_INF")->y, 20.0f);
  EXPECT_EQ(Motion(W(0), 0, 60, 80), 0);
  EXPECT_EQ(*Var<Vorlan_2D*>("$FRAME_OVR"), nullptr);
  // A press on a frame starts no rubber band: the first one makes the frame
  // current (the database takes it); a press on the current frame is left
  // to the mode, and the drag that follows moves nothing of the module's.
  (void)Motion(W(0), 0, 20, 80);
  ASSERT_EQ(*Var<Vorlan_2D*>("$FRAME_OVR"), f);
  EXPECT_EQ(Click(W(0), 0x12, 20, 80), 1);
  EXPECT_EQ(*Var<std::uint8_t>("$DRAG_FLAG"), 0);
  EXPECT_EQ(Click(W(0), 0, 20, 80), 0);
  (void)Motion(W(0), 0, 20, 80);
  EXPECT_EQ(Click(W(0), 0x12, 20, 80), 0);
  EXPECT_EQ(*Var<std::uint8_t>("$DRAG_FLAG"), 0);
  const Region_2D before = *Var<Region_2D>("$DRAG_WND");
  (void)Motion(W(0), 0x11, 25, 70);
  EXPECT_EQ(*Var<std::uint8_t>("$DRAG_FLAG"), 0);
  EXPECT_EQ(*Var<Region_2D>("$DRAG_WND"), before);
}

TEST_F(Pointer_Test, PinchZoomStopsAtItsLimits) {
  Vorlan_2D_Frame* f = Frame(10, 10, 30, 30);
  f->Flag_Set_On(FLAG_MODE_SELF, W(0), FLAG_SELECTED);
  struct Case {
    float scale;
    float zoom;
  } cases[] = {{2.0f, 2.0f}, {1000.0f, 40.0f}, {1e-6f, 0.05f}, {std::nanf(""), 1.0f}, {-2.0f, 1.0f}};
  for (const Case& c : cases) {
    f->Zoom[0][WINDOW_MODE_ALL] = 1.0f;
    Touch_Gesture g;
    g.scale = c.scale;
    EXPECT_EQ(m_->Ima_Gesture(W(0)->Draw_Handle, W(0), 1, &g), 1);
    EXPECT_FLOAT_EQ(f->Zoom[0][WINDOW_MODE_ALL], c.zoom) << c.scale;
  }
}

TEST_F(Pointer_Test, AWindowShowingOneChildLeavesClicksAndWheelToTheMode) {
  W(0)->Class_A_Set(WINDOW_MODE_ONE);
  EXPECT_EQ(Click(W(0), 0x12, 5, 95), 0);
  EXPECT_EQ(*Var<std::uint8_t>("$DRAG_FLAG"), 0);
  EXPECT_EQ(Click(W(0), 0, 5, 95), 0);
  EXPECT_EQ(m_->Ima_Scroll(W(0)->Draw_Handle, W(0), 1, 5, 95), 0);
}

TEST_F(Pointer_Test, FrameCountOnUpdate) {
  W(1)->Class_A_Set(WINDOW_MODE_ONE);
  EXPECT_EQ(m_->Update_A(0x402), 1);
  EXPECT_EQ(*Var<std::uint32_t>("$FRAME_TOTAL"), 0u);
  EXPECT_EQ(W(1)->Class_A_Get(), WINDOW_MODE_ALL);  // nothing left to show alone
  (void)Frame(10, 10, 30, 30);
  (void)Frame(40, 10, 60, 30);
  EXPECT_EQ(m_->Update_A(0x402), 1);
  ASSERT_EQ(*Var<std::uint32_t>("$FRAME_TOTAL"), 2u);
  const std::uint32_t* list = *Var<std::uint32_t*>("$FRAME_LIST");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], 1u);
  EXPECT_EQ(list[1], 2u);
  *Var<Vorlan_Window*>("$WINDOW_CUR") = nullptr;
  EXPECT_EQ(m_->Update_A(0x402), 0);
}

}  // namespace
