// Elements of a private block held in memory, read into a flat list for the
// private-creator parsers.
#include <cstdlib>

#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_element.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_read_internal.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

// Walks DICOM elements held in memory and returns them as one flat list, NULL for missing input or
// when nothing was inserted. Each pass reads a header, clips the length to the buffer, completes
// the tag from the dictionary or the elements already listed, reads the value and inserts the
// node. Sequences and their items are inserted without a value, so the next pass reads their first
// nested element. A failure ends the walk but keeps what was gathered before it.
DICOM_List* NEMA_Parse_Tag_Buffer(const Kest_Image* record, const uint8_t* data, uint32_t length) {
  if (record == nullptr || data == nullptr || length == 0) return nullptr;
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(hwnd, &root);
  Nema_Source src;
  if (!src.Open(hwnd, 2, reinterpret_cast<const char*>(data), length, __LINE__)) return nullptr;
  const int mode = record->NEMA_transfert;
  DICOM_List* flat = nullptr;
  bool fragments = false;
  for (;;) {
    int64_t pos = 0;
    if (!src.Tell(&pos, __LINE__)) break;
    // A tag needs four bytes: with length 100, position 96 is still tried and 97 ends the walk.
    if (static_cast<int64_t>(length) < pos + 4) {
      Error_Fct(hwnd, Level_Trace_2, "--> ****** end of stream ******");
      break;
    }
    Nema_Header h;
    if (!Nema_Read_Element(src, mode, false, length, &h)) {
      Error_Fct(hwnd, Level_Trace_2, "--> ****** NEMA_Get_Data_Element()==0 ******");
      Error_Fct(hwnd, Flag_Error_Warning, "    " NEMA_WARNING " Invalid tag at pos= 0x%08X",
                static_cast<unsigned>(pos));
      break;
    }
    if (Nema_Trace_Above(3)) {
      const char a = h.vr != 0 ? static_cast<char>(h.vr >> 8) : '0';
      const char b = h.vr != 0 ? static_cast<char>(h.vr & 0xFF) : '0';
      Error_Fct(hwnd, Level_Trace_4, "(%04x,%04x) VR:%c%c length:%d pos:%d of %d", h.group, h.element, a, b,
                h.length, static_cast<int>(pos), static_cast<int>(record->file_size));
    }
    int64_t v = pos;
    if (!src.Tell(&v, __LINE__)) break;
    DICOM_List n{};
    n.mode = static_cast<uint8_t>(mode);
    n.flag = DICOM_Flag_Read;
    n.group = h.group;
    n.element = h.element;
    n.vr = h.vr;
    n.length = h.length;
    n.pos = static_cast<uint32_t>(pos);
    n.value_pos = static_cast<uint32_t>(v);
    if ((h.group == 0 && h.element == 0) || h.length != 0) {
      if (h.length > 0 && v + h.length > static_cast<int64_t>(length)) {
        Error_Fct(hwnd, Flag_Error_Warning,
                  "    " NEMA_WARNING " (%04x,%04x) Invalid tag length (size=" STYLE_BLUE "%d" STYLE_BLACK ")!", h.group,
                  h.element, h.length);
        // Keeps what the buffer still holds: a value of 20 bytes starting at 90 in a buffer of 100
        // becomes 10 bytes, and the flag marks the node as altered.
        n.length = static_cast<int32_t>(length - v);
        n.flag |= DICOM_Flag_Flipped;
      }
    } else if (v > static_cast<int64_t>(length)) {
      Error_Fct(hwnd, Level_Trace_2, "--> ****** end of file ******");
      break;
    }
    n.dict = NEMA_db_Locate(n.group, n.element);
    if (n.dict != nullptr) {
      n.vr_dict = DICOM_VR_Code(n.dict->vr[0], n.dict->vr[1]);
    } else if (n.group != 0xFFFE) {
      if ((n.group & 1) != 0) {
        (void)DICOM_Attribute_Complement_Private(&root, flat, &n);
      } else if (n.group == 0x7FE0 && n.element == 0x0010) {
        (void)DICOM_Attribute_Complement_Tag(&n, DICOM_VR_OB, "Pixel Data");
      } else if (n.element != 0x0000) {
        Error_Fct(hwnd, Flag_Error_Report, STYLE_BLACK "    (%04x,%04x) Unknown tag", n.group, n.element);
        n.flag |= DICOM_Flag_Unknown;
      }
    }
    // The VR in the header wins; implicit VR data has none, so the dictionary's decides.
    const uint16_t vr = n.vr != 0 ? n.vr : n.vr_dict;
    bool read_value = n.length > 0 && vr != DICOM_VR_SQ;
    if (n.group == 0xFFFE && n.element == 0xE000) {
      if (!fragments) {
        if (n.vr_dict == 0) n.vr_dict = DICOM_VR_Ib;
        read_value = false;
      } else if (n.vr_dict == 0) {
        n.vr_dict = DICOM_VR_Ia;
      }
    } else {
      // An OB or OW element of undefined (negative) length is followed by items that hold raw
      // fragments, whose bytes are read as values. The next element that is not an item sets this
      // again, so later items are entered as sequence items.
      fragments = n.length < 0 && Nema_Is_OB_OW(vr);
    }
    bool stop = false;
    if (read_value) {
      n.data = src.Read_Value(mode, n.length);
      stop = n.data == nullptr;
    }
    if (!stop) {
      DICOM_Value_Count(&n);
      stop = DICOM_Attribute_Insert(&root, &flat, &n, 0) == nullptr;
    }
    // The node lives for one pass, so its buffers are released here whether or not the insert was
    // reached; free accepts the NULL ones.
    std::free(n.data);
    std::free(n.creator);
    std::free(n.name);
    if (stop) break;
  }
  return flat;
}
