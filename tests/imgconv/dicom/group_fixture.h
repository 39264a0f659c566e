// A record list of one fresh record, attribute nodes built in memory, and
// the standard group parsers registered on the test's thread, so that a
// parser (and the sequences it walks) can be run on a few elements.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "imgconv/dicom/nema_parsers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/parse.h"
#include "tests/testkit/capture_sink.h"

class Group_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    DICOM_Attribute_Sequence_Reset(nullptr, &build_);
    list_ = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
    list_[0] = Kest_Image_Header_New(nullptr);
    ASSERT_NE(list_[0], nullptr);
    const std::pair<uint16_t, DICOM_Parser> parsers[] = {
        {0x0008, NEMA_Parse_0008}, {0x0010, NEMA_Parse_0010}, {0x0018, NEMA_Parse_0018},
        {0x0020, NEMA_Parse_0020}, {0x0028, NEMA_Parse_0028}, {0x0054, NEMA_Parse_0054},
        {0x5200, NEMA_Parse_5200}};
    for (const auto& [group, parser] : parsers) DICOM_Attribute_List_Group_Grow(group, parser);
  }
  void TearDown() override {
    DICOM_Attribute_List_Cleanup();
    Kest_Image_Header_Free_List(nullptr, list_);
    DICOM_Attribute_Delete(&build_, &nodes_, 0xFFFF, 0xFFFF);
  }

  Kest_Image* R(int i = 0) { return list_[i]; }

  struct Record_Free {
    void operator()(Kest_Image* r) const { Kest_Image_Header_Free(nullptr, r); }
  };
  using Record = std::unique_ptr<Kest_Image, Record_Free>;
  // A deep copy of the first record, as the core makes them (it trusts the
  // record's counts for the length of every array); empty when the copy failed.
  Record Copy_First() {
    Record copy(Kest_Image_Header_New(nullptr));
    if (copy == nullptr || Kest_Image_Header_Copy(nullptr, copy.get(), R()) != 1) copy.reset();
    return copy;
  }
  int Records() const {
    int n = 0;
    while (list_[n] != nullptr) ++n;
    return n;
  }

  // One attribute with text values ('\'-separated in `text`).
  // Dates, times and names are written as their DICOM text too.
  DICOM_List* Text(uint16_t group, uint16_t element, uint16_t vr, const char* text) {
    const bool as_text = vr == DICOM_VR_DA || vr == DICOM_VR_TM || vr == DICOM_VR_DT || vr == DICOM_VR_PN;
    DICOM_List* n = DICOM_Attribute_Add(nullptr, &build_, &nodes_, group, element,
                                        as_text ? static_cast<uint16_t>(DICOM_VR_LO) : vr, 1, text);
    if (n != nullptr) n->vr = vr;
    return n;
  }
  DICOM_List* Floats(uint16_t group, uint16_t element, std::vector<float> values) {
    return DICOM_Attribute_Add(nullptr, &build_, &nodes_, group, element, DICOM_VR_DS,
                               -static_cast<int>(values.size()), values.data());
  }
  DICOM_List* Ints(uint16_t group, uint16_t element, uint16_t vr, std::vector<int> values) {
    return DICOM_Attribute_Add(nullptr, &build_, &nodes_, group, element, vr,
                               -static_cast<int>(values.size()), values.data());
  }
  // A sequence whose items are filled by `fill(item index)`, which adds
  // attributes through the helpers above.
  template <typename F>
  DICOM_List* Sequence(uint16_t group, uint16_t element, int items, F fill) {
    DICOM_List* sq = DICOM_Attribute_Add(nullptr, &build_, &nodes_, group, element, DICOM_VR_SQ, 0);
    DICOM_Attribute_Sequence_Start(&build_, group, element, 0, 0);
    for (int i = 0; i < items; ++i) {
      DICOM_Attribute_Item_Start(&build_, 0);
      fill(i);
      DICOM_Attribute_Item_Stop(&build_);
    }
    DICOM_Attribute_Sequence_Stop(&build_, 0);
    return sq;
  }

  // Runs the registered parsers over every attribute built so far, as the
  // reader's parse pass does.
  // With `adopt`, the first record takes the attributes as its own list
  // first, as the reader's records hold the tree they are parsed from.
  void Parse_All(bool adopt = false) {
    DICOM_Root walk;
    DICOM_Attribute_Sequence_Reset(nullptr, &walk);
    DICOM_List* tree = nodes_;
    if (adopt) {
      DICOM_Attribute_Delete(&walk, &list_[0]->DICOM_list, 0xFFFF, 0xFFFF);
      list_[0]->DICOM_list = nodes_;
      nodes_ = nullptr;
    }
    Kest_Image** out = DICOM_Attribute_Parse(nullptr, &walk, tree, list_);
    ASSERT_NE(out, nullptr);
    list_ = out;
  }
  // Runs one parser on one attribute at the top level.
  Kest_Image** Run(DICOM_Parser parser, DICOM_List* element) {
    DICOM_Root walk;
    DICOM_Attribute_Sequence_Reset(nullptr, &walk);
    Kest_Image** out = parser(nullptr, &walk, element, list_);
    if (out != nullptr) list_ = out;
    return out;
  }

  DICOM_Root build_;
  DICOM_List* nodes_ = nullptr;
  Kest_Image** list_ = nullptr;
  testkit::Capture_Sink sink_;
  Nema_Parse_Scope scope_;
};
