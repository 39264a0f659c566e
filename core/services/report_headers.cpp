/*
 * Writes the information blocks of text reports to a stream that the caller opens and closes, each
 * block in an annotated and a table layout. The image, patient and scanner writers turn the frame
 * list into records, drop repeats with a comparison suited to the block, and print the rest in
 * frame order. Separator and filler text come from script variables while a block is written, so a
 * changed setting shows in the next one. The creation blocks take no frames and read the time from
 * a replaceable clock shared by the whole process.
 */
#include "core/services/report_headers.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/services/script_vars.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/kest_image.h"
#include "plugin_api/names/system_locale_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/identity.h"

namespace {

// Two ASCII letters packed into 16 bits, the first in the high byte: 0x43 is 'C' and 0x54 is 'T'.
// The annotated scanner block compares them with a record's modality to choose its extra lines.
constexpr std::uint16_t Modality_CT = 0x4354;
constexpr std::uint16_t Modality_MR = 0x4D52;
// Tested with == in the image table, so just this exact float gives the filler; any other large
// number is printed as it is.
constexpr float Missing = 1e21f;
#define CREATED_LINE "; --- created: %s                                            ---\n"

// A plain pointer without a lock, so set it while no other thread is writing a creation block.
Header_Clock_Fct Clock = nullptr;

// The variable's value is the character itself, carried in the pointer, and not an address to
// read: a result of 0x3B gives ';'.
char Separator() {
  const auto v =
      reinterpret_cast<std::uintptr_t>(Fct_Variable_Value(var_names::REGIONAL_SEPARATOR, nullptr, nullptr, nullptr));
  const char c = char(v & 0xFF);
  return c != 0 ? c : '\t';
}

// Unlike in Separator, the pointer here is a real address. The text is not copied, so callers
// print or copy it at once and do not free it.
const char* Filler() {
  const auto* text =
      static_cast<const char*>(Fct_Variable_Value(var_names::REGIONAL_FILLER, nullptr, nullptr, nullptr));
  return text != nullptr ? text : "---";
}

// The flag is carried in the pointer like the separator, and just its low byte counts: 0x01 reads
// as on, 0x100 as off.
bool Anonymous() {
  return (reinterpret_cast<std::uintptr_t>(
              Fct_Variable_Value(var_names::INTERFACE_ANONYMOUS, nullptr, nullptr, nullptr)) &
          0xFF) != 0;
}

void Now_Text(char* out, std::size_t size) {
  const std::time_t now = Clock != nullptr ? Clock() : std::time(nullptr);
  std::tm local{};
  // localtime_r fills this local struct; localtime would share one static struct between the
  // threads that write creation blocks.
  localtime_r(&now, &local);
  // strftime answers 0 when the text does not fit and leaves the buffer unspecified, so it is
  // emptied to stay printable.
  if (std::strftime(out, size, "%d %b %Y %H:%M", &local) == 0) out[0] = '\0';
}

// The record a frame shows: its file's list at the frame's index.
const Kest_Image* Record_Of(Vorlan_2D_Frame* frame) {
  if (frame == nullptr) return nullptr;
  if (frame->File != nullptr && frame->File->Records != nullptr && frame->Image_Index >= 0 &&
      frame->Image_Index < frame->File->Record_Nb)
    return frame->File->Records[frame->Image_Index];
  // Reached when the file, its list or a valid index is lacking. This pointer may be NULL as well,
  // which is why Distinct tests the result.
  return frame->Image;
}

bool Same_Text(const char* a, const char* b) {
  // NULL matches NULL alone, and strcmp is never given a NULL. NULL and "" therefore count as
  // different texts.
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

bool Same_Image(const Kest_Image* a, const Kest_Image* b) {
  // The floats are compared exactly, without a tolerance. The directions take no part, so those
  // printed come from the first record with this size and pixel dimension.
  return a->res_x == b->res_x && a->res_y == b->res_y && a->g1.dim.x == b->g1.dim.x && a->g1.dim.y == b->g1.dim.y &&
         a->g1.dim.z == b->g1.dim.z;
}
bool Same_Patient(const Kest_Image* a, const Kest_Image* b) {
  // The name alone decides; the ID and other fields printed are those of the first record with
  // that name.
  return Kest_Name_Cmp(&a->g3.patient_name, &b->g3.patient_name) == 0;
}
bool Same_Scanner(const Kest_Image* a, const Kest_Image* b) {
  return a->modality == b->modality && Same_Text(a->g4.manufacturer, b->g4.manufacturer) &&
         Same_Text(a->g4.model, b->g4.model);
}

// The distinct records of the frames, in frame order.
std::vector<const Kest_Image*> Distinct(int n, Vorlan_2D_Frame** frames,
                                        bool (*same)(const Kest_Image*, const Kest_Image*)) {
  std::vector<const Kest_Image*> out;
  // A NULL frame list or n <= 0 gives an empty result, and the callers then print their heading
  // without any record.
  for (int i = 0; frames != nullptr && i < n; ++i) {
    const Kest_Image* r = Record_Of(frames[i]);
    if (r == nullptr) continue;
    bool seen = false;
    // Compares with the records already kept, so the first of equals wins: sizes A, B, A give A,
    // B. The pointers are borrowed from the frames and must not be freed.
    for (const Kest_Image* o : out)
      if (same(o, r)) seen = true;
    if (!seen) out.push_back(r);
  }
  return out;
}

const char* Or_Filler(const char* text) { return text != nullptr && text[0] != '\0' ? text : Filler(); }

// Holds copies, so the texts of one patient stay valid together whatever later conversion calls do
// with their results.
struct Patient_Texts {
  std::string name, id, sex, birth, weight, height;
};

Patient_Texts Patient_Of(const Kest_Image* r) {
  Patient_Texts t;
  // A name that is not set skips the conversion; the NULL then becomes the filler on the next
  // line.
  const char* name = r->g3.patient_name.set != 0 ? Name_2_Str(&r->g3.patient_name) : nullptr;
  t.name = Or_Filler(name);
  t.id = Or_Filler(r->g3.patient_ID);
  t.sex = r->g3.patient_sex != 0 ? std::string(1, r->g3.patient_sex) : std::string(Filler());
  t.birth = Or_Filler(Time_2_Str(&r->g3.patient_birth_date, nullptr));
  char number[64];
  // Zero stands for a weight that is not known. "%.f" rounds to whole kilograms, so 72.6 prints as
  // 73.
  if (r->g3.patient_weight != 0.0f) {
    std::snprintf(number, sizeof number, "%.f", double(r->g3.patient_weight));
    t.weight = number;
  } else {
    t.weight = Filler();
  }
  // Height follows the same rule with two decimals: 1.756 prints as 1.76, and 0 gives the filler.
  if (r->g3.patient_size != 0.0f) {
    std::snprintf(number, sizeof number, "%.2f", double(r->g3.patient_size));
    t.height = number;
  } else {
    t.height = Filler();
  }
  return t;
}

// Gives 2 + 77 = 79 columns, the width of the title line in Fct_Header_Time_ASCII (6 + 69 + 4);
// change both together.
void Dash_Line(std::FILE* f) {
  std::fputs("; ", f);
  for (int i = 0; i < 77; ++i) std::fputc('-', f);
  std::fputc('\n', f);
}

}  // namespace

void Fct_Header_Clock_Set(Header_Clock_Fct clock) { Clock = clock; }

int Fct_Header_Time_ASCII(std::FILE* file, const char* title, const char* name) {
  if (file == nullptr) return 0;
  char now[64];
  Now_Text(now, sizeof now);
  const std::string joined = std::string(title != nullptr ? title : "") + " " + (name != nullptr ? name : "");
  Dash_Line(file);
  // "%-69.69s" both pads and cuts to 69 bytes, so a long title cannot push the closing dashes out
  // of line.
  std::fprintf(file, "; --- %-69.69s ---\n", joined.c_str());
  // The time is not padded, so the place of the closing dashes depends on the length of Now_Text's
  // result.
  std::fprintf(file, CREATED_LINE, now);
  Dash_Line(file);
  std::fputc('\n', file);
  return 1;
}

int Fct_Header_Time_DB(std::FILE* file, const char* title, const char* name) {
  if (file == nullptr) return 0;
  char now[64];
  Now_Text(now, sizeof now);
  // Read once, so that all lines of the block are split by the same character.
  const char sep = Separator();
  std::fprintf(file, "=== %s:%c%s\n", title != nullptr ? title : "", sep, name != nullptr ? name : "");
  std::fprintf(file, "=== created:%c%s\n", sep, now);
  std::fprintf(file, "=== with:%c%s %s\n", sep, Prog_Name, Prog_Version);
  std::fputc('\n', file);
  return 1;
}

int Fct_Header_Image_ASCII(std::FILE* file, int n, Vorlan_2D_Frame** frames) {
  if (file == nullptr) return 0;
  std::fputs("; =========== Image Information ===========================\n", file);
  for (const Kest_Image* r : Distinct(n, frames, Same_Image)) {
    std::fprintf(file, "; Resolution =  %d x %d\n", r->res_x, r->res_y);
    std::fprintf(file, "; Pixel Dim =   %.3f x %.3f x %.3f\n", double(r->g1.dim.x), double(r->g1.dim.y),
                 double(r->g1.dim.z));
    std::fprintf(file, "; Horiz. Dir. = %.4f x %.4f x %.4f\n", double(r->g1.orient_h.x), double(r->g1.orient_h.y),
                 double(r->g1.orient_h.z));
    std::fprintf(file, "; Vert. Dir =   %.4f x %.4f x %.4f\n", double(r->g1.orient_v.x), double(r->g1.orient_v.y),
                 double(r->g1.orient_v.z));
  }
  std::fputc('\n', file);
  return 1;
}

int Fct_Header_Image_DB(std::FILE* file, int n, Vorlan_2D_Frame** frames) {
  if (file == nullptr) return 0;
  const char sep = Separator();
  std::fputs("=========== Image Information =========\n", file);
  // The order must match the values written per row below: 2 for resolution, 3 for pixel size, 3
  // for each direction, 11 in all. A new column needs a change in both places.
  static const char* const heading[] = {"Resolution X", "Y", "Pixel Dim. X", "Y", "Z (mm)", "Horiz. Dir. X",
                                        "Y",            "Z", "Vert. Dir. X", "Y", "Z"};
  for (std::size_t i = 0; i < sizeof heading / sizeof heading[0]; ++i) {
    if (i > 0) std::fputc(sep, file);
    std::fputs(heading[i], file);
  }
  std::fputc('\n', file);
  for (const Kest_Image* r : Distinct(n, frames, Same_Image)) {
    std::fprintf(file, "%d%c%d", r->res_x, sep, r->res_y);
    for (float v : {r->g1.dim.x, r->g1.dim.y, r->g1.dim.z}) {
      std::fputc(sep, file);
      // The filler keeps the column in place, so the values after a missing dimension stay under
      // their headings.
      if (v == Missing)
        std::fputs(Filler(), file);
      else
        std::fprintf(file, "%.3f", double(v));
    }
    for (float v : {r->g1.orient_h.x, r->g1.orient_h.y, r->g1.orient_h.z, r->g1.orient_v.x, r->g1.orient_v.y,
                    r->g1.orient_v.z})
      std::fprintf(file, "%c%.4f", sep, double(v));
    std::fprintf(file, "%c\n", sep);
  }
  std::fputs("\n\n", file);
  return 1;
}

int Fct_Header_Patient_ASCII(std::FILE* file, int n, Vorlan_2D_Frame** frames) {
  if (file == nullptr) return 0;
  std::fputs("; =========== Patient Information =========================\n", file);
  // Tested before any record is looked up, so no patient field is read or written in this mode.
  // Keep it ahead of the loop.
  if (Anonymous()) {
    std::fputs("; Mode Anonymous!\n", file);
    return 1;
  }
  for (const Kest_Image* r : Distinct(n, frames, Same_Patient)) {
    const Patient_Texts t = Patient_Of(r);
    std::fprintf(file, "; Patient Name = %s\n", t.name.c_str());
    std::fprintf(file, "; Patient ID = %s\n", t.id.c_str());
    std::fprintf(file, "; Patient sex = %s\n", t.sex.c_str());
    std::fprintf(file, "; Date of Birth = %s\n", t.birth.c_str());
    std::fprintf(file, "; Patient weight (Kg) = %s\n", t.weight.c_str());
    std::fprintf(file, "; Patient height (m) = %s\n", t.height.c_str());
  }
  std::fputc('\n', file);
  return 1;
}

int Fct_Header_Patient_DB(std::FILE* file, int n, Vorlan_2D_Frame** frames) {
  if (file == nullptr) return 0;
  const char sep = Separator();
  std::fputs("=========== Patient Information =========\n", file);
  // Leaves before the column headings, so an anonymous table holds the title and this one line.
  if (Anonymous()) {
    std::fputs("Mode Anonymous!\n", file);
    return 1;
  }
  std::fprintf(file, "Patient Name%cPatient ID%cPatient sex%cDate of Birth%cPatient weight (Kg)%cPatient height (m)\n",
               sep, sep, sep, sep, sep);
  for (const Kest_Image* r : Distinct(n, frames, Same_Patient)) {
    const Patient_Texts t = Patient_Of(r);
    std::fprintf(file, "%s%c%s%c%s%c%s%c%s%c%s\n", t.name.c_str(), sep, t.id.c_str(), sep, t.sex.c_str(), sep,
                 t.birth.c_str(), sep, t.weight.c_str(), sep, t.height.c_str());
  }
  std::fputs("\n\n", file);
  return 1;
}

int Fct_Header_Scanner_ASCII(std::FILE* file, int n, Vorlan_2D_Frame** frames) {
  if (file == nullptr) return 0;
  std::fputs("; =========== Scanner Information =========================\n", file);
  for (const Kest_Image* r : Distinct(n, frames, Same_Scanner)) {
    std::fprintf(file, "; Modality = %s\n", Kest_Image_Get_Str_Modality(r->modality));
    std::fprintf(file, "; Manufacturer = %s\n", Or_Filler(r->g4.manufacturer));
    std::fprintf(file, "; Model = %s\n", Or_Filler(r->g4.model));
    // Each modality has its own parameters. A record that is neither CT nor MR gets just the three
    // common lines above.
    if (r->modality == Modality_CT) {
      // Same_Scanner does not compare these parameters, so they describe the first record of each
      // scanner and not every frame.
      std::fprintf(file, "; Gantry Tilt =  %.2f\n", double(r->g4.gantry_tilt));
      std::fprintf(file, "; Tube Voltage = %.2f\n", double(r->g4.kvp));
      std::fprintf(file, "; Tube Current = %.2f\n", double(r->g4.tube_current));
    } else if (r->modality == Modality_MR) {
      std::fprintf(file, "; Field Strenght =  %.2f\n", double(r->g4.mr.field_strength));
      std::fprintf(file, "; TR =  %.2f\n", double(r->g4.mr.TR));
      std::fprintf(file, "; TE =  %.2f\n", double(r->g4.mr.TE));
      std::fprintf(file, "; TI =  %.2f\n", double(r->g4.mr.TI));
      std::fprintf(file, "; Pusle Sequence = %s\n", Or_Filler(r->g4.mr.pulse_seq));
      std::fprintf(file, "; Nb. of Averages = %d\n", int(r->g4.mr.nex));
    }
    std::fputc('\n', file);
  }
  std::fputc('\n', file);
  return 1;
}

int Fct_Header_Scanner_DB(std::FILE* file, int n, Vorlan_2D_Frame** frames) {
  if (file == nullptr) return 0;
  const char sep = Separator();
  std::fputs("=========== Scanner Information =========\n", file);
  // The table keeps to the three fields Same_Scanner compares, so rows have the same columns
  // whatever the modality.
  std::fprintf(file, "Modality%cManufacturer%cModel\n", sep, sep);
  for (const Kest_Image* r : Distinct(n, frames, Same_Scanner))
    std::fprintf(file, "%s%c%s%c%s\n", Kest_Image_Get_Str_Modality(r->modality), sep, Or_Filler(r->g4.manufacturer),
                 sep, Or_Filler(r->g4.model));
  std::fputs("\n\n", file);
  return 1;
}
