// The header reader after its reading pass: the tree, its checks, the parse,
// the dumps, the clean-up of unknown private elements and the position of
// the pixels of files whose data set starts after a long preamble.
#include <strings.h>

#include <cstdint>
#include <cstring>

#include "imgconv/core/kest_image.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_read_internal.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_moves.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

void Dump(Message_Owner window, DICOM_Root* root, const DICOM_List* list) {
  if (!Nema_Trace_Above(3)) return;
  DICOM_Attribute_Sequence_Reset(window, root);
  DICOM_Attribute_Stool(root, list, Level_Trace);
}

bool Uncompressed(uint8_t compression) {
  return (compression & 0x7F) == 0 || compression == 0xFF;
}

// Data sets found between 257 and 2047 bytes in (after a preamble of their
// own) hold their pixels as the last bytes of the file. Only plain pixels
// can be found that way; encapsulated data keeps its own positions. The size
// is counted in bits so that packed pixels (1 bit) are not taken as 0 bytes.
// False when the file is too short for its pixels.
bool Pixel_Position(Message_Owner window, Kest_Image* t) {
  if (t->header_offset < 257 || t->header_offset > 2047 || !Uncompressed(t->g2.compression))
    return true;
  t->g2.compression = 0;
  const uint64_t s = t->g2.pix_samples > 2 ? t->g2.pix_samples : 1;
  const uint64_t bits = s * t->res_t * t->res_z * t->res_y * t->res_x * uint64_t{t->g2.pix_store};
  const int64_t v = static_cast<int64_t>((bits + 7) / 8);
  const int64_t size = t->file_size;
  if (size - v < static_cast<int64_t>(t->pixel_offset)) {
    Error_Fct(window, Flag_Error_Warning,
              "    " NEMA_WARNING " File is incomplete (" STYLE_BLUE "%lld" STYLE_BLACK "/vs/" STYLE_BLUE "%lld" STYLE_BLACK " bytes)",
              static_cast<long long>(size), static_cast<long long>(t->pixel_offset + v));
    return false;
  }
  if (t->pixel_offset == 0)
    Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " Fixing image offset at %lld",
              static_cast<long long>(size - v));
  else
    Error_Fct(window, Flag_Error_Warning,
              "    " NEMA_WARNING " Adjusting image offset (" STYLE_BLUE "%lld" STYLE_BLACK "/vs/" STYLE_BLUE "%u" STYLE_BLACK ")",
              static_cast<long long>(size - v), t->pixel_offset);
  t->pixel_offset = static_cast<uint32_t>(size - v);
  return true;
}

// A header whose pixels the header post-processing finds in a file of its
// own (a JPEG 2000 or .xil companion of a small DICOM FILE header, the
// image part of a two-part IS&C header) or after a NEMA prefix: it has no
// Pixel Data element by design.
bool Two_Part_Header(const Kest_Image* t) {
  const uint8_t variant = t->NEMA_transfert & 0xF0;
  if (t->format == Image_Format_Id::Dicom_File && (variant == 0x20 || variant == 0x60)) return true;
  if (t->format == Image_Format_Id::Nema_1 && t->header_offset == 64) return true;
  if (t->source != Image_Source_File || t->file_size > 4096 || t->ext == nullptr) return false;
  return strcasecmp(t->ext, ".INF") == 0 || std::strncmp(t->ext, ".h", 2) == 0;
}

}  // namespace

