// Picker IIF MR exam files: 8-bit images, then a tail of tagged 12-byte
// entries in blocks; each block that carries image data becomes a record.
//
// The tail is found at the offset stored at byte 4; a file whose offset
// does not lead to it (damaged, or an offset outside the file) is searched
// backwards for the first entry of a tail (code 143, a text of 8 bytes).
// Everything the walk keeps (entry table, image counters per series, the
// inversion flags and the series step taken from the file name) belongs to
// one read: nothing carries over to the next file or another thread.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_whole.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

constexpr char Picker_IIF_Module[] = "local_Picker_IIF";
constexpr std::size_t Entry_Size = 12;
constexpr std::size_t Trailer_Size = 6;
constexpr uint16_t Code_Limit = 0x6100;
constexpr uint16_t Code_Study = 143;
constexpr uint16_t Code_Image = 0x6000;
constexpr int Name_Series_Step = 50;  // a file name ending in 1..49 numbers its series in steps of this
// Records one read may make: far more than an exam holds, few enough that a
// damaged tail of tiny blocks cannot claim memory out of all proportion.
constexpr int Max_Images = 8192;
constexpr float Unit = 2147483648.0f;  // the directions' 1.0

constexpr char Problem[] = STYLE_WARNING " There is a problem with this file!";
constexpr char Attempt[] = "\t\t" STYLE_BOLD " We will attempt to read it, but it may not work...";
constexpr char No_Tail[] = STYLE_WARNING " Failed to locate IIF tail tables";
constexpr char Moved[] = "Tail id moved from %08X to %08X " STYLE_BLUE "%d lines";
constexpr char End_Of_Data[] = STYLE_WARNING " End of file encountered while reading IIF data!";
constexpr char Bad_Code[] = STYLE_WARNING " Invalid data code while reading IIF data (pos:%08X)!";
constexpr char Undefined[] = STYLE_WARNING " No data defined for [%04X]!";
constexpr char Bad_Type[] = STYLE_WARNING " Invalid data type (=%d) for [%04X]!";
constexpr char Bad_Size[] = STYLE_WARNING " Invalid data size (=%d) for [%04X]!";
constexpr char Bad_Index[] = STYLE_WARNING " Invalid data index for [%04X]!";
constexpr char Forced[] = STYLE_WARNING " Image number forced to %d for series %d !";
constexpr char Too_Many[] = STYLE_WARNING " More than %d images in this IIF file: the rest is not read";
constexpr char Rule[] = "============================================================";

struct Entry {
  uint16_t type = 0, size = 0;
  uint32_t value = 0;
  std::size_t at = 0;  // where the entry's value lies in the file
};

// The tail of one file and the state of its walk.
struct Iif_Read {
  Iif_Read(Message_Owner w, const std::vector<uint8_t>& f, Kest_Image** l) : window(w), file(f), list(l) {}
  Message_Owner window;
  const std::vector<uint8_t>& file;
  std::map<uint16_t, Entry> table;  // the entries of the block being parsed
  std::map<int, int> images;        // images counted per series number
  bool head_feet = false, front_back = false;
  int series_step = 1;
  int base_series = 1;  // the first record's series number before any block
  Kest_Image** list;
  int count = 0;  // records filled

  bool Find(uint16_t code, Entry* e) const {
    const auto it = table.find(code);
    if (it == table.end()) return false;
    *e = it->second;
    return true;
  }
  bool Defined(uint16_t code) const { return table.count(code) != 0; }

  // The entry of `code` when its type is allowed and its size at most
  // `limit`; its data in the file when it holds more than 4 bytes.
  // The trace dump reads entries the same way with `warn` false.
  const uint8_t* Access(uint16_t code, std::initializer_list<uint16_t> types, int limit, Entry* e,
                        bool warn) const {
    const auto fail = [&](const char* text, int a, int b) -> const uint8_t* {
      if (warn) Error_Fct(window, Flag_Error_Warning, text, a, b);
      return nullptr;
    };
    if (!Find(code, e)) return fail(Undefined, code, 0);
    bool allowed = false;
    for (uint16_t t : types) allowed = allowed || t == e->type;
    if (!allowed) return fail(Bad_Type, e->type, code);
    if (e->size > limit || (e->type == 3 && e->size > 4)) return fail(Bad_Size, e->size, code);
    if (e->size <= 4) return file.data() + e->at;
    if (uint64_t{e->value} + e->size > file.size()) return fail(Bad_Index, code, 0);
    return file.data() + e->value;
  }

