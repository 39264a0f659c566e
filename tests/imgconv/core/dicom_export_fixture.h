// Records and helpers of the DICOM export tests: a synthetic record with
// complete geometry, exports with the shipped or a test module table, and
// the values of the exported list.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/dicom_export.h"
#include "imgconv/core/image_record.h"
#include "pixel_fixture.h"
#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace export_test {

using pixel_test::Record;

inline void Setup_Tables() { ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr); }

inline char* Dup(const char* s) { return strdup(s); }

// A record of `modality` with x × y × z × t voxels of 16 bits (or 8 bits
// for pix_type 2), values i mod 4096, oriented and dated.
inline Record Make(uint16_t modality, uint16_t x, uint16_t y, uint16_t z = 1, uint16_t t = 1,
                   uint8_t type = Image_Data_UShort) {
  const uint16_t store = type == Image_Data_UChar || type == Image_Data_Char ? 8 : 16;
  Record r = pixel_test::Make(x, y, type, store, z, t);
  r->modality = modality;
  r->format = Image_Format_Id::Dicom;
  r->flags = Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  r->image_type = 1;  // axial
  r->g1.orient_h = Vector_4(1, 0, 0);
  r->g1.orient_v = Vector_4(0, 1, 0);
  r->g1.normal = Vector_4(0, 0, 1);
  r->g1.org = Vector_4(-10, -20, 30);
  r->g1.dim = Vector_4(0.5f, 0.75f, 2.0f, Kest_Unset);
  r->g1.thick = Vector_4(0.5f, 0.75f, 2.0f, Kest_Unset);
  r->g1.image_num = 7;
  r->g1.series_num = 3;
  Make_Kest_Date(&r->g1.study_date, 2001, 3, 3);
  Make_Kest_Time(&r->g1.study_time, 10, 0, 0);
  Make_Kest_Name_From_Str(&r->g3.patient_name, "Doe^Jane", Name_Mode_DICOM);
  r->g3.patient_ID = Dup("PID42");
  const std::size_t n = std::size_t(x) * y * z * t;
  if (store == 8) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 % 256);
    pixel_test::Set_Data(r.get(), v);
  } else {
    std::vector<uint16_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(i % 4096);
    pixel_test::Set_Data(r.get(), v);
  }
  r->g2.pix_min = 0;
  r->g2.pix_max = store == 8 ? 255 : 4095;
  return r;
}

// The first node (group, element) of the export list, top level.
inline const DICOM_List* Find(const Kest_Image* r, uint16_t g, uint16_t e) {
  return DICOM_Attribute_Get(nullptr, r->DICOM_export, g, e, 0);
}

// The node's value as text ('\' between values); "<none>" when absent.
inline std::string Text(const DICOM_List* n) {
  if (n == nullptr) return "<none>";
  char buffer[2048];
  return DICOM_Attribute_Stool_Data(n, buffer, sizeof buffer) ? buffer : "";
}
inline std::string Text(const Kest_Image* r, uint16_t g, uint16_t e) { return Text(Find(r, g, e)); }

// Exports with a module table written from `table` (lines of the module file format).
inline int Export_With(const testkit::Temp_Dir& dir, Kest_Image* r, const std::string& table) {
  static int serial = 0;
  const std::string path = dir.write("table_" + std::to_string(++serial) + ".txt", table);
  r->DICOM_table = DICOM_Module_Read(nullptr, path.c_str());
  EXPECT_NE(r->DICOM_table, nullptr);
  return Kest_DICOM_Postproc(nullptr, r);
}

}  // namespace export_test