Kest_Image** Nema_Parse_Pass(Message_Owner window, DICOM_Root* root, Kest_Image* r,
                             Kest_Image** list,
                             DICOM_List* flat) {
  NEMA_Parse_State* state = NEMA_Parse_State_Get();
  Dump(window, root, flat);
  Nema_Banner(window, "Creating Seq. Structure");
  // A file of nothing but its preamble (or whose first element is damaged)
  // has no data set: that is said, not only traced.
  const bool empty = flat == nullptr;
  DICOM_List* tree = DICOM_Attribute_Format_Moved(&flat);
  DICOM_Attribute_Delete(root, &flat, 0xFFFF, 0xFFFF);
  if (tree == nullptr) {
    Error_Fct(window, Level_Trace, "Failed in DICOM_Attribute_Format()");
    Error_Fct(window, Flag_Error_Error,
              empty ? "    " STYLE_ERROR " No data element in this DICOM file"
                    : "    " STYLE_ERROR " The data elements of this DICOM file could not be ordered");
    return nullptr;
  }
  if (r->DICOM_list != nullptr) DICOM_Attribute_Delete(root, &r->DICOM_list, 0xFFFF, 0xFFFF);
  r->DICOM_list = tree;
  Dump(window, root, tree);

  Nema_Banner(window, "Checking DICOM Tags");
  DICOM_Attribute_Sequence_Reset(window, root);
  (void)DICOM_Attribute_Cleanup(root, tree);
  Dump(window, root, tree);

  Nema_Banner(window, "Complementing the info for Private DICOM tags");
  DICOM_Attribute_Sequence_Reset(window, root);
  const int failed = DICOM_Attribute_Complement(root, tree);
  Dump(window, root, tree);
  if (failed > 0) {
    Error_Fct(window, Level_Trace, "Failed %d tags in DICOM_Attribute_Complement()", failed);
    return nullptr;
  }

  Nema_Banner(window, "Analysing DICOM tags");
  const bool has_pixels = DICOM_Attribute_Get(root, tree, 0x7FE0, 0x0010, 0) != nullptr;
  Nema_Register_Parsers(!has_pixels);
  DICOM_Attribute_Sequence_Reset(window, root);
  list = DICOM_Attribute_Parse(window, root, tree, list);
  // Registrations are dropped on every path, so that a failed parse leaves
  // nothing behind for the next read on this thread.
  DICOM_Attribute_List_Cleanup();
  if (list == nullptr) return nullptr;
  state->list = list;

  if (Stool_Level_Here() != 0) {
    int count = 0;
    while (list[count] != nullptr) ++count;
    for (int i = 0; i < count; ++i) {
      if (count > 1) Error_Fct(window, Stool_Level_Here(), STYLE_BLACK STYLE_BOLD "------ ------ Frame[%d] ------ ------", i);
      DICOM_Attribute_Sequence_Reset(window, root);
      DICOM_Attribute_Stool(root, list[i]->DICOM_list, Stool_Level_Here());
      Error_Fct(window, Stool_Level_Here(), STYLE_BLACK STYLE_BOLD "------ ------ ------ ------ ------");
    }
  }

  Nema_Banner(window, "Deleting DICOM tags");
  for (int i = 0; list[i] != nullptr; ++i) {
    DICOM_Attribute_Sequence_Reset(window, root);
    const int removed = DICOM_Attribute_Remove(&list[i]->DICOM_list, 9);
    if (i == 0 && removed > 0)
      Error_Fct(window, Flag_Error_Warning, STYLE_BLACK "    Rejected %d unknown VR private tags", removed);
  }
  if (Nema_Trace_Above(2))
    for (int k = 0; k < 3; ++k)
      Error_Fct(window, Level_Trace,
                "-------------------------------------------------------------------------------");

  (void)Pixel_Position(window, list[0]);
  return list;
}

bool Nema_Holds_Pixels(const Kest_Image* t) {
  if (t == nullptr) return false;
  if (t->pixel_offset != 0 || t->g2.storage != nullptr) return true;
  if (t->header_offset >= 257 && t->header_offset <= 2047) return true;
  if (Two_Part_Header(t)) return true;
  using F = Image_Format_Id;
  switch (t->format) {
    case F::Nema_1: case F::Nema_2: case F::Dicom: case F::Dicom_File: case F::Fuji_Dicom:
      return false;
    default: return true;
  }
}
