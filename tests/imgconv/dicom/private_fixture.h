// Reading small data sets that carry private groups: an 8-bit image data set
// to which a test appends its private elements, read from memory through the
// whole header reader, and the questions the private-group tests ask of the
// result.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "imgconv/dicom/dicom_reader.h"
#include "nema_fixture.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"

namespace private_fixture {

using nema_fixture::Data_Set;

inline constexpr char Explicit_Little[] = "1.2.840.10008.1.2.1";

// The standard part of the data set: modality, patient, an 8-bit image of
// `rows` × `columns`, series number 7. Private groups follow (their groups
// are above 0028).
inline Data_Set Image(uint16_t rows = 4, uint16_t columns = 4) {
  Data_Set d(true, testkit::Order::Little);
  d.el(0x0008, 0x0060, "CS", "US").el(0x0010, 0x0010, "PN", "Doe^Jane");
  d.el(0x0020, 0x0011, "IS", "7 ");
  d.us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  d.us(0x0028, 0x0010, rows).us(0x0028, 0x0011, columns).us(0x0028, 0x0100, 8);
  d.us(0x0028, 0x0101, 8).us(0x0028, 0x0102, 7);
  return d;
}

// A whole Part 10 file of `data`.
inline std::string File(const Data_Set& data) { return nema_fixture::Part10(Explicit_Little) + data.str(); }

// The records of one header read of `bytes` (kept alive by the caller),
// released with the object.
class Read {
 public:
  explicit Read(const std::string& bytes)
      : list_(NEMA_Read_Header(nullptr, nema_fixture::Stream_List(bytes, Image_Format_Id::Dicom_File))) {}
  ~Read() { nema_fixture::Free_Stream_List(list_); }
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;

  Kest_Image** list() const { return list_; }
  int count() const {
    int n = 0;
    while (list_ != nullptr && list_[n] != nullptr) ++n;
    return n;
  }
  Kest_Image* operator[](int i) const { return i < count() ? list_[i] : nullptr; }
  // The element (group, element) of the first record's attributes, items included.
  const DICOM_List* find(uint16_t group, uint16_t element) const {
    return list_ == nullptr ? nullptr : Find(list_[0]->DICOM_list, group, element);
  }
  bool taken(uint16_t group, uint16_t element) const {
    const DICOM_List* e = find(group, element);
    return e != nullptr && (e->flag & DICOM_Flag_Taken) != 0;
  }

 private:
  static const DICOM_List* Find(const DICOM_List* list, uint16_t group, uint16_t element) {
    for (const DICOM_List* n = list; n != nullptr; n = n->next) {
      if (n->group == group && n->element == element) return n;
      for (uint32_t i = 0; i < n->nb_items && n->items != nullptr; ++i)
        if (const DICOM_List* f = Find(n->items[i], group, element)) return f;
    }
    return nullptr;
  }
  Kest_Image** list_;
};

// The dictionary for every test of the suite.
class Private_Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  bool Warned(const std::string& text) const { return sink_.contains(Flag_Error_Warning, text); }
  testkit::Capture_Sink sink_;
};

}  // namespace private_fixture

namespace private_fixture {

// A sequence (group, element) of defined length holding `items`, each a data
// set of the same encoding written as one item of defined length.
inline void Sequence(Data_Set& d, uint16_t group, uint16_t element,
                     const std::vector<const Data_Set*>& items) {
  std::string body;
  for (const Data_Set* item : items) {
    Data_Set head(true, testkit::Order::Little);
    head.head(0xFFFE, 0xE000, "", static_cast<uint32_t>(item->size()));
    body += head.str() + item->str();
  }
  d.head(group, element, "SQ", static_cast<uint32_t>(body.size())).raw(body);
}

// Little-endian numbers as value bytes.
template <typename T>
std::string Values(std::initializer_list<T> values) {
  std::string s;
  for (T v : values) s.append(reinterpret_cast<const char*>(&v), sizeof v);
  return s;
}

}  // namespace private_fixture
