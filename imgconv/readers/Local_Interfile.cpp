// Interfile 3.3: a text header of "key := value" lines naming a data file of
// raw pixels beside it; a header with several frame groups gives one record
// per group, whose pixels follow each other in the data file.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Local_Interfile_Module[] = "Local_Interfile";
constexpr std::size_t Line_Limit = 255;

// What a frame group said that is built once the header is read, when its
// counts are final.
struct Group {
  bool dynamic = false;  // "number of images this frame group" was given
  uint16_t images = 0;
  bool duration = false;  // "image duration (sec)" was given
  int32_t duration_ms = 0;
  float pause = 0.0f;  // seconds between images
  // The header named the byte order and the sign of the group's values; a
  // group copied from the first record takes what the first had then.
  bool order_stated = false;
  bool sign_stated = false;
};

struct Interfile_Work {
  explicit Interfile_Work(Kest_Image** l) : list(l) {}
  Kest_Image** list;
  int current = 0;  // record the group keys change
  long index = 0;   // the last bracket index
  std::vector<Group> groups;
  bool ended = false;
  uint64_t data_offset = 0;  // where the pixels start in the data file
  // Slice thickness and spacing given in pixels, turned into millimetres by
  // the pixel size once the whole header is read (its key may come later).
  double thickness_pixels = -1.0;
  double separation_pixels = -1.0;

  int count() const {
    int n = 0;
    while (list[n] != nullptr) ++n;
    return n;
  }
  Kest_Image* first() const { return list[0]; }
  Kest_Image* cur() const { return list[current]; }
};

bool Key_Is(const std::string& key, const char* name) { return Reader_Same_No_Case(key, name); }

long Integer(const std::string& v) { return std::strtol(v.c_str(), nullptr, 10); }
// A count of bytes or milliseconds: `value` × `unit`, negative as 0, kept
// inside what the field holds.
uint64_t Scaled(const std::string& value, uint64_t unit, uint64_t most) {
  const long n = Integer(value);
  if (n <= 0) return 0;
  return static_cast<uint64_t>(n) > most / unit ? most : static_cast<uint64_t>(n) * unit;
}
float Real(const std::string& v) { return std::strtof(v.c_str(), nullptr); }

// The header refuses what this program cannot read: an error line the user
// sees, after the trace lines that say where.
bool Refuse(Message_Owner window, const Kest_Image* r, int line, const char* what, const std::string& value) {
  Error_Fct(window, Level_Trace_3, "File:%s line:%d", Local_Interfile_Module, line);
  Error_Fct(window, Level_Trace_3, "Error: unsupported %s (%s) in Interfile header", what, value.c_str());
  if (r->name != nullptr) Error_Fct(window, Level_Trace_3, "file %s", r->name);
  Error_Fct(window, Flag_Error_Error,
            "    " STYLE_ERROR " unsupported %s (" STYLE_BLUE "%s" STYLE_BLACK ") in Interfile header", what,
            value.c_str());
  return false;
}

bool Out_Of_Range(Message_Owner window, const char* what, long long value) {
  Error_Fct(window, Flag_Error_Error,
            "    " STYLE_ERROR " %s out of range (" STYLE_BLUE "%lld" STYLE_BLACK ") in Interfile header", what,
            value);
  return false;
}

// Appends a correction code to the record's list. false after a memory report.
bool Add_Correction(Kest_Image* r, const char* code) {
  auto& nm = r->g4.nm;
  const int n = nm.nb_image_corrections;
  auto** grown = static_cast<char**>(std::realloc(nm.image_correction, (n + 1) * sizeof(char*)));
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC("ima_list[cur_ima]->g4.nm.image_correction", n + 1, sizeof(char*));
    return false;
  }
  nm.image_correction = grown;
  grown[n] = strdup(code);
  if (grown[n] == nullptr) {
    MEMORY_ERROR_STRDUP("ima_list[cur_ima]->g4.nm.image_correction[ima_list[cur_ima]->g4.nm.nb_image_corrections]");
    return false;
  }
  nm.nb_image_corrections = n + 1;
  return true;
}

