// The Siemens SOMATOM PLUS and SOMATOM DR readers beyond the fixture table:
// the geometry the PLUS edge words give (its decoder on a block, as the
// DICOM reader hands it over), the matrix a large file gives, and the DR
// pixels of damaged row tables and streams.
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_siemens_ct.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/siemens_raw.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "tests/imgconv/record_owner.h"

namespace {

using vendor_fixtures::Plus;

using record_owner::Record;

Record Decode_Plus(const Plus& p, uint16_t matrix = 512) {
  Record r(Kest_Image_Header_New(nullptr));
  r->res_x = r->res_y = matrix;
  const std::string block = vendor_fixtures::Plus_Block(p);
  EXPECT_EQ(Siemens_SomatomPlus_Read_Header_2(nullptr, reinterpret_cast<const uint8_t*>(block.data()), r.get()), 1);
  return r;
}

// The edge words decide the kind of slice and where it lies: an axial slice
// by the signed table position and the printed centre offsets, a topogram by
// the vertical sign (and a quarter of its height for a half-resolution
// pilot); diameter 250, scale 2, zoom 1 on 512 pixels.
TEST(Siemens_Somatom_Plus, EdgeWordsGiveTheGeometry) {
  struct Case {
    const char* why;
    Plus plus;
    uint8_t row, col;
    uint16_t type;
    uint32_t flags;  // of the flag bits 0x1, 0x2, 0x10, 0x20, 0x40
    float table, x, y, z, spacing, diameter;
    uint8_t entry, posture;
  };
  Plus axial;
  axial.tilt = "GT0";
  Plus coronal = axial;
  coronal.top = "HEAD";
  coronal.table = 100;
  Plus pilot = coronal;
  pilot.pilot = 256;
  Plus sagittal = coronal;
  sagittal.left = "ANTERIOR";
  sagittal.vertical_sign = -1;
  Plus unknown = axial;
  unknown.left = "          ";
  unknown.table_sign = 1;
  const Case cases[] = {
      {"axial, table direction -1", axial, 2, 4, Image_Type_Axial, 0x33, -120, 10, -5, -120, 0.9765625f, 500, 32, 1},
      {"coronal topogram", coronal, 2, 5, Image_Type_Coronal | Image_Type_Scout, 0x53, 100, 0, 0, 100, 0.48828125f,
       250, 16, 1},
      {"half-resolution pilot", pilot, 2, 5, Image_Type_Coronal | Image_Type_Scout, 0x53, 100, 0, 0, 100 - 62.5f,
       0.48828125f, 250, 16, 1},
      {"sagittal topogram", sagittal, 4, 5, Image_Type_Sagittal | Image_Type_Scout, 0x53, 100, 0, 0, -100,
       0.48828125f, 250, 32, 1},
      {"no left word", unknown, 0, 4, Image_Type_Axial, 0x00, 120, 0, 0, 0, Kest_Unset, 0, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Record r = Decode_Plus(c.plus);
    EXPECT_EQ(r->g1.orient_row, c.row);
    EXPECT_EQ(r->g1.orient_col, c.col);
    EXPECT_EQ(r->image_type, c.type);
    EXPECT_EQ(r->flags & 0x73u, c.flags);
    EXPECT_FLOAT_EQ(r->g4.table_pos, c.table);
    EXPECT_FLOAT_EQ(r->g1.org.x, c.x);
    EXPECT_FLOAT_EQ(r->g1.org.y, c.y);
    EXPECT_FLOAT_EQ(r->g1.org.z, c.z);
    EXPECT_FLOAT_EQ(r->g1.dim.x, c.spacing);
    EXPECT_FLOAT_EQ(r->g1.dim.y, c.spacing);
    EXPECT_FLOAT_EQ(r->g4.scan_diameter, c.diameter);
    EXPECT_EQ(r->g3.patient_entry, c.entry);
    EXPECT_EQ(r->g3.patient_posture, c.posture);
  }
}

// The number at 0x618 is the series number when the printed text names the
// series-numbered model (an earlier series number above 1 stays), else the
// image number (an earlier one stays).
TEST(Siemens_Somatom_Plus, NumberIsTheSeriesOrTheImage) {
  struct Case {
    const char* model;
    int32_t series_before, image_before, series, image;
  };
  for (const Case& c : {Case{"SOMATOM PLUS S", 0, 0, 7, 0}, Case{"SOMATOM PLUS S", 1, 0, 7, 0},
                        Case{"SOMATOM PLUS S", 3, 0, 3, 0}, Case{"SOMATOM PLUS", 0, 0, 0, 7},
                        Case{"SOMATOM PLUS", 0, 5, 0, 5}}) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.series_before) + " " + std::to_string(c.image_before));
    Plus p;
    p.model = c.model;
    Record r(Kest_Image_Header_New(nullptr));
    r->g1.series_num = c.series_before;
    r->g1.image_num = c.image_before;
    const std::string block = vendor_fixtures::Plus_Block(p);
    ASSERT_EQ(Siemens_SomatomPlus_Read_Header_2(nullptr, reinterpret_cast<const uint8_t*>(block.data()), r.get()), 1);
    EXPECT_EQ(r->g1.series_num, c.series);
    EXPECT_EQ(r->g1.image_num, c.image);
  }
}

