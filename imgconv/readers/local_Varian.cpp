// Varian MR images in FDF files: a text header of typed statements
// ("float  span[] = {25.6, 25.6};") ended by a form feed and a NUL, then
// the samples. The acquisition's parameter files (local_Varian_procpar.cpp)
// and the site's rules map (local_Varian_rules.cpp) are read first. 2D
// images go to the generic read; 3D ones to Varian_Read_Image, which turns
// each plane.
//
// Units, origin and location belong to one header read: a file that does
// not state them never takes them from the file read before it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/pixel_reformat.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/reader_texts.h"
#include "imgconv/readers/varian.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Varian_Module[] = "local_Varian";
constexpr std::size_t Line_Limit = 2047;
constexpr char Rules_File[] = "Varian_rules.txt";

constexpr char Bad_Matrix[] = "    " STYLE_ERROR " Problem with matrix dimentions: %s";
constexpr char Bad_Storage[] = "    " STYLE_ERROR " unsupported pixel size (%s) in Varian header";
constexpr char Not_Nul[] = "    " STYLE_ERROR " last header char is not NULL (%02x)";
constexpr char Bad_Sample_Size[] = "    " STYLE_ERROR " unsupported sample size (%d bits) in Varian image";

// What one header read knows beyond the record.
struct Fdf_Read {
  Message_Owner window;
  Kest_Image* r;
  const Varian_Rules* rules;
  bool rank_3 = false;
  float scale[3] = {0.0f, 0.0f, 0.0f};  // millimetres per unit: x, y, z
  float origin[3] = {0.0f, 0.0f, 0.0f};
  float location[3] = {0.0f, 0.0f, 0.0f};
  bool storage = false;  // "storage" named the samples' kind and sign
  int bigendian = -1;    // the "bigendian" statement's order; -1 without one
};

std::vector<float> Floats(const std::string& value) {
  std::vector<float> out;
  for (const std::string& w : Varian_Words(Varian_Clean_Value(value))) out.push_back(std::strtof(w.c_str(), nullptr));
  return out;
}

// A text value without its final ';', the blanks around it and its quotes.
std::string Plain_Text(std::string v) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
  if (!v.empty() && v.back() == ';') v.pop_back();
  return Varian_Without_Quotes(Reader_Trimmed(v));
}

float Unit_Of(const std::string& word, float keep) {
  const std::string_view two = std::string_view(word).substr(0, 2);
  if (two == "mm") return 1.0f;
  if (two == "cm") return 10.0f;
  if (two == "in") return 25.3998f;
  return keep;
}

// A length of the geometry; an unset one counts as none.
float Length(float v) { return v >= Kest_Unset ? 0.0f : v; }

void Storage(Fdf_Read& s, const std::string& v) {
  Kest_Image* r = s.r;
  struct Kind {
    const char* word;
    int bits;
    uint8_t type, unsigned_type;
    uint8_t is_float;
  };
  const Kind kinds[] = {{"float", 32, Image_Data_Float, Image_Data_Float, 1},
                        {"int", 32, Image_Data_Int, Image_Data_Int, 0},
                        {"short", 16, Image_Data_Short, Image_Data_UShort, 0},
                        {"char", 8, Image_Data_Char, Image_Data_UChar, 0}};
  for (const Kind& k : kinds) {
    if (v.find(k.word) == std::string::npos) continue;
    const bool no_sign = k.type != k.unsigned_type && v.find("unsigned") != std::string::npos;
    Reader_Grey_Pixels(r, k.bits, k.bits, !no_sign);
    r->g2.pix_config = k.is_float;
    r->g2.pix_type = no_sign ? k.unsigned_type : k.type;
    r->g2.pix_swap = 1;
    r->flags |= Image_Flag_Order_Trusted;
    s.storage = true;
    return;
  }
  Error_Fct(s.window, Flag_Error_Error, Bad_Storage, v.c_str());
}