// Replaces the energy windows of the record by n empty ones.
bool Energy_Windows(Kest_Image* r, uint16_t n) {
  auto& nm = r->g4.nm;
  for (int i = 0; i < nm.nb_energy_windows && nm.energy_window_name != nullptr; ++i)
    std::free(nm.energy_window_name[i]);
  std::free(nm.energy_window_name);
  std::free(nm.energy_window_lower_limit);
  std::free(nm.energy_window_upper_limit);
  nm.energy_window_name = nullptr;
  nm.energy_window_lower_limit = nm.energy_window_upper_limit = nullptr;
  nm.nb_energy_windows = 0;
  if (n == 0) return true;
  nm.energy_window_name = static_cast<char**>(std::calloc(n, sizeof(char*)));
  nm.energy_window_lower_limit = static_cast<float*>(std::calloc(n, sizeof(float)));
  nm.energy_window_upper_limit = static_cast<float*>(std::calloc(n, sizeof(float)));
  if (nm.energy_window_name == nullptr || nm.energy_window_lower_limit == nullptr ||
      nm.energy_window_upper_limit == nullptr) {
    MEMORY_ERROR_CALLOC("ima_list[cur_ima]->g4.nm.energy_window_name", n, sizeof(char*));
    return false;
  }
  nm.nb_energy_windows = n;
  return true;
}

// The energy window the bracket index names, or NULL after an error line.
int Window_Index(Message_Owner window, const Interfile_Work& w) {
  if (w.index < 1 || w.index > w.cur()->g4.nm.nb_energy_windows) {
    Out_Of_Range(window, "energy window index", w.index);
    return -1;
  }
  return static_cast<int>(w.index - 1);
}

// Keys of the first record. true when the key was one of them (*ok then
// says whether the read goes on).
bool First_Record_Key(Message_Owner window, const std::string& key, const std::string& value,
                      Interfile_Work* w, bool* ok) {
  Kest_Image* r = w->first();
  const bool empty = value.empty();
  *ok = true;
  if (Key_Is(key, "imaging modality")) {
    if (value == "nucmed") r->modality = Kest_Image_From_Modality_Str("NM");
  } else if (Key_Is(key, "originating system")) {
    *ok = Reader_Fill_Text(&r->g4.model, value, "ima->g4.model");
  } else if (Key_Is(key, "original institution")) {
    *ok = Reader_Fill_Text(&r->g3.hospital_name, value, "ima->g3.hospital_name");
  } else if (Key_Is(key, "contact person")) {
    if (!empty) (void)Make_Kest_Name_From_Str(&r->g3.radiologist_name, value.c_str(), Name_Mode_Auto);
  } else if (Key_Is(key, "data description")) {
    *ok = Reader_Fill_Text(&r->g3.comments[0], value, "ima->g3.comments[0]");
  } else if (Key_Is(key, "data starting block")) {
    if (!empty) w->data_offset = Scaled(value, 2048, UINT64_MAX);
  } else if (Key_Is(key, "data offset in bytes")) {
    if (!empty) w->data_offset = Scaled(value, 1, UINT64_MAX);
  } else if (Key_Is(key, "name of data file")) {
    std::string path;
    if (!empty) *ok = Reader_Companion_Path(window, r, value, &path) && Reader_Set_Data_File(r, path);
  } else if (Key_Is(key, "patient name")) {
    if (!empty) (void)Make_Kest_Name_From_Str(&r->g3.patient_name, value.c_str(), Name_Mode_Auto);
  } else if (Key_Is(key, "patient ID")) {
    *ok = Reader_Fill_Text(&r->g3.patient_ID, value, "ima->g3.patient_ID");
  } else if (Key_Is(key, "patient dob")) {
    if (!empty) (void)Make_Kest_Date(&r->g3.patient_birth_date, value.c_str(), "yyyy-mm-dd");
  } else if (Key_Is(key, "patient sex")) {
    if (!empty) r->g3.patient_sex = value == "Unknown" ? 'O' : value[0];
  } else if (Key_Is(key, "study ID")) {
    *ok = Reader_Fill_Text(&r->g1.study_ID, value, "ima->g1.study_ID");
  } else if (Key_Is(key, "exam type")) {
    *ok = Reader_Fill_Text(&r->g1.study_comment, value, "ima->g1.study_comment");
  } else if (Key_Is(key, "data compression") || Key_Is(key, "data encode")) {
    if (!empty && value != "none")
      *ok = Refuse(window, r, __LINE__, Key_Is(key, "data encode") ? "encoding" : "compression", value);
  } else if (Key_Is(key, "total number of images")) {
    r->res_z = Reader_Count(value);
  } else if (Key_Is(key, "study date")) {
    if (!empty) (void)Make_Kest_Date(&r->g1.study_date, value.c_str(), "yyyy-mm-dd");
  } else if (Key_Is(key, "study time")) {
    int h = 0, m = 0, s = 0;
    if (!empty && std::sscanf(value.c_str(), "%d:%d:%d", &h, &m, &s) >= 1)
      (void)Make_Kest_Time(&r->g1.study_time, h, m, s);
  } else if (Key_Is(key, "imagedata byte order")) {
    r->g2.pix_swap = value == "LITTLEENDIAN" ? 0 : 1;
    w->groups[0].order_stated = value == "LITTLEENDIAN" || value == "BIGENDIAN";
  } else if (Key_Is(key, "study duration (sec)")) {
    r->g4.scan_time = Real(value);
  } else if (Key_Is(key, "patient orientation")) {
    if (value == "head_in") r->g3.patient_entry = 16;
    if (value == "feet_in") r->g3.patient_entry = 32;
  } else if (Key_Is(key, "patient rotation")) {
    if (value == "prone") r->g3.patient_posture = 2;
    if (value == "supine") r->g3.patient_posture = 1;
  } else if (Key_Is(key, "filter name")) {
    *ok = Reader_Fill_Text(&r->g4.filter, value, "ima->g4.filter");
  } else if (Key_Is(key, "slice orientation")) {
    if (value == "Transverse") r->image_type = Image_Type_Axial;
    if (value == "Coronal") r->image_type = Image_Type_Coronal;
    if (value == "Sagittal") r->image_type = Image_Type_Sagittal;
  } else if (Key_Is(key, "slice thickness (pixels)")) {
    if (!empty) w->thickness_pixels = std::strtod(value.c_str(), nullptr);
  } else if (Key_Is(key, "centre-centre slice separation (pixels)") ||
             Key_Is(key, "center-center slice separation (pixels)")) {
    if (!empty) w->separation_pixels = std::strtod(value.c_str(), nullptr);
  } else {
    return false;
  }
  return true;
}