// The gantry tilt turns the column direction the centre offsets follow.
TEST(Siemens_Somatom_Plus, TiltTurnsTheCentreOffset) {
  const Record r = Decode_Plus(Plus{});
  EXPECT_FLOAT_EQ(r->g4.gantry_tilt, -12.0f);
  EXPECT_FLOAT_EQ(r->g1.org.x, 10.0f);
  EXPECT_NEAR(r->g1.org.y, -5.0 * std::cos(12.0 * M_PI / 180.0), 1e-4);
  EXPECT_NEAR(std::fabs(r->g1.org.z + 120.0), 5.0 * std::sin(12.0 * M_PI / 180.0), 1e-4);
}

// Numbers printed in the header texts read as atoi reads them, without
// overflowing on a damaged text.
TEST(Siemens_Raw, TextNumbers) {
  struct Case {
    const char* text;
    int value;
  };
  for (const Case& c : {Case{"  -12 ", -12}, Case{"042", 42}, Case{"7mm", 7}, Case{"x1", 0}, Case{"", 0},
                        Case{"99999999999", INT_MAX}, Case{"-99999999999", INT_MIN}})
    EXPECT_EQ(Siemens_Text_Number(c.text), c.value) << c.text;
}

// A zoom of 0 leaves the field of view and the spacing unset instead of
// making them infinite.
TEST(Siemens_Somatom_Plus, ZoomZeroGivesNoFieldOfView) {
  Plus p;
  p.zoom = 0.0f;
  const Record r = Decode_Plus(p);
  EXPECT_FLOAT_EQ(r->g4.scan_diameter, 500.0f);
  EXPECT_EQ(r->g4.recon_diameter, Kest_Unset);
  EXPECT_EQ(r->g1.dim.x, Kest_Unset);
}

// The matrix is 512 a side once the file holds 512 x 512 pixels' worth.
TEST(Siemens_Somatom_Plus, LargeFileIs512) {
  testkit::Temp_Dir dir;
  const std::string path =
      dir.write("plus512.ima", vendor_fixtures::Plus_Block(Plus{}) + std::string(512 * 512 * 2, '\0'));
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  EXPECT_EQ(a.format, Image_Format_Id::Somatom_Plus);
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].res_x, 512);
  EXPECT_EQ(a.records[0].res_y, 512);
  EXPECT_EQ(a.records[0].pixels, 1);
}

// Damaged coded pixels: the header reads, the pixel read fails saying why,
// and nothing is written outside the image nor read past the stream.
TEST(Siemens_Somatom_DR, DamagedCodedPixelsAreRefused) {
  struct Case {
    const char* why;
    int16_t matrix;
    std::vector<std::pair<int16_t, int16_t>> rows;
    std::vector<uint8_t> stream;
    const char* says;
  };
  const std::vector<uint8_t> eight(8, 1);
  const Case cases[] = {
      {"a negative count of leading pixels", 4, {{0, 0}, {-8, 0}, {0, 0}, {0, 0}}, std::vector<uint8_t>(16, 1),
       "row \x01" "1\x02 leaves \x01-8\x02 and \x01" "0\x02 pixels uncoded"},
      {"a negative count of trailing pixels", 4, {{0, -3}, {0, 0}, {0, 0}, {0, 0}}, std::vector<uint8_t>(16, 1),
       "row \x01" "0\x02 leaves \x01" "0\x02 and \x01-3\x02"},
      {"a stream shorter than its rows", 4, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, eight, "End of File while reading"},
      {"an escape at the stream's end", 4, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {1, 1, 1, 0xE0}, "End of File"},
      {"a row table longer than the file", 4, {{0, 0}}, {}, "End of File while reading: (4 /vs/ 16)"},
      {"a matrix far above the family's", 2000, {{0, 0}}, {}, "SOMATOM DR image too large (2000 x 2000)"},
  };
  testkit::Temp_Dir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    vendor_fixtures::Dr d;
    d.matrix = c.matrix;
    d.pixels = vendor_fixtures::Dr_Coded(c.rows, c.stream);
    const std::string path = dir.write("damaged.ima", vendor_fixtures::Dr_File(d));
    testkit::Capture_Sink sink;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
    EXPECT_TRUE(a.header);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].pixels, 0);
    bool said = false;
    for (const testkit::Message& m : sink.messages()) said = said || m.text.find(c.says) != std::string::npos;
    EXPECT_TRUE(said) << c.says;
  }
}

}  // namespace