void Matrix(Fdf_Read& s, const std::string& v) {
  const std::vector<std::string> w = Varian_Words(Varian_Clean_Value(v));
  if (w.size() < 2 || w.size() > 4) {
    Error_Fct(s.window, Flag_Error_Error, Bad_Matrix, v.c_str());
    return;
  }
  const uint16_t first = Reader_Count(w[0]), second = Reader_Count(w[1]);
  s.r->res_x = s.rank_3 ? second : first;
  s.r->res_y = s.rank_3 ? first : second;
  if (w.size() >= 3) s.r->res_z = Reader_Count(w[2]);
  if (w.size() == 4) s.r->res_t = Reader_Count(w[3]);
  // A plane count of 0 would end the header read with no record: said here.
  if (s.r->res_z == 0) Error_Fct(s.window, Flag_Error_Error, Bad_Matrix, v.c_str());
}

void Abscissa(Fdf_Read& s, const std::string& v) {
  const std::vector<std::string> w = Varian_Words(Varian_Clean_Value(v));
  if (w.empty()) return;
  if (w[0].starts_with("cm")) s.scale[2] = 10.0f;
  s.scale[0] = Unit_Of(w[0], s.scale[0]);
  if (w.size() >= 2) s.scale[1] = Unit_Of(w[1], s.scale[1]);
  if (w.size() == 3 || w.size() == 4) s.scale[2] = Unit_Of(w[2], s.scale[2]);
}

// A length in a unit the header has not named (no "abscissa" before it)
// is not stored: the field stays unset rather than becoming 0 mm.
void Set_Length(float* field, float value, float scale) {
  if (scale != 0.0f) *field = value * scale;
}

// The extents along the rows and columns: a 3D header states them the
// other way round.
void Plane_Extent(Fdf_Read& s, const std::vector<float>& f) {
  Kest_Image* r = s.r;
  Set_Length(&r->g1.fov.x, s.rank_3 ? f[1] : f[0], s.rank_3 ? s.scale[1] : s.scale[0]);
  Set_Length(&r->g1.fov.y, s.rank_3 ? f[0] : f[1], s.rank_3 ? s.scale[0] : s.scale[1]);
}

void Span(Fdf_Read& s, const std::string& v) {
  const std::vector<float> f = Floats(v);
  if (f.size() < 2 || f.size() > 4) return;
  Plane_Extent(s, f);
  if (f.size() >= 3) Set_Length(&s.r->g1.fov.z, f[2], s.scale[2]);
  if (f.size() == 4) s.r->g1.fov.w = f[3];
}

void Roi(Fdf_Read& s, const std::string& v) {
  const std::vector<float> f = Floats(v);
  if (f.size() != 3) return;
  Plane_Extent(s, f);
  Set_Length(&s.r->g1.thick.z, f[2], s.scale[2]);
}

void Origin(Fdf_Read& s, const std::string& v) {
  const std::vector<float> f = Floats(v);
  if (f.size() < 2 || f.size() > 3) return;
  s.origin[0] = s.rank_3 ? -(f[1] * s.scale[1]) : f[0] * s.scale[0];
  s.origin[1] = s.rank_3 ? -(f[0] * s.scale[0]) : f[1] * s.scale[1];
  if (f.size() == 3) s.origin[2] = f[2] * s.scale[2];
}

void Location(Fdf_Read& s, const std::string& v) {
  const std::vector<float> f = Floats(v);
  if (f.size() != 3) return;
  s.location[0] = s.rank_3 ? -(f[1] * s.scale[0]) : f[0] * s.scale[0];
  s.location[1] = s.rank_3 ? -(f[0] * s.scale[1]) : f[1] * s.scale[1];
  s.location[2] = f[2] * s.scale[2];
}