// Keys of the current frame group's record, and the list keys. true when
// the key was one of them.
bool Group_Key(Message_Owner window, const std::string& key, const std::string& value, Interfile_Work* w,
               bool* ok) {
  Kest_Image* r = w->cur();
  const bool empty = value.empty();
  *ok = true;
  if (Key_Is(key, "number of energy windows")) {
    if (!empty) *ok = Energy_Windows(r, Reader_Count(value));
  } else if (Key_Is(key, "energy window []")) {
    if (empty) return true;
    const int i = Window_Index(window, *w);
    if (i < 0) return !(*ok = false);
    std::free(r->g4.nm.energy_window_name[i]);
    r->g4.nm.energy_window_name[i] = strdup(value.c_str());
    if (r->g4.nm.energy_window_name[i] == nullptr) {
      MEMORY_ERROR_STRDUP("ima_list[cur_ima]->g4.nm.energy_window_name[index-1]");
      *ok = false;
    }
  } else if (Key_Is(key, "energy window lower level []") || Key_Is(key, "energy window upper level []")) {
    const int i = Window_Index(window, *w);
    if (i < 0) return !(*ok = false);
    float* limits = Key_Is(key, "energy window lower level []") ? r->g4.nm.energy_window_lower_limit
                                                                 : r->g4.nm.energy_window_upper_limit;
    limits[i] = static_cast<float>(Integer(value));
  } else if (Key_Is(key, "flood corrected") || Key_Is(key, "decay corrected")) {
    if (!empty && value[0] == 'Y') *ok = Add_Correction(r, Key_Is(key, "flood corrected") ? "UNIF" : "DECY");
  } else if (Key_Is(key, "number of frame groups")) {
    if (empty) return true;
    const long n = Integer(value);
    if (n < 1 || n > 4096) return !(*ok = Out_Of_Range(window, "number of frame groups", n));
    *ok = Kest_Image_Header_Adjust_NbSlices(&w->list, static_cast<int>(n)) != 0;
    const std::size_t had = w->groups.size();
    w->groups.resize(static_cast<std::size_t>(n));
    // The records added are copies of the first.
    for (std::size_t k = had; k < w->groups.size(); ++k) {
      w->groups[k].order_stated = w->groups[0].order_stated;
      w->groups[k].sign_stated = w->groups[0].sign_stated;
    }
    if (w->current >= n) w->current = 0;
  } else if (Key_Is(key, "frame group number")) {
    const long n = Integer(value);
    if (n < 1 || n > w->count()) return !(*ok = Out_Of_Range(window, "frame group number", n));
    w->current = static_cast<int>(n - 1);
    w->cur()->g1.series_num = static_cast<int32_t>(n);
  } else if (Key_Is(key, "matrix size []")) {
    if (w->index == 1) r->res_x = Reader_Count(value);
    if (w->index == 2) r->res_y = Reader_Count(value);
    if (w->index == 3) r->res_z = Reader_Count(value);
  } else if (Key_Is(key, "number format")) {
    if (empty) return true;
    if (value == "unsigned integer") r->g2.pix_signed = 0;
    else if (value == "signed integer") r->g2.pix_signed = 1;
    else *ok = Refuse(window, r, __LINE__, "pixel size", value);
    w->groups[w->current].sign_stated = *ok;
  } else if (Key_Is(key, "number of bytes per pixel")) {
    const long n = Integer(value);
    r->g2.pix_store = r->g2.pix_size = static_cast<uint16_t>(n > 0 && n <= 8 ? 8 * n : 0);
    r->g2.pix_high_bit = static_cast<uint8_t>(r->g2.pix_size != 0 ? r->g2.pix_size - 1 : 0);
  } else if (Key_Is(key, "scaling factor (mm/pixel) []")) {
    if (w->index == 1) r->g1.dim.x = Real(value);
    if (w->index == 2) r->g1.dim.y = Real(value);
    if (w->index == 3) {
      r->g1.dim.z = Real(value);
      // The later of the two spacings stands.
      if (w->current == 0) w->separation_pixels = -1.0;
    }
  } else if (Key_Is(key, "number of images this frame group")) {
    Group& g = w->groups[w->current];
    g.dynamic = true;
    g.images = Reader_Count(value);
    r->res_z = 1;
    r->res_t = g.images;
    r->g1.nb_temporal_pos = static_cast<int16_t>(g.images > 32767 ? 32767 : g.images);
  } else if (Key_Is(key, "image duration (sec)")) {
    r->g1.frame_time = Real(value) * 1000.0f;
    w->groups[w->current].duration = true;
    w->groups[w->current].duration_ms = static_cast<int32_t>(Scaled(value, 1000, INT32_MAX));
  } else if (Key_Is(key, "pause between images (sec)")) {
    if (!empty) w->groups[w->current].pause = Real(value);
  } else if (Key_Is(key, "pause between frame groups (sec)")) {
    if (!empty) r->g4.scan_time += Real(value);
  } else if (Key_Is(key, "end of interfile")) {
    w->ended = true;
  } else {
    return false;
  }
  return true;
}

