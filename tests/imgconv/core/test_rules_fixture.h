// Shared by the rules tests: a synthetic record, a rules file written to a
// temporary folder, and messages without their styling bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/rules.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace rules_test {

// A message without its colour and font bytes.
inline std::string Plain(const std::string& text) {
  std::string out;
  // Bytes 7 to 0xEF are kept. The loop variable is unsigned so that those from 0x80 upwards do not
  // turn negative and fail the first comparison.
  for (unsigned char c : text)
    if (c > 6 && c < 0xF0) out += static_cast<char>(c);
  return out;
}

inline bool Has(const testkit::Capture_Sink& sink, int level, const std::string& fragment) {
  for (const testkit::Message& m : sink.messages())
    if (m.level == level && Plain(m.text).find(fragment) != std::string::npos) return true;
  return false;
}

// Ignores the text, so a test can demand silence at a level whatever a message might say.
inline int Count_Level(const testkit::Capture_Sink& sink, int level) {
  int n = 0;
  for (const testkit::Message& m : sink.messages()) n += m.level == level;
  return n;
}

// A CT head study of GE: 512 × 256 pixels, image 7, 2 March 2001 10:20:30,
// patient DOE^JOHN, modality (0008,0060) "CT" in the attribute list.
inline Kest_Image* Make_Record() {
  // The caller owns the record and releases it with Kest_Image_Header_Free. Tests compare against
  // these exact values, so a change here means going through their tables as well. The acquisition
  // date is not filled in, which a condition checks as "== 0".
  Kest_Image* im = Kest_Image_Header_New(nullptr);
  if (im == nullptr) return nullptr;
  im->format = Kest_Image_From_Format_Str("DICOM");
  im->modality = Kest_Image_From_Modality_Str("CT");
  im->image_type = Image_Type_Axial;
  im->res_x = 512;
  im->res_y = 256;
  im->g1.image_num = 7;
  im->g1.dim.x = 0.5f;
  // Left unset on purpose next to a real x spacing, so that conditions meet both a present and a
  // missing spacing.
  im->g1.dim.y = Kest_Unset;
  // The texts are heap copies because they get replaced and freed one by one: a test calls free on
  // this one.
  im->g4.manufacturer = strdup("GE MEDICAL SYSTEMS");
  im->g1.study_comment = strdup("HEAD ROUTINE");
  im->g1.series_comment = strdup("AXIAL");
  Make_Kest_Name_From_Str(&im->g3.patient_name, "DOE^JOHN", Name_Mode_Auto);
  Make_Kest_Date(&im->g1.study_date, 2001, 3, 2);
  Make_Kest_Time(&im->g1.study_time, 10, 20, 30);
  Make_Kest_Date(&im->g1.series_date, 2001, 3, 2);
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  DICOM_Attribute_Add(nullptr, &root, &im->DICOM_list, 0x0008, 0x0060, DICOM_VR_CS, 1, "CT");
  return im;
}

// Base of the tests that run rules on a record: each test gets a new record, while rules,
// registers and flags are globals that carry over unless they are reset.
class Rules_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The DICOM tables are loaded before the record is made, because making it adds an attribute.
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
    im_ = Make_Record();
    ASSERT_NE(im_, nullptr);
  }
  void TearDown() override {
    Kest_Image_Header_Free(nullptr, im_);
    Kest_Rules_Cleanup(nullptr, 0);
    // Set by the test of rejected headers; left at 1 it would silence rule messages in later
    // tests.
    Rule_Messages_Done = 0;
  }

  // Reads `rules` as the rule set.
  void Load(const std::string& rules) {
    const std::string path = dir_.write("Conversion_rules.txt", rules);
    ASSERT_NE(Kest_Rules_Setup(nullptr, path.c_str()), nullptr);
    (void)Kest_Rules_Read(nullptr);
    // A failed ASSERT leaves only this function, so Apply would still go on and run whatever was
    // parsed.
    ASSERT_EQ(Rule_Error_Line, Rule_Error_None) << rules;
  }

  // Returns the number of rules, nested ones included, whose condition held, or -1 when an ERROR
  // action rejected the record.
  int Apply(const std::string& rules) {
    Load(rules);
    return Kest_Rules_Apply(nullptr, im_);
  }

  testkit::Temp_Dir dir_;
  Kest_Image* im_ = nullptr;
};

}  // namespace rules_test
