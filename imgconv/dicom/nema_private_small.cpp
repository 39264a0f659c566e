// Small vendor private creators: a 3D ultrasound sweep's geometry, companion
// pixel files, micro-CT calibration and CT patient position.
#include "imgconv/dicom/nema_private_small.h"

#include <cstdlib>
#include <cstring>

#include "imgconv/core/image_record.h"

#include "imgconv/dicom/nema_group_util.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"
#include "support/utilcore/util_hooks.h"

namespace {

using namespace nema_group;

constexpr char Source_ALOKA[] = "NEMA_Private_ALOKA";
constexpr char Source_SCANCO[] = "NEMA_Private_SCANCO";
constexpr char Source_Zonare[] = "NEMA_Private_Zonare";
constexpr char Source_Elscint[] = "NEMA_Private_ELSCINT1";
constexpr char Source_Papyrus[] = "NEMA_Private_PAPYRUS";

constexpr char Msg_No_Papyrus_Image[] = "    " NEMA_ERROR " Unable to find image in Papyrus stream";




bool Trace_On() { return Trace_Level_Here() > 0; }

// Counts the records before the null terminator. The lists carry no separate length, so an array
// built or grown below must end in a null pointer or this loop runs past it.
int Count_Records(Kest_Image* const* list) {
  int n = 0;
  while (list[n] != nullptr) ++n;
  return n;
}

// (0041,1050): record i takes the elements of item i (without its item
// tags) as its own attribute list and is filled from them by the registered
// parsers. The file's own tree stays with record 0 as it is (it is being
// walked); records made by a nested parse are appended to the list.
Kest_Image** Papyrus_Images(Message_Owner window, DICOM_List* e, Kest_Image** list) {
  if (e->nb_items == 0 || e->items == nullptr) {
    Error_Fct(window, Flag_Error_Error, Msg_No_Papyrus_Image);
    return nullptr;
  }
  const int records = Count_Records(list);
  // The smaller of both counts is used, so records must already have been made from (0041,1015).
  // With 3 records and 5 items, the first 3 items are parsed; with 5 records and 3 items, the last
  // 2 records stay as they were. The bound is fixed before the loop, so records appended meanwhile
  // are not given an item.
  const int images = records < static_cast<int>(e->nb_items) ? records : static_cast<int>(e->nb_items);
  for (int i = 0; i < images; ++i) {
    // A null item ends the loop without an error: the records filled so far are kept and the list
    // is returned as usual.
    if (e->items[i] == nullptr) break;
    DICOM_Root scratch;
    DICOM_Attribute_Sequence_Reset(window, &scratch);
    DICOM_List* own = nullptr;
    if (DICOM_Attribute_Copy(&scratch, &own, e->items[i]) != 1) return nullptr;
    DICOM_Attribute_Delete(&scratch, &own, 0xFFFE, 0xFFFF);
    // If 1015 or 1050 stayed in the copy, the nested parse could come back to the PAPYRUS handler,
    // which would make records or walk images again for this one item.
    for (const uint16_t element : {0x1010, 0x1015, 0x1050}) DICOM_Attribute_Delete(&scratch, &own, 0x0041, element);
    if (Trace_On()) {
      Error_Fct(window, Level_Trace, "-------------------------------------------------------------------------------");
      Error_Fct(window, Level_Trace, "-----                         Papyrus[%d]                        ----- ", i);
      Error_Fct(window, Level_Trace, "-------------------------------------------------------------------------------");
      DICOM_Attribute_Stool(&scratch, own, Level_Trace);
    }
    // Two zeroed entries make a complete list: the record and its terminator. The handlers fill
    // list[0], so a list that starts with record i directs their values there.
    Kest_Image** one = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
    if (one == nullptr) {
      DICOM_Attribute_Delete(&scratch, &own, 0xFFFF, 0xFFFF);
      Error_Memory(Memory_Call::Calloc, __LINE__, Source_Papyrus, "ima_list", 2, sizeof(Kest_Image*));
      return nullptr;
    }
    one[0] = list[i];
    // A nested parse that grows its list stores the new array in the read's
    // state: it is the nested list meanwhile, and the file's list again after.
    NEMA_Parse_State* state = NEMA_Parse_State_Get();
    state->list = one;
    DICOM_Attribute_Sequence_Reset(window, &scratch);
    Kest_Image** parsed = DICOM_Attribute_Parse(window, &scratch, own, one);
    // After a failure the returned pointer is null and `one` may be stale, because the nested list
    // can have been moved while it grew. The read's state holds its current address.
    Kest_Image** nested = parsed != nullptr ? parsed : state->list;
    state->list = list;
    if (parsed == nullptr) {
      // Freeing starts at 1 because entry 0 is the file's own record i, still held by the outer
      // list. Only the extra records and the nested array go.
      for (int k = 1; nested[k] != nullptr; ++k) Kest_Image_Header_Free(window, nested[k]);
      std::free(nested);
      DICOM_Attribute_Delete(&scratch, &own, 0xFFFF, 0xFFFF);
      return nullptr;
    }
    list[i] = parsed[0];
    const int extra = Count_Records(parsed) - 1;
    if (extra > 0) {
      const int n = Count_Records(list);
      // With 3 records and 2 extra ones, 6 pointers are allocated: the new records land at 3 and 4
      // and the terminator at 5.
      auto** grown = static_cast<Kest_Image**>(std::realloc(list, (static_cast<std::size_t>(n + extra) + 1) * sizeof(Kest_Image*)));
      if (grown == nullptr) {
        // A failed realloc leaves the old array valid and the state still points to it. The extra
        // records are in no list yet, so they must be freed here; parsed[0] is already back in the
        // list and must not be.
        Error_Memory(Memory_Call::Realloc, __LINE__, Source_Papyrus, "ima_list", n + extra + 1, sizeof(Kest_Image*));
        for (int k = 1; k <= extra; ++k) Kest_Image_Header_Free(window, parsed[k]);
        std::free(parsed);
        DICOM_Attribute_Delete(&scratch, &own, 0xFFFF, 0xFFFF);
        return nullptr;
      }
      for (int k = 1; k <= extra; ++k) grown[n + k - 1] = parsed[k];
      grown[n + extra] = nullptr;
      list = grown;
      // realloc may have moved the array, so the state has to follow, or later users of it would
      // reach freed memory.
      NEMA_Parse_State_Get()->list = list;
    }
    std::free(parsed);
    if (i == 0) {
      DICOM_Attribute_Delete(&scratch, &own, 0xFFFF, 0xFFFF);
    } else {
      // The record's former attribute list is released before the copy replaces it. From here the
      // record owns `own`, which is why this branch does not delete it.
      DICOM_Attribute_Delete(&scratch, &list[i]->DICOM_list, 0xFFFF, 0xFFFF);
      list[i]->DICOM_list = own;
    }
  }
  return list;
}


// ELSCINT1 image sizes by the compressed length: the matrix the length fits.
uint16_t Elscint_Size(int32_t length) { return length > 1024000 ? 1024 : length > 204800 ? 512 : 256; }

// The outcome of Nema_Private_Resize as a value step.
Take Sized(int resized) { return resized < 0 ? Take_Memory : resized > 0 ? Take_Done : Take_None; }

// The ultrasound region of the current item of the innermost sequence.
const Kest_US_Region* Region_Of_Item(const DICOM_Root* root, const Kest_Image* t) {
  // Depth counts the open sequences, so the innermost one is at depth - 1. Outside a sequence the
  // index is -1, and that, an index past nb_region or a missing region array all answer null.
  const int depth = Depth(root);
  const int d = depth > 0 ? Item_Of(root, depth - 1) : -1;
  if (d < 0 || d >= t->g4.us.nb_region || t->g4.us.region == nullptr) return nullptr;
  return &t->g4.us.region[d];
}

Take ALOKA(Message_Owner window, DICOM_Root* root, Kest_Image* t, const DICOM_List* e) {
  int32_t n = 0;
  float f = 0;
  // The low byte alone names the field: in DICOM the high byte is the block the file reserved for
  // its private creator, which can differ between files.
  const int low = e->element & 0xFF;
  if (e->group == 0x0009) {
    switch (low) {
      case 0x26:
        if (!First_Int(e, 0, &n)) return Take_None;
        t->g1.nb_series = static_cast<int16_t>(n);
        return Sized(Nema_Private_Resize(window, e, t, -1, -1, -1, n, Source_ALOKA));
      case 0x28:
        if (!First_Int(e, 0, &n)) return Take_None;
        t->g1.flip = 0x6004;
        return Sized(Nema_Private_Resize(window, e, t, -1, -1, n, -1, Source_ALOKA));
      case 0x3C:
        if (!First_Float(e, 0, &f)) return Take_None;
        t->g1.org.z = f - 90.0f;
        return Take_Done;
      case 0x3E:
        if (!First_Float(e, 0, &f)) return Take_None;
        // Needs org.z from xx3C first. With 60 there, org.z is -30; an end of 120 then gives 120 -
        // 90 + 30 = 60 as the extent, which goes to the step calculation with res_z.
        return Nema_Private_Step(window, e, "slices", f - 90.0f - t->g1.org.z, t->res_z, &t->g1.dim.z)
                   ? Take_Done
                   : Take_None;
      default:
        return Take_None;
    }
  }
  if (e->group != 0x0019 || (low != 0x18 && low != 0x1A)) return Take_None;
  if (!First_Int(e, 0, &n)) return Take_None;
  const Kest_US_Region* region = Region_Of_Item(root, t);
  if (region == nullptr) return Take_None;
  if (low == 0x18) {
    // The distance from the region's reference pixel, scaled by the pixel size and negated: n =
    // 100, reference 40 and thick.x = 0.2 give -12. The region and the pixel size must have been
    // read before this element.
    t->g1.org.x = -(static_cast<float>(n - region->ref_pixel_x) * t->g1.thick.x);
  } else {
    t->g1.org.y = -(static_cast<float>(n - region->ref_pixel_y) * t->g1.thick.y);
  }
  return Take_Done;
}

}  // namespace

