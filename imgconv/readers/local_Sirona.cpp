// Sirona CT volumes: one gzip member per slice of 16-bit little-endian
// pixels, named prefix "_vol_" V "_" S, beside two XML companions found from
// that name: prefix "_proj_" V (the scan, UTF-8 text) and prefix "_vol_" V
// (the volume, itself a gzip member). A header read from memory has no name,
// so no companion can give its slice's size or say it is a Sirona slice at
// all (any gzip stream begins alike): it is refused.
//
// Inflating is bounded (a small member cannot make the reader take all
// memory) and a slice whose member does not inflate is an error, never an
// image of zeros. When no companion gives the slice's size, the header takes
// it from the member's stored length as the square slice the image reader
// then reads, so the record is never left without a size.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/xml.h"

namespace {

constexpr char Sirona_Module[] = "local_Sirona";
// Most bytes a companion text or an inflated slice may hold.
constexpr uint32_t Text_Most = 16u << 20;
constexpr uint32_t Slice_Most = 512u << 20;
constexpr char No_Inflate[] =
    "    " STYLE_ERROR " The slice does not inflate (" STYLE_BLUE "%s" STYLE_BLACK ")";
constexpr char Too_Large[] = "    " STYLE_ERROR " Sirona slice too large (%d x %d)";
constexpr char No_Companions[] =
    "    " STYLE_ERROR " A gzip stream read from memory has no Sirona companions to give its size: not read";

// The parts of a slice file's name: prefix "_vol_" volume "_" slice.
struct Name_Parts {
  std::string prefix, volume, slice;
};

bool Split_Name(const char* name, Name_Parts* parts) {
  if (name == nullptr) return false;
  const std::string n(name);
  const std::size_t vol = n.find("_vol_");
  if (vol == std::string::npos) return false;
  const std::size_t end = n.find('_', vol + 5);
  if (end == std::string::npos) return false;
  *parts = {n.substr(0, vol), n.substr(vol + 5, end - vol - 5), n.substr(end + 1)};
  return true;
}

// The whole of a companion beside the slice, when it is there.
bool Read_Companion(Message_Owner window, const Kest_Image* r, const std::string& relative,
                    std::vector<uint8_t>* bytes, bool* there) {
  std::string path;
  *there = false;
  if (!Reader_Companion_Path(window, r, relative, &path)) return false;
  if (Is_File(path.c_str()) == 0) return true;
  *there = true;
  Reader_Input input(window, Sirona_Module);
  if (!input.Open_File(path)) return false;
  if (input.size() > Text_Most) {
    Reader_Report_End_Of_File(window, Sirona_Module, __LINE__, Text_Most, input.size(), path.c_str());
    return false;
  }
  if (!input.Read_Bytes(input.size(), bytes)) return false;
  if (r->watch_file != nullptr) std::fprintf(r->watch_file, "%s\n", path.c_str());
  return true;
}

void Show(Message_Owner window, const char* key, const char* value) {
  Reader_List(window, "Sirona: %s = " STYLE_BLUE "%s", key, value != nullptr ? value : "---");
}

float Number(const char* text) { return static_cast<float>(std::atof(text)); }

// Voxel sizes stand for both the spacing and the extent of a voxel.
void Voxel(Kest_Image* r, int axis, float v) {
  float* spacing[] = {&r->g1.dim.x, &r->g1.dim.y, &r->g1.dim.z};
  float* extent[] = {&r->g1.thick.x, &r->g1.thick.y, &r->g1.thick.z};
  *spacing[axis] = *extent[axis] = v;
}

}  // namespace

// The value between the first pair of double quotes after `key` in an
// element's text, or empty when the key or the opening quote is missing.
std::string Sirona_Get_Attribute(const char* element, const char* key) {
  const char* at = element != nullptr ? std::strstr(element, key) : nullptr;
  if (at == nullptr) return {};
  const char* open = std::strchr(at, '"');
  if (open == nullptr) return {};
  const char* close = std::strchr(open + 1, '"');
  return close != nullptr ? std::string(open + 1, close) : std::string(open + 1);
}

bool Sirona_Has_Attribute(const char* element, const char* key) {
  const char* at = element != nullptr ? std::strstr(element, key) : nullptr;
  return at != nullptr && std::strchr(at, '"') != nullptr;
}

