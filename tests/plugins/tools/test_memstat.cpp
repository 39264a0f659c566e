// The memory tool: "Memory: clear" frees images, undo and geometry in that
// order and asks before the meshes go; the gauges are drawn without a device
// (a device total of 0); its two variables are answered by whole name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/geometry/tree_3d.h"
#include "core/model/critical_region.h"
#include "core/model/data_buffer.h"
#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/tree_2d.h"
#include "core/model/undo_ring.h"
#include "tests/plugins/tools/tool_world.h"

namespace {

constexpr int Memstat_Width = 300;

class Memstat : public tool_test::Tool_World {
 protected:
  void SetUp() override {
    Tool_World::SetUp();
    if (HasFatalFailure()) return;
    tool_ = Find(Category_Tool, "Memory Manager");
    ASSERT_NE(tool_, nullptr);
    Undo_Create();
    ASSERT_EQ(Undo_Resize(), 1);
    saved_root_ = Model_2D_Store().root;
    Model_2D_Store().root = &root_;
    ASSERT_EQ(root_.Child_Add(child_), 1);
    Flag_Trace = 4;
  }
  void TearDown() override {
    Flag_Trace = 0;
    Model_2D_Store().root = saved_root_;
    if (tool_ != nullptr) (void)tool_->Ctrl_Destroy();
    (void)Undo_Reset();
    Tool_World::TearDown();
  }
  static Vorlan_Buffer* Buffer(std::uint16_t priority, std::uint32_t bytes) {
    auto* b = new Vorlan_Buffer(priority);
    (void)b->Data_New(bytes);
    return b;
  }
  // A surface made from labels, listed as the scene lists them.
  void Add_Tag_File() {
    auto* files = static_cast<Vorlan_3D_File**>(std::calloc(1, sizeof(Vorlan_3D_File*)));
    files[0] = new Vorlan_3D_File("surface.byu", 0, nullptr);
    *Var<Vorlan_3D_File**>("$DB_3D_TAG_PT") = files;
    *Var<std::uint32_t>("$DB_3D_TAG_NB") = 1;
  }
  int Save_Undo() {
    void* payload = std::malloc(64);
    const int saved = Undo_Save_Command(9, payload, "%s", "memory test");
    if (saved == 0) std::free(payload);
    return saved;
  }
  // The "clear" traces and the question, in the order they came.
  std::vector<std::string> Steps() const {
    std::vector<std::string> out;
    for (const auto& m : sink_.messages()) {
      if (m.level == Level_Query) out.push_back("ask");
      for (const char* what : {"images", "undo", "geom"})
        if (m.level == Level_Trace_3 && m.text.find(std::string("clear ") + what + " (") != std::string::npos)
          out.push_back(what);
    }
    return out;
  }

  Module_Functions* tool_ = nullptr;
  Vorlan_2D root_;
  Vorlan_2D* child_ = new Vorlan_2D;  // owned by root_
  Vorlan_2D* saved_root_ = nullptr;
};

TEST_F(Memstat, ClearAllFreesImagesThenUndoThenAsksThenGeometry) {
  ASSERT_EQ(child_->User_Set(1, Buffer(4, 1000)), 1);  // kept: below priority 5
  ASSERT_EQ(child_->User_Set(2, Buffer(5, 2000)), 1);
  ASSERT_EQ(root_.User_Set(3, Buffer(15, 4000)), 1);
  ASSERT_EQ(Save_Undo(), 1);
  Add_Tag_File();
  sink_.answer(1);
  EXPECT_EQ(Line("Memory: clear *"), 1);
  EXPECT_EQ(Steps(), (std::vector<std::string>{"images", "undo", "ask", "geom"}));
  EXPECT_EQ(child_->User_Get(1) != nullptr, true);
  EXPECT_EQ(child_->User_Get(2), nullptr);
  EXPECT_EQ(root_.User_Get(3), nullptr);
  EXPECT_EQ(Undo_Memory(), 0);
  EXPECT_EQ(Undo_Undo_Enable(), 0);
  EXPECT_EQ(*Var<std::uint32_t>("$DB_3D_TAG_NB"), 0u);
  EXPECT_EQ(*Var<Vorlan_3D_File**>("$DB_3D_TAG_PT"), nullptr);
}

// A node noting, for each buffer freed from it, whether the freeing thread
// held "Critical_Region".
class Watched_Node : public Vorlan_2D {
 public:
  Watched_Node() { User_Forget_Fct = &Forget; }
  static std::vector<bool>& Freed_In_Region() {
    static std::vector<bool> freed;
    return freed;
  }

