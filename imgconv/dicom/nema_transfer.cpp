// Transfer syntaxes: the UID table that sets the transfer mode and the
// compression code, and the parser of the file meta group 0002.
#include <cstring>

#include "imgconv/dicom/nema_parsers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

// Turns a transfer syntax UID into the mode and compression code that the rest of the read takes
// from the record. The parser of group 0002 picks the target record, passes the UID of element
// 0010 to the table lookup, and uses element 0013 to add bits to the mode the lookup stored. The
// lookup assigns the mode outright, so 0010 has to be parsed before 0013 or those bits are lost.
// File order gives this, as tags ascend.
constexpr char Jpeg_51[] = "Exlicit VR, Little Endian, Compression: JPEG extended";
constexpr char Jpeg_53[] = "Exlicit VR, Little Endian, Compression: JPEG spect. select. NH";
constexpr char Jpeg_55[] = "Exlicit VR, Little Endian, Compression: JPEG full progression NH";
constexpr char Jpeg_57[] = "Exlicit VR, Little Endian, Compression: JPEG lossless NH";
constexpr char Jpeg_59[] = "Exlicit VR, Little Endian, Compression: JPEG extended NH";
constexpr char Jpeg_61[] = "Exlicit VR, Little Endian, Compression: JPEG spect. select. H";
constexpr char Jpeg_65[] = "Exlicit VR, Little Endian, Compression: JPEG lossless H";

// Compared as whole strings, in this order. The spellings ("Exlicit", the
// missing blank in .64, the double blanks before "(") are the program's texts.
constexpr NEMA_Transfer_Row Table[] = {
    {"1.2.840.10008.1.2", 0, -1, "Implicit VR, Little Endian", 1},
    {"1.2.840.10008.1.2.1", 8, -1, "Exlicit VR, Little Endian", 1},
    {"1.2.840.10008.1.2.2", 9, -1, "Exlicit VR, Big Endian", 1},
    {"1.2.840.10008.1.2.4.50", 8, 2, "Exlicit VR, Little Endian, Compression: JPEG baseline", 1},
    {"1.2.840.10008.1.2.4.51", 8, 3, Jpeg_51, 1},
    {"1.2.840.10008.1.2.4.52", 8, 4, Jpeg_51, 1},
    {"1.2.840.10008.1.2.4.53", 8, 5, Jpeg_53, 1},
    {"1.2.840.10008.1.2.4.54", 8, 6, Jpeg_53, 1},
    {"1.2.840.10008.1.2.4.55", 8, 7, Jpeg_55, 1},
    {"1.2.840.10008.1.2.4.56", 8, 8, Jpeg_55, 1},
    {"1.2.840.10008.1.2.4.57", 8, 9, Jpeg_57, 1},
    {"1.2.840.10008.1.2.4.58", 8, 10, Jpeg_57, 1},
    {"1.2.840.10008.1.2.4.59", 8, 11, Jpeg_59, 1},
    {"1.2.840.10008.1.2.4.60", 8, 12, Jpeg_59, 1},
    {"1.2.840.10008.1.2.4.61", 8, 13, Jpeg_61, 1},
    {"1.2.840.10008.1.2.4.62", 8, 14, Jpeg_61, 1},
    {"1.2.840.10008.1.2.4.63", 8, 15,
     "Exlicit VR, Little Endian, Compression: JPEG full progression H", 1},
    {"1.2.840.10008.1.2.4.64", 8, 16,
     "Exlicit VR, Little Endian,Compression: JPEG full progression H", 1},
    {"1.2.840.10008.1.2.4.65", 8, 17, Jpeg_65, 1},
    {"1.2.840.10008.1.2.4.66", 8, 18, Jpeg_65, 1},
    {"1.2.840.10008.1.2.4.70", 8, 19,
     "Exlicit VR, Little Endian, Compression: JPEG lossless NH, first order prediction", 1},
    {"1.2.840.10008.1.2.4.80", 8, 24,
     "Exlicit VR, Little Endian, Compression: JPEG-LS Lossless", 1},
    {"1.2.840.10008.1.2.4.81", 8, 25,
     "Exlicit VR, Little Endian, Compression: JPEG-LS Lossy (Near Lossless)", 1},
    {"1.2.840.10008.1.2.4.90", 8, 26,
     "Exlicit VR, Little Endian, Compression: JPEG-2000 (reversible)", 1},
    {"1.2.840.10008.1.2.4.91", 8, 26,
     "Exlicit VR, Little Endian, Compression: JPEG-2000 (irreversible)", 1},
    {"1.2.840.10008.1.2.5", 8, 1, "Exlicit VR, Little Endian, RLE compression", 1},
    {"1.2.528.1.1001.4.1.1.2", 8, -1,
     "Explicit VR, AMI Wavelet Progressive Lossy Compression  (G.E Private)", 0},
    {"1.2.528.1.1001.4.1.1.1", 8, -1,
     "Explicit VR, AMI JPEG Lossy Compression 8-bit (G.E Private)", 0},
    {"1.2.528.1.1001.4.2.1.2", 8, -1,
     "Explicit VR, AMI JPEG Lossy Compression 12-bit (G.E Private)", 0},
    {"1.2.528.1.1001.4.4.1", 8, -1, "Explicit VR, AMI ZLIB Lossless Compression (G.E Private)", 0},
    {"1.2.840.113619.5.2", 0x40, -1, "Implicit VR, Little Endian, GE Size Bug", 1},
    {"1.2.840.113845.1.2.1", 8, -1, "Explicit VR, Wavelet Lossy Compression  (Fuji Private)", 0},
};
// Derived from the array, so a new row needs no change here.
constexpr int Table_Count = static_cast<int>(sizeof Table / sizeof Table[0]);

