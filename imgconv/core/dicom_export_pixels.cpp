// Pixels of the DICOM export: the conversions into 16-bit values and the
// writers of the pixel-data element.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/dicom_export.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/pixel_access.h"
#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

uint64_t Voxels(const Kest_Image* ima) {
  return uint64_t{ima->res_x} * ima->res_y * ima->res_z * ima->res_t;
}

// The value voxel (x, y, z, t) holds: its integer form, but for an unsigned
// 32-bit voxel, whose integer form is the value halved so that it fits an
// int (Kest_Image_Pixel_Get_Int), the whole unsigned value.
int64_t Stored_Value(Message_Owner window, const Kest_Image* ima, int16_t x, int16_t y, int16_t z, int16_t t) {
  if (ima->g2.pix_type != Image_Data_UInt) return Kest_Image_Pixel_Get_Int(window, ima, x, y, z, t);
  const void* at = Kest_Image_Pixel_Get(window, ima, ima->data, 4, x, y, z, t);
  uint32_t u = 0;
  if (at != nullptr) std::memcpy(&u, at, 4);
  return u;
}

// Every voxel's stored value through `convert` into a new 16-bit buffer that
// replaces `data`.
template <typename F>
int Reformat(Message_Owner window, Kest_Image* ima, F convert) {
  (void)window;
  const uint64_t n = Voxels(ima);
  auto* out = static_cast<uint16_t*>(std::malloc(n ? n * 2 : 2));
  if (out == nullptr) {
    Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)", __LINE__, "NEMA_Image_reformat",
              "data", static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n), 2);
    return 0;
  }
  uint64_t i = 0;
  for (int t = 0; t < ima->res_t; ++t)
    for (int z = 0; z < ima->res_z; ++z)
      for (int y = 0; y < ima->res_y; ++y)
        for (int x = 0; x < ima->res_x; ++x)
          out[i++] = static_cast<uint16_t>(convert(Stored_Value(window, ima, static_cast<int16_t>(x),
                                                                static_cast<int16_t>(y), static_cast<int16_t>(z),
                                                                static_cast<int16_t>(t))));
  Pixel_Free(ima->data);
  ima->data = out;
  return 1;
}

void Describe_16_Unsigned(Kest_Image* ima) {
  ima->g2.pix_type = Image_Data_UShort;
  ima->g2.pix_store = 16;
  ima->g2.pix_size = 16;
  ima->g2.pix_high_bit = 15;
  ima->g2.pix_signed = 0;
}

struct Layout {
  uint32_t bytes;      // per sample
  uint32_t samples;    // per pixel as written
  uint64_t plane;
  uint64_t total;
  uint32_t pad;
};

Layout Layout_Of(const Kest_Image* ima) {
  Layout l{};
  l.bytes = (ima->g2.pix_store < 16 ? ima->g2.pix_store : 16) / 8;
  l.samples = ima->g2.pix_samples >= 3 ? 3 : 1;
  l.plane = uint64_t{l.bytes} * ima->res_x * ima->res_y * l.samples;
  l.total = l.plane * ima->res_z * ima->res_t;
  l.pad = static_cast<uint32_t>(l.total & 1);
  return l;
}

// Whether the layout can be written from `data` (sizes within the buffer
// and the 32-bit length field).
bool Writable(Message_Owner window, const Kest_Image* ima, const Layout& l) {
  const uint64_t have = uint64_t(Kest_Image_Element_Size(ima->g2.pix_type)) * Voxels(ima);
  const bool direct = ima->g2.pix_samples <= 3;
  if (ima->data == nullptr || l.bytes == 0 || l.total == 0 || l.total + l.pad + 14 > 0x7FFFFFF0ULL ||
      (direct && have < l.total)) {
    Error_Fct(window, Flag_Error_Error,
              STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " pixels of " STYLE_BLUE "%ux%ux%ux%u" STYLE_BLACK " (%u bits) cannot be written as DICOM pixel data",
              ima->res_x, ima->res_y, ima->res_z, ima->res_t, ima->g2.pix_store);
    return false;
  }
  return true;
}

std::size_t Put_Header(uint8_t* p, uint8_t flags, const Kest_Image* ima, uint32_t length) {
  const int16_t g = Put_Short(flags, static_cast<int16_t>(0x7FE0));
  const int16_t e = Put_Short(flags, 0x0010);
  const int32_t len = Put_Int(flags, static_cast<int32_t>(length));
  std::size_t n = 0;
  std::memcpy(p + n, &g, 2), n += 2;
  std::memcpy(p + n, &e, 2), n += 2;
  if (flags & 0x08) {
    p[n++] = 'O';
    p[n++] = ima->g2.pix_store == 8 ? 'B' : 'W';
    p[n++] = 0;
    p[n++] = 0;
  }
  std::memcpy(p + n, &len, 4), n += 4;
  return n;
}

// One plane into `p`: the bytes as stored, or three low bytes a pixel.
void Put_Plane(Message_Owner window, const Kest_Image* ima, const Layout& l, int frame, int slice, uint8_t* p) {
  if (ima->g2.pix_samples <= 3) {
    const uint64_t at = l.plane * (uint64_t(frame) * ima->res_z + slice);
    std::memcpy(p, static_cast<const uint8_t*>(ima->data) + at, l.plane);
    return;
  }
  for (int y = 0; y < ima->res_y; ++y)
    for (int x = 0; x < ima->res_x; ++x) {
      const uint32_t v = static_cast<uint32_t>(Kest_Image_Pixel_Get_Int(
          window, ima, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(slice), static_cast<int16_t>(frame)));
      *p++ = static_cast<uint8_t>(v);
      *p++ = static_cast<uint8_t>(v >> 8);
      *p++ = static_cast<uint8_t>(v >> 16);
    }
}

}  // namespace