// One header line. false when the read must stop.
bool Apply_Line(Message_Owner window, const std::string& text, Interfile_Work* w) {
  std::string line = text.substr(0, text.find(';'));
  const std::size_t colon = line.find(':');
  if (Reader_Trimmed(line).empty() || colon == std::string::npos) return true;
  std::string key = Reader_Trimmed(line.substr(0, colon));
  if (!key.empty() && key[0] == '!') key = Reader_Trimmed(key.substr(1));
  const std::string value = colon + 2 <= line.size() ? Reader_Trimmed(line.substr(colon + 2)) : std::string();
  // Digits in brackets become the index and leave the key.
  for (std::size_t at = key.find('['); at != std::string::npos; at = key.find('[', at + 1)) {
    std::size_t end = at + 1;
    while (end < key.size() && end - at - 1 < 9 && std::isdigit(static_cast<unsigned char>(key[end]))) ++end;
    if (end == at + 1) continue;
    w->index = std::strtol(key.substr(at + 1, end - at - 1).c_str(), nullptr, 10);
    key.erase(at + 1, end - at - 1);
  }
  if (value.empty())
    Reader_List(window, STYLE_BLACK "%35s :=", key.c_str());
  else
    Reader_List(window, STYLE_BLACK "%35s :=" STYLE_BLUE " %s", key.c_str(), value.c_str());
  bool ok = true;
  if (!First_Record_Key(window, key, value, w, &ok)) (void)Group_Key(window, key, value, w, &ok);
  return ok;
}

