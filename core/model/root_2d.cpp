// The 2D root: the end of the conversion and voxel-access chains, where they
// meet the frame's image record.
#include "core/model/root_2d.h"

#include <cmath>

#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "core/model/undo_pixel.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_access.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

// A coordinate truncated toward zero into 16 bits; false when it cannot be
// one (NaN, or beyond what 16 bits hold).
bool To_Index(float v, std::int16_t* out) {
  if (!(v > -32769.0f && v < 32768.0f)) return false;
  *out = static_cast<std::int16_t>(static_cast<int>(v));
  return true;
}

bool To_Indexes(const Vector_4* p, std::int16_t idx[4]) {
  return p != nullptr && To_Index(p->x, &idx[0]) && To_Index(p->y, &idx[1]) && To_Index(p->z, &idx[2]) &&
         To_Index(p->w, &idx[3]);
}

bool Inside(const Kest_Image* r, const std::int16_t idx[4]) {
  return idx[0] >= 0 && idx[0] < r->res_x && idx[1] >= 0 && idx[1] < r->res_y && idx[2] >= 0 &&
         idx[2] < r->res_z && idx[3] >= 0 && idx[3] < r->res_t;
}

// A spacing no reader set (or one that cannot be used) counts as one pixel.
float Usable_Spacing(float v) { return (std::isfinite(v) && std::fabs(v) < Kest_Unset * 0.5f) ? v : 1.0f; }

// Where the last record asked for on this thread was found: the file's
// place in the store and the record's place in the file. A volume build
// maps every edge point of a frame, each time with the same record, and a
// walk over every open file for each point was a tenth of the build.
struct Shift_Place {
  const Kest_Image* record = nullptr;
  std::uint32_t file = 0;
  int k = -1;
};
// Per-thread cache. Key: the record. Invalidated: checked at every use
// against the store (that file still lists that record at that place), walked
// again when not. Test: tests/core/model/test_root_2d.cpp
// (Root2D.FileShiftMovesAlongTheNormal).
thread_local Shift_Place Last_Place;

float Shift_At(const Vorlan_2D_File* file, int k) {
  const float v = file->Record_Shift != nullptr ? file->Record_Shift[k] : 0.0f;
  return v != 0.0f ? v : 0.0f;
}

// The sum of the shifts the open 2D files give this record. A file owns its
// records, so one file at most lists it; the place found last answers
// while that file still lists the record there (the shift itself is read
// again every time: "read: offset" changes it).
float Record_Shift(const Kest_Image* record) {
  const Database_2D_Store& store = Model_2D_Store();
  if (store.file_pt == nullptr || record == nullptr) return 0.0f;
  const Shift_Place last = Last_Place;
  if (last.record == record && last.file < store.file_nb) {
    const Vorlan_2D_File* file = store.file_pt[last.file];
    if (file != nullptr && last.k >= 0 && last.k < file->Record_Nb && file->Records != nullptr &&
        file->Records[last.k] == record)
      return Shift_At(file, last.k);
  }
  float shift = 0.0f;
  int found = 0;
  Shift_Place place{record, 0, -1};
  for (std::uint32_t i = 0; i < store.file_nb; ++i) {
    const Vorlan_2D_File* file = store.file_pt[i];
    if (file == nullptr) continue;
    const int k = file->Record_Index(record);
    if (k < 0) continue;
    ++found;
    place.file = i, place.k = k;
    shift += Shift_At(file, k);
  }
  Last_Place = found == 1 ? place : Shift_Place{};
  return shift;
}

Point_4D Half_Pixel(const Kest_Image* r) {
  Point_4D half(SPACE_NONE);
  half += r->g1.orient_h * (0.5f * Record_Spacing_H(r));
  half += r->g1.orient_v * (0.5f * Record_Spacing_V(r));
  return half;
}

float Seconds_Of(const Kest_Image* r) {
  float hours = 0.0f;
  if (r->g1.image_time.set != 0) {
    Get_Kest_Time(&r->g1.image_time, &hours);
  } else if (r->g1.series_time.set != 0) {
    Get_Kest_Time(&r->g1.series_time, &hours);
  }
  return hours * 3600.0f;
}

}  // namespace

std::uint16_t Record_Geometry_Kind(const Kest_Image* record) { return record != nullptr ? record->g1.flip : 0; }

void Record_Geometry_Kind_Mark(Kest_Image* record, std::uint16_t bits) {
  if (record != nullptr) record->g1.flip = static_cast<std::uint16_t>(record->g1.flip | bits);
}

float Record_Geometry_Radius(const Kest_Image* record) {
  if (record == nullptr || !std::isfinite(record->g1.origin_v) || record->g1.origin_v >= Kest_Unset * 0.5f) return 0.0f;
  return record->g1.origin_v;
}

float Record_Spacing_H(const Kest_Image* record) {
  return record != nullptr ? Usable_Spacing(record->g1.dim.x) : 1.0f;
}

float Record_Spacing_V(const Kest_Image* record) {
  return record != nullptr ? Usable_Spacing(record->g1.dim.y) : 1.0f;
}