// Rows and columns turned from the magnet's frame into the patient's, the
// slice normal, and the first pixel's position from the location (the
// slice centre) or else the origin, with what is known at this statement.
void Orientation(Fdf_Read& s, const std::string& v) {
  const std::vector<float> a = Floats(v);
  if (a.size() < 6) return;
  Kest_Image* r = s.r;
  Vector_4 h = s.rank_3 ? Vector_4(a[4], a[3], a[5]) : Vector_4(a[0], -a[1], -a[2]);
  Vector_4 c = s.rank_3 ? Vector_4(-a[1], -a[0], -a[2]) : Vector_4(a[3], -a[4], -a[5]);
  for (Vector_4* d : {&h, &c}) {
    if (r->g3.patient_entry == 32) d->set(-d->x, d->y, -d->z);
    switch (r->g3.patient_posture) {
      case 2: d->set(-d->x, -d->y, d->z); break;
      // On the left side the patient's left points down the magnet's y; on
      // the right side the other way.
      case 3: d->set(d->y, -d->x, d->z); break;
      case 4: d->set(-d->y, d->x, d->z); break;
      default: break;
    }
  }
  const Vector_4 n = h ^ c;
  r->g1.orient_h = h;
  r->g1.orient_v = c;
  r->g1.normal = n;
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  const float fx = Length(r->g1.fov.x), fy = Length(r->g1.fov.y), fz = Length(r->g1.fov.z);
  const bool no_location = s.location[0] == 0.0f && s.location[1] == 0.0f && s.location[2] == 0.0f;
  Vector_4 p = no_location ? h * (s.origin[0] - fx) + c * (s.origin[1] - fy) + n * s.origin[2]
                           : h * (s.location[0] - fx / 2) + c * (s.location[1] - fy / 2) +
                                 n * (s.location[2] - fz / 2);
  p.w = 0.0f;
  r->g1.org = p;
}

int Int_Of(const std::string& v) { return std::atoi(v.c_str()); }

// The known statements; false only after a memory failure.
bool Take_Statement(Fdf_Read& s, const std::string& name, const std::string& v) {
  Kest_Image* r = s.r;
  if (name == "rank") {
    if (Int_Of(v) == 3) s.rank_3 = true;
  } else if (name == "matrix") {
    Matrix(s, v);
  } else if (name == "bits") {
    const int bits = Int_Of(v);
    r->g2.pix_store = r->g2.pix_size = static_cast<uint16_t>(bits);
    r->g2.pix_high_bit = static_cast<uint8_t>(bits - 1);
  } else if (name == "storage") {
    Storage(s, v);
  } else if (name == "abscissa") {
    Abscissa(s, v);
  } else if (name == "bigendian") {
    r->g2.pix_swap = Int_Of(v) != 0 ? 1 : 0;
    s.bigendian = r->g2.pix_swap;
  } else if (name == "span") {
    Span(s, v);
  } else if (name == "roi") {
    Roi(s, v);
  } else if (name == "origin") {
    Origin(s, v);
  } else if (name == "location") {
    Location(s, v);
  } else if (name == "orientation") {
    Orientation(s, v);
  } else if (name == "slice_no") {
    r->g1.image_num = Int_Of(v);
  } else if (name == "display_order") {
    r->g1.image_num = Int_Of(v) + 1;
  } else if (name == "slices") {
    r->g1.nb_image_acquisition = static_cast<int16_t>(Int_Of(v));
  } else if (name == "echoes") {
    r->g4.mr.echo_train = static_cast<int16_t>(Int_Of(v));
  } else if (name == "echo_no") {
    r->g4.mr.echo_num = static_cast<int16_t>(Int_Of(v));
  } else if (name == "nucleus" || name == "sequence") {
    const std::vector<std::string> w = Varian_Words(Varian_Clean_Value(v));
    const bool nucleus = name == "nucleus";
    if (!w.empty() && !Reader_Fill_Text(nucleus ? &r->g4.mr.imaging_nucleus : &r->g4.mr.pulse_seq, w[0],
                                        nucleus ? "ima->g4.mr.imaging_nucleus" : "ima->g4.mr.pulse_seq"))
      return false;
  } else if (name == "nucfreq") {
    const std::vector<float> f = Floats(v);
    if (!f.empty()) r->g4.mr.frequency = f[0];
  } else if (name == "TE" || name == "TR" || name == "TI") {
    float* field = name == "TE" ? &r->g4.mr.TE : name == "TR" ? &r->g4.mr.TR : &r->g4.mr.TI;
    *field = std::strtof(v.c_str(), nullptr);
  } else if (name == "studyid") {
    return Reader_Fill_Text(&r->g1.study_ID, Plain_Text(v), "ima->g1.study_ID");
  } else if (name == "file") {
    // Only the name of the file the scanner wrote: it is never opened.
    if (Name_Is_Set(&r->g3.patient_name)) return true;
    char folder[Generic_Name_Max], base[Generic_Name_Max], extension[Generic_Name_Max];
    const std::string text = Plain_Text(v);
    if (Get_Generic_Name(text.c_str(), folder, base, extension) && base[0] != '\0')
      (void)Make_Kest_Name_From_Str(&r->g3.patient_name, base, 0);
  } else if (name == "position1") {
    Varian_Position_1(r, Plain_Text(v));
  } else if (name == "position2") {
    Varian_Position_2(r, Plain_Text(v));
  }
  return true;
}

