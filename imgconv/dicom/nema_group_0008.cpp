// Group 0008: image type, SOP class, dates and times, modality,
// manufacturer, institution, people and descriptions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "imgconv/core/image_names.h"
#include "imgconv/dicom/nema_group_util.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/bounded_text.h"

namespace {

using namespace nema_group;

// Stores one element of the group in an image record. NEMA_Parse_0008 gets the record from
// NEMA_Target_Record, picks a case by element number and judges the Take it ends with: Take_Done
// marks the element as taken, Take_None leaves that mark off, Take_Memory becomes a null return.
// The cases meet in the record alone, so the order of elements matters where two of them write one
// field, as with the modality. Code values and the walked sequence return early, past the marking.
constexpr char Source[] = "NEMA_Parse_Group_0008";

// The joined values of Image Type or Frame Type, cut at 255 characters.
constexpr std::size_t Type_Max = 256;

// Secondary-capture conversion types, by whole value.
constexpr const char* Conversion_Codes[] = {"DV", "DI", "DF", "WSD", "SD", "SI", "DRW", "SYN"};

// Coded patient positions met as Code Value inside a sequence, tried in this
// order; `length` characters are compared.
struct Position_Code {
  const char* code;
  // Has to be the length of `code`: 7 for "F-10310", 6 for "G-5190". A longer value that starts
  // with the code matches too.
  int length;
  uint8_t posture;  // 0: unchanged
  uint8_t entry;    // 0: unchanged
};
// No code is the beginning of another, so a value matches one row at most. The numbers agree with
// those (0018,5100) stores in the same fields: posture 2 for prone, 1 for supine, entry 0x10 for
// head first, 0x20 for feet first.
constexpr Position_Code Position_Codes[] = {
    {"F-10310", 7, 2, 0},    {"F-10340", 7, 1, 0},    {"F-10317", 7, 4, 0},
    {"F-10319", 7, 3, 0},    {"F-10470", 7, 0, 0x10}, {"G-5190", 6, 0, 0x10},
    {"F-10480", 7, 0, 0x20}, {"G-5191", 6, 0, 0x20},
};

// Joins every value with '\' into DICOM_type; the third and fourth values
// of Image Type also go to the NM image-type texts.
Take Image_Type(Kest_Image* t, const DICOM_List* e, bool nm_values) {
  uint32_t count = 0;
  char** v = NEMA_Value_Str(e, 0, &count);
  if (v == nullptr) return Take_None;
  // The values joined with '\\', cut to the buffer (a copy, not a format:
  // this runs for every file).
  char joined[Type_Max];
  Bounded_Text text(joined, sizeof joined);
  // A null entry ends the list before `count` does, and so does a full buffer. ORIGINAL, PRIMARY
  // and AXIAL become ORIGINAL\PRIMARY\AXIAL.
  for (uint32_t i = 0; i < count && v[i] != nullptr && !text.Cut(); ++i) {
    if (i) text.Char('\\');
    text.Text(v[i]);
  }
  if (Copy_Text(&t->DICOM_type, joined, Source, "ima->DICOM_type") == Take_Memory)
    return Take_Memory;
  // Frame Type (0008,9007) stops here: it sets the joined text but leaves the NM texts and the
  // image_type bits alone.
  if (!nm_values) return Take_Done;
  // With ORIGINAL\PRIMARY\STATIC\EMISSION, image_type_3 becomes STATIC and image_type_4 EMISSION;
  // a shorter list leaves the missing ones as they were.
  if (count > 2 &&
      Copy_Text(&t->g4.nm.image_type_3, v[2], Source, "ima->g4.nm.image_type_3") == Take_Memory)
    return Take_Memory;
  if (count > 3 &&
      Copy_Text(&t->g4.nm.image_type_4, v[3], Source, "ima->g4.nm.image_type_4") == Take_Memory)
    return Take_Memory;
  if (t->DICOM_type != nullptr) {
    // The search runs over the joined text, so the word counts at any position. AXIAL is tried
    // first and hides LOCALIZER when both occur; the bit joins those already set.
    if (std::strstr(t->DICOM_type, "AXIAL"))
      t->image_type |= Image_Type_Axial;
    else if (std::strstr(t->DICOM_type, "LOCALIZER"))
      t->image_type |= Image_Type_Scout;
  }
  return Take_Done;
}

// Sets n entries of an NM vector; NULL for n < 1.
template <typename F>
bool Fill_Vector(uint16_t** vector, std::size_t n, std::size_t had, const char* var, F value) {
  if (n < 1) {
    Drop(vector);
    return true;
  }
  if (!Grow(vector, n, had, Source, var)) return false;
  for (std::size_t i = 0; i < n; ++i) (*vector)[i] = static_cast<uint16_t>(value(i));
  return true;
}

// Data Set Subtype of NM files: a static or a dynamic layout.
Take Data_Set_Subtype(Kest_Image* t, const DICOM_List* e) {
  const char* v = First_Str(e, 0);
  if (v == nullptr) return Take_None;
  auto& nm = t->g4.nm;
  // Taken before either branch exchanges res_z and res_t, so Grow is told the count from before
  // the layout change, while `n` is the one after it.
  const std::size_t had = Kest_Per_Image(*t);
  // The padding of the value is gone here, so "dynamic " is the word alone.
  if (strcasecmp(v, "static") == 0) {
    // Frames counted along time move to z: res_z 1 and res_t 60 become 60 and 1. A record with
    // more than one slice already is left alone.
    if (t->res_z == 1) {
      t->res_z = t->res_t;
      t->res_t = 1;
    }
    if (Copy_Text(&nm.image_type_3, "STATIC", Source, "ima->g4.nm.image_type_3") == Take_Memory)
      return Take_Memory;
    const std::size_t n = Kest_Per_Image(*t);
    // All frames share energy window 1, and each is a detector view of its own, numbered 1 to n.
    if (!Fill_Vector(&nm.energy_window_vector, n, had, "ima->g4.nm.energy_window_vector",
                     [](std::size_t) { return 1; }) ||
        !Fill_Vector(&nm.detector_vector, n, had, "ima->g4.nm.detector_vector",
                     [](std::size_t i) { return i + 1; }))
      return Take_Memory;
    // Saved before the next line overwrites it, because Fit_Count takes the old count beside the
    // new one in the record.
    const std::size_t windows = nm.nb_energy_windows;
    nm.nb_energy_windows = 1;
    nm.nb_detectors = static_cast<uint16_t>(n);
    if (!Fit_Count(t, Count::Energy_Windows, windows, Source)) return Take_Memory;
  }
  if (strcasecmp(v, "dynamic") == 0) {
    // The mirror of the static case: res_t 1 and res_z 60 become 60 and 1, so the frames run along
    // time.
    if (t->res_t == 1) {
      t->res_t = t->res_z;
      t->res_z = 1;
    }
    if (Copy_Text(&nm.image_type_3, "DYNAMIC", Source, "ima->g4.nm.image_type_3") == Take_Memory)
      return Take_Memory;
    const std::size_t n = Kest_Per_Image(*t);
    if (!Fill_Vector(&nm.energy_window_vector, n, had, "ima->g4.nm.energy_window_vector",
                     [](std::size_t) { return 1; }) ||
        !Fill_Vector(&nm.detector_vector, n, had, "ima->g4.nm.detector_vector",
                     [](std::size_t) { return 1; }) ||
        !Fill_Vector(&nm.phase_vector, n, had, "ima->g4.nm.phase_vector",
                     [](std::size_t) { return 1; }) ||
        !Fill_Vector(&nm.time_slice_vector, n, had, "ima->g4.nm.time_slice_vector",
                     [](std::size_t i) { return i + 1; }))
      return Take_Memory;
    const std::size_t windows = nm.nb_energy_windows, phases = nm.nb_phases;
    nm.nb_energy_windows = 1;
    nm.nb_detectors = 1;
    // After the exchange, 60 frames give 1 phase and 60 time slices, in step with
    // time_slice_vector, which runs from 1 to 60.
    nm.nb_phases = t->res_z;
    nm.nb_time_slices = t->res_t;
    if (!Fit_Count(t, Count::Energy_Windows, windows, Source) ||
        !Fit_Count(t, Count::Phases, phases, Source))
      return Take_Memory;
  }
  // Any other word changes nothing in the record, yet the element still counts as taken.
  return Take_Done;
}

// Code Value inside a sequence: the coded patient position.
void Code_Value(Kest_Image* t, const DICOM_List* e) {
  const char* v = First_Str(e, 0);
  if (v == nullptr) return;
  for (const Position_Code& c : Position_Codes) {
    if (std::strncmp(v, c.code, static_cast<std::size_t>(c.length)) != 0) continue;
    // F-10470 sets the entry and keeps the posture found before, so two code values can each fill
    // in one half of the position.
    if (c.posture) t->g3.patient_posture = c.posture;
    if (c.entry) t->g3.patient_entry = c.entry;
    return;
  }
}

// Stores the one-based place of the code in Conversion_Codes: DV gives 1, WSD 4, SYN 8. An
// unlisted value keeps the old number and is still taken. The loop bound is the size of that table
// and has to change with it.
Take Conversion_Type(Kest_Image* t, const DICOM_List* e) {
  const char* v = First_Str(e, 0);
  if (v == nullptr) return Take_None;
  for (int i = 0; i < 8; ++i)
    if (std::strcmp(v, Conversion_Codes[i]) == 0) t->g4.sc.conversion = static_cast<int16_t>(i + 1);
  return Take_Done;
}

Take Manufacturer(Kest_Image* t, const DICOM_List* e) {
  const Take r = Set_Text(&t->g4.manufacturer, e, Source, "ima->g4.manufacturer");
  // The 0x10 goes in when the bits under 0xF0 are all clear; otherwise a value such as 0x20 would
  // turn into 0x30.
  if (r == Take_Done && t->g4.manufacturer != nullptr &&
      std::strncmp(t->g4.manufacturer, "GE MEDICAL SYSTEM", 7) == 0 &&
      (t->NEMA_transfert & 0xF0) == 0)
    t->NEMA_transfert |= 0x10;
  return r;
}

// The second field is copied from the stored first one, not from the element, so Set_Text has to
// succeed first; otherwise `b` is not touched.
Take Two_Texts(char** a, char** b, const DICOM_List* e, const char* var_a, const char* var_b) {
  const Take r = Set_Text(a, e, Source, var_a);
  if (r != Take_Done) return r;
  return Copy_Text(b, *a, Source, var_b);
}

}  // namespace