Point_4D Record_Pixel_2_Org(const Kest_Image* record, Point_4D point) {
  if (record == nullptr) {
    point.tag = SPACE_PATIENT;
    return point;
  }
  Point_4D p = point.Transform(record->g1.matrix);
  p.tag = SPACE_PATIENT;
  p -= Half_Pixel(record);
  const float shift = Record_Shift(record);
  if (shift != 0.0f) p += record->g1.normal * shift;
  const std::uint16_t kind = Record_Geometry_Kind(record);
  if ((kind & GEOMETRY_CURVED) != 0) p = Curved_2_Cartesian(kind, Record_Geometry_Radius(record), p);
  p.t = Seconds_Of(record);
  return p;
}

Point_4D Record_Org_2_Pixel(const Kest_Image* record, Point_4D point) {
  if (record == nullptr) {
    point.tag = SPACE_FRAME;
    return point;
  }
  Point_4D p = point;
  const float shift = Record_Shift(record);
  if (shift != 0.0f) p -= record->g1.normal * shift;
  const std::uint16_t kind = Record_Geometry_Kind(record);
  if ((kind & GEOMETRY_CURVED) != 0) p = Cartesian_2_Curved(kind, Record_Geometry_Radius(record), p);
  p += Half_Pixel(record);
  p = p.Transform(record->g1.matrix_inv);
  p.tag = SPACE_FRAME;
  return p;
}

Vorlan_2D_Root::Vorlan_2D_Root() {
  Class_A = CLASS_2D_ROOT;
  Title_Set("%s", TITLE_ROOT);
  Name_Set("%s", NAME_2D_ROOT);
  GLI_Get_Fct = Class_Root_GLI_Get;
  TAG_Get_Fct = Class_Root_TAG_Get;
  TAG_Set_Fct = Class_Root_TAG_Set;
}

Vorlan_2D_Root::~Vorlan_2D_Root() = default;

Point_2D Vorlan_2D_Root::Metrics_Get_Res(char, Vorlan_2D*, Kest_Image** record, Point_2D) {
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Class_Root_Metrics_Get_Res, Name_Get());
  const Kest_Image* r = record != nullptr ? *record : nullptr;
  return r != nullptr ? Point_2D(SPACE_FRAME, int(r->res_x), int(r->res_y)) : Point_2D(SPACE_FRAME, 0, 0);
}

Point_4D Vorlan_2D_Root::Metrics_Get_Org(char, Vorlan_2D*, Kest_Image** record, Point_4D point) {
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Class_Root_Metrics_Get_Org);
  return Record_Pixel_2_Org(record != nullptr ? *record : nullptr, point);
}

Point_4D Vorlan_2D_Root::Metrics_Get_Frm(char, Vorlan_2D*, Kest_Image** record, Point_4D point) {
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Class_Root_Metrics_Get_Frm);
  return Record_Org_2_Pixel(record != nullptr ? *record : nullptr, point);
}

float Class_Root_GLI_Get(Vorlan_2D*, Kest_Image* record, Vector_4* point) {
  std::int16_t idx[4];
  if (record == nullptr || record->data == nullptr || !To_Indexes(point, idx) || !Inside(record, idx)) {
    return GLI_MISSING;
  }
  return Root_Grey_Value(record, Kest_Image_Pixel_Get_Int(nullptr, record, idx[0], idx[1], idx[2], idx[3]));
}

float Root_Grey_Value(const Kest_Image* record, std::int32_t v) {
  switch (record->g2.pix_type) {
    case 4:
    case 5:
    case 8:
    case 9:
      if (v == record->g2.pix_fill) return GLI_MISSING;
      break;
    case 128:
      if ((static_cast<std::uint32_t>(v) >> 24) == 0) return GLI_MISSING;
      break;
    default:
      break;
  }
  // 2^31 - 1 and 2^31 - 2 would round to the missing value as floats.
  if (v == 0x7FFFFFFE || v == 0x7FFFFFFF) v = 0x7FFFFFFD;
  return static_cast<float>(v);
}

std::uint8_t Class_Root_TAG_Get(Vorlan_2D*, Kest_Image* record, Vector_4* point) {
  std::int16_t idx[4];
  if (!To_Indexes(point, idx)) return 0;
  return Kest_Image_Pixel_Get_Tag(nullptr, record, idx[0], idx[1], idx[2], idx[3]);
}

int Class_Root_TAG_Set(Vorlan_2D*, Kest_Image* record, Vector_4* point, std::uint8_t label) {
  std::int16_t idx[4];
  if (record == nullptr || !To_Indexes(point, idx)) return 0;
  auto* address = static_cast<std::uint8_t*>(
      Kest_Image_Pixel_Get(nullptr, record, record->data_TAG, 1, idx[0], idx[1], idx[2], idx[3]));
  if (address == nullptr) return 0;
  const std::uint8_t old_label = *address;
  if (old_label == label) return 0;
  if (Undo_Pixel_Record_TAG(address, old_label, label) == 0) return -1;
  *address = label;
  record->flags |= 0x6000000u;
  return 1;
}