int Sirona_Read_Header_Proj(Message_Owner window, const char* text, Kest_Image* r) {
  const char* v = Xml_Get_String(text, "VoxelSizeZ");
  Show(window, "VoxelSizeZ", v);
  if (v != nullptr) Voxel(r, 2, Number(v));
  v = Xml_Get_String(text, "VoxelSizeX");
  Show(window, "VoxelSizeX", v);
  if (v != nullptr) {
    Voxel(r, 0, Number(v));
    Voxel(r, 1, Number(v));
  }
  v = Xml_Get_String(text, "ScanID");
  Show(window, "ScanID", v);
  std::free(r->g1.study_ID);
  r->g1.study_ID = nullptr;
  if (v != nullptr && !Reader_Fill_Text(&r->g1.study_ID, v, "ima->g1.study_ID")) return 1;
  v = Xml_Get_String(text, "TimeStamp");
  Show(window, "TimeStamp", v);
  if (v != nullptr) {
    (void)Make_Kest_Date_Len(&r->g1.study_date, v, 8, "yyyymmdd");
    if (std::strlen(v) > 8) (void)Make_Kest_Time(&r->g1.study_time, v + 8, "hhmmss");
  }
  return 1;
}

int Sirona_Read_Header_Vol(Message_Owner window, const char* text, Kest_Image* r) {
  std::string xml;
  for (const char* p = text; *p != '\0'; ++p) {
    if (std::strncmp(p, "&gt;", 4) == 0) {
      xml += '>';
      p += 3;
    } else if (std::strncmp(p, "&lt;", 4) == 0) {
      xml += '<';
      p += 3;
    } else {
      xml += *p;
    }
  }
  if (const char* found = Xml_Get_Element(xml.c_str(), "IMAGE")) {
    const std::string image(found);
    Show(window, "IMAGE", image.c_str());
    for (const char* key : {"takedate=", "taketime=", "kv=", "ma=", "xrayduration="}) {
      const bool present = Sirona_Has_Attribute(image.c_str(), key);
      const std::string value = Sirona_Get_Attribute(image.c_str(), key);
      const std::string name(key, std::strlen(key) - 1);
      Show(window, name.c_str(), present ? value.c_str() : nullptr);
      if (!present) continue;
      const char* s = value.c_str();
      if (name == "takedate") (void)Make_Kest_Date(&r->g1.series_date, s, "yyyy-mm-dd");
      if (name == "taketime") (void)Make_Kest_Time(&r->g1.series_time, s, "hh:mm:ss");
      if (name == "kv") r->g4.kvp = static_cast<float>(std::atoi(s) / 100);
      if (name == "ma") r->g4.tube_current = static_cast<float>(std::atoi(s) / 100);
      if (name == "xrayduration") r->g4.scan_time = static_cast<float>(std::atoi(s) / 1000.0);
    }
  }
  static constexpr const char* Keys[] = {"Name",         "VolSizeX",      "VolSizeY",      "VolSizeZ",
                                         "ImageInSizeX", "ImageInSizeY",  "ImageInCount",  "ImageInBitDepth",
                                         "VoxelSizeX",   "VoxelSizeY",    "VoxelSizeZ",    "VoxelValueMin",
                                         "VoxelValueMax", "CenterX",      "CenterY",       "CenterZ"};
  for (const char* key : Keys) {
    const char* v = Xml_Get_String(xml.c_str(), key);
    if (v == nullptr) continue;
    Show(window, key, v);
    const std::string k(key);
    if (k == "Name") (void)Make_Kest_Name_From_Str(&r->g3.patient_name, v, Name_Mode_Auto);
    if (k == "VolSizeX") r->res_x = Reader_Count(std::atoll(v));
    if (k == "VolSizeY") r->res_y = Reader_Count(std::atoll(v));
    if (k == "VolSizeZ") r->g1.nb_image_acquisition = static_cast<int16_t>(std::atoi(v));
    if (k == "VoxelSizeX") Voxel(r, 0, Number(v));
    if (k == "VoxelSizeY") Voxel(r, 1, Number(v));
    if (k == "VoxelSizeZ") Voxel(r, 2, Number(v));
    if (k == "CenterX") r->g1.org.x = Number(v);
    if (k == "CenterY") r->g1.org.y = Number(v);
    if (k == "CenterZ") {
      const float dz = r->g1.thick.z;
      r->g1.org.z = Number(v) - static_cast<float>(r->g1.nb_image_acquisition >> 1) * dz +
                    static_cast<float>(r->g1.image_num) * dz;
    }
  }
  return 1;
}

