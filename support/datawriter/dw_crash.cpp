// The crash save: the volumes an image record holds, written as IGB files
// beside the state script the caller writes under the same name.
//
// The record's pixels are taken in host byte order (readers swap in place)
// as res_x × res_y × res_z × res_t values of g2.pix_type; when the record
// states how many pixel bytes it holds (data_bytes), that must cover them.
#include <cstdlib>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "support/datawriter/data_writer.h"
#include "support/datawriter/dw_texts.h"
#include "support/datawriter/dw_volume.h"
#include "support/utilcore/messages.h"

namespace {

// Turns an image record into a Data_Volume and passes it to Data_Write_Volume, whose file count
// becomes the answer. The geometry is filled first, with defaults where the record has none,
// because the voxel count from it sizes the pixel conversion. Grey levels that cannot be converted
// are reported and left out, and the labels are still written if there are any. The float copy
// must outlive the writer's call, while the labels are passed on by pointer.
constexpr const char* Who = "Data_Write_Crash";

// The 0 for other types is what keeps them from reaching Voxel. A type added here needs its own
// case there too, or it would be read as float.
int Bytes_Per_Voxel(uint8_t type) {
  switch (type) {
    case Image_Data_UChar:
    case Image_Data_Char:
      return 1;
    case Image_Data_UShort:
    case Image_Data_Short:
      return 2;
    case Image_Data_UInt:
    case Image_Data_Int:
    case Image_Data_Float:
      return 4;
    default:
      return 0;
  }
}

float Voxel(const void* data, uint8_t type, uint64_t i) {
  switch (type) {
    case Image_Data_UChar: return static_cast<const uint8_t*>(data)[i];
    case Image_Data_Char: return static_cast<const int8_t*>(data)[i];
    case Image_Data_UShort: return static_cast<const uint16_t*>(data)[i];
    case Image_Data_Short: return static_cast<const int16_t*>(data)[i];
    // A float holds whole numbers exactly only up to 16,777,216, so 16,777,217 is saved as
    // 16,777,216. The 8-bit and 16-bit types convert exactly.
    case Image_Data_UInt: return static_cast<float>(static_cast<const uint32_t*>(data)[i]);
    case Image_Data_Int: return static_cast<float>(static_cast<const int32_t*>(data)[i]);
    default: return static_cast<const float*>(data)[i];
  }
}

// The comparison is exact, so only the marker itself is replaced; a stored 0 is kept.
float Set_Or(float value, float fallback) { return value == Kest_Unset ? fallback : value; }

bool Zero(const Vector_4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

int Data_Write_Crash(const Kest_Image* record, const char* name) {
  if (record == nullptr || name == nullptr || name[0] == '\0') {
    Error_Fct(hwnd, Level_Warning, dw_text::Bad_Record, Who, "no image record or no file name");
    return 0;
  }
  Data_Volume v{};
  v.res[0] = record->res_x;
  v.res[1] = record->res_y;
  // A flat image may state 0 slices or frames. Counted as 1, a 512 x 512 image has 262,144 voxels
  // instead of none.
  v.res[2] = record->res_z ? record->res_z : 1;
  v.res[3] = record->res_t ? record->res_t : 1;
  const Kest_Image_G1& g = record->g1;
  v.org[0] = Set_Or(g.org.x, 0.0f);
  v.org[1] = Set_Or(g.org.y, 0.0f);
  v.org[2] = Set_Or(g.org.z, 0.0f);
  v.inc[0] = Set_Or(g.dim.x, 1.0f);
  v.inc[1] = Set_Or(g.dim.y, 1.0f);
  v.inc[2] = Set_Or(g.dim.z, 1.0f);
  const Vector_4 h = Zero(g.orient_h) ? Vector_4(1, 0, 0) : g.orient_h;
  const Vector_4 w = Zero(g.orient_v) ? Vector_4(0, 1, 0) : g.orient_v;
  v.dir_h[0] = h.x, v.dir_h[1] = h.y, v.dir_h[2] = h.z;
  v.dir_v[0] = w.x, v.dir_v[1] = w.y, v.dir_v[2] = w.z;
  uint64_t voxels = dw::Volume_Voxels(Who, v);
  if (voxels == 0) return 0;

  std::vector<float> grey;
  if (record->data != nullptr) {
    // The size is tested for 0 first, since 0 would make the byte check below pass. For 128 x 128
    // x 10 voxels of 16 bits that check asks for 327,680 bytes; a data_bytes of 0 or less counts
    // as not stated and skips it.
    int size = Bytes_Per_Voxel(record->g2.pix_type);
    if (size == 0) {
      Error_Fct(hwnd, Level_Warning, dw_text::Bad_Record, Who, "grey levels of this pixel type cannot be saved");
    } else if (record->data_bytes > 0 && static_cast<uint64_t>(record->data_bytes) < voxels * size) {
      Error_Fct(hwnd, Level_Warning, dw_text::Bad_Record, Who, "the record holds fewer pixels than its size says");
    } else {
      try {
        // If this throws, the vector stays empty, the loop below does nothing and the labels can
        // still be saved.
        grey.resize(voxels);
      } catch (...) {
        Error_Fct(hwnd, Level_Warning, dw_text::Bad_Record, Who, "out of memory for the grey levels");
      }
      for (uint64_t i = 0; i < grey.size(); ++i) grey[i] = Voxel(record->data, record->g2.pix_type, i);
    }
  }
  v.grey = grey.empty() ? nullptr : grey.data();
  v.tag = record->data_TAG;
  if (v.grey == nullptr && v.tag == nullptr) {
    Error_Fct(hwnd, Level_Warning, dw_text::Bad_Record, Who, "the record holds no data to save");
    return 0;
  }
  return Data_Write_Volume(name, &v);
}