 private:
  static void Forget(Vorlan_2D* /*node*/, std::uint32_t /*id*/) { Freed_In_Region().push_back(Access_Depth() > 0); }
};

// What the 2D database's wait (the load module's, while a volume build
// runs) saw each time it was called.
struct Wait_Seen {
  int calls = 0;
  bool region_held = false;  // by the waiting thread, at any call
  bool buffer_gone = false;  // the watched buffer, at the first call
  Vorlan_2D* watched = nullptr;
};
Wait_Seen& Seen() {
  static Wait_Seen seen;
  return seen;
}
void Note_Wait() {
  Wait_Seen& s = Seen();
  if (s.calls++ == 0) s.buffer_gone = s.watched->User_Get(2) == nullptr;
  if (Access_Depth() > 0) s.region_held = true;
}

// "clear images" frees the buffers of a tree that the load module's volume
// build may read and change: the build is waited for first, with no lock
// held, and the walk that frees runs inside "Critical_Region".
TEST_F(Memstat, ImagesAreFreedAfterTheWaitAndInsideTheRegion) {
  auto* watched = new Watched_Node;
  ASSERT_EQ(child_->Child_Add(watched), 1);
  ASSERT_EQ(watched->User_Set(2, Buffer(5, 2000)), 1);
  Watched_Node::Freed_In_Region().clear();
  Seen() = Wait_Seen{};
  Seen().watched = watched;
  const Database_Wait_Fct before = Database_2D_Wait_Install(&Note_Wait);
  EXPECT_EQ(Line("Memory: clear images"), 1);
  (void)Database_2D_Wait_Install(before);
  EXPECT_GE(Seen().calls, 1) << "nothing waited for the build";
  EXPECT_FALSE(Seen().buffer_gone) << "a buffer went before the wait";
  EXPECT_FALSE(Seen().region_held) << "the wait ran inside the region";
  EXPECT_EQ(watched->User_Get(2), nullptr);
  EXPECT_EQ(Watched_Node::Freed_In_Region(), std::vector<bool>{true});
}

TEST_F(Memstat, GeometryStaysWhenTheUserSaysNo) {
  Add_Tag_File();
  sink_.answer(0);
  EXPECT_EQ(Line("Memory: clear geom"), 1);
  EXPECT_EQ(*Var<std::uint32_t>("$DB_3D_TAG_NB"), 1u);
  EXPECT_TRUE(Said(Level_Report, "were kept"));
  EXPECT_EQ(Steps(), (std::vector<std::string>{"ask"}));
}

// Each pattern frees only its own part; a line without its argument prints
// the help and is not handled; a wrong count is reported and not run.
TEST_F(Memstat, ClearPicksItsPartsByPattern) {
  struct Case {
    const char* line;
    int result;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"Memory: clear images", 1, {"images"}},
      {"Memory: clear undo", 1, {"undo"}},
      {"Memory: CLE und", 1, {"undo"}},
      {"Memory: clear nothing", 1, {}},
      {"Memory: clear", 0, {}},
      {"Memory: clear images undo", 0, {}},
      {"Memory: help", 0, {}},
      {"Memory: other", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    sink_.clear();
    EXPECT_EQ(Line(c.line), c.result);
    EXPECT_EQ(Steps(), c.steps);
  }
  sink_.clear();
  (void)Line("Memory: clear");
  EXPECT_TRUE(Said(6, "Memory: clear (*|images|undo|geom)"));
  sink_.clear();
  (void)Line("Memory: clear images undo");
  EXPECT_TRUE(Said(Level_Warning, "line not run"));
}

// No device: a total of 0 with some use reported still draws both gauges.
TEST_F(Memstat, GaugesDrawWithAZeroDeviceTotal) {
  auto* total = Var<std::uint64_t>("$MEMORY_CUDA_AVAILABLE");
  auto* usage = Var<std::uint64_t>("$MEMORY_CUDA_USAGE");
  ASSERT_NE(total, nullptr);
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(Var<std::uint64_t>("$MEMORY_CUDA_AVAILABLX"), nullptr);
  const int height = tool_->Ctrl_Register(nullptr);
  Win_Handle panel = Win_Create_Window("IMA", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, Memstat_Width, height, hwnd, 200, nullptr);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(tool_->Ctrl_Create(panel, Memstat_Width, height), 1);
  ASSERT_EQ(tool_->Ctrl_Resize(panel, Memstat_Width, height), 1);
  ASSERT_EQ(tool_->Ctrl_Show(), 1);
  *total = 0;
  *usage = 300ull << 20;
  ASSERT_EQ(child_->User_Set(2, Buffer(5, 3u << 20)), 1);
  EXPECT_EQ(tool_->Ctrl_Open(0), 1);
  EXPECT_EQ(tool_->Ctrl_Draw(panel), 1);
  EXPECT_EQ(tool_->Update_A(0x40000000), 1);
  EXPECT_TRUE(Said(Level_Report, "Available RAM:"));
  EXPECT_TRUE(Said(Level_Trace_3, "Tool Memory: Ctrl_Update(flag:0000000040000000)"));
  *usage = 0;  // the total dropped: the box is cleared and drawn again
  EXPECT_EQ(tool_->Update_A(0x40000000), 1);
}

}  // namespace
