// GE ultrasound volumes in group 7FE1: the volume group (creator
// "GEMS_Ultrasound_VolumeGroup"), a sequence of raw 8-bit volumes each with
// its size and voxel size, and Kretz data (creator "KRETZ_US"), a whole
// Kretz data set kept as the value of (7FE1,xx01) and read by the Kretz
// entry walk of the vendor readers.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/nema_group_util.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_private.h"
#include "imgconv/readers/kretz_walk.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr char Volume_Source[] = "NEMA_Private_GEMS_Ultrasound_VolumeGroup";
constexpr char Kretz_Source[] = "NEMA_Private_KRETZ";

struct Volume_State {
  int32_t counter = 0;  // index of the next volume record
  int32_t size[3] = {0, 0, 0};
  float voxel[3] = {0, 0, 0};  // mm
  float time_origin = 0;
};

uint8_t Low(const DICOM_List* element) { return static_cast<uint8_t>(element->element & 0xFF); }

// The voxels of one volume: the record at the volume counter.
Kest_Image** Volume(Message_Owner window, DICOM_List* element, Kest_Image** list,
                    Volume_State& s) {
  if (s.counter < 1) s.counter = 1;  // no (7FE1,xx01): the volumes still follow the first record
  int records = 0;
  (void)Nema_Private_Records(&list, s.counter + 1, &records);
  if (records <= s.counter) return list;
  Kest_Image* r = list[s.counter];
  Nema_Private_Raw_8_Bit(r);
  const int sized =
      Nema_Private_Resize(window, element, r, s.size[0], s.size[1], s.size[2], 1, Volume_Source);
  if (sized < 0) return nullptr;
  r->g1.series_num = list[0]->g1.series_num + s.counter;
  if (sized > 0 && Util_Progress_Start) Util_Progress_Start(5 * s.size[2]);
  ++s.counter;
  r->g1.org.w = s.time_origin;
  float* dim[3] = {&r->g1.dim.x, &r->g1.dim.y, &r->g1.dim.z};
  float* org[3] = {&r->g1.org.x, &r->g1.org.y, &r->g1.org.z};
  for (int i = 0; i < 3; ++i) {
    *dim[i] = s.voxel[i];
    *org[i] = -0.5f * static_cast<float>(s.size[i]) * s.voxel[i];  // centred on the origin
  }
  r->pixel_offset = element->value_pos;
  return list;
}

}  // namespace

NEMA_PRIVATE_HANDLER(Private_Parse_GEMS_US_Volume) {
  if (element->group != 0x7FE1) return list;
  const uint8_t low = Low(element);
  if (low == 0x50) return nema_group::Walk(window, root, element, list);
  Volume_State* s = context.Get<Volume_State>();
  if (s == nullptr) return nullptr;
  uint32_t n = 0;
  switch (low) {
    case 0x01:
      s->counter = 1;
      break;
    case 0x03:
      if (const int32_t* v = NEMA_Value_Int(element, 0, &n); v != nullptr && n >= 3)
        for (int i = 0; i < 3; ++i) s->size[i] = v[i];
      break;
    case 0x04:
      if (const float* v = NEMA_Value_Float(element, 0, &n); v != nullptr && n >= 3)
        for (int i = 0; i < 3; ++i) s->voxel[i] = v[i] * 1000;  // metres to mm
      break;
    case 0x51:
      (void)nema_group::First_Float(element, 0, &s->time_origin);
      break;
    case 0x53:
      return Volume(window, element, list, *s);
    default:  // (7FE1,xx05) among them: read by the scanner's software only
      break;
  }
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_KRETZ_US) {
  (void)root, (void)context;
  if (element->group != 0x7FE1 || Low(element) != 0x01) return list;
  int records = 0;
  (void)Nema_Private_Records(&list, 2, &records);
  Error_Fct(window, Level_Report, "    Kretz 3D dataset in Private GE tags");
  if (records < 2) return list;
  Kest_Image* r = list[1];
  r->g1.series_num += 1;
  if (Nema_Private_Resize(window, element, r, -1, -1, 1, 1, Kretz_Source) < 0) return nullptr;
  Nema_Private_Raw_8_Bit(r);
  r->pixel_offset = 0;
  char* photometric = strdup("MONOCHROME1");
  if (photometric == nullptr) {
    Error_Memory(Memory_Call::Strdup, __LINE__, Kretz_Source, "ima->g2.pix_photometric", 0, 0);
    return nullptr;
  }
  std::free(r->g2.pix_photometric);
  r->g2.pix_photometric = photometric;
  r->format = Image_Format_Id::Kretz;

  const Nema_Private_Value value = Nema_Private_Bytes(element);
  const std::size_t images = std::size_t{r->res_z} * r->res_t;
  const int walked = value.size == 0 ? 0
                                     : KretzFile_Read_Header_2(window, r, value.data, value.size,
                                                               element->value_pos);
  if (walked < 0) return nullptr;
  // The walk sets the slices itself: the per-image arrays follow them.
  if (!nema_group::Fit_Per_Image(r, images, Kretz_Source)) return nullptr;
  if (walked == 0) {
    Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " Problem reading Kretz data");
    return list;
  }
  if (!Kretz_Region(r)) {
    Error_Memory(Memory_Call::Realloc, __LINE__, Kretz_Source, "ima->g4.us.region", 1,
                 static_cast<long long>(sizeof(Kest_US_Region)));
    return nullptr;
  }
  nema_group::Mark(element, DICOM_Flag_Taken);
  return list;
}