  // Integer values of an entry (one for an inline value).
  bool Ints(uint16_t code, std::vector<int32_t>* out, bool warn = true) const {
    Entry e;
    const uint8_t* p = Access(code, {1, 3, 4}, 512, &e, warn);
    if (p == nullptr) return false;
    out->clear();
    if (e.type == 3) {
      out->push_back(static_cast<int16_t>(e.value & 0xFFFF));
    } else if (e.size <= 4) {
      out->push_back(static_cast<int32_t>(e.value));
    } else {
      for (int i = 0; i < e.size / 4; ++i) out->push_back(Get_Int(0, p + 4 * i));
    }
    return !out->empty();
  }
  bool Int(uint16_t code, int* v) const {
    std::vector<int32_t> all;
    if (!Ints(code, &all)) return false;
    *v = all[0];
    return true;
  }
  bool Floats(uint16_t code, std::vector<float>* out, bool warn = true) const {
    Entry e;
    const uint8_t* p = Access(code, {1, 6}, 512, &e, warn);
    if (p == nullptr) return false;
    out->clear();
    if (e.size <= 4)
      out->push_back(Get_Float(0, p));
    else
      for (int i = 0; i < e.size / 4; ++i) out->push_back(Get_Float(0, p + 4 * i));
    return !out->empty();
  }
  bool Text(uint16_t code, std::string* out, bool warn = true) const {
    Entry e;
    const uint8_t* p = Access(code, {2}, 1023, &e, warn);
    if (p == nullptr) return false;
    const char* c = reinterpret_cast<const char*>(p);
    out->assign(c, strnlen(c, e.size));
    return true;
  }
};

// The series number a file name gives: the digits that end it once the
// characters after them are dropped; 0 when there are none.
int Name_Number(const char* name) {
  if (name == nullptr) return 0;
  std::size_t end = std::strlen(name);
  while (end > 0 && (name[end - 1] < '0' || name[end - 1] > '9')) --end;
  std::size_t start = end;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  int n = 0;
  for (std::size_t i = start; i < end && n < 1000; ++i) n = n * 10 + (name[i] - '0');
  return n;
}

// The trace dump of a block's entries.
void Dump_Table(const Iif_Read& w) {
  if (Trace_Level_Here() == 0) return;
  Error_Fct(w.window, Level_Trace, "-code- --1--  --2--  ---val--");
  for (const auto& [code, e] : w.table) {
    std::string shown;
    if (e.type == 2) {
      (void)w.Text(code, &shown, false);
    } else if (e.type == 6) {
      std::vector<float> f;
      if (w.Floats(code, &f, false)) shown = std::to_string(f[0]);
    } else {
      std::vector<int32_t> v;
      if (w.Ints(code, &v, false)) shown = std::to_string(v[0]);
    }
    Error_Fct(w.window, Level_Trace, "%04X   %04X   %04X   %08X -> %s", code, e.type, e.size, e.value, shown.c_str());
  }
}

// The inversion checks of the "Label Top" words against the column
// direction.
void Label_Top(Iif_Read& w, const std::string& text, const Kest_Image* r) {
  const Vector_4& v = r->g1.orient_v;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = std::min(text.find(' ', from), text.size());
    const std::string word = text.substr(from, end - from);
    from = end + 1;
    const auto is = [&](const char* four) { return word.compare(0, 4, four) == 0; };
    bool hit = false;
    if ((is("Head") && v.z > 0.707f) || (is("Feet") && v.z < -0.707f)) hit = w.head_feet = true;
    if ((is("Ante") && v.y < -0.707f) || (is("Post") && v.y > 0.707f)) hit = w.front_back = true;
    if (hit)
      Reader_List(w.window, STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_BLACK " Vertical axis inversion!: %s /vs/ %.2f %.2f %.2f",
                  word.c_str(), static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
  }
}