Kest_Image** NEMA_Parse_0008(Message_Owner window, DICOM_Root* root, DICOM_List* e,
                             Kest_Image** list) {
  Kest_Image* t = NEMA_Target_Record(root, list, nullptr);
  if (t == nullptr || e == nullptr) return list;
  Take r = Take_None;
  switch (e->element) {
    case 0x0008: r = Image_Type(t, e, true); break;
    case 0x9007: r = Image_Type(t, e, false); break;
    case 0x0010: {
      // The retired mark is set whatever the value is; the taken mark follows for the one
      // recognised text.
      Mark(e, DICOM_Flag_Retired);
      const char* v = First_Str(e, 0);
      if (v != nullptr && std::strcmp(v, "ACRNEMA_LIBIDO_1") == 0) {
        t->NEMA_transfert |= 0x50;
        r = Take_Done;
      }
      break;
    }
    case 0x0016: {
      const char* v = First_Str(e, 0);
      if (v == nullptr) break;
      t->modality = NEMA_SOP_Class_Modality(v);
      // A nonzero DICOM_Modality overrides what the SOP class says.
      if (DICOM_Modality != 0) t->modality = static_cast<uint16_t>(DICOM_Modality);
      r = Take_Done;
      break;
    }
    case 0x0020: r = Set_Date(&t->g1.study_date, e); break;
    case 0x0021: r = Set_Date(&t->g1.series_date, e); break;
    case 0x0022: r = Set_Date(&t->g1.acquisition_date, e); break;
    case 0x0023: r = Set_Date(&t->g1.image_date, e); break;
    case 0x0030: r = Set_Time(&t->g1.study_time, e); break;
    case 0x0031: r = Set_Time(&t->g1.series_time, e); break;
    case 0x0032: r = Set_Time(&t->g1.acquisition_time, e); break;
    case 0x0033: r = Set_Time(&t->g1.image_time, e); break;
    case 0x0041: r = Data_Set_Subtype(t, e); break;
    case 0x0050: r = Set_Text(&t->g1.accession_num, e, Source, "ima->g1.accession_num"); break;
    case 0x0060: {
      const char* v = First_Str(e, 0);
      if (v == nullptr) break;
      // The SOP class (0008,0016) comes earlier in ascending order, so a modality it gave is kept
      // and this value fills in a zero.
      if (t->modality == 0) t->modality = Kest_Image_From_Modality_Str(v);
      r = Take_Done;
      break;
    }
    case 0x0064: r = Conversion_Type(t, e); break;
    case 0x0070: r = Manufacturer(t, e); break;
    case 0x0080: r = Set_Text(&t->g3.hospital_name, e, Source, "ima->g3.hospital_name"); break;
    case 0x0090:
      r = Set_Name(&t->g3.referring_physician_name, e, Source, "ima->g3.referring_physician");
      break;
    case 0x0094:
      r = Set_Text(&t->g3.referring_physician_phone, e, Source, "ima->g3.referring_physician_phone");
      break;
    case 0x0100:
      // Outside a sequence the code value is ignored, and in neither case is the element marked.
      if (Depth(root) > 0) Code_Value(t, e);
      return list;
    case 0x1010: r = Set_Text(&t->g4.station, e, Source, "ima->g4.station"); break;
    case 0x1030:
      r = Two_Texts(&t->g1.study_comment, &t->g3.comments[0], e, "ima->g1.study_comment",
                    "ima->g3.comments[0]");
      break;
    case 0x103E:
      r = Two_Texts(&t->g1.series_comment, &t->g3.comments[1], e, "ima->g1.series_comment",
                    "ima->g3.comments[1]");
      break;
    case 0x1050: r = Set_Name(&t->g3.physician_name, e, Source, "ima->g3.physician_name"); break;
    case 0x1060: r = Set_Name(&t->g3.radiologist_name, e, Source, "ima->g3.radiologist_name"); break;
    case 0x1070: r = Set_Name(&t->g3.operator_name, e, Source, "ima->g3.operator_name"); break;
    case 0x1080: r = Set_Text(&t->g3.diagnostic, e, Source, "ima->g3.diagnostic"); break;
    case 0x1090: r = Set_Text(&t->g4.model, e, Source, "ima->g4.model"); break;
    case 0x2228: return Walk(window, root, e, list);
    case 0x9205: {
      const char* v = First_Str(e, 0);
      if (v == nullptr) break;
      // MONOCHROME stores 1; a value starting with COLOR leaves the field as it is.
      if (std::strncmp(v, "COLOR", 5) != 0) t->g2.pixel_presentation = 1;
      r = Take_Done;
      break;
    }
    default: return list;
  }
  if (r == Take_Memory) return nullptr;
  if (r == Take_Done) Mark(e, DICOM_Flag_Taken);
  return list;
}
