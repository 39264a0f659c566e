// The graph mode drawn in a headless window over a fake 2D tree: a class
// picture on the face of its class's boxes, the hover form following the
// cursor, and the XOR lines of a connector drag that leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "panels/toolbox/db_graph.h"
#include "panels/toolbox/tool_db_class.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/images.h"
#include "tests/core/model/tree_fixture.h"
#include "tests/testkit/temp_dir.h"
#include "tests/widgets/tools_fixture.h"

namespace {

constexpr int S = 4, V = 16, B = 20;
constexpr int Width = 1400, Height = 400;
constexpr std::uint32_t Yellow = Tools_Rgb(255, 255, 0);
constexpr std::uint32_t Green = Tools_Rgb(0, 200, 0);

// The icon folder is fixed at the first read: one installation folder for
// the program, holding a plain green picture for the class "Series".
const testkit::Temp_Dir& Install() {
  static testkit::Temp_Dir dir;
  static const bool made = [] {
    std::filesystem::create_directories(dir.path() / "Icons");
    std::vector<std::uint8_t> pixels(12 * 12 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = 0;        // blue
      pixels[i + 1] = 200;  // green
      pixels[i + 2] = 0;    // red
      pixels[i + 3] = 255;
    }
    IGB_data image;
    image.width = 12;
    image.height = 12;
    image.bytes_per_pixel = 4;
    image.pixels = pixels.data();
    const std::string path = dir.dir() + "Icons/class Series.tga";
    return Inst_Path_Set(dir.dir().c_str()) == 1 && TGA_Write_Image(path.c_str(), &image, 1) != 0;
  }();
  EXPECT_TRUE(made);
  return dir;
}

class Drawn_Graph : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)Install();
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "GRAPH_PANEL";
    cls.proc = wtest::Panel_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    win = Win_Create_Window("GRAPH_PANEL", "graph", WS_POPUP | WS_VISIBLE, 0, 0, 0, Width, Height, nullptr, 0,
                            nullptr);
    ASSERT_NE(win, nullptr);
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
    canvas = Win_Canvas(win);
    ASSERT_NE(canvas, nullptr);

    Access_Create();
    env.Set_Root(tree.root);
    env.Set_Current(env.Window(0));
    for (auto* se : tree.series) ASSERT_EQ(se->Title_Set("Series"), 1);
    area.X = 0;
    area.Y = 0;
    area.W = Width;
    area.H = Height;
    area.Border = 2;
    area.Set_Color(200, 200, 200);
    area.Window = win;
    ASSERT_EQ(panel.Resize(area, S, V, B), 1);
    panel.Update(DB_UPDATE_REBUILD);
    panel.Draw();
  }
  void TearDown() override {
    DB_Graph_Drag_Cancel();
    Access_Cleanup();
    Win_Shutdown();
  }

  std::uint32_t Pixel(int x, int y) const { return Canvas_Get_Pixel(canvas, x, Height - 1 - y); }
  int Count_In_Box(const DB_List& item, const std::function<bool(std::uint32_t)>& test) const {
    const int x = Left(item), y = Bottom(item);
    int n = 0;
    for (int j = y + 3; j < y + DB_GRAPH_BOX_H - 3; ++j)
      for (int i = x + 3; i < x + DB_GRAPH_BOX_W - 3; ++i) n += test(Pixel(i, j)) ? 1 : 0;
    return n;
  }
  int Left(const DB_List& item) const { return panel.view.x + S - panel.view.pos_h + DB_GRAPH_COLUMN * item.level; }
  int Bottom(const DB_List& item) const { return panel.view.Top() - DB_GRAPH_ROW * item.row - DB_GRAPH_ROW; }
  const DB_List& Item(const Vorlan_2D* object) const {
    for (int i = 0; i < panel.list_nb; ++i)
      if (panel.list_pt[i].object == object) return panel.list_pt[i];
    return panel.list_pt[0];
  }
  static bool Reddish(std::uint32_t c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return r > 180 && g < 150 && b < 150;
  }

  Win_Handle win = nullptr;
  Canvas* canvas = nullptr;
  coretest::Model_Env env;
  coretest::Tree tree{1, 2, 2};
  Boxs area;
  Tool_DB_Class panel{0x12};
};

TEST_F(Drawn_Graph, ClassPicturesFaceTheirBoxesAndTheHoverFormFollowsTheCursor) {
  const DB_List& series = Item(tree.series[0]);
  const DB_List& frame = Item(tree.frames[0]);
  auto green = [](std::uint32_t c) { return c == Green; };
  EXPECT_GT(Count_In_Box(series, green), 50);
  EXPECT_EQ(Count_In_Box(frame, green), 0);  // no picture for its class: plain
  EXPECT_EQ(Count_In_Box(series, Reddish), 0);

  // Over the series' box: its hover form; then over empty space: normal.
  const int x = Left(series) + 60, y = Bottom(series) + 10;
  EXPECT_EQ(panel.Motion(0, x, y), 1);
  EXPECT_GT(Count_In_Box(series, Reddish), 1000);
  EXPECT_GT(Count_In_Box(series, green), 50);  // the picture stays on the face
  EXPECT_EQ(Count_In_Box(frame, Reddish), 0);
  EXPECT_EQ(panel.Motion(0, Left(frame) + 60, Bottom(frame) + 10), 1);
  EXPECT_EQ(Count_In_Box(series, Reddish), 0);
  EXPECT_GT(Count_In_Box(frame, Reddish), 1000);
  panel.Leave();
  EXPECT_EQ(Count_In_Box(frame, Reddish), 0);
}

TEST_F(Drawn_Graph, DragLinesFollowTheCursorAndLeaveNothingBehind) {
  const DB_List& frame = Item(tree.frames[1]);
  const int cx = Left(frame), cy = Bottom(frame) + 20;
  // A press on the in-connector makes the frame a source: yellow.
  EXPECT_EQ(panel.Click(0x12, cx, cy, 0), 1);
  ASSERT_EQ(DB_Graph_Drag_Count(), 1);
  EXPECT_EQ(Pixel(cx, cy), Yellow);

  // A line from the connector to the cursor, straight down; then to the
  // left, the first line erased.
  const int down_y = cy - 60, left_x = cx - 100;
  const std::uint32_t on_first = Pixel(cx, cy - 5), on_second = Pixel(cx - 50, cy);
  EXPECT_EQ(panel.Motion(0x11, cx, down_y), 1);
  EXPECT_NE(Pixel(cx, cy - 5), on_first);
  EXPECT_EQ(panel.Motion(0x11, left_x, cy), 1);
  EXPECT_EQ(Pixel(cx, cy - 5), on_first);
  EXPECT_NE(Pixel(cx - 50, cy), on_second);

  // Released over empty space: nothing moves, the line goes and the
  // connector is plain again.
  Vorlan_2D* parent = tree.frames[1]->Parent_Get_Pt();
  EXPECT_EQ(panel.Click(0x10, left_x, cy, 0), 1);
  EXPECT_EQ(DB_Graph_Drag_Count(), 0);
  EXPECT_EQ(tree.frames[1]->Parent_Get_Pt(), parent);
  EXPECT_EQ(Pixel(cx - 50, cy), on_second);
  EXPECT_NE(Pixel(cx, cy), Yellow);
}

}  // namespace