// Reads one defined integer code; false only when it is defined and its
// access fails.
bool Int_Code(const Iif_Read& w, uint16_t code, const char* label, int* v, bool* got) {
  *got = false;
  if (!w.Defined(code)) return true;
  if (!w.Int(code, v)) return false;
  Reader_List(w.window, "%s " STYLE_BLUE "%d", label, *v);
  *got = true;
  return true;
}
bool Text_Code(const Iif_Read& w, uint16_t code, const char* label, std::string* v, bool* got) {
  *got = false;
  if (!w.Defined(code)) return true;
  if (!w.Text(code, v)) return false;
  Reader_List(w.window, "%s " STYLE_BLUE "%s", label, v->c_str());
  *got = true;
  return true;
}

// Applies the codes of a block to R, in the order of the code table. false
// when an access of a code that must be read fails.
bool Apply_Codes(Iif_Read& w, Kest_Image* r) {
  const Message_Owner window = w.window;
  int n = 0;
  bool got = false;
  std::string s;
  if (!Int_Code(w, 12364, "Acquisition number:", &n, &got)) return false;
  if (got) r->g1.acquisition_num = n;
  if (w.Defined(136) && w.Text(136, &s)) {
    Reader_List(window, "Protocol: (0088) " STYLE_BLUE "%s", s.c_str());
    if (!Reader_Replace_Text(&r->g1.series_comment, s, "ima->g1.series_comment")) return false;
  }
  if (w.Defined(12319) && w.Text(12319, &s)) {
    Reader_List(window, "Protocol: (301F) " STYLE_BLUE "%s", s.c_str());
    if (!Reader_Replace_Text(&r->g1.series_comment, s, "ima->g1.series_comment") ||
        !Reader_Replace_Text(&r->g4.mr.pulse_seq, s, "ima->g4.mr.pulse_seq"))
      return false;
  }
  struct Fill {
    uint16_t code;
    const char* label;
    char** field;
    const char* var;
    bool stop;
  };
  const Fill first_texts[] = {
      {9, "Manufacturer:", &r->g4.manufacturer, "ima->g4.manufacturer", true},
      {10, "Model:", &r->g4.model, "ima->g4.model", true},
      {11, "Hospital:", &r->g3.hospital_name, "ima->g3.hospital_name", true},
      {520, "Version:", &r->g4.software_version, "ima->g4.software_version", false},
  };
  const auto fill = [&](const Fill& f) {
    if (!w.Defined(f.code)) return true;
    if (!w.Text(f.code, &s)) return !f.stop;
    Reader_List(window, "%s " STYLE_BLUE "%s", f.label, s.c_str());
    return Reader_Fill_Text(f.field, s, f.var);
  };
  for (const Fill& f : first_texts)
    if (!fill(f)) return false;
  if (!Text_Code(w, 14, "First name:", &s, &got)) return false;
  if (got) (void)Make_Kest_Name(&r->g3.patient_name, nullptr, s.c_str(), nullptr, nullptr, nullptr);
  if (!Text_Code(w, 15, "Family name:", &s, &got)) return false;
  if (got) (void)Make_Kest_Name(&r->g3.patient_name, s.c_str(), nullptr, nullptr, nullptr, nullptr);
  if (!fill({16, "Patient ID:", &r->g3.patient_ID, "ima->g3.patient_ID", true})) return false;
  if (!Text_Code(w, 191, "Patient Sex:", &s, &got)) return false;
  if (got) r->g3.patient_sex = s.empty() ? '\0' : s[0];
  if (w.Defined(395)) {
    int y = 0, m = 0, d = 0;
    if (!w.Int(395, &y) || !w.Int(396, &m) || !w.Int(397, &d)) return false;
    Reader_List(window, "Patinet DoB date: " STYLE_BLUE "%02d/%02d/%04d", d, m, y);
    (void)Make_Kest_Date(&r->g3.patient_birth_date, y, m, d);
  }
  if (!fill({26, "Coil Name:", &r->g4.mr.receiving_coil, "ima->g4.mr.receiving_coil", true})) return false;
  for (uint16_t code : {256, 512, 50})
    if (!fill({code, code == 50 ? "Study Descr:" : "Study Protocol:", &r->g1.study_comment, "ima->g1.study_comment",
               true}))
      return false;
  if (!Int_Code(w, 22, "Number of averages:", &n, &got)) return false;
  if (got) r->g4.mr.nex = static_cast<float>(n);
  if (!fill({24, "Imaging nucleus:", &r->g4.mr.imaging_nucleus, "ima->g4.mr.imaging_nucleus", true})) return false;
  if (w.Defined(175)) {
    if (!fill({175, "Contrast Agent:", &r->g4.contrast_str, "ima->g4.contrast_str", true})) return false;
    r->g4.contrast_kind = 1;
  }
  if (w.Defined(51)) {
    if (!w.Int(51, &n)) return false;
    Reader_List(window, "scan time: " STYLE_BLUE "%d s (%d:%02d)", n, n / 60, n % 60);
    r->g4.scan_time = static_cast<float>(n);
  }
  if (!Int_Code(w, 18, "slice thickness:", &n, &got)) return false;
  if (got) r->g1.thick.z = static_cast<float>(n) / 100.0f;
  if (!Int_Code(w, 40, "slice spacing:", &n, &got)) return false;
  if (got) r->g1.dim.z = static_cast<float>(n) / 100.0f;
  if (w.Defined(12299)) {
    std::vector<int32_t> a;
    if (!w.Ints(12299, &a)) return false;
    a.resize(8, 0);
    const auto u = [&](int i) { return static_cast<float>(a[i]) / Unit; };
    r->g1.orient_v = Vector_4(-u(0), u(3), u(6), 0.0f);
    r->g1.orient_h = Vector_4(u(1), -u(4), -u(7), 0.0f);
    r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
    Reader_List(window, "\t\t dir_h %8.5f %8.5f %8.5f", static_cast<double>(r->g1.orient_h.x),
                static_cast<double>(r->g1.orient_h.y), static_cast<double>(r->g1.orient_h.z));
    Reader_List(window, "\t\t dir_v %8.5f %8.5f %8.5f", static_cast<double>(r->g1.orient_v.x),
                static_cast<double>(r->g1.orient_v.y), static_cast<double>(r->g1.orient_v.z));
  }
  if (!Int_Code(w, 12306, "Window:", &n, &got)) return false;
  if (got) r->g2.window_width = n;
  if (!Int_Code(w, 12307, "level:", &n, &got)) return false;
  if (got) r->g2.window_center = n;
  if (w.Defined(12300)) {
    const char* labels[] = {"slice Org X:", "slice Org Y:", "slice Org Z:"};
    float* axes[] = {&r->g1.org.x, &r->g1.org.y, &r->g1.org.z};
    for (int i = 0; i < 3; ++i) {
      if (!w.Int(static_cast<uint16_t>(12300 + i), &n)) continue;
      Reader_List(window, "%s " STYLE_BLUE "%d", labels[i], n);
      *axes[i] = static_cast<float>(n) / (i == 0 ? 100.0f : -100.0f);
    }
  }
  if (!Int_Code(w, 12303, "table position:", &n, &got)) return false;
  if (got) r->g4.table_pos = static_cast<float>(n) / 100.0f;
  if (!Text_Code(w, 12314, "Label Top:", &s, &got)) return false;
  if (got) Label_Top(w, s, r);
  if (!Text_Code(w, 12315, "Label Right:", &s, &got)) return false;
  if (w.Defined(12316)) {
    if (!w.Text(12316, &s)) return false;
    Reader_List(window, "desc: %s", s.c_str());
    r->image_type = 0;
    if (s.find("TRA") != std::string::npos) r->image_type |= Image_Type_Axial;
    if (s.find("SAG") != std::string::npos) r->image_type |= Image_Type_Sagittal;
    if (s.find("COR") != std::string::npos) r->image_type |= Image_Type_Coronal;
    if (s.find("OBL") != std::string::npos) r->image_type |= Image_Type_Oblique;
  }
  if (!Int_Code(w, 12544, "Resolution X:", &n, &got)) return false;
  if (got) r->res_x = Reader_Count(n);
  if (!Int_Code(w, 12576, "Resolution Y:", &n, &got)) return false;
  if (got) r->res_y = Reader_Count(n);
  if (!Int_Code(w, 12608, "Field Of View X:", &n, &got)) return false;
  if (got) r->g1.fov.x = static_cast<float>(n) / 100.0f;
  if (!Int_Code(w, 12640, "Field Of View Y:", &n, &got)) return false;
  if (got) r->g1.fov.y = static_cast<float>(n) / 100.0f;
  if (w.Defined(2)) {
    int y = 0, m = 0, d = 0;
    if (!w.Int(2, &y) || !w.Int(3, &m) || !w.Int(4, &d)) return false;
    Reader_List(window, "Series date: " STYLE_BLUE "%02d/%02d/%04d", d, m, y);
    for (Kestrovane_Date* date : {&r->g1.study_date, &r->g1.series_date, &r->g1.image_date})
      (void)Make_Kest_Date(date, y, m, d);
  }
  if (w.Defined(5)) {
    int h = 0, m = 0;
    if (!w.Int(5, &h) || !w.Int(6, &m)) return false;
    Reader_List(window, "Series time: " STYLE_BLUE "%02d:%02d", h, m);
    for (Kestrovane_Time* time : {&r->g1.study_time, &r->g1.series_time, &r->g1.image_time})
      (void)Make_Kest_Time(time, h, m, 0);
  }
  if (w.Defined(183)) {
    int y = 0, m = 0, d = 0;
    if (!w.Int(183, &y) || !w.Int(184, &m) || !w.Int(185, &d)) return false;
    Reader_List(window, "Study date: " STYLE_BLUE "%02d/%02d/%04d", d, m, y);
    (void)Make_Kest_Date(&r->g1.study_date, y, m, d);
  }
  if (w.Defined(186)) {
    int h = 0, m = 0, sec = 0;
    if (!w.Int(186, &h) || !w.Int(187, &m) || !w.Int(188, &sec)) return false;
    Reader_List(window, "Study time: " STYLE_BLUE "%02d:%02d:%02d", h, m, sec);
    (void)Make_Kest_Time(&r->g1.study_time, h, m, sec);
  }
  if (!Text_Code(w, Code_Study, "Code:", &s, &got)) return false;
  if (got) {
    Reader_List(window, "study: " STYLE_BLUE "%s", s.c_str());
    if (!Reader_Replace_Text(&r->g1.study_ID, s.size() > 8 ? s.substr(s.size() - 8) : s, "ima->g1.study_ID"))
      return false;
  }
  // Listed only.
  struct Shown {
    uint16_t code;
    const char* label;
    bool hundredths;
  };
  for (const Shown& c : {Shown{12355, "Horiz. Offset:", true}, Shown{12356, "Vert. Offset:", true},
                         Shown{19, "?:", true}, Shown{20, "?:", true}, Shown{21, "?:", true},
                         Shown{12305, "Angle:", true}}) {
    if (w.Defined(c.code) && w.Int(c.code, &n)) Reader_List(window, "%s " STYLE_BLUE "%.2f", c.label, n / 100.0);
  }
  for (const Shown& c : {Shown{17, "Protocol:", false}, Shown{36, "Study Descr.:", false}, Shown{513, "Exam:", false}})
    if (w.Defined(c.code) && w.Text(c.code, &s)) Reader_List(window, "%s " STYLE_BLUE "%s", c.label, s.c_str());
  return true;
}

