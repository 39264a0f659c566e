// Bruker MR studies: a reconstruction folder ("reco", "d3proc", "procs" and
// the pixel file "2dseq") inside its study tree ("imnd" and "acqp" two
// folders up, "subject" three). The parameter files are read line by line
// (bruker_parameters.cpp) and their keywords fill the records, one per
// image plane of "2dseq"; the planes are then placed and all their pixels
// read once, to learn the series' pixel range.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/header_postproc.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/orientation.h"
#include "imgconv/readers/bruker_parameters.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Bruker_Module[] = "local_Bruker";
constexpr long long Records_Max = 65535;

constexpr char Missing_Files[] =
    "    " STYLE_ERROR " missing files \"d3proc\", \"procs\", \"reco\" or \"acq\"";
constexpr char Missing_Pixels[] = "    " STYLE_ERROR " missing file \"2dseq\"";
constexpr char Same_Directory[] = "    " STYLE_BOLD "\t\t All files must be in the same directory";
constexpr char Pixels_Short[] = "    " STYLE_ERROR " \"2dseq\" holds " STYLE_BLUE "%llu" STYLE_BLACK
                                " bytes, the images up to " STYLE_BLUE "%d" STYLE_BLACK " need " STYLE_BLUE "%llu";
constexpr char Bad_Dattype[] =
    "    " STYLE_WARNING " Unrecognized value for DATTYPE (=" STYLE_BLUE "%d" STYLE_BLACK ") !";

struct Parameter_File {
  const char* name;  // relative to the reconstruction folder
  const char* title;
};
constexpr Parameter_File Reco_Files[] = {{"reco", "Bruker \"RECO\" Header"},
                                         {"d3proc", "Bruker \"D3PROC\" Header"},
                                         {"procs", "Bruker \"PROCS\" Header"}};
constexpr Parameter_File Study_Files[] = {{"../../imnd", "Bruker \"IMND\" Header"},
                                          {"../../acqp", "Bruker \"ACQP\" Header"},
                                          {"../../../subject", "Bruker \"Subject\" Header"}};

// Parses one parameter file. false when it cannot be opened (reported).
bool Parse(Bruker_Study& s, const std::string& path, const char* title) {
  char line[128];
  std::snprintf(line, sizeof line, "----- ----- %s ----- -----", title);
  Reader_List_Title(s.window, line);
  Reader_Input input(s.window, Bruker_Module);
  if (!input.Open_File(path)) return false;
  Reader_Watch(s.list[0], path);
  Bruker_Parse_File(input, s);
  return true;
}

// Bits allocated, stored and sign of "dattype" (its word or its code);
// false for a code this reader does not know.
bool Dattype(const std::string& v, Kest_Image* r) {
  const std::string word = v.substr(0, 6);
  if (word == "ip_byt" || word == "ip_cha") {
    Reader_Grey_Pixels(r, 8, 8, false);
    r->g2.pix_swap = 0;
    return true;
  }
  const int code = std::atoi(v.c_str());
  if (word == "ip_sho" || code == 3) {
    Reader_Grey_Pixels(r, 16, 16, true);
  } else if (word == "ip_int" || code == 5) {
    Reader_Grey_Pixels(r, 32, 32, true);
  } else if (code == 2) {
    Reader_Grey_Pixels(r, 8, 8, false);
  } else {
    return false;
  }
  return true;
}

void Pr_Sta(Bruker_Study& s, const std::string& v) {
  float fx = 0, fy = 0, fz = 0, unused = 0;
  int swap = 0;
  const int read =
      std::sscanf(v.c_str(), "%f %f %f %f %*d %*d%*d%*d%*d%*d %*d%*d%*d%*d%*d %d", &fx, &fy, &fz, &unused, &swap);
  // The swap word, when the value holds it, states the byte order; one given
  // before the depth is dropped, and then states nothing.
  if (read == 5) s.order_stated = swap == 0 || s.list[0]->g2.pix_size > 8;
  const int images = s.list[0]->g1.nb_image_acquisition;
  for (Kest_Image** q = s.list; *q != nullptr; ++q) {
    Kest_Image* r = *q;
    r->g2.pix_swap = swap != 0 && r->g2.pix_size > 8 ? 1 : 0;
    r->g1.fov.x = fx * 10.0f;
    r->g1.fov.y = fy * 10.0f;
    // Without a count of images the spacing cannot be had: left unset.
    if (fz != 0.0f && images > 0) r->g1.dim.z = fz * 10.0f / static_cast<float>(images);
  }
}

// The bytes a pixel takes: from the bit depth, or, when no parameter gave
// one, from what "2dseq" holds for the planes (as the post-processing
// would derive it, but before the planes are placed by it).
uint64_t Pixel_Bytes(Kest_Image** list, uint64_t file_size) {
  if (list[0]->g2.pix_store != 0) return 0;
  uint64_t pixels = 0;
  for (Kest_Image** q = list; *q != nullptr; ++q) pixels += static_cast<uint64_t>((*q)->res_x) * (*q)->res_y;
  const uint64_t each = pixels == 0 ? 0 : file_size / pixels;
  return each > 2 ? 4 : each == 2 ? 2 : 1;
}