// A slice thickness or spacing in pixels, in millimetres on the first
// record: the pixel size (its "scaling factor (mm/pixel) [1]") times the
// value, its fraction kept. Without a pixel size it cannot be known: a
// warning says so and the field stays unset.
void Pixels_To_Mm(Message_Owner window, Kest_Image* r, double pixels, float* field, const char* key) {
  if (pixels < 0.0) return;
  const float size = r->g1.dim.x;
  if (size == Kest_Unset || !(size > 0.0f)) {
    Error_Fct(window, Flag_Error_Warning,
              "    " STYLE_WARNING " \"%s\" of " STYLE_BLUE "%g" STYLE_BLACK
              " pixels without a pixel size: not kept",
              key, pixels);
    return;
  }
  *field = static_cast<float>(pixels * size);
}

// Builds what the frame groups said, now that every count is final: the
// per-image vectors hold one entry per image of their record.
bool Finish_Group(Message_Owner window, Kest_Image* r, const Group& g) {
  auto& nm = r->g4.nm;
  const std::size_t images = static_cast<std::size_t>(r->res_z) * r->res_t;
  auto vector = [&](uint16_t** field, bool counting, const char* var) {
    if (*field != nullptr || images == 0) return true;
    *field = static_cast<uint16_t*>(std::calloc(images, sizeof(uint16_t)));
    if (*field == nullptr) {
      MEMORY_ERROR_CALLOC(var, images, sizeof(uint16_t));
      return false;
    }
    for (std::size_t i = 0; i < images; ++i) (*field)[i] = static_cast<uint16_t>(counting ? i + 1 : 1);
    return true;
  };
  if (g.dynamic && g.images != 0) {
    // The vectors number the images in 16 bits: a total that was given
    // besides the group's count cannot size them.
    if (images > UINT16_MAX) return Out_Of_Range(window, "number of images", static_cast<long long>(images));
    char* type = strdup("DYNAMIC");
    if (type == nullptr) {
      MEMORY_ERROR_STRDUP("ima_list[cur_ima]->g4.nm.image_type_3");
      return false;
    }
    std::free(nm.image_type_3);
    nm.image_type_3 = type;
    if (nm.energy_window_vector == nullptr && nm.nb_energy_windows == 0 && !Energy_Windows(r, 1)) return false;
    if (nm.detector_vector == nullptr && nm.nb_detectors == 0) nm.nb_detectors = 1;
    if (nm.phase_vector == nullptr && nm.nb_phases == 0) nm.nb_phases = 1;
    if (!vector(&nm.energy_window_vector, false, "ima_list[cur_ima]->g4.nm.energy_window_vector") ||
        !vector(&nm.detector_vector, false, "ima_list[cur_ima]->g4.nm.detector_vector") ||
        !vector(&nm.phase_vector, false, "ima_list[cur_ima]->g4.nm.phase_vector") ||
        !vector(&nm.time_slice_vector, true, "ima_list[cur_ima]->g4.nm.time_slice_vector"))
      return false;
  }
  if (g.duration && nm.frame_duration == nullptr) {
    if (nm.nb_phases == 0) nm.nb_phases = 1;
    nm.frame_duration = static_cast<int32_t*>(std::calloc(nm.nb_phases, sizeof(int32_t)));
    if (nm.frame_duration == nullptr) {
      MEMORY_ERROR_CALLOC("ima_list[cur_ima]->g4.nm.frame_duration", nm.nb_phases, sizeof(int32_t));
      return false;
    }
    for (int i = 0; i < nm.nb_phases; ++i) nm.frame_duration[i] = g.duration_ms;
  }
  // The time of frame i from the pause and the frame time, both in
  // milliseconds; the scan time in seconds.
  if (g.pause != 0.0f && r->res_t != 0 && r->g1.frame_time_vector == nullptr) {
    const float step = g.pause * 1000.0f + r->g1.frame_time;
    r->g1.frame_time_vector = static_cast<float*>(std::calloc(r->res_t, sizeof(float)));
    if (r->g1.frame_time_vector == nullptr) {
      MEMORY_ERROR_CALLOC("ima_list[cur_ima]->g1.frame_time_vector", r->res_t, sizeof(float));
      return false;
    }
    for (int i = 0; i < r->res_t; ++i) r->g1.frame_time_vector[i] = step * static_cast<float>(i);
    r->g4.scan_time = step / 1000.0f * static_cast<float>(r->res_t);
  }
  return true;
}