// One block into the record it fills. false when a code that must be read
// cannot be.
bool IIF_Tail_Parse(Iif_Read& w) {
  Error_Fct(w.window, Level_Trace, "in IIF_Tail_Parse()");
  if (w.count > 0) {
    if (Kest_Image_Header_Adjust_NbSlices(&w.list, w.count + 1) == 0) return false;
  }
  Kest_Image* r = w.list[w.count];
  Error_Fct(w.window, Level_Trace, "**** deff series_num = %d", r->g1.series_num);
  int p = 0;
  if (w.Defined(12363)) {
    if (!w.Int(12363, &p)) return false;
    const char* title = p != 0 ? "Pilot  slice" : "Normal slice";
    Reader_List(w.window, STYLE_BOLD STYLE_GREEN "%s (Series: %d)", title, p);
    Error_Fct(w.window, Level_Trace, STYLE_BOLD STYLE_GREEN "%s (Series: %d)", title, p);
    r->g1.series_num = (p + 1) * w.series_step + w.base_series;
    Error_Fct(w.window, Level_Trace, "**** new  series_num = %d", r->g1.series_num);
  }
  int& counted = w.images[r->g1.series_num];
  int image = counted + 1;
  if (w.Defined(12304)) {
    if (!w.Int(12304, &image)) return false;
    Reader_List(w.window, "Slice number: " STYLE_BLUE "%d", image);
  }
  if (image > counted + 1) {
    image = counted + 1;
    Reader_List(w.window, Forced, image, r->g1.series_num);
  }
  r->g1.image_num = image;
  r->res_z = 1;
  r->g1.org = Vector_4(0.0f, 0.0f, 0.0f, 0.0f);
  r->g4.table_pos = 0.0f;
  r->pixel_offset = 0;
  if (!Apply_Codes(w, r)) return false;

  Entry e;
  const bool image_data = w.Find(Code_Image, &e);
  if (image_data) {
    Reader_List(w.window, "%s", Rule);
    Reader_List(w.window, "Image[%d][%d]: %04X %08X", r->g1.series_num - 1, image - 1, e.size, e.value);
    Reader_List(w.window, "%s", Rule);
    r->pixel_offset = e.value;
    ++counted;
  }
  // A block without image data adds its fields to the record the next
  // block fills: the records after the first are copies that already carry
  // a matrix, so the matrix alone would count every block as an image.
  if (r->res_x != 0 && image_data) ++w.count;
  return true;
}