bool Is_Known(const std::string& name) {
  static constexpr const char* known[] = {
      "rank",     "matrix",  "storage", "abscissa", "bigendian", "span",    "roi",      "origin",
      "location", "orientation", "slice_no", "display_order", "slices", "echoes", "echo_no",
      "nucleus",  "nucfreq", "TE",      "TR",       "TI",        "sequence", "studyid", "file",
      "position1", "position2"};
  for (const char* k : known)
    if (name == k) return true;
  return false;
}

// One line of the header. false only after a memory failure.
bool Varian_Parse_Statement(Fdf_Read& s, const std::string& line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return true;
  const std::string before = line.substr(0, eq), value = line.substr(eq + 1);
  const std::vector<std::string> words = Varian_Words(before);
  std::string name = words.size() >= 2 ? words[1] : std::string();
  if (name.starts_with('*')) name.erase(0, 1);
  if (name.ends_with("[]")) name.resize(name.size() - 2);

  std::string listing = STYLE_BLACK;
  if (before.size() < 25) listing.append(25 - before.size(), ' ');
  listing += before + " = " STYLE_BLUE + value;

  if (!Varian_Rules_Apply(s.window, *s.rules, name, value, Varian_Rule_Listing::Header)) return false;
  if (!Take_Statement(s, name, value)) return false;
  if (name != "bits") Reader_List(s.window, Is_Known(name) ? "*    %s" : "     %s", listing.c_str());
  return true;
}

// Past the form feed: line feeds and blanks, then the NUL that ends the
// header. Another byte ends it as well, said.
bool Header_End(Fdf_Read& s, Reader_Input& input) {
  for (;;) {
    const int c = input.Get_Char();
    if (c < 0) {
      if (!input.Failed()) Reader_Report_End_Of_File(s.window, Varian_Module, __LINE__, 0, 1, input.name());
      return false;
    }
    if (c == '\n' || c == ' ') continue;
    if (c != 0) {
      // Said, and the header ends there as at its NUL.
      Error_Fct(s.window, Flag_Error_Error, Not_Nul, static_cast<unsigned>(c));
      Error_Fct_Error_Stands();
    }
    return true;
  }
}

// The header's lines up to its end; false after a failure (reported).
bool Varian_Read_Header_2(Fdf_Read& s, Reader_Input& input) {
  Reader_List_Title(s.window, "------ ------ Varian Header ------ ------");
  std::string line;
  for (;;) {
    bool form_feed = false;
    const Header_Line got = Reader_Header_Line(input, Line_Limit, &line, &form_feed);
    if (got == Header_Line::Failed) return false;
    if (got == Header_Line::Last && !form_feed) {
      Reader_Report_End_Of_File(s.window, Varian_Module, __LINE__, 0, 1, input.name());
      return false;
    }
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) {
      if (hash + 1 < line.size()) Reader_List(s.window, "%s", line.c_str() + hash);
      line.resize(hash);
    }
    if (!Varian_Parse_Statement(s, line)) return false;
    if (got == Header_Line::Last) return Header_End(s, input);
  }
}

// A "bits" statement after the "storage" one ("integer" with 16 bits) is
// what the samples hold: a stored type of another width would make every
// later step read the samples at the wrong size, so the type is left to the
// core to derive from the bits and sign.
void Type_Follows_Bits(Kest_Image* r) {
  int width = 0;
  switch (r->g2.pix_type) {
    case Image_Data_UChar: case Image_Data_Char: width = 8; break;
    case Image_Data_UShort: case Image_Data_Short: width = 16; break;
    case Image_Data_Int: case Image_Data_Float: width = 32; break;
    default: return;
  }
  if (width == r->g2.pix_store) return;
  r->g2.pix_type = Image_Data_None;
  if (r->g2.pix_store != 32) r->g2.pix_config = 0;
}