NEMA_PRIVATE_HANDLER(Private_Parse_ALOKA_1_2_392_200039_105_2) {
  (void)context;
  DICOM_List* const e = element;
  if (list == nullptr || list[0] == nullptr) return list;
  const Take r = ALOKA(window, root, list[0], e);
  // A null return tells the caller that memory ran out. Take_None is no failure: the list goes
  // back as usual and the element merely stays unmarked.
  if (r == Take_Memory) return nullptr;
  if (r == Take_Done) Mark(e, DICOM_Flag_Taken);
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_AMICAS0) {
  (void)window, (void)root, (void)context;
  DICOM_List* const e = element;
  if (list == nullptr || list[0] == nullptr || e->group != 0x0023) return list;
  if (e->element == 0x1001 || e->element == 0x1101 || e->element == 0x1201 || e->element == 0x1301) {
    // Keeps the low four bits and replaces the high four: 0x41 becomes 0x21.
    list[0]->NEMA_transfert = static_cast<uint8_t>((list[0]->NEMA_transfert & 0x0F) | 0x20);
    Mark(e, DICOM_Flag_Taken);
  }
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_FISCHER) {
  (void)window, (void)root, (void)context;
  DICOM_List* const e = element;
  if (list == nullptr || list[0] == nullptr) return list;
  const bool known = (e->group == 0x0011 && e->element == 0x1040) ||
                     (e->group == 0x0021 && (e->element == 0x1001 || e->element == 0x1002 || e->element == 0x1003 ||
                                             e->element == 0x1106 || e->element == 0x1107));
  if (known) {
    // Sets bits 5 and 6 and leaves the others, so 0x01 becomes 0x61. Several of the known elements
    // in one file give the same result as one.
    list[0]->NEMA_transfert |= 0x60;
    Mark(e, DICOM_Flag_Taken);
  }
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_PAPYRUS_3) {
  (void)root, (void)context;
  DICOM_List* const e = element;
  if (list == nullptr || list[0] == nullptr || e->group != 0x0041) return list;
  if (e->element == 0x1015) {
    int32_t n = 0;
    if (!First_Int(e, 0, &n) || n < 1) return list;
    // Each image is an item of at least 8 bytes: no more records than the file can describe.
    const uint32_t file = NEMA_Parse_State_Get()->file_size;
    // A count of 5000 in an 800-byte file is cut to 100. When the size is 0 this limit is skipped
    // and just the next one, 65535, applies.
    if (file > 0 && static_cast<uint32_t>(n) > file / 8) n = static_cast<int32_t>(file / 8);
    if (n > 65535) n = 65535;
    // The list is passed by address and the local pointer is returned afterwards, so the caller
    // must go on with the returned list, not the one it passed in.
    if (!Nema_Private_Records(&list, n)) return nullptr;
    Mark(e, DICOM_Flag_Taken);
    return list;
  }
  if (e->element == 0x1050) return Papyrus_Images(window, e, list);
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_SCANCO_calibration) {
  (void)window, (void)root, (void)context;
  DICOM_List* const e = element;
  if (list == nullptr || list[0] == nullptr || e->group != 0x0029) return list;
  Kest_Image* t = list[0];
  Take r = Take_None;
  float f = 0;
  int32_t n = 0;
  switch (e->element & 0xFF) {
    // The values of 00, 01, 02 and 06 are not stored: being readable is enough to mark the element
    // as taken. An unreadable slope or intercept leaves the earlier value in place and the element
    // unmarked.
    case 0x00: r = First_Int(e, 0, &n) ? Take_Done : Take_None; break;
    case 0x01:
    case 0x02: r = First_Str(e, 0) != nullptr ? Take_Done : Take_None; break;
    case 0x03: r = Set_Text(&t->g2.pix_units, e, Source_SCANCO, "ima->g2.pix_units"); break;
    case 0x04:
      if (First_Float(e, 0, &f)) t->g2.rescale_slope = f, r = Take_Done;
      break;
    case 0x05:
      if (First_Float(e, 0, &f)) t->g2.rescale_intercept = f, r = Take_Done;
      break;
    case 0x06: r = First_Float(e, 0, &f) ? Take_Done : Take_None; break;
    default: break;
  }
  if (r == Take_Memory) return nullptr;
  if (r == Take_Done) Mark(e, DICOM_Flag_Taken);
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_TOSHIBA_MEC_CT) {
  (void)window, (void)root, (void)context;
  DICOM_List* const e = element;
  if (list == nullptr || list[0] == nullptr || e->group != 0x0019) return list;
  Kest_Image* t = list[0];
  auto& g3 = t->g3;
  float f = 0;
  const char* text = First_Str(e, 0);
  switch (e->element) {
    case 0x1108:
      if (text == nullptr) break;
      // A text other than these two leaves patient_entry as it was, yet the element is still
      // marked as taken.
      if (std::strcmp(text, "HF") == 0) g3.patient_entry = 0x10;
      if (std::strcmp(text, "FF") == 0) g3.patient_entry = 0x20;
      Mark(e, DICOM_Flag_Taken);
      break;
    case 0x110A: {
      if (text == nullptr) break;
      constexpr const char* postures[] = {"SU", "PR", "DL", "DR"};
      for (int k = 0; k < 4; ++k) {
        // The stored code is the place in the table plus one, so "SU" is 1 and "DR" is 4. The
        // order of the table is therefore part of the result; an unlisted text changes nothing.
        if (std::strcmp(text, postures[k]) == 0) g3.patient_posture = static_cast<uint8_t>(k + 1);
      }
      Mark(e, DICOM_Flag_Taken);
      break;
    }
    case 0x110B:
      if (!First_Float(e, 0, &f)) break;
      t->g4.slice_location = f;
      Mark(e, DICOM_Flag_Taken);
      break;
    case 0x110C:
      t->image_type = text != nullptr ? 16 : 1;
      break;
    default:
      break;
  }
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_ELSCINT1) {
  (void)root;
  DICOM_List* const e = element;
  if (list[0] == nullptr || e->group != 0x07A1) return list;
  Elscint_State* held = context.Get<Elscint_State>();
  if (held == nullptr) {
    Error_Memory(Memory_Call::New, __LINE__, Source_Elscint, nullptr, 0, 0);
    return nullptr;
  }
  Elscint_State& state = *held;
  Kest_Image* t = list[0];
  if (e->element == 0x100A) {
    t->g2.compression = 1;
    t->pixel_offset = e->pos;
    t->format = Image_Format_Id::Elscint_Rice;
    // Kept for element 1011, which follows in ascending tag order and may need the length to size
    // the image. The format set above stands unless 1011 names another one.
    state.pixel_length = e->length;
    Mark(e, DICOM_Flag_Taken);
  } else if (e->element == 0x1011) {
    const char* text = First_Str(e, 0);
    if (text == nullptr) return list;
    Error_Fct(window, Level_Report, "Format: %.79s", text);
    // At most 9 characters are compared, so the final digit of the names does not count, and a
    // shorter text matches as a prefix. An empty text is excluded by n > 0, because strncmp over 0
    // characters reports equality.
    const std::size_t n = std::strlen(text) < 9 ? std::strlen(text) : 9;
    if (n > 0 && std::strncmp(text, "PMSCT_RGB1", n) == 0) t->format = Image_Format_Id::Philips_Pmsct;
    if (n > 0 && std::strncmp(text, "PMSCT_RLE1", n) == 0) {
      t->format = Image_Format_Id::Philips_Pmsct;
      // One missing dimension is enough for both to be replaced by a square: a pixel length of
      // 300000 gives 512 × 512.
      if (t->res_x == 0 || t->res_y == 0) t->res_x = t->res_y = Elscint_Size(state.pixel_length);
    }
    Mark(e, DICOM_Flag_Taken);
  }
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_Zonare_US) {
  (void)root;
  DICOM_List* const e = element;
  if (list[0] == nullptr || e->group != 0x0059) return list;
  Zonare_State* held = context.Get<Zonare_State>();
  if (held == nullptr) {
    Error_Memory(Memory_Call::New, __LINE__, Source_Zonare, nullptr, 0, 0);
    return nullptr;
  }
  Zonare_State& z = *held;
  Kest_Image* t = list[0];
  const int low = e->element & 0xFF;
  if (low == 0x10) {
    // Element xx10 clears the parts gathered so far, so that values from an earlier sweep cannot
    // mix with those that follow.
    z = Zonare_State{};
    return list;
  }
  int32_t n = 0;
  if (!First_Int(e, 0, &n)) return list;
  switch (low) {
    // Only collected here and used when xx44 arrives. A y or z value of 12500 becomes 12.5; x has
    // the finer divisor, so 250000 becomes 2.5.
    case 0x20: z.y_start = static_cast<float>(n) / 1000.0f; break;
    case 0x22: z.y_end = static_cast<float>(n) / 1000.0f; break;
    case 0x24: z.z_start = static_cast<float>(n) / 1000.0f; break;
    case 0x26: z.z_end = static_cast<float>(n) / 1000.0f; break;
    case 0x30: z.x_start = static_cast<float>(n) / 100000.0f; break;
    case 0x32: z.x_end = static_cast<float>(n) / 100000.0f; break;
    case 0x34: z.x_extra = static_cast<float>(n) / 100000.0f; break;
    case 0x40:
      if (Nema_Private_Resize(window, e, t, n, -1, -1, -1, Source_Zonare) < 0) return nullptr;
      break;
    case 0x42:
      if (Nema_Private_Resize(window, e, t, -1, n, -1, -1, Source_Zonare) < 0) return nullptr;
      break;
    case 0x44: {
      if (Nema_Private_Resize(window, e, t, -1, -1, n, -1, Source_Zonare) < 0) return nullptr;
      // The hook is optional and may be null. It is called after the resize because the number of
      // steps depends on the new res_z.
      if (Util_Progress_Start != nullptr) Util_Progress_Start(5 * t->res_z);
      t->g1.flip = 0x6548;
      t->g2.pix_store = 8;
      auto& g1 = t->g1;
      // The sweep's parts and the counts from xx40 and xx42 must be in by now. A y_start of -30
      // gives an origin of 60; the shift of 90 cancels out in the extents, which are plain end
      // minus start.
      g1.org.x = z.x_start;
      g1.org.y = z.y_start + 90.0f;
      g1.org.z = z.z_start + 90.0f;
      (void)Nema_Private_Step(window, e, "columns", z.x_end - z.x_start, t->res_x, &g1.dim.x);
      (void)Nema_Private_Step(window, e, "rows", z.y_end - z.y_start, t->res_y, &g1.dim.y);
      (void)Nema_Private_Step(window, e, "slices", z.z_end - z.z_start, t->res_z, &g1.dim.z);
      Error_Fct(window, Level_Trace, "x: %.2f %.4f", g1.org.x, g1.dim.x);
      Error_Fct(window, Level_Trace, "y: %.2f %.4f", g1.org.y, g1.dim.y);
      Error_Fct(window, Level_Trace, "z: %.2f %.4f", g1.org.z, g1.dim.z);
      break;
    }
    case 0x46:
      // The offset lies one frame of res_x × res_y before n: with 256 × 256 and n = 100000 it is
      // 34464. Both sizes must be set before this element.
      t->ima_offset = n - static_cast<int32_t>(t->res_y) * t->res_x;
      break;
    default:
      break;
  }
  return list;
}