// Walks the blocks from the one at `at` holding `entries` entries. false on
// a damaged tail.
bool IIF_Tail_Read(Iif_Read& w, std::size_t at, int entries) {
  const std::vector<uint8_t>& f = w.file;
  for (;;) {
    Error_Fct(w.window, Level_Trace, "in IIF_Tail_Read()");
    w.table.clear();
    for (int i = 0; i < entries; ++i, at += Entry_Size) {
      if (f.size() < Entry_Size || at > f.size() - Entry_Size) {
        Error_Fct(w.window, Flag_Error_Warning, End_Of_Data);
        return false;
      }
      const uint8_t* p = f.data() + at;
      const uint16_t code = Get_UShort(0, p);
      if (code >= Code_Limit) {
        Error_Fct(w.window, Flag_Error_Warning, Bad_Code, static_cast<unsigned>(at));
        return false;
      }
      w.table[code] = Entry{Get_UShort(0, p + 2), Get_UShort(0, p + 4), static_cast<uint32_t>(Get_Int(0, p + 8)), at + 8};
    }
    Dump_Table(w);
    if (!IIF_Tail_Parse(w)) return false;
    if (w.count >= Max_Images) {
      Error_Fct(w.window, Flag_Error_Warning, Too_Many, Max_Images);
      return false;
    }
    if (f.size() < Trailer_Size || at > f.size() - Trailer_Size) {
      Error_Fct(w.window, Flag_Error_Warning, End_Of_Data);
      return false;
    }
    const uint16_t next = Get_UShort(0, f.data() + at);
    const uint16_t frames = Get_UShort(0, f.data() + at + 2);
    entries = Get_UShort(0, f.data() + at + 4);
    at += Trailer_Size;
    if (next == 0) return true;
    Reader_List(w.window, "%s", Rule);
    Reader_List(w.window, "Next: --- next:%04X  nb_frame:%d  nb_lines:%d", next, frames, entries);
    Reader_List(w.window, "%s", Rule);
  }
}