// Parses the header from the input's position. The list, or NULL.
Kest_Image** Interfile_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image** list) {
  Error_Fct(window, Level_Trace_3, "in Interfile_Read_Header_2()");
  Reader_List_Title(window, "------ ------ Interfile Header ------ ------");
  Interfile_Work w(list);
  w.groups.resize(static_cast<std::size_t>(w.count()));
  std::string line;
  bool ok = true;
  while (ok && !w.ended) {
    const Header_Line got = Reader_Header_Line(input, Line_Limit, &line);
    if (got == Header_Line::Failed) {
      ok = false;
      break;
    }
    ok = Apply_Line(window, line, &w);
    if (got == Header_Line::Last) break;
  }
  // The header's closing key is part of the format: without it the header
  // was cut, and a frame group may have lost its sizes or image count.
  if (ok && !w.ended) {
    Reader_Header_Cut(window, "\"!END OF INTERFILE\"");
    ok = false;
  }
  if (ok) {
    Reader_List_Title(window, "------ ------ ------ ------ ------");
    Pixels_To_Mm(window, w.first(), w.thickness_pixels, &w.first()->g1.thick.z, "slice thickness (pixels)");
    Pixels_To_Mm(window, w.first(), w.separation_pixels, &w.first()->g1.dim.z,
                 "centre-centre slice separation (pixels)");
    for (int k = 0; ok && w.list[k] != nullptr; ++k) ok = Finish_Group(window, w.list[k], w.groups[k]);
    // Values whose order and sign the header named are read as it says,
    // whatever their range.
    for (int k = 0; ok && w.list[k] != nullptr; ++k)
      if (w.groups[k].order_stated && w.groups[k].sign_stated) Reader_Order_Stated(w.list[k]);
  }
  // The records follow each other in the data file from its data offset.
  uint64_t offset = w.data_offset;
  for (int k = 0; ok && w.list[k] != nullptr; ++k) {
    Kest_Image* r = w.list[k];
    if (offset > UINT32_MAX) {
      ok = Out_Of_Range(window, "pixel offset", static_cast<long long>(offset > INT64_MAX ? INT64_MAX : offset));
      break;
    }
    r->pixel_offset = static_cast<uint32_t>(offset);
    const uint64_t bytes = Kest_Image_Raw_Size(r);
    offset = bytes > UINT64_MAX - offset ? UINT64_MAX : offset + bytes;
  }
  if (ok) return w.list;
  Kest_Image_Header_Free_List(window, w.list);
  return nullptr;
}

}  // namespace

Kest_Image** Interfile_Read_Header(Message_Owner window, Kest_Image** list) {
  if (list == nullptr || list[0] == nullptr) return nullptr;
  Reader_Begin(window, list[0], "Interfile_Read_Header", nullptr, list[0]->g2.pix_swap);
  Reader_Input input(window, Local_Interfile_Module);
  if (!input.Open(list[0])) {
    Kest_Image_Header_Free_List(window, list);
    return nullptr;
  }
  return Interfile_Read_Header_2(window, input, list);
}
