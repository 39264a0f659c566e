#include "core/services/frame_export.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/model/frame_2d.h"
#include "core/model/grey_mapping.h"
#include "core/services/services_texts.h"
#include "imgconv/core/dicom_export.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/export_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Copy_Failed[] = "    " STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " Unable to copy header !";
constexpr char Memory_Failed[] = "line %-4d of %s \nmemory error in new (var=%s, dim=%dx%d)";
constexpr char Source_Name[] = "write_work";

constexpr std::uint16_t Modality_SC = 0x5343;

// The colour types: three or four samples a pixel, exported as three bytes
// (red, green, blue) whatever their stored sample size.
bool Colour(std::uint8_t type) {
  switch (type) {
    case Image_Data_RGB_8: case Image_Data_RGB_16: case Image_Data_RGB_32:
    case Image_Data_RGBA_8: case Image_Data_RGBA_16: case Image_Data_RGBA_32: return true;
    default: return false;
  }
}

// Bytes a pixel of `type` takes in the export (0: not exported).
int Sample_Size(std::uint8_t type) {
  if (Colour(type)) return 3;
  switch (type) {
    case 2: case 3: case 0xB2: return 1;
    case 4: case 5: case 0xB4: return 2;
    case 8: case 9: case 25: case 26: case 28: case 32: return 4;
    default: return 0;
  }
}

// The record's pixels described afresh: colour as 8-bit RGB, pixel by pixel
// (planar configuration 0), as secondary capture when it came from a CT or
// MR series; grey levels as one sample of 8 or 16 bits (larger samples keep
// the source's description).
void Describe(Kest_Image* r, int size, bool colour) {
  if (colour) {
    r->g2.pix_type = Image_Data_RGB_8;
    r->g2.pix_samples = 3;
    r->g2.pix_config = 0;
    r->g2.pix_store = r->g2.pix_size = 8;
    r->g2.pix_high_bit = 7;
    r->g2.pix_signed = 0;
    if (r->modality == Kest_Modality_CT || r->modality == Kest_Modality_MR) r->modality = Modality_SC;
    return;
  }
  r->g2.pix_samples = 1;
  if (size <= 2) {
    r->g2.pix_store = r->g2.pix_size = static_cast<std::uint16_t>(8 * size);
    r->g2.pix_high_bit = static_cast<std::uint8_t>(8 * size - 1);
  }
}

// The types whose frames hold the integers the image read mapped the
// floats onto (the record's rescale maps them back).
bool Float_Kind(std::uint8_t type) {
  return type == Image_Data_Float || type == Image_Data_Float_2 || type == Image_Data_Float_VAX ||
         type == Image_Data_Double;
}

// 32-bit values are scaled into 16 bits by the export over their range:
// the range of the frame as it is now, edits included, not the series' as
// it was read.
void Describe_Range(Kest_Image* r, const std::int32_t* values, std::size_t n) {
  std::int32_t lo = 0, hi = 0;
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (values[i] == r->g2.pix_fill) continue;
    lo = any ? std::min(lo, values[i]) : values[i];
    hi = any ? std::max(hi, values[i]) : values[i];
    any = true;
  }
  r->g2.pix_min = lo;
  r->g2.pix_max = hi;
  r->g2.series_smallest = r->g2.series_largest = 0;
}

// One pixel's value into the buffer: colour as its three low bytes, values
// without a grey level (0x7FFFFFFE, 0x7FFFFFFF) as the fill value above one
// byte.
void Store(void* pixels, std::size_t i, int size, bool colour, std::int32_t v, std::int32_t fill) {
  if ((colour || size > 1) && (v == GLI_VALUE_FILL || v == GLI_VALUE_INVALID)) v = fill;
  auto* bytes = static_cast<std::uint8_t*>(pixels);
  if (colour) {
    const auto u = static_cast<std::uint32_t>(v);
    bytes[3 * i] = static_cast<std::uint8_t>(u);
    bytes[3 * i + 1] = static_cast<std::uint8_t>(u >> 8);
    bytes[3 * i + 2] = static_cast<std::uint8_t>(u >> 16);
  } else if (size == 1) {
    bytes[i] = static_cast<std::uint8_t>(v);
  } else if (size == 2) {
    static_cast<std::uint16_t*>(pixels)[i] = static_cast<std::uint16_t>(v);
  } else {
    static_cast<std::int32_t*>(pixels)[i] = v;
  }
}

}  // namespace

