// Folders of small DICOM files for the browser's tests, written by our own
// export from a readable description of each file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imgconv/core/dicom_export.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_coherence.h"
#include "panels/browser/browse_records.h"
#include "panels/browser/browse_work_file.h"
#include "panels/browser/browse_work_test.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"

namespace browse_test {

struct Record_Free {
  void operator()(Kest_Image* r) const { Kest_Image_Header_Free(nullptr, r); }
};
using Record = std::unique_ptr<Kest_Image, Record_Free>;

inline void Setup_Tables() { ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr); }

// One file: who, which study and series, where, and its pixels.
struct Slice {
  const char* patient = "DOE^JANE";
  const char* patient_id = "P1";
  int study_year = 2001;   // study date: year-03-03
  int series = 1;
  int image = 1;
  float z = 0;             // slice position
  int size = 8;            // columns and rows
  int base = 0;            // pixel (x, y) = base + x + y * size
  int window_width = 0;    // 0: none
  int window_center = 0;
  float slope = 1, intercept = 0;
};

// A CT record of the slice, pixels included.
inline Record Make_Record(const Slice& s) {
  Record r(Kest_Image_Header_New(nullptr));
  const std::size_t n = std::size_t(s.size) * s.size;
  auto* pixels = static_cast<uint16_t*>(std::malloc(n * sizeof(uint16_t)));
  for (std::size_t i = 0; i < n; ++i) pixels[i] = static_cast<uint16_t>(s.base + int(i % s.size) + int(i / s.size) * s.size);
  r->data = pixels;
  r->g2.pix_min = s.base;
  r->g2.pix_max = s.base + int(n) - 1;
  r->format = Image_Format_Id::Dicom;
  r->modality = Kest_Modality_CT;
  r->image_type = Image_Type_Axial;
  r->flags = Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  r->res_x = r->res_y = static_cast<uint16_t>(s.size);
  r->g2.pix_type = Image_Data_UShort;
  r->g2.pix_store = r->g2.pix_size = 16;
  r->g2.pix_high_bit = 15;
  r->g2.rescale_slope = s.slope;
  r->g2.rescale_intercept = s.intercept;
  r->g2.window_width = s.window_width;
  r->g2.window_center = s.window_center;
  r->g1.orient_h = Vector_4(1, 0, 0);
  r->g1.orient_v = Vector_4(0, 1, 0);
  r->g1.normal = Vector_4(0, 0, 1);
  r->g1.org = Vector_4(0, 0, s.z);
  r->g1.dim = Vector_4(1, 1, 1, Kest_Unset);
  r->g1.thick = r->g1.dim;
  r->g1.study_ID = strdup("1");
  r->g1.study_num = 1;
  r->g1.series_num = s.series;
  r->g1.acquisition_num = 1;
  r->g1.image_num = s.image;
  for (Kestrovane_Date* d : {&r->g1.study_date, &r->g1.series_date, &r->g1.acquisition_date, &r->g1.image_date})
    (void)Make_Kest_Date(d, s.study_year, 3, 3);
  for (Kestrovane_Time* t : {&r->g1.study_time, &r->g1.series_time, &r->g1.acquisition_time, &r->g1.image_time})
    (void)Make_Kest_Time(t, 10, 0, 0);
  r->g3.patient_ID = strdup(s.patient_id);
  (void)Make_Kest_Name_From_Str(&r->g3.patient_name, s.patient, Name_Mode_DICOM);
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  EXPECT_NE(DICOM_Attribute_Add(nullptr, &root, &r->DICOM_list, 0x0010, 0x0010, DICOM_VR_PN, 1, &r->g3.patient_name),
            nullptr);
  EXPECT_NE(DICOM_Attribute_Add(nullptr, &root, &r->DICOM_list, 0x0010, 0x0020, DICOM_VR_LO, 1, s.patient_id), nullptr);
  return r;
}

// Writes the slice as a DICOM file at `path`.
inline void Write(const std::string& path, const Slice& s) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  Record r = Make_Record(s);
  ASSERT_EQ(Kest_DICOM_Write_File(nullptr, r.get(), path.c_str()), 1) << path;
}

// A scan of `kind` over the tables into the store, thumbnails by `icons`.
inline Browse_Scan_Setup Setup_For(int kind, const Browse_Tables* tables, Browse_Store* store, Browse_Icons* icons) {
  Browse_Scan_Setup setup;
  setup.flags = Browse_Kind_Flags(kind);
  setup.tables = tables;
  setup.store = store;
  setup.icons = icons;
  return setup;
}

// The names of the files of a tree's leaves, depth first.
inline void Leaf_Names(const Browse_Tree* item, std::vector<std::string>* out) {
  if (item->children.empty() && item->file) out->push_back(item->file->name);
  for (const auto& c : item->children) Leaf_Names(c.get(), out);
}

}  // namespace browse_test
