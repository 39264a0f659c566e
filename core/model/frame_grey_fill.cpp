// Filling a frame's grey cache: the plan read off the levels above the frame
// once, then whole rows (or one composed matrix) in place of the per-pixel
// walk up the tree. The reasons and the exactness rule are in the header.
#include "core/model/frame_grey_fill.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/geometry_types.h"
#include "core/model/root_2d.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_access.h"

namespace {

// The largest pixel index the root's read accepts (16-bit indexes).
constexpr int kIndexLimit = 32768;

void Fill_Missing(float* row, int n) { std::fill(row, row + n, GLI_MISSING); }

// Record row y of slice (z, t) straight into the cache row.
void Fill_Row(const Kest_Image* record, int y, int z, int t, int width, std::int32_t* scratch, float* row) {
  int read = 0;
  if (record != nullptr && record->data != nullptr && y < record->res_y && z < record->res_z && t < record->res_t &&
      Kest_Image_Pixel_Get_Row_Int(record, std::int16_t(y), std::int16_t(z), std::int16_t(t), scratch) == 1) {
    read = std::min({width, int(record->res_x), kIndexLimit});
  }
  for (int x = 0; x < read; ++x) row[x] = Root_Grey_Value(record, scratch[x]);
  Fill_Missing(row + read, width - read);
}

void Fill_Rows(Vorlan_2D_Frame* frame, float** rows) {
  const Kest_Image* record = frame->Image;
  const int width = frame->Res_X;
  const int rows_read = std::min(int(frame->Res_Y), kIndexLimit);
  const bool slice_inside = frame->Pos_Z < kIndexLimit && frame->Pos_T < kIndexLimit;
  std::unique_ptr<std::int32_t[]> scratch;
  if (record != nullptr && record->res_x > 0 && slice_inside) {
    scratch.reset(new (std::nothrow) std::int32_t[record->res_x]);
    if (scratch == nullptr) {
      Frame_Grey_Fill_Walk(frame, rows);  // no room for a row: the walk needs none
      return;
    }
  }
  for (int y = 0; y < frame->Res_Y; ++y) {
    if (scratch != nullptr && y < rows_read) {
      Fill_Row(record, y, frame->Pos_Z, frame->Pos_T, width, scratch.get(), rows[y]);
    } else {
      Fill_Missing(rows[y], width);
    }
  }
}

void Fill_Matrix(Vorlan_2D_Frame* frame, const Matrix_4x4& matrix, float** rows) {
  const float z = float(frame->Pos_Z), t = float(frame->Pos_T);
  for (int y = 0; y < frame->Res_Y; ++y) {
    for (int x = 0; x < frame->Res_X; ++x) {
      Point_4D p(SPACE_NONE, float(x), float(y), z, t);
      p *= matrix;
      Vector_4 at{p.x, p.y, p.z, t};
      rows[y][x] = Class_Root_GLI_Get(nullptr, frame->Image, &at);
    }
  }
}

}  // namespace

Grey_Fill_Plan Frame_Grey_Fill_Plan_Of(const Vorlan_2D_Frame* frame) {
  Grey_Fill_Plan plan;
  if (frame == nullptr || frame->Class_Magic_Get() != MAGIC_2D || frame->Class_A_Get() != CLASS_2D_FRAME ||
      frame->GLI_Get_Fct != Class_Frame_GLI_Get) {
    return plan;  // the walk reports what is wrong, pixel by pixel as before
  }
  // The frame's read hands the point to the default read of the frame
  // itself, which applies the frame's own origin matrix first.
  bool moved = false;
  Matrix_4x4 composed;
  for (const Vorlan_2D* node = frame; node != nullptr; node = node->Parent_Get_Pt()) {
    if (node->Class_Magic_Get() != MAGIC_2D) return plan;
    if (node != frame) {
      if (node->GLI_Get_Fct == Class_Root_GLI_Get) {
        if (!moved) {
          plan.kind = Grey_Fill_Kind::Rows;
        } else {
          plan.kind = Grey_Fill_Kind::Matrix;
          plan.matrix = composed;
        }
        return plan;
      }
      if (node->GLI_Get_Fct != Class_Class_GLI_Get) return plan;
    }
    if (const Matrix_4x4* m = node->Matrix_Org_Get(); m != nullptr) {
      composed = moved ? composed * *m : *m;
      moved = true;
    }
  }
  return plan;  // no root above: the walk answers missing values
}

void Frame_Grey_Fill(Vorlan_2D_Frame* frame, const Grey_Fill_Plan& plan, float** rows) {
  if (frame == nullptr || rows == nullptr) return;
  switch (plan.kind) {
    case Grey_Fill_Kind::Rows: Fill_Rows(frame, rows); return;
    case Grey_Fill_Kind::Matrix: Fill_Matrix(frame, plan.matrix, rows); return;
    case Grey_Fill_Kind::Walk: Frame_Grey_Fill_Walk(frame, rows); return;
  }
}

void Frame_Grey_Fill_Walk(Vorlan_2D_Frame* frame, float** rows) {
  if (frame == nullptr || rows == nullptr) return;
  for (int y = 0; y < frame->Res_Y; ++y) {
    for (int x = 0; x < frame->Res_X; ++x) {
      Vector_4 p{float(x), float(y), float(frame->Pos_Z), float(frame->Pos_T)};
      rows[y][x] = frame->GLI_Get_Fct != nullptr ? frame->GLI_Get_Fct(frame, frame->Image, &p) : GLI_MISSING;
    }
  }
}