// The parameter file at `path`, when it is there; false only when it is
// there and cannot be opened.
bool Parameter_File(Fdf_Read& s, const std::string& path, const char* label) {
  Reader_Input input(s.window, Varian_Module);
  if (!input.Open_File(path)) return false;
  Reader_Watch(s.r, path);
  (void)Varian_Read_Procpar(s.window, label, input, s.r, *s.rules);
  return true;
}

}  // namespace

int Varian_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Varian_Read_Header", "MR", 1);
  r->g2.pix_samples = 1;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Varian", "ima->g4.manufacturer")) return 0;
  Varian_Rules rules;
  for (const char* folder : {Inst_Path, Application_Path})
    if (folder != nullptr) (void)Varian_Read_Rules(window, std::string(folder) + Rules_File, &rules);
  Fdf_Read s{window, r, &rules};

  if (r->source == Image_Source_File) {
    std::string path;
    if (Reader_Companion_Above(r, "studypar", &path) && !Parameter_File(s, path, "studypar")) return 0;
    path = std::string(r->path != nullptr ? r->path : "") + "procpar";
    if (Is_File(path.c_str())) {
      Error_Fct(window, Level_Trace_2, "Readin procpar: \"%s\"...", path.c_str());
      if (!Parameter_File(s, path, "procpar")) return 0;
      Error_Fct(window, Level_Trace_2, "Readin procpar: Done");
    }
  }

  Reader_Input input(window, Varian_Module);
  if (!input.Open(r) || !Varian_Read_Header_2(s, input)) return 0;
  // The storage names the sign, and the samples are big-endian unless a
  // "bigendian" statement says otherwise: both stand whatever the values'
  // range. A "bigendian" statement the later storage overrode states an
  // order the samples are not read in.
  if (s.storage && (s.bigendian < 0 || s.bigendian == r->g2.pix_swap)) Reader_Order_Stated(r);
  Type_Follows_Bits(r);
  if (s.rank_3) r->g2.compression = 1;
  r->pixel_offset = static_cast<uint32_t>(input.Tell());
  return r->res_z;
}

int Varian_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Varian_Read_Image()");
  const uint16_t bits = r->g2.pix_store;
  if (bits == 0 || bits % 8 != 0 || bits > 64) {
    Error_Fct(window, Flag_Error_Error, Bad_Sample_Size, bits);
    return 0;
  }
  const std::size_t b = bits / 8, columns = r->res_x, rows = r->res_y;
  const uint64_t plane = static_cast<uint64_t>(columns) * rows * b;
  const uint64_t planes = static_cast<uint64_t>(r->res_z) * r->res_t;
  Reader_Input input(window, Varian_Module);
  if (!input.Open(r)) return 0;
  // The file must hold every plane before room is taken for them.
  const uint64_t left = input.size() > r->pixel_offset ? input.size() - r->pixel_offset : 0;
  // Held by division: the product of four 16-bit counts and 8-byte samples
  // can wrap 64 bits to a size the file holds.
  if (plane == 0 || planes > left / plane) {
    const uint64_t asked = plane != 0 && planes > UINT64_MAX / plane ? UINT64_MAX : planes * plane;
    Reader_Report_End_Of_File(window, Varian_Module, __LINE__, left, asked, input.name());
    return 0;
  }
  auto* buffer = static_cast<uint8_t*>(std::malloc(planes * plane));
  if (buffer == nullptr) {
    MEMORY_ERROR_MALLOC("buffer", static_cast<int>(planes), static_cast<int>(plane));
    return 0;
  }
  std::vector<uint8_t> mom(plane);
  // Each stored plane is `columns` runs of `rows` samples, both directions
  // reversed: run k from the end is column k, sample j from the end row j.
  for (uint64_t i = 0; i < planes; ++i) {
    if (!input.Seek(static_cast<int64_t>(r->pixel_offset + i * plane)) || !input.Read(mom.data(), plane)) {
      std::free(buffer);
      return 0;
    }
    uint8_t* out = buffer + i * plane;
    for (std::size_t j = 0; j < rows; ++j)
      for (std::size_t k = 0; k < columns; ++k)
        std::memcpy(out + (j * columns + k) * b, mom.data() + ((columns - 1 - k) * rows + (rows - 1 - j)) * b, b);
  }
  void* data = Kest_Image_Image_Reformat(window, r, buffer);
  if (data == nullptr) return 0;
  r->data = data;
  return 1;
}
