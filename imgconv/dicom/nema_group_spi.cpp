// The SPI groups of the header read: the Huffman code table of group 1000
// (format 60) and the start of the compressed data in group 7F00.
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/nema_parsers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Group 1000 has no dictionary entry: its values are 16-bit words unless
// the file names another VR.
const int32_t* Words(const DICOM_List* e, uint32_t* count) {
  // The VR as dicomlib settles it, not necessarily the one written in the file; 0 stands for no VR
  // known.
  const uint16_t vr = DICOM_VR_Effective(e);
  *count = 0;
  // With no VR, UN or OB the bytes are read as US, two per value, so six bytes give three values.
  // Any other VR is passed as 0, which reads the element by its own VR.
  const int32_t* v = NEMA_Value_Int(e, vr == 0 || vr == DICOM_VR_UN || vr == DICOM_VR_OB ? DICOM_VR_US : 0, count);
  // A null answer always comes with a count of 0, so the callers test the count alone before they
  // index the values.
  if (v == nullptr) *count = 0;
  return v;
}

}  // namespace

// Element 0000 must come first, as it creates the Storage_SPI that the others fill. 0012 must come
// before 0013, because it sets the table size that 0013 is checked against. A null answer reports
// failure; elements not handled here answer the list unchanged.
Kest_Image** SIEMENS_Group_1000(Message_Owner window, DICOM_Root* root, DICOM_List* e, Kest_Image** list) {
  (void)root;
  if (list == nullptr || list[0] == nullptr || e == nullptr) return list;
  Error_Fct(window, Level_Trace, "in SIEMENS_Group_1000(%04x,%04x)", e->group, e->element);
  Kest_Image* t = list[0];
  if (e->element == 0x0000) {
    // A second group 1000 starts the table afresh.
    if (t->g2.storage != nullptr && t->format == Image_Format_Id::Spi_Compressed) {
      // The old table is released while its pointer is still held; clearing the pointer then lets
      // the allocation below run again.
      SPI_Free_Header(window, t);
      t->g2.storage = nullptr;
    }
    if (t->g2.storage != nullptr) return list;  // another reader's record: left alone
    // Zeroed memory means a null Huffman and an nb_huffman of 0 until element 0012 arrives.
    t->g2.storage = std::calloc(1, sizeof(Storage_SPI));
    if (t->g2.storage == nullptr) {
      MEMORY_ERROR_CALLOC("comp", 1, sizeof(Storage_SPI));
      return nullptr;
    }
    t->format = Image_Format_Id::Spi_Compressed;
    return list;
  }
  // This test makes the cast below valid: storage is read as Storage_SPI only under the format
  // that element 0000 sets together with it.
  if (t->format != Image_Format_Id::Spi_Compressed || t->g2.storage == nullptr) return list;
  auto* comp = static_cast<Storage_SPI*>(t->g2.storage);
  uint32_t count = 0;
  switch (e->element) {
    case 0x0010: {
      const int32_t* v = Words(e, &count);
      if (count != 3) {
        Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " (%04x,%04x) Expecting 3 values but got %d",
                  e->group, e->element, static_cast<int>(count));
        return nullptr;
      }
      for (int i = 0; i < 3; ++i) comp->param[i] = static_cast<uint16_t>(v[i]);
      return list;
    }
    case 0x0012: {
      const int32_t* v = Words(e, &count);
      if (count < 1) return list;
      // A repeated 0012 replaces the table. Pointer and count are both cleared before the
      // allocation, so a failure leaves an empty table and not a count without memory.
      std::free(comp->Huffman);
      comp->Huffman = nullptr;
      comp->nb_huffman = 0;
      const auto n = static_cast<uint16_t>(v[0]);
      // Each entry takes three words, so n = 5 allocates 15. For n = 0 one word is allocated, so
      // that a null answer can only mean lack of memory.
      comp->Huffman = static_cast<uint16_t*>(std::calloc(n ? 3u * n : 1u, sizeof(uint16_t)));
      if (comp->Huffman == nullptr) {
        MEMORY_ERROR_CALLOC("comp->Huffman", 3u * n, sizeof(uint16_t));
        return nullptr;
      }
      comp->nb_huffman = n;
      return list;
    }
    case 0x0013: {
      const int32_t* v = Words(e, &count);
      // The count must match exactly: after a 0012 of 5, only 15 values pass. Without a 0012 the
      // expected count is 0, and any value at all is refused.
      const uint32_t want = 3u * comp->nb_huffman;
      if (count != want || (want > 0 && comp->Huffman == nullptr)) {
        Error_Fct(window, Flag_Error_Warning,
                  "    " NEMA_WARNING " (%04x,%04x) Expecting %d values but got %d", e->group, e->element,
                  static_cast<int>(want), static_cast<int>(count));
        return nullptr;
      }
      for (uint32_t i = 0; i < want; ++i) comp->Huffman[i] = static_cast<uint16_t>(v[i]);
      return list;
    }
    default:
      return list;
  }
}

Kest_Image** SPI_Group_7F00(Message_Owner window, DICOM_Root* root, DICOM_List* e,
                            Kest_Image** list) {
  (void)root;
  if (list == nullptr || list[0] == nullptr || e == nullptr) return list;
  Error_Fct(window, Level_Trace, "in SPI_Group_7F00(%04x,%04x)", e->group, e->element);
  Kest_Image* t = list[0];
  using F = Image_Format_Id;
  // The format must already be set by the time group 7F00 is met; for Spi_Compressed, element 0000
  // of group 1000 does that. Only this group's own element 0000 fixes the pixel offset.
  if (Image_Format_In(t->format, {F::Spi_Compressed, F::Spi_Lempel_Ziv}) && e->element == 0x0000) {
    t->g2.compression = 1;
    t->pixel_offset = e->pos;
  }
  return list;
}
