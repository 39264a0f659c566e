// The "DICOM Tree Controls" panel on the headless window layer: typing a pair
// into its field changes the edited choice only when the dictionary knows
// the attribute.
#include <gtest/gtest.h>

#include <string>

#include "core/model/database.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/dicomlib/dictionary.h"
#include "tests/plugins/class2d/selector_world.h"
#include "tests/plugins/plugin_harness.h"
#include "widgets/texts.h"
#include "widgets/tools.h"

namespace {

using selector_test::Saved;

constexpr int Width = 350;

Win_Result Panel_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) { return Win_Default_Proc(w, m, wp, lp); }

class Selector_Panel : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "SELECTOR_PANEL";
    cls.proc = Panel_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    Add(Category_System, "system_planar");
    Add(Category_Class_2D, "class_picker2d");
    Start();
    m_ = selector_test::Selector_Module();
    ASSERT_NE(m_, nullptr);
    int kind = 0;
    height_ = m_->Ctrl_Register(&kind);
    EXPECT_EQ(kind, 16);
    // No interface module: the kit's metrics, titles of 18 and 22.
    EXPECT_EQ(height_, 18 + 22 + 2 * BUT_DIM + 3 * SPACE + 1);
    window_ = Win_Create_Window("SELECTOR_PANEL", "panel", WS_POPUP | WS_VISIBLE, 0, 0, 0, Width, height_, nullptr, 0,
                                nullptr);
    ASSERT_NE(window_, nullptr);
    Pump();
    ASSERT_EQ(m_->Ctrl_Create(window_, Width, height_), 1);
    ASSERT_EQ(m_->Ctrl_Resize(window_, Width, height_), 1);
  }

  void TearDown() override {
    if (m_ != nullptr) (void)m_->Ctrl_Destroy();
    Win_Shutdown();
    Plugin_Test::TearDown();
  }

  void Pump() {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
  }

  // Moves the pointer to the logical point (x, y) of the panel.
  void Point_At(int x, int y) {
    ZCursor_X = x;
    ZCursor_Y = height_ - 1 - y;
    (void)m_->Ctrl_Motion(window_, 0, x, height_ - 1 - y);
  }
  // Over the middle of the text field, which sits one space above the bottom
  // of the box "Discriminate on:", two spaces from the left.
  void Point_At_Field() {
    const int field_y = 1 + SPACE + BUT_DIM + SPACE + SPACE;
    Point_At(2 * SPACE + 10, field_y + BUT_DIM / 2);
  }

  int Type(const std::string& keys) {
    int handled = 1;
    for (char c : keys) handled &= m_->Ctrl_Key(window_, static_cast<unsigned char>(c), 0, 0);
    return handled;
  }

  Module_Functions* m_ = nullptr;
  Win_Handle window_ = nullptr;
  int height_ = 0;
};