namespace {

int Companions(Message_Owner window, Kest_Image* r, const Name_Parts& parts) {
  std::vector<uint8_t> bytes;
  bool there = false;
  if (!Read_Companion(window, r, parts.prefix + "_proj_" + parts.volume, &bytes, &there)) return 0;
  if (there) {
    Reader_List_Title(window, "----- ----- Sirona \"proj\" Header ----- -----");
    bytes.push_back(0);
    const char* text = reinterpret_cast<const char*>(bytes.data());
    if (bytes.size() > 7 && std::memcmp(text, "\xEF\xBB\xBF<?xm", 7) == 0 && std::strstr(text, "<Panorama") != nullptr)
      (void)Sirona_Read_Header_Proj(window, text + 3, r);
  }
  if (!Read_Companion(window, r, parts.prefix + "_vol_" + parts.volume, &bytes, &there)) return 0;
  if (!there) return 1;
  Reader_List_Title(window, "----- ----- Sirona \"vol\" Header ----- -----");
  int32_t n = 0;
  uint8_t* xml = Gzip_Read_Member(bytes.data(), static_cast<uint32_t>(bytes.size()), &n, Text_Most);
  if (xml == nullptr) return 1;
  const std::string text(reinterpret_cast<const char*>(xml), strnlen(reinterpret_cast<const char*>(xml), n));
  std::free(xml);
  return Sirona_Read_Header_Vol(window, text.c_str(), r);
}

// The side of the square slice the member's stored length gives (its last
// four bytes), 0 when it holds less than one pixel.
uint16_t Stored_Side(Reader_Input& input) {
  if (input.size() < 18 || !input.Seek(static_cast<int64_t>(input.size() - 4))) return 0;
  uint8_t four[4];
  if (!input.Read(four, 4)) return 0;
  return Reader_Count(static_cast<long long>(std::sqrt(static_cast<double>(Get_UInt(0, four) / 2))));
}

}  // namespace

int Sirona_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Sirona_Read_Header", "CT", 0);
  r->res_x = r->res_y = 0;
  r->image_type = Image_Type_Axial;
  r->pixel_offset = 0;
  r->g2.compression = 1;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Sirona", "ima->g4.manufacturer")) return 0;
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set | Image_Flag_Order_Trusted | SLICE_ORG_CENTER_HORIZ |
              SLICE_ORG_CENTER_VERT;
  Reader_Grey_Pixels(r, 16, 16, true);
  r->g2.rescale_intercept = -1024.0f;
  r->g2.rescale_slope = 1.0f;
  r->g2.window_width = 4096;
  r->g2.window_center = 2048;
  r->g1.orient_h = Vector_4(1.0f, 0.0f, 0.0f, 0.0f);
  r->g1.orient_v = Vector_4(0.0f, 1.0f, 0.0f, 0.0f);
  r->g3.patient_posture = 1;
  r->g3.patient_entry = 16;
  if (r->source != Image_Source_File) {
    Error_Fct(window, Flag_Error_Error, No_Companions);
    return 0;
  }
  {
    Name_Parts parts;
    if (!Split_Name(r->name, &parts)) return 0;
    if (!parts.volume.empty()) r->g1.series_num = std::atoi(parts.volume.c_str()) + 1;
    if (!parts.slice.empty()) r->g1.image_num = std::atoi(parts.slice.c_str()) + 1;
    if (Companions(window, r, parts) == 0) return 0;
  }
  if (r->res_x == 0 || r->res_y == 0) {
    Reader_Input input(window, Sirona_Module);
    if (!input.Open(r)) return 0;
    r->res_x = r->res_y = Stored_Side(input);
  }
  return r->res_z;
}

int Sirona_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Sirona_Read_Image()");
  Reader_Input input(window, Sirona_Module);
  std::vector<uint8_t> bytes;
  if (!input.Open(r) || !input.Read_Bytes(input.size(), &bytes)) return 0;
  int32_t n = 0;
  auto* data = Gzip_Read_Member(bytes.data(), static_cast<uint32_t>(bytes.size()), &n, Slice_Most);
  if (data == nullptr) {
    Error_Fct(window, Flag_Error_Error, No_Inflate, input.name());
    return 0;
  }
  if (r->res_x == 0 || r->res_y == 0)
    r->res_x = r->res_y = Reader_Count(static_cast<long long>(std::sqrt(static_cast<double>(n / 2))));
  if (r->res_x == 0) {
    Error_Fct(window, Flag_Error_Error, No_Inflate, input.name());
    std::free(data);
    return 0;
  }
  const std::size_t need = static_cast<std::size_t>(r->res_x) * r->res_y * 2;
  // A short slice is padded with zeros up to the companion's size, which a
  // damaged companion can make gigabytes: never more than a slice inflates to.
  if (need > Slice_Most) {
    Error_Fct(window, Flag_Error_Error, Too_Large, r->res_x, r->res_y);
    std::free(data);
    return 0;
  }
  if (static_cast<std::size_t>(n) < need) {
    auto* grown = static_cast<uint8_t*>(std::realloc(data, need));
    if (grown == nullptr) {
      MEMORY_ERROR_REALLOC("ima->data", need, 1);
      std::free(data);
      return 0;
    }
    std::memset(grown + n, 0, need - static_cast<std::size_t>(n));
    data = grown;
  }
  Pixel_Free(r->data);
  r->data = data;
  return 1;
}