// Step 4 of the read: every record's plane of "2dseq" and its position.
// `stated`: the parameters named the pixels' byte order and sign.
bool Place(Message_Owner window, Kest_Image** list, const std::string& pixels, uint64_t size, bool stated) {
  const uint64_t derived = Pixel_Bytes(list, size);
  uint64_t offset = 0;
  unsigned __int128 read = 0;
  for (int i = 0; list[i] != nullptr; ++i) {
    Kest_Image* r = list[i];
    if (derived != 0) Reader_Grey_Pixels(r, static_cast<int>(8 * derived), static_cast<int>(8 * derived), derived > 1);
    if (!Reader_Set_Data_File(r, pixels)) return false;
    r->source = Image_Source_File;
    r->file_size = static_cast<uint32_t>(size);
    r->pixel_offset = static_cast<uint32_t>(offset);
    r->g1.image_num = i + 1;
    r->flags |= Image_Flag_Mirror_Y | Image_Flag_Order_Trusted;
    // A depth taken from the size of "2dseq" comes with an assumed sign.
    if (stated && derived == 0) Reader_Order_Stated(r);
    const Vector_4 zero;
    if (r->g1.normal == zero) (void)Image_Orientation(window, r, &r->g1.orient_h, &r->g1.orient_v, &r->g1.normal);
    if (i > 0) {
      const Kest_Image* before = list[i - 1];
      const Kest_Image* first = list[0];
      const bool same_place =
          r->g1.org.x == first->g1.org.x && r->g1.org.y == first->g1.org.y && r->g1.org.z == first->g1.org.z;
      const float step = before->g1.dim.z;
      if (r->g1.normal == before->g1.normal && same_place && step < Kest_Unset) {
        r->g1.org.x = before->g1.org.x + step * r->g1.normal.x;
        r->g1.org.y = before->g1.org.y + step * r->g1.normal.y;
        r->g1.org.z = before->g1.org.z + step * r->g1.normal.z;
      }
    }
    // A record reads its slices and frames from its plane on. A study whose
    // records read more than "2dseq" holds, together, has planes that lie
    // past its end (and would make the reads below grow without bound).
    const uint64_t plane = static_cast<uint64_t>(r->g2.pix_store / 8) * r->res_y * r->res_x;
    read += static_cast<unsigned __int128>(plane) * r->res_z * r->res_t;
    if (read > size) {
      Error_Fct(window, Flag_Error_Error, Pixels_Short, static_cast<unsigned long long>(size), i + 1,
                static_cast<unsigned long long>(std::min<unsigned __int128>(read, UINT64_MAX)));
      return false;
    }
    offset += plane;
  }
  return true;
}

}  // namespace

bool Bruker_Reco_Keyword(Bruker_Study& s, const Bruker_Parameter& p) {
  const std::string& n = p.name;
  if (n == "reco_wordtype") {
    const int bits = p.value == "_32BIT_SGN_INT" ? 32 : p.value == "16BIT_SGN_INT" ? 16 : 0;
    if (bits != 0)
      for (Kest_Image** q = s.list; *q != nullptr; ++q) Reader_Grey_Pixels(*q, bits, bits, true);
    if (bits != 0) s.sign_stated = true;
  } else if (n == "reco_size") {
    const std::vector<double> a = Bruker_Numbers(p.value);
    for (Kest_Image** q = s.list; *q != nullptr; ++q) {
      (*q)->res_x = Reader_Count_Real(Bruker_At(a, 0));
      if (p.count > 1) (*q)->res_y = Reader_Count_Real(Bruker_At(a, 1));
      if (p.count > 2) (*q)->res_z = Reader_Count_Real(Bruker_At(a, 2));
    }
  } else if (n == "reco_fov") {
    const std::vector<double> a = Bruker_Numbers(p.value);
    for (Kest_Image** q = s.list; *q != nullptr; ++q) {
      (*q)->g1.fov.x = static_cast<float>(Bruker_At(a, 0) * 10.0);
      if (p.count > 1) (*q)->g1.fov.y = static_cast<float>(Bruker_At(a, 1) * 10.0);
      if (p.count > 2) (*q)->g1.fov.z = static_cast<float>(Bruker_At(a, 2) * 10.0);
    }
  } else if (n == "reco_byte_order") {
    for (Kest_Image** q = s.list; *q != nullptr; ++q) (*q)->g2.pix_swap = p.value == "bigEndian" ? 1 : 0;
    s.order_stated = p.value == "bigEndian" || p.value == "littleEndian";
  } else if (n == "reco_abs_time") {
    for (Kest_Image** q = s.list; *q != nullptr; ++q) {
      Bruker_Seconds(p.value, &(*q)->g1.series_date, &(*q)->g1.series_time);
      Bruker_Seconds(p.value, &(*q)->g1.image_date, &(*q)->g1.image_time);
    }
  }
  return true;
}