TEST_F(Selector_Panel, TypedPairIsTakenOnlyWhenTheDictionaryKnowsIt) {
  ASSERT_EQ(NEMA_db_Locate(0x0003, 0x0003), nullptr);
  ASSERT_NE(NEMA_db_Locate(0x0020, 0x0060), nullptr);
  ASSERT_EQ(m_->Ctrl_Open(1), 1);
  EXPECT_NE(m_->Ctrl_Query(), 0);
  EXPECT_TRUE(Said(4, " --- Entering DICOM Tree Controls (#2) ---"));
  ASSERT_EQ(m_->Ctrl_Show(), 1);
  EXPECT_EQ(m_->Ctrl_Draw(window_), 1);

  // Keys go elsewhere while the pointer is not on the field.
  Point_At(Width - 5, 3);
  EXPECT_EQ(m_->Ctrl_Key(window_, '1', 0, 0), 0);

  Point_At_Field();
  // The field holds "(0020,0010)"; an unknown pair is refused.
  EXPECT_EQ(Type(std::string(11, '\b') + "(0003,0003)\r"), 1);
  EXPECT_EQ(Saved(m_).first, -1);
  // The field shows the old pair again: five backspaces leave "(0020,".
  EXPECT_EQ(Type(std::string(5, '\b') + "0060)\r"), 1);
  const auto [result, text] = Saved(m_);
  EXPECT_EQ(result, 1);
  EXPECT_NE(text.find("selector: discriminate 2 0020 0060\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("discriminate 1 "), std::string::npos) << text;

  // Leaving the panel takes the keyboard from the field.
  EXPECT_EQ(m_->Ctrl_Leave(), 1);
  EXPECT_EQ(m_->Ctrl_Key(window_, '1', 0, 0), 0);
  EXPECT_EQ(m_->Ctrl_Close(), 1);
  EXPECT_EQ(m_->Ctrl_Query(), 0);
}

TEST_F(Selector_Panel, UpdateButtonRebuildsTheTreeWithTheTypedAttribute) {
  ASSERT_EQ(Line("2D: tree \"DICOM Tree\""), 1);
  ASSERT_NE(selector_test::Open("/data/a.dcm", selector_test::Record({{0x0008, 0x0060, DICOM_VR_CS, "CT"},
                                                                      {0x0010, 0x0020, DICOM_VR_LO, "P1"}})),
            nullptr);
  ASSERT_EQ(Database_2D_Tree_Generate(), 1);
  auto first_level = [this] {
    const Vorlan_2D* root = *Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
    return root != nullptr && root->Child_At(0) != nullptr ? std::string(root->Child_At(0)->Name_Get()) : "";
  };
  EXPECT_EQ(first_level(), "(0010,0020) = P1");

  ASSERT_EQ(m_->Ctrl_Open(0), 1);
  ASSERT_EQ(m_->Ctrl_Show(), 1);
  Point_At_Field();
  EXPECT_EQ(Type(std::string(11, '\b') + "(0008,0060)\r"), 1);
  // Typing alone does not rebuild.
  EXPECT_EQ(first_level(), "(0010,0020) = P1");

  Point_At(Width / 2, 1 + SPACE + BUT_DIM / 2);
  EXPECT_EQ(m_->Ctrl_Click(window_, Mouse_Flag_Down | Mouse_Flag_Left, Width / 2, 0), 1);
  EXPECT_EQ(first_level(), "(0008,0060) = CT");
}

TEST_F(Selector_Panel, OpeningAChoiceThatDoesNotExistIsRefused) {
  EXPECT_EQ(m_->Ctrl_Open(8), 0);
  EXPECT_EQ(m_->Ctrl_Open(-1), 0);
  EXPECT_EQ(m_->Ctrl_Query(), 0);
}

TEST_F(Selector_Panel, StatusNamesTheAttributeOrRefusesTooManyInstances) {
  Module_Functions* m = m_;
  EXPECT_EQ(m->Class_Status(nullptr, 0), 1);
  Texts texts;
  texts.W = 300;
  texts.H = 200;
  texts.Init(window_);
  EXPECT_EQ(m->Class_Status(&texts, 8), -1);
  ASSERT_NE(texts.Lines, nullptr);
  EXPECT_STREQ(texts.Lines[1], "\xF1\x05WARNING:\x02 To many instances");
  EXPECT_STREQ(texts.Lines[0], "\xF1\t Max = 8");

  texts.Cleanup();
  EXPECT_EQ(m->Class_Status(&texts, 0), 1);
  ASSERT_NE(texts.Lines, nullptr);
  EXPECT_STREQ(texts.Lines[2], "\xF1 Discriminate on:");
  EXPECT_STREQ(texts.Lines[1],
               "->   (\x01"
               "0010\x02,\x01"
               "0020\x02)");
  EXPECT_STREQ(texts.Lines[0], "->   = \xF2\x03Patient ID");
}

}  // namespace
