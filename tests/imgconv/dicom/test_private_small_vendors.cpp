// The small vendor private creators: a 3D ultrasound sweep's geometry (and
// the one-slice sweep that has no spacing), companion pixel files,
// micro-CT calibration and CT patient position.
#include <cmath>

#include <gtest/gtest.h>

#include "imgconv/dicom/nema_private_small.h"
#include "tests/imgconv/dicom/private_nodes.h"

namespace {

// Drives the private parsers of several small vendors with single elements and checks the
// geometry, calibration and format fields they set. Run hands over an element at the top level;
// Run_In_Item does the same inside a numbered sequence item, for values that belong to one of
// several regions. Several results need more than one element, such as a spacing made from a count
// and two limits, so the tests send the parts in order to the same record. The taken flag shows
// whether a parser used an element, and sink_ holds the warnings.
class Small_Vendor : public Private_Node_Test {
 protected:
  // Runs a parser on an element as if it lay in item `item` of a sequence.
  Kest_Image** Run_In_Item(NEMA_Private_Handler handler, DICOM_List* element, int item) {
    // The walk state is reset before use; the sequence tag (0019,1010) then gives the items
    // something to lie in.
    DICOM_Root walk;
    DICOM_Attribute_Sequence_Reset(nullptr, &walk);
    DICOM_Attribute_Sequence_Start(&walk, 0x0019, 0x1010, 0, 0);
    // Items count from 0, so item 1 means: start item 0, stop it, start item 1. The last one stays
    // open while the handler runs, since the handler reads its position from the walk.
    for (int k = 0; k <= item; ++k) {
      if (k > 0) DICOM_Attribute_Item_Stop(&walk);
      DICOM_Attribute_Item_Start(&walk, 0);
    }
    Kest_Image** out = handler(nullptr, &walk, element, list_, NEMA_Private_Context_Get());
    // The list may have been replaced, so the fixture follows it; after a null result it keeps the
    // old list.
    if (out != nullptr) list_ = out;
    return out;
  }
};

// z from 60 - 90 = -30 to 120 - 90 = 30 over 31 slices: 2 mm apart.
TEST_F(Small_Vendor, AlokaSweepGeometry) {
  const auto aloka = Private_Parse_ALOKA_1_2_392_200039_105_2;
  ASSERT_EQ(Run(aloka, Ints(0x0009, 0x1026, DICOM_VR_SL, {4})), list_);
  ASSERT_EQ(Run(aloka, Ints(0x0009, 0x1028, DICOM_VR_SL, {31})), list_);
  ASSERT_EQ(Run(aloka, Floats(0x0009, 0x103C, {60.0f})), list_);
  // Sent last, because the spacing is worked out when this value arrives and needs the slice count
  // and the first limit: (120 - 60) / (31 - 1) = 2.
  DICOM_List* step = Floats(0x0009, 0x103E, {120.0f});
  ASSERT_EQ(Run(aloka, step), list_);
  EXPECT_EQ(R()->res_t, 4);
  EXPECT_EQ(R()->res_z, 31);
  EXPECT_EQ(R()->g1.flip, 0x6004);
  EXPECT_FLOAT_EQ(R()->g1.org.z, -30.0f);
  EXPECT_FLOAT_EQ(R()->g1.dim.z, 2.0f);
  EXPECT_NE(step->flag & DICOM_Flag_Taken, 0);
  EXPECT_NE(Copy_First(), nullptr);

  // The x and y origin from the reference pixel of the item's region.
  R()->g4.us.nb_region = 2;
  R()->g4.us.region = static_cast<Kest_US_Region*>(std::calloc(2, sizeof(Kest_US_Region)));
  R()->g4.us.region[1].ref_pixel_x = 100;
  R()->g4.us.region[1].ref_pixel_y = 20;
  R()->g1.thick.x = 0.5f;
  R()->g1.thick.y = 0.25f;
  // Item 1 selects region 1: (100 - 40) * 0.5 = 30 for x, and below (20 - 60) * 0.25 = -10 for y.
  ASSERT_EQ(Run_In_Item(aloka, Ints(0x0019, 0x1018, DICOM_VR_SL, {40}), 1), list_);
  ASSERT_EQ(Run_In_Item(aloka, Ints(0x0019, 0x101A, DICOM_VR_SL, {60}), 1), list_);
  EXPECT_FLOAT_EQ(R()->g1.org.x, 30.0f);
  EXPECT_FLOAT_EQ(R()->g1.org.y, -10.0f);
  // Item 2 lies past the two regions. The value must be left alone and the element not marked as
  // taken.
  DICOM_List* outside = Ints(0x0019, 0x1018, DICOM_VR_SL, {0});
  ASSERT_EQ(Run_In_Item(aloka, outside, 2), list_);
  EXPECT_FLOAT_EQ(R()->g1.org.x, 30.0f) << "no region 2: nothing changes";
  EXPECT_EQ(outside->flag & DICOM_Flag_Taken, 0);
}

TEST_F(Small_Vendor, AlokaOneSliceHasNoSpacing) {
  const auto aloka = Private_Parse_ALOKA_1_2_392_200039_105_2;
  ASSERT_EQ(Run(aloka, Ints(0x0009, 0x1028, DICOM_VR_SL, {1})), list_);
  // A value set beforehand shows that the spacing is left as it was: one slice has zero gaps to
  // divide by.
  R()->g1.dim.z = 1.5f;
  DICOM_List* step = Floats(0x0009, 0x103E, {120.0f});
  ASSERT_EQ(Run(aloka, step), list_);
  EXPECT_FLOAT_EQ(R()->g1.dim.z, 1.5f);
  EXPECT_TRUE(sink_.contains(Level_Warning, "1 slices: no spacing between them, left unchanged"));
  EXPECT_EQ(step->flag & DICOM_Flag_Taken, 0);
}

TEST_F(Small_Vendor, CompanionPixelFilesSetTheVendorCode) {
  // The vendor code replaces the upper half of the byte and keeps the lower: 0x18 becomes 0x28,
  // where merely adding bits would give 0x38.
  R()->NEMA_transfert = 0x18;
  ASSERT_EQ(Run(Private_Parse_AMICAS0, Text(0x0023, 0x1201, DICOM_VR_LO, "x")), list_);
  EXPECT_EQ(R()->NEMA_transfert, 0x28);
  R()->NEMA_transfert = 0x08;
  // An element of the same creator that does not stand for a companion file changes nothing and is
  // not marked.
  DICOM_List* other = Text(0x0021, 0x1004, DICOM_VR_LO, "x");
  ASSERT_EQ(Run(Private_Parse_FISCHER, other), list_);
  EXPECT_EQ(R()->NEMA_transfert, 0x08);
  EXPECT_EQ(other->flag & DICOM_Flag_Taken, 0);
  ASSERT_EQ(Run(Private_Parse_FISCHER, Text(0x0011, 0x1040, DICOM_VR_LO, "x")), list_);
  EXPECT_EQ(R()->NEMA_transfert, 0x68);
}

// Three images in one data set: three records, each filled from its own item.
TEST_F(Small_Vendor, PapyrusImagesEachFromTheirItem) {
  // The count comes first and makes the three records; the sequence then fills them without adding
  // more.
  ASSERT_EQ(Run(Private_Parse_PAPYRUS_3, Ints(0x0041, 0x1015, DICOM_VR_US, {3})), list_);
  ASSERT_EQ(Records(), 3);
  DICOM_List* images = Sequence(0x0041, 0x1050, 3, [this](int i) {
    // Each item holds an image number and a row count that depend on its index, 1 to 3 and 8, 16
    // and 24, so a mix-up between records is visible.
    Ints(0x0020, 0x0013, DICOM_VR_IS, {i + 1});
    Ints(0x0028, 0x0010, DICOM_VR_US, {8 * (i + 1)});
  });
  ASSERT_EQ(Run(Private_Parse_PAPYRUS_3, images), list_);
  ASSERT_EQ(Records(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(R(i)->g1.image_num, i + 1);
    EXPECT_EQ(R(i)->res_y, 8 * (i + 1));
  }
  ASSERT_NE(R(2)->DICOM_list, nullptr);
  EXPECT_EQ(R(2)->DICOM_list->group, 0x0020) << "the record holds its item's elements, without the item tag";
  // A sequence without items gives a null result and an error. It comes last because the parser
  // refuses the data set here.
  DICOM_List* empty = Sequence(0x0041, 0x1050, 0, [](int) {});
  EXPECT_EQ(Run(Private_Parse_PAPYRUS_3, empty), nullptr);
  EXPECT_TRUE(sink_.contains(Level_Error, "Unable to find image in Papyrus stream"));
}

// The units text, slope and intercept arrive in separate elements. With these values a stored 100
// stands for 100 * 0.5 - 10 = 40 mg HA/ccm.
TEST_F(Small_Vendor, ScancoCalibration) {
  ASSERT_EQ(Run(Private_Parse_SCANCO_calibration, Text(0x0029, 0x1003, DICOM_VR_LO, "mg HA/ccm")), list_);
  ASSERT_EQ(Run(Private_Parse_SCANCO_calibration, Floats(0x0029, 0x1004, {0.5f})), list_);
  ASSERT_EQ(Run(Private_Parse_SCANCO_calibration, Floats(0x0029, 0x1005, {-10.0f})), list_);
  EXPECT_STREQ(R()->g2.pix_units, "mg HA/ccm");
  EXPECT_FLOAT_EQ(R()->g2.rescale_slope, 0.5f);
  EXPECT_FLOAT_EQ(R()->g2.rescale_intercept, -10.0f);
}

TEST_F(Small_Vendor, ToshibaCTPatientPosition) {
  struct Case {
    uint16_t element;
    const char* text;
    int entry, posture;
  };
  // Element 0x1108 sets the entry and 0x110A the posture, each leaving the other at 0. The unknown
  // code "XX" sets nothing, yet its element still counts as taken.
  const Case cases[] = {{0x1108, "HF", 0x10, 0}, {0x1108, "FF", 0x20, 0}, {0x1108, "XX", 0, 0},
                        {0x110A, "SU", 0, 1},   {0x110A, "PR", 0, 2},   {0x110A, "DL", 0, 3},
                        {0x110A, "DR", 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both fields are cleared for each case, as the record is shared and an earlier code would
    // hide a missing one.
    R()->g3.patient_entry = 0;
    R()->g3.patient_posture = 0;
    DICOM_List* e = Text(0x0019, c.element, DICOM_VR_LO, c.text);
    ASSERT_EQ(Run(Private_Parse_TOSHIBA_MEC_CT, e), list_);
    EXPECT_EQ(R()->g3.patient_entry, c.entry);
    EXPECT_EQ(R()->g3.patient_posture, c.posture);
    EXPECT_NE(e->flag & DICOM_Flag_Taken, 0);
  }
  ASSERT_EQ(Run(Private_Parse_TOSHIBA_MEC_CT, Floats(0x0019, 0x110B, {-120.5f})), list_);
  EXPECT_FLOAT_EQ(R()->g4.slice_location, -120.5f);
  ASSERT_EQ(Run(Private_Parse_TOSHIBA_MEC_CT, Text(0x0019, 0x110C, DICOM_VR_LO, "HELICAL")), list_);
  EXPECT_EQ(R()->image_type, 16);
}

// The image size of compressed CT data follows from the pixel element's
// length when the header has none; "PMSCT" alone names both compressions.
TEST_F(Small_Vendor, ElscintSizeFromThePixelLength) {
  struct Case {
    const char* name;
    std::size_t length;
    uint16_t columns_before;
    uint16_t size;
  };
  // A length of 204800 still gives 256, so the step to 512 lies above it. A size already known,
  // 64, is kept, and PMSCT_RGB1 gets no size from its length.
  const Case cases[] = {{"PMSCT_RLE1", 300000, 0, 512},  {"PMSCT_RLE1", 1100000, 0, 1024},
                        {"PMSCT_RLE1", 204800, 0, 256},  {"PMSCT", 300000, 0, 512},
                        {"PMSCT_RLE1", 300000, 64, 64},  {"PMSCT_RGB1", 300000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.length));
    // The private context is shared between parser calls, so it is cleared along with the size to
    // keep the cases apart.
    NEMA_Private_Context_Get().Clear();
    R()->res_x = R()->res_y = c.columns_before;
    const auto parse = [&](DICOM_List* e) { return Run(Private_Parse_ELSCINT1, e); };
    // The pixel element comes before the compression name. It sets a first format and the offset;
    // the name then replaces the format and settles the size from the length seen earlier.
    DICOM_List* pixels = Raw(0x07A1, 0x100A, DICOM_VR_OB, std::string(c.length, '\0'));
    pixels->pos = 4000;
    ASSERT_EQ(parse(pixels), list_);
    EXPECT_EQ(R()->format, Image_Format_Id::Elscint_Rice);
    EXPECT_EQ(R()->pixel_offset, 4000u);
    ASSERT_EQ(parse(Text(0x07A1, 0x1011, DICOM_VR_LO, c.name)), list_);
    EXPECT_EQ(R()->format, Image_Format_Id::Philips_Pmsct);
    EXPECT_EQ(R()->res_x, c.size);
    EXPECT_EQ(R()->res_y, c.size);
  }
  EXPECT_TRUE(sink_.contains(Level_Report, "Format: PMSCT_RLE1"));
}

// y from 30 to 150 mm over 121 rows: 1 mm apart, starting at 30 + 90.
TEST_F(Small_Vendor, ZonareSweepGeometry) {
  const auto parse = [&](uint16_t element, int value) {
    return Run(Private_Parse_Zonare_US, Ints(0x0059, element, DICOM_VR_SL, {value}));
  };
  // The limits come first and the counts after them. In z the limits -10 and 10 are shifted by 90,
  // so 21 slices run from 80 to 100, 1 apart; x runs from -20 to 20 over 81 columns, 0.5 apart.
  // The last value is the size of one frame: 81 * 121 pixels and 16 bytes more, which become the
  // image offset.
  const std::pair<uint16_t, int> values[] = {{0x1010, 0},      {0x1020, 30000}, {0x1022, 150000},
                                             {0x1024, -10000}, {0x1026, 10000}, {0x1030, -2000000},
                                             {0x1032, 2000000}, {0x1040, 81},   {0x1042, 121},
                                             {0x1044, 21},     {0x1046, 81 * 121 + 16}};
  for (const auto& [element, value] : values) ASSERT_EQ(parse(element, value), list_);
  const auto& g1 = R()->g1;
  EXPECT_FLOAT_EQ(g1.org.y, 120.0f);
  EXPECT_FLOAT_EQ(g1.dim.y, 1.0f);
  EXPECT_FLOAT_EQ(g1.org.x, -20.0f);
  EXPECT_FLOAT_EQ(g1.dim.x, 0.5f);
  EXPECT_FLOAT_EQ(g1.org.z, 80.0f);
  EXPECT_FLOAT_EQ(g1.dim.z, 1.0f);
  EXPECT_EQ(R()->res_z, 21);
  EXPECT_EQ(R()->g1.flip, 0x6548);
  EXPECT_EQ(R()->ima_offset, 16);
  EXPECT_NE(Copy_First(), nullptr);

  // A sweep of one slice has no slice spacing.
  R()->g1.dim.z = 2.5f;
  // Sending the count again is enough to work out the spacing anew, since the limits are
  // remembered from above.
  ASSERT_EQ(parse(0x1044, 1), list_);
  EXPECT_FLOAT_EQ(R()->g1.dim.z, 2.5f);
  EXPECT_TRUE(sink_.contains(Level_Warning, "1 slices: no spacing between them, left unchanged"));
  EXPECT_TRUE(std::isfinite(R()->g1.dim.x));
}

}  // namespace