// Shows the accepted syntax at the level in force for the caller; level 0 keeps it silent.
void Stool(Message_Owner window, const char* text) {
  if (Stool_Level_Here() != 0) Error_Fct(window, Stool_Level_Here(), "Transfer Syntax:  " STYLE_BLUE "%s", text);
}

}  // namespace

// Lends the static table, which the caller must not free; count may be NULL when only the rows are
// wanted.
const NEMA_Transfer_Row* NEMA_Transfer_Table(int* count) {
  if (count != nullptr) *count = Table_Count;
  return Table;
}

// Returns 1 only for a row marked as accepted. An unknown UID or a NULL argument gives 0 and
// leaves the record as it was, while a known but refused syntax also gives 0 after its mode has
// been stored.
int NEMA_Transfer_Syntax(Message_Owner window, Kest_Image* record, const char* uid) {
  Error_Fct(window, Level_Trace_4, "in NEMA_Transfer_Syntax(%s)", uid != nullptr ? uid : "");
  if (record == nullptr || uid == nullptr) return 0;
  for (const NEMA_Transfer_Row& row : Table) {
    // The whole string has to match because the first UID is a prefix of many others: a prefix
    // test would take 1.2.840.10008.1.2.4.50 for implicit VR.
    if (std::strcmp(row.uid, uid) != 0) continue;
    record->NEMA_transfert = static_cast<uint8_t>(row.mode);
    // Only the big endian row has mode 9. Other rows leave pix_swap as it is and do not clear it.
    if (row.mode == 9) record->g2.pix_swap = 1;
    // A compression of -1 means the row says nothing about it, so the record keeps its earlier
    // code; the JPEG baseline row stores 2.
    if (row.compression >= 0) record->g2.compression = static_cast<uint8_t>(row.compression);
    if (row.accepted) {
      Stool(window, row.text);
      // The syntax states the byte order (and the pixel representation the
      // sign), with or without the file's preamble.
      record->flags |= Image_Flag_Order_Trusted | Image_Flag_Order_Stated;
      return 1;
    }
    Error_Fct(window, Flag_Error_Error,
              "    " NEMA_ERROR " Please contact Kestrovane for more help !");
    Error_Fct(window, Flag_Error_Error, "    Transfer Syntax:  " STYLE_BLUE "%s", row.text);
    return 0;
  }
  Error_Fct(window, Flag_Error_Error, "    " NEMA_ERROR " Unrecognized Transfer Syntax UID: " STYLE_BLUE "%s",
            uid);
  return 0;
}

// Hands back the list unchanged on every path, since this group adds no records. Elements other
// than 0010 and 0013, and those without a text value, are left without the taken flag.
Kest_Image** NEMA_Parse_0002(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list) {
  Kest_Image* target = NEMA_Target_Record(root, list, nullptr);
  if (target == nullptr || element == nullptr) return list;
  if (element->element != 0x0010 && element->element != 0x0013) return list;
  char** values = NEMA_Value_Str(element, 0);
  if (values == nullptr || values[0] == nullptr) return list;
  if (element->element == 0x0010) {
    // A refused or unknown syntax leaves the element unmarked; the return value of this parser
    // does not show the refusal.
    if (NEMA_Transfer_Syntax(window, target, values[0]) != 0) element->flag |= DICOM_Flag_Taken;
    return list;
  }
  // Compares just the 15 characters of the name, so a version written after it still matches.
  if (std::strncmp(values[0], "ROGAN_DICOM_LIB", 15) == 0) {
    Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " Ge ROGAN LIB, Potential image size bug");
    // Added with OR to keep the mode from the UID: explicit little endian 8 becomes 0x38, implicit
    // 0 becomes 0x30.
    target->NEMA_transfert |= 0x30;
  }
  element->flag |= DICOM_Flag_Taken;
  return list;
}
