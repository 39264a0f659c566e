// The grey cache filled by rows or through one composed matrix gives, bit
// for bit, what the per-pixel walk up the tree gives, and the fill falls back
// to the walk wherever a level reads voxels its own way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/model/class_ids.h"
#include "core/model/frame_grey_fill.h"
#include "model_world.h"

namespace {

using coretest::Make_List;
using coretest::Make_Record;

// root -> study -> series -> frame of slice 1 of a 5 × 4 × 2 record of
// 16-bit values; the case then changes what it is about.
struct Frame_Grey_Fill_Tree {
  Frame_Grey_Fill_Tree() {
    record = Make_Record(5, 4, 2);
    record->g2.pix_fill = 23;  // one stored value marks a voxel without value
    Vorlan_2D_File* file = world.Open("/data/fill.dcm", Make_List({record}));
    world.root = new Vorlan_2D_Root();
    Vorlan_2D* parent = world.root;
    for (std::uint16_t level : {CLASS_2D_STUDY, CLASS_2D_SERIES}) {
      auto* node = new Vorlan_2D();
      node->Class_A_Set(level);
      parent->Child_Add(node);
      levels.push_back(node);
      parent = node;
    }
    EXPECT_EQ(Class_Frame_Insert(parent, file, 0, 0, 1), 1);
    frame = static_cast<Vorlan_2D_Frame*>(parent->Child_At(0));
  }

  // The frame's grey values, filled one way, as the bytes of the floats.
  std::vector<float> Fill(bool walk) {
    std::vector<float> values(std::size_t(frame->Res_X) * frame->Res_Y);
    std::vector<float*> rows;
    for (int y = 0; y < frame->Res_Y; ++y) rows.push_back(values.data() + std::size_t(y) * frame->Res_X);
    if (walk) {
      Frame_Grey_Fill_Walk(frame, rows.data());
    } else {
      Frame_Grey_Fill(frame, Frame_Grey_Fill_Plan_Of(frame), rows.data());
    }
    return values;
  }
  float At(const std::vector<float>& values, int x, int y) const { return values[std::size_t(y) * frame->Res_X + x]; }

  coretest::Model_World world;
  Kest_Image* record = nullptr;
  std::vector<Vorlan_2D*> levels;  // study, series
  Vorlan_2D_Frame* frame = nullptr;
};

Matrix_4x4 Shift(double x, double y) {
  Matrix_4x4 m;
  EXPECT_EQ(m.translate(x, y, 0.0, COMBINE_REPLACE), 1);
  return m;
}

// x -> 4 - x: the frame shows its record mirrored.
Matrix_4x4 Mirror_X() {
  Matrix_4x4 m;
  m[0][0] = -1.0;
  m[3][0] = 4.0;
  return m;
}

float Own_Read(Vorlan_2D*, Kest_Image*, Vector_4* p) { return p->x * 100.0f + p->y; }

struct Case {
  const char* why;
  std::function<void(Frame_Grey_Fill_Tree&)> change;
  Grey_Fill_Kind kind;
  // One pixel of the frame and the record voxel (slice 1) it shows; x < 0
  // for a pixel without value.
  int fx, fy, rx, ry;
};

TEST(FrameGreyFill, EveryFillEqualsTheWalkBitForBit) {
  const Case cases[] = {
      {"levels that only pass the point on: whole rows", [](Frame_Grey_Fill_Tree&) {}, Grey_Fill_Kind::Rows, 3, 2, 3, 2},
      {"the stored fill value reads as no value", [](Frame_Grey_Fill_Tree& t) { t.record->g2.pix_fill = 5 * 4 + 2 * 5 + 3; },
       Grey_Fill_Kind::Rows, 3, 2, -1, 0},
      {"a frame wider and taller than its record", [](Frame_Grey_Fill_Tree& t) { t.frame->Res_X = 7, t.frame->Res_Y = 6; },
       Grey_Fill_Kind::Rows, 6, 5, -1, 0},
      {"a slice past the record's", [](Frame_Grey_Fill_Tree& t) { t.frame->Pos_Z = 2; }, Grey_Fill_Kind::Rows, 0, 0, -1, 0},
      {"a record without pixels", [](Frame_Grey_Fill_Tree& t) { t.record->data = nullptr; }, Grey_Fill_Kind::Rows,
       0, 0, -1, 0},
      {"a level that shifts by one column: one matrix",
       [](Frame_Grey_Fill_Tree& t) {
         const Matrix_4x4 m = Shift(1.0, 0.0);
         t.levels[1]->Matrix_Org_Set(&m);
       },
       Grey_Fill_Kind::Matrix, 2, 1, 3, 1},
      {"a mirrored frame below a level that shifts a row down: composed",
       [](Frame_Grey_Fill_Tree& t) {
         const Matrix_4x4 mirror = Mirror_X(), down = Shift(0.0, 1.0);
         t.frame->Matrix_Org_Set(&mirror);
         t.levels[0]->Matrix_Org_Set(&down);
       },
       Grey_Fill_Kind::Matrix, 1, 1, 3, 2},
      {"a level with a read of its own keeps the walk", [](Frame_Grey_Fill_Tree& t) { t.levels[0]->GLI_Get_Fct = Own_Read; },
       Grey_Fill_Kind::Walk, 2, 3, -2, 0},
      {"a tree without its root keeps the walk", [](Frame_Grey_Fill_Tree& t) { t.levels[0]->Parent_Set_Pt(nullptr); },
       Grey_Fill_Kind::Walk, 1, 1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Frame_Grey_Fill_Tree t;
    void* data = t.record->data;
    c.change(t);
    EXPECT_EQ(Frame_Grey_Fill_Plan_Of(t.frame).kind, c.kind);
    const std::vector<float> walked = t.Fill(true), filled = t.Fill(false);
    ASSERT_EQ(walked.size(), filled.size());
    EXPECT_EQ(std::memcmp(walked.data(), filled.data(), walked.size() * sizeof(float)), 0);
    const float value = t.At(filled, c.fx, c.fy);
    if (c.rx == -2) {
      EXPECT_EQ(value, c.fx * 100.0f + c.fy);
    } else if (c.rx < 0) {
      EXPECT_EQ(value, GLI_MISSING);
    } else {
      EXPECT_EQ(value, float(5 * 4 + c.ry * 5 + c.rx));
    }
    t.record->data = data;
    if (t.levels[0]->Parent_Get_Pt() == nullptr) t.levels[0]->Parent_Set_Pt(t.world.root);
  }
}

}  // namespace