// Where the first block's entries start and how many there are: from the
// offset at byte 4, else from the backward search. false when no tail is
// found.
bool Locate_Tail(Message_Owner window, const std::vector<uint8_t>& f, std::size_t* at, int* entries) {
  const int64_t t = f.size() >= 8 ? Get_Int(0, f.data() + 4) : -1;
  if (t >= 0 && static_cast<uint64_t>(t) + 2 + Entry_Size <= f.size() &&
      Get_UShort(0, f.data() + t + 2) == Code_Study) {
    *at = static_cast<std::size_t>(t) + 2;
    *entries = Get_UShort(0, f.data() + t);
    return true;
  }
  Error_Fct(window, Flag_Error_Warning, Problem);
  Error_Fct(window, Flag_Error_Warning, Attempt);
  static const uint8_t First[] = {0x8F, 0, 2, 0, 0, 0, 0, 0, 8, 0, 0, 0};
  // The entry count sits in the two bytes before the block.
  for (std::size_t p = f.size() >= Entry_Size ? f.size() - Entry_Size : 0; p >= 2; --p) {
    bool same = true;
    for (std::size_t k = 0; k < Entry_Size && same; ++k) same = k == 4 || f[p + k] == First[k];
    if (!same) continue;
    *at = p;
    *entries = Get_UShort(0, f.data() + p - 2);
    Reader_List(window, Moved, static_cast<unsigned>(t), static_cast<unsigned>(p - 2), *entries);
    return true;
  }
  Error_Fct(window, Flag_Error_Warning, No_Tail);
  return false;
}

}  // namespace