int NEMA_Image_Reformat_Byte(Message_Owner window, Kest_Image* ima) {
  if (!Reformat(window, ima, [](int64_t v) { return v; })) return 0;
  ima->g2.pix_type = static_cast<uint8_t>((ima->g2.pix_type & ~0x02) | 0x04);
  ima->g2.pix_store = 16;
  return 1;
}

int NEMA_Image_Reformat_Float(Message_Owner window, Kest_Image* ima) {
  // The image read maps the floats onto integers once and gives the record
  // the rescale from those integers to the values it shows; a second
  // mapping would compose its rescale with the first one's. Floats never
  // mapped (a record not read from a file) are mapped here, their own
  // rescale taken into the new one.
  if (ima->g2.float_scale == 0.0f) {
    const float slope = ima->g2.rescale_slope, intercept = ima->g2.rescale_intercept;
    Image_Image_Float_Range(window, ima, ima->data);
    ima->g2.rescale_slope = slope / ima->g2.float_scale;
    ima->g2.rescale_intercept = ima->g2.float_offset * slope + intercept;
  }
  if (!Reformat(window, ima, [](int64_t v) { return v; })) return 0;
  Describe_16_Unsigned(ima);
  return 1;
}

int NEMA_Image_Reformat_Long(Message_Owner window, Kest_Image* ima) {
  int32_t low = ima->g2.series_smallest, high = ima->g2.series_largest;
  if (low == high) low = ima->g2.pix_min, high = ima->g2.pix_max;
  // Both ranges are in the integer form. Unsigned 32-bit values are halved
  // there, and their conversion reads them whole (Stored_Value): their
  // range is each halved bound's pair of values, and taken as signed it
  // would scale every value to half of it.
  const bool whole = ima->g2.pix_type == Image_Data_UInt;
  const double min = whole ? 2.0 * std::max(low, 0) : double(low);
  const double max = whole ? 2.0 * std::max(high, 0) + 1.0 : double(high);
  // A constant image has no range: its values all become 0 with the factor 1.
  const float factor = max > min ? static_cast<float>(Config_MR_Max_UShort) / static_cast<float>(max - min) : 1.0f;
  const auto convert = [min, factor](int64_t v) {
    const double scaled = std::trunc((double(v) - min) * factor);
    return static_cast<int32_t>(static_cast<int64_t>(scaled) & 0xFFFF);
  };
  if (!Reformat(window, ima, convert)) return 0;
  Describe_16_Unsigned(ima);
  const float slope = ima->g2.rescale_slope;
  ima->g2.rescale_slope = slope / factor;
  ima->g2.rescale_intercept = static_cast<float>(min * slope + ima->g2.rescale_intercept);
  return 1;
}

int DICOM_Write_Pixels(Message_Owner window, uint8_t flags, uint32_t offset, uint8_t** buffer, void* record) {
  const auto* ima = static_cast<const Kest_Image*>(record);
  if (ima == nullptr || buffer == nullptr) return 0;
  const Layout l = Layout_Of(ima);
  if (!Writable(window, ima, l)) return 0;
  if (!DICOM_Lib_Realloc(buffer, std::size_t(offset) + l.total + l.pad + 14)) return 0;
  uint8_t* p = *buffer + offset;
  const std::size_t head = Put_Header(p, flags, ima, static_cast<uint32_t>(l.total + l.pad));
  p += head;
  for (int t = 0; t < ima->res_t; ++t)
    for (int z = 0; z < ima->res_z; ++z, p += l.plane) Put_Plane(window, ima, l, t, z, p);
  if (l.pad) *p = 0;
  return static_cast<int>(head + l.total + l.pad);
}

int DICOM_Write_Pixels_B(Message_Owner window, uint8_t flags, uint8_t** buffer, int frame, int slice, void* record) {
  const auto* ima = static_cast<const Kest_Image*>(record);
  if (ima == nullptr || buffer == nullptr || frame < 0 || slice < 0 || frame >= ima->res_t || slice >= ima->res_z)
    return 0;
  const Layout l = Layout_Of(ima);
  const bool first = frame == 0 && slice == 0;
  const bool last = frame == ima->res_t - 1 && slice == ima->res_z - 1;
  if (first && !Writable(window, ima, l)) return 0;
  if (!first && l.plane * (uint64_t(frame) * ima->res_z + slice + 1) > uint64_t(Kest_Image_Element_Size(ima->g2.pix_type)) * Voxels(ima) &&
      ima->g2.pix_samples <= 3)
    return 0;
  const std::size_t size = (first ? 12 : 0) + l.plane + (last ? l.pad : 0);
  if (!DICOM_Lib_Realloc(buffer, size)) return 0;
  uint8_t* p = *buffer;
  std::size_t n = 0;
  if (first) n = Put_Header(p, flags, ima, static_cast<uint32_t>(l.total + l.pad));
  Put_Plane(window, ima, l, frame, slice, p + n);
  n += l.plane;
  if (last && l.pad) p[n++] = 0;
  return static_cast<int>(n);
}
