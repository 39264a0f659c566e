// Philips ultrasound private groups (group 200D): a 3D or 4D volume announced
// by one creator block, sized, placed and located by others. The volume is a
// second record of the list; its voxels are either one block or a series of
// volumes at a fixed stride, each behind a 36-byte header.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/nema_group_util.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_private.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr char Source[] = "NEMA_Private_Philips_US_Imaging";
constexpr uint32_t Volume_Header = 36;  // bytes before the voxels of each volume

// What the creators of this family hand each other within one read.
struct Philips_US_State {
  bool multi_volume = false;  // a "3D_Multi_Volume" data set was announced
  uint32_t base = 0;          // value position of the volume series, 0: none
  int32_t count = 0;          // volumes in the series
  int32_t stride = 0;         // bytes from one volume to the next
};

uint8_t Low(const DICOM_List* element) { return static_cast<uint8_t>(element->element & 0xFF); }

// Entry 1 of the list, or NULL.
Kest_Image* Volume(Kest_Image** list) { return list[0] != nullptr ? list[1] : nullptr; }

// Three numbers of a multi-valued text (read as "LO"); false, after the
// warning the family gives, when the element has another number of values,
// and false without a word when there is no value or a value is not a number.
bool Three(Message_Owner window, const DICOM_List* element, double out[3]) {
  uint32_t count = 0;
  char** texts = NEMA_Value_Str(element, DICOM_VR_LO, &count);
  if (texts == nullptr) return false;
  if (count != 3) {
    Error_Fct(window, Flag_Error_Warning,
              "    " NEMA_WARNING " (%04X,%04X) Expecting 3 elements but got:%d", element->group,
              element->element, static_cast<int>(count));
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (texts[i] == nullptr) return false;
    char* end = nullptr;
    errno = 0;
    out[i] = std::strtod(texts[i], &end);
    if (end == texts[i] || errno == ERANGE || !std::isfinite(out[i])) return false;
  }
  return true;
}

long Size_Of(double v) { return v >= 1 && v <= 65535 ? static_cast<long>(v) : 0; }

// Columns, rows and slices from three values; -1 after a memory report.
int Set_Sizes(Message_Owner window, const DICOM_List* element, Kest_Image* r, const double v[3]) {
  const int done = Nema_Private_Resize(window, element, r, Size_Of(v[0]), Size_Of(v[1]),
                                       Size_Of(v[2]), -1, Source);
  if (done > 0 && Util_Progress_Start) Util_Progress_Start(5 * r->res_z);
  return done;
}

// The second record for the announced volume, with the family's report.
bool Announce(Message_Owner window, Kest_Image*** list) {
  int records = 0;
  const bool two = Nema_Private_Records(list, 2, &records);
  Error_Fct(window, Level_Report, "\t 3D dataset in Private Philips tags (k=%d)", records);
  return two;
}

// The frame table of a volume series: volume v, slice s at
// base + 36 + v × stride + s × rows × columns. Positions beyond 32 bits are
// refused with a warning (the table is left out). False after a memory report.
bool Offset_Table(Message_Owner window, const DICOM_List* element, Kest_Image* r,
                  const Philips_US_State& s) {
  const int64_t slice = int64_t{r->res_y} * r->res_x;
  const int64_t last = int64_t{s.base} + Volume_Header + int64_t{s.count - 1} * s.stride +
                       int64_t{r->res_z - 1} * slice;
  if (last > INT32_MAX || s.stride < 0) {
    Error_Fct(window, Flag_Error_Warning,
              "    " NEMA_WARNING " (%04X,%04X) Volume positions beyond the file: no frame table",
              element->group, element->element);
    return true;
  }
  const int done = Nema_Private_Resize(window, element, r, -1, -1, -1, s.count, Source);
  if (done < 0) return false;
  if (done == 0) return true;
  const std::size_t n = std::size_t{r->res_z} * r->res_t;
  nema_group::Drop(&r->ima_offset_vect);
  if (!nema_group::Grow(&r->ima_offset_vect, n, 0, Source, "ima->ima_offset_vect")) return false;
  for (int64_t v = 0; v < r->res_t; ++v)
    for (int64_t z = 0; z < r->res_z; ++z)
      r->ima_offset_vect[v * r->res_z + z] =
          static_cast<int32_t>(s.base + Volume_Header + v * s.stride + z * slice);
  return true;
}

}  // namespace

NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_017) {
  (void)root;
  if (element->group != 0x200D || Low(element) != 0x05) return list;
  const char* text = nema_group::First_Str(element, 0);
  if (text == nullptr) return list;
  const bool multi = std::strncmp(text, "3D_Multi_V", 10) == 0;
  if (!multi && std::strcmp(text, "3D") != 0) return list;
  Philips_US_State* s = context.Get<Philips_US_State>();
  if (s == nullptr) return nullptr;
  if (multi) s->multi_volume = true;
  (void)Announce(window, &list);
  nema_group::Mark(element, DICOM_Flag_Taken);
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_040) {
  (void)root, (void)context;
  if (element->group != 0x200D || Low(element) != 0x01) return list;
  double v[3];
  if (!Three(window, element, v)) return list;
  if (!Announce(window, &list)) return list;
  Kest_Image* r = list[1];
  r->g1.series_num += 1;
  Nema_Private_Raw_8_Bit(r);
  r->pixel_offset = 0;
  if (Set_Sizes(window, element, r, v) < 0) return nullptr;
  nema_group::Mark(element, DICOM_Flag_Taken);
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_036) {
  (void)root;
  if (element->group != 0x200D) return list;
  const uint8_t low = Low(element);
  if (low < 0x01 || low > 0x04) return list;
  double v[3];
  if (!Three(window, element, v)) return list;
  Kest_Image* r = Volume(list) != nullptr ? list[1] : list[0];
  switch (low) {
    case 0x01:
      if (Set_Sizes(window, element, r, v) < 0) return nullptr;
      break;
    case 0x02: {
      r->g1.nb_series = 2;
      if (Nema_Private_Resize(window, element, r, -1, -1, -1, 2, Source) < 0) return nullptr;
      break;
    }
    case 0x03:
      r->g1.thick.x = static_cast<float>(v[0]);
      r->g1.thick.y = static_cast<float>(v[1]);
      r->g1.thick.z = static_cast<float>(v[2]);
      break;
    default: {
      r->g1.org.x = static_cast<float>(v[0]);
      r->g1.org.y = static_cast<float>(v[1]);
      r->g1.org.z = static_cast<float>(v[2]);
      r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
      Philips_US_State* s = context.Get<Philips_US_State>();
      if (s == nullptr) return nullptr;
      // A series whose count was never given (or given as 0) has no frames
      // to tabulate.
      if (s->multi_volume && s->base != 0 && s->count > 0 && !Offset_Table(window, element, r, *s))
        return nullptr;
      break;
    }
  }
  nema_group::Mark(element, DICOM_Flag_Taken);
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_033) {
  if (element->group != 0x200D) return list;
  const uint8_t low = Low(element);
  if (low == 0x16 || low == 0x20) return nema_group::Walk(window, root, element, list);
  Kest_Image* r = Volume(list);
  if (r == nullptr) return list;
  Philips_US_State* s = context.Get<Philips_US_State>();
  if (s == nullptr) return nullptr;
  int32_t value = 0;
  switch (low) {
    case 0x0B:
      r->g1.series_num += 1;
      r->g2.pix_signed = 0;
      r->pixel_offset = element->pos;
      r->g2.pix_samples = 1;
      r->g2.pix_size = 8;
      r->g2.compression = 0;
      break;
    case 0x0E:
      if (element->length > 0) {
        r->g2.pix_samples = 1;
        s->base = element->value_pos;
        r->g1.series_num += 1;
        r->pixel_offset = element->value_pos + Volume_Header;
        s->count = 0;
        s->stride = 0;
        r->g2.pix_signed = 0;
        r->g2.compression = 0;
        r->g2.pix_size = 8;
      }
      break;
    case 0x10:
    case 0x11:
      if (!nema_group::First_Int(element, 0, &value)) return list;
      if (value != 0) (low == 0x10 ? s->count : s->stride) = value;
      break;
    default:
      return list;
  }
  nema_group::Mark(element, DICOM_Flag_Taken);
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_Philips_US_Imaging_DD_045) {
  (void)context;
  if (element->group != 0x200D) return list;
  const uint8_t low = Low(element);
  if (low == 0xF1 || low == 0xF5) return nema_group::Walk(window, root, element, list);
  if (low != 0xF3) return list;
  const Nema_Private_Value value = Nema_Private_Bytes(element);
  if (value.size != 0) (void)Nema_Private_Dump(window, "DD_045.dat", value.data, value.size);
  return list;
}