Kest_Image** Picker_IIF_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "Picker_IIF_Read_Header", "MR", 0);
  r->g3.patient_posture = 2;
  r->g3.patient_entry = 16;
  r->g1.image_num = 1;
  r->g1.series_num = 1;
  r->pixel_offset = 0;
  r->res_x = r->res_y = 0;
  Reader_Grey_Pixels(r, 8, 8, false);
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Picker", "ima->g4.manufacturer")) return Reader_Fail_List(window, list);
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;

  std::vector<uint8_t> file;
  int step = 1;
  if (r->source == Image_Source_File) {
    const int n = Name_Number(r->name);
    if (n >= 1 && n <= 49) {
      step = Name_Series_Step;
      r->g1.series_num = n;
    }
  }
  {
    Reader_Input input(window, Picker_IIF_Module);
    if (!input.Open(r) || !Reader_Read_Whole(input, "buf.data", &file)) return Reader_Fail_List(window, list);
  }
  std::size_t at = 0;
  int entries = 0;
  if (!Locate_Tail(window, file, &at, &entries)) return Reader_Fail_List(window, list);

  Iif_Read w(window, file, list);
  w.series_step = step;
  w.base_series = r->g1.series_num;
  (void)IIF_Tail_Read(w, at, entries);
  list = w.list;
  // A record the last block began to fill without image data is no image
  // (its block was the tail's last, or a damaged one).
  int made = 0;
  while (list[made] != nullptr) ++made;
  if (w.count > 0 && w.count < made && Kest_Image_Header_Adjust_NbSlices(&list, w.count) == 0)
    return Reader_Fail_List(window, list);

  for (Kest_Image** p = list; *p != nullptr; ++p) {
    Kest_Image* q = *p;
    if (w.head_feet) {
      q->g3.patient_entry = 32;
      for (Vector_4* v : {&q->g1.org, &q->g1.orient_h, &q->g1.orient_v}) v->x = -v->x, v->z = -v->z;
    }
    if (w.front_back) {
      q->g3.patient_posture = 2;
      for (Vector_4* v : {&q->g1.org, &q->g1.orient_h, &q->g1.orient_v}) v->x = -v->x, v->y = -v->y;
    }
    if (p != list) {
      const char* data = list[0]->file_data;
      std::free(q->file_data);
      q->file_data = nullptr;
      if (data != nullptr && data[0] != '\0' && !Reader_Set_Data_File(q, data)) return Reader_Fail_List(window, list);
    }
  }
  return list;
}
