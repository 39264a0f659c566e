// For the private-creator handlers run one at a time: attributes whose value
// is raw bytes (as the reading pass loads private values), the handler call
// with the thread's context, and the binary parameter header of Siemens MR
// files written from a readable list of tags.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imgconv/dicom/nema_private.h"
#include "support/dicomlib/lists.h"
#include "tests/imgconv/dicom/group_fixture.h"
#include "tests/testkit/byte_writer.h"

class Private_Node_Test : public Group_Test {
 protected:
  // Each test is one read: the thread's private-group context starts and
  // ends empty.
  void SetUp() override {
    Group_Test::SetUp();
    NEMA_Private_Context_Get().Clear();
  }
  void TearDown() override {
    NEMA_Private_Context_Get().Clear();
    Group_Test::TearDown();
  }
  using Group_Test::Run;
  // Runs a private handler on one attribute at the top level, with the
  // thread's context.
  Kest_Image** Run(NEMA_Private_Handler handler, DICOM_List* element) {
    DICOM_Root walk;
    DICOM_Attribute_Sequence_Reset(nullptr, &walk);
    Kest_Image** out = handler(nullptr, &walk, element, list_, NEMA_Private_Context_Get());
    if (out != nullptr) list_ = out;
    return out;
  }
  // An attribute holding `bytes` as its value, appended to the built list.
  DICOM_List* Raw(uint16_t group, uint16_t element, uint16_t vr, const std::string& bytes,
                  uint32_t value_pos = 0) {
    DICOM_List* n = DICOM_Attribute_New(group, element);
    if (n == nullptr) return nullptr;
    n->vr = vr;
    n->count = 1;
    n->length = static_cast<int32_t>(bytes.size());
    n->value_pos = value_pos;
    n->data = static_cast<uint8_t*>(std::calloc(bytes.size() + 2, 1));
    std::memcpy(n->data, bytes.data(), bytes.size());
    DICOM_List** tail = &nodes_;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = n;
    return n;
  }
};

namespace private_nodes {

// One tag of a parameter header: name, VR, VM and its item texts. An item
// given as "#<n>" states a length of n without text bytes (for damaged
// headers); others are written with their length, padded to 4 bytes.
struct Csa_Tag_Text {
  std::string name;
  std::vector<std::string> items;
  std::string vr = "LO";
  int vm = 1;
};

inline std::string Csa_Header(const std::vector<Csa_Tag_Text>& tags, int stated_tags = -1) {
  testkit::Byte_Writer w;
  w.text("SV10").u8(4).u8(3).u8(2).u8(1);
  w.i32(stated_tags >= 0 ? stated_tags : static_cast<int>(tags.size())).u32(77);
  for (const Csa_Tag_Text& t : tags) {
    w.text(t.name, 64).i32(t.vm).text(t.vr, 4).i32(0).i32(static_cast<int>(t.items.size())).u32(77);
    for (const std::string& item : t.items) {
      if (!item.empty() && item[0] == '#') {
        w.i32(std::atoi(item.c_str() + 1)).fill(12);
        continue;
      }
      w.i32(static_cast<int>(item.size())).fill(12).text(item, (item.size() + 3) & ~std::size_t{3});
    }
  }
  return w.str();
}

}  // namespace private_nodes