Kest_Image* Frame_Export_Record(Vorlan_2D_Frame* frame) {
  if (frame == nullptr || frame->Image == nullptr) return nullptr;
  const bool colour = Colour(frame->Data_Type);
  const int size = Sample_Size(frame->Data_Type);
  Kest_Image* r = Kest_Image_Header_New(hwnd);
  if (r == nullptr) return nullptr;
  if (size == 0 || Kest_Image_Header_Copy(hwnd, r, frame->Image) != 1) {
    Error_Fct(hwnd, Level_Report, Copy_Failed);
    Kest_Image_Header_Free(hwnd, r);
    return nullptr;
  }
  const int w = frame->Res_X, h = frame->Res_Y;
  r->res_x = frame->Res_X;
  r->res_y = frame->Res_Y;
  r->res_z = r->res_t = 1;
  // A float frame's grey levels are integers: written as such, with the
  // rescale the header copy carries. An unsigned 32-bit frame's are its
  // values halved, as their integer form is (the lowest bit is not in the
  // frame): written as such too, with a rescale twice as steep.
  r->g2.pix_type = Float_Kind(frame->Data_Type) || frame->Data_Type == Image_Data_UInt ? std::uint8_t{Image_Data_Int}
                                                                                      : frame->Data_Type;
  if (frame->Data_Type == Image_Data_UInt) r->g2.rescale_slope *= 2.0f;
  r->g2.pix_fill = static_cast<std::int32_t>(frame->Pix_Fill);
  r->g1.orient_h = frame->Orient_H;
  r->g1.orient_v = frame->Orient_V;
  r->g1.normal = frame->Orient_D;
  r->g1.dim = frame->Inc;
  // The centre of the first pixel.
  const Point_4D corner = frame->Frm_2_Org(Point_2D(SPACE_FRAME, 0, 0));
  const float hx = frame->Inc.x / 2, hy = frame->Inc.y / 2;
  r->g1.org = Vector_4(corner.x + hx * frame->Orient_H.x + hy * frame->Orient_V.x,
                       corner.y + hx * frame->Orient_H.y + hy * frame->Orient_V.y,
                       corner.z + hx * frame->Orient_H.z + hy * frame->Orient_V.z, corner.t);
  r->image_type = static_cast<std::uint16_t>(r->image_type | Image_Type_Derived);
  Describe(r, size, colour);
  void* pixels = std::calloc(std::size_t(w) * h, std::size_t(size));
  if (pixels == nullptr) {
    Error_Fct(hwnd, Level_Error, Memory_Failed, __LINE__, Source_Name, "head->data", w, h);
    Kest_Image_Header_Free(hwnd, r);
    return nullptr;
  }
  frame->Work_GLI_Lock();
  float** rows = frame->Work_GLI_Get();
  for (int y = 0; rows != nullptr && y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Store(pixels, std::size_t(y) * w + x, size, colour, GLI_To_Int(rows[y][x]), r->g2.pix_fill);
    }
  }
  frame->Work_GLI_Unlock();
  if (rows == nullptr) {
    std::free(pixels);
    Error_Fct(hwnd, Level_Error, Memory_Failed, __LINE__, Source_Name, "frame rows", w, h);
    Kest_Image_Header_Free(hwnd, r);
    return nullptr;
  }
  r->data = pixels;
  if (size == 4 && !colour) Describe_Range(r, static_cast<const std::int32_t*>(pixels), std::size_t(w) * h);
  return r;
}

std::string Frame_Export_Write(Kest_Image* record, const std::string& folder, const char* name, int number) {
  char tail[16];
  std::snprintf(tail, sizeof tail, "_%03d", number);
  const std::string base = Export_Name_Part(name) + tail;
  std::string path;
  if (!Export_Free_Path(folder, base, ".dcm", &path)) {
    Error_Fct(hwnd, Level_Warning, services_texts::No_Free_File_Name_For_In, base.c_str(), ".dcm", folder.c_str());
    return std::string();
  }
  // Exports of this name killed before they were placed left temporaries
  // (the writer's own among them: it writes aside into this one).
  (void)Aside_Remove_Leftovers(path);
  std::string temp = Aside_Temp_Template(path);
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    Error_Fct(hwnd, Level_Warning, services_texts::Unable_To_Write_In, folder.c_str(), std::strerror(errno));
    return std::string();
  }
  close(fd);
  if (Kest_DICOM_Write_File(hwnd, record, temp.c_str()) != 1) {
    (void)unlink(temp.c_str());
    return std::string();
  }
  if (!Export_Place(temp, path)) {
    Error_Fct(hwnd, Level_Warning, services_texts::Was_Not_Written, path.c_str(),
              errno == EEXIST ? "another file took the name meanwhile (it is kept)" : std::strerror(errno));
    return std::string();
  }
  return path;
}