bool Bruker_Proc_Keyword(Bruker_Study& s, const Bruker_Parameter& p) {
  const std::string& n = p.name;
  const long long whole = std::strtoll(p.value.c_str(), nullptr, 10);
  if (n == "im_six" || n == "im_siy" || n == "im_sit") {
    const uint16_t count = Reader_Count(whole);
    for (Kest_Image** q = s.list; *q != nullptr; ++q)
      (n == "im_six" ? (*q)->res_x : n == "im_siy" ? (*q)->res_y : (*q)->res_t) = count;
  } else if (n == "im_siz") {
    s.list[0]->g1.nb_image_acquisition = static_cast<int16_t>(std::clamp<long long>(whole, 0, 32767));
    (void)Bruker_Resize(s, whole, "im_siz", true);
  } else if (n == "dattype") {
    s.sign_stated = true;
    for (Kest_Image** q = s.list; *q != nullptr; ++q) {
      if (!Dattype(p.value, *q)) {
        Error_Fct(s.window, Flag_Error_Warning, Bad_Dattype, std::atoi(p.value.c_str()));
        s.sign_stated = false;
        break;
      }
    }
  } else if (n == "pr_sta") {
    Pr_Sta(s, p.value);
  } else if (n == "nc_proc") {
    const uint32_t power = 1u << (static_cast<uint64_t>(whole) & 31u);
    for (Kest_Image** q = s.list; *q != nullptr; ++q) (*q)->g2.rescale_slope = static_cast<float>(power);
  }
  return true;
}

Kest_Image** Bruker_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "Bruker_Read_Header", "MR", 1);
  r->image_type = Image_Type_Axial;
  r->pixel_offset = 0;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Bruker", "ima->g4.manufacturer")) return Reader_Fail_List(window, list);
  if (Reader_Multi_Part_From_Memory(window, r)) return Reader_Fail_List(window, list);

  // The files are named by this reader, never by a parameter: the folder is
  // the one of the file opened.
  const std::string folder = r->path != nullptr ? r->path : "";
  bool any = false;
  for (const Parameter_File& f : Reco_Files) any = any || Is_File((folder + f.name).c_str());
  if (!any) {
    Error_Fct(window, Flag_Error_Error, Missing_Files);
    Error_Fct(window, Flag_Error_Error, Same_Directory);
    return Reader_Fail_List(window, list);
  }
  // "2dseq" bounds the number of planes the parameters may ask for, so it
  // is looked for before they are read.
  const std::string pixels = folder + "2dseq";
  Reader_Input data(window, Bruker_Module);
  if (!Is_File(pixels.c_str()) || !data.Open_File(pixels)) {
    Error_Fct(window, Flag_Error_Error, Missing_Pixels);
    Error_Fct(window, Flag_Error_Error, Same_Directory);
    return Reader_Fail_List(window, list);
  }
  const uint64_t size = std::min<uint64_t>(data.size(), UINT32_MAX);

  Bruker_Study s;
  s.window = window;
  s.list = list;
  s.most_records = std::clamp<long long>(static_cast<long long>(size), 1, Records_Max);
  for (const Parameter_File& f : Reco_Files)
    if (Is_File((folder + f.name).c_str()) && !Parse(s, folder + f.name, f.title))
      return Reader_Fail_List(window, s.list);
  for (const Parameter_File& f : Study_Files)
    if (!s.failed && Is_File((folder + f.name).c_str()) && !Parse(s, folder + f.name, f.title))
      return Reader_Fail_List(window, s.list);
  Reader_List_Title(window, "----- ----- ----- -----");
  list = s.list;
  if (s.failed) return Reader_Fail_List(window, list);
  // A record without pixels is refused by the resolution check that
  // follows the header read; its pixels are not to be read before.
  for (Kest_Image** q = list; *q != nullptr; ++q)
    if ((*q)->res_x == 0 || (*q)->res_y == 0 || (*q)->res_z == 0 || (*q)->res_t == 0) return list;
  if (!Place(window, list, pixels, size, s.sign_stated && s.order_stated)) return Reader_Fail_List(window, list);

  // Every plane read now, for the series' range.
  int32_t low = INT32_MAX, high = INT32_MIN;
  for (Kest_Image** q = list; *q != nullptr; ++q) {
    Kest_Image* e = *q;
    if (Image_Header_PostProc(window, e) == 0 || Kest_Image_Image_Read(window, e) <= 0)
      return Reader_Fail_List(window, list);
    (void)Image_Image_Min_Max(window, e);
    e->post_processed = 1;
    e->flags |= Image_Flag_Mirror_Y | Image_Flag_Order_Trusted;
    low = std::min(low, e->g2.pix_min);
    high = std::max(high, e->g2.pix_max);
  }
  Error_Fct(window, Level_Trace, "Bruker pixel values: max=%d min=%d", high, low);
  for (Kest_Image** q = list; *q != nullptr; ++q) {
    (*q)->g2.series_smallest = low;
    (*q)->g2.series_largest = high;
  }
  return list;
}

int Bruker_Read_Image(Message_Owner window, Kest_Image* /*record*/) {
  Error_Fct(window, Level_Trace_2, "in Bruker_Read_Image()");
  return 1;
}
