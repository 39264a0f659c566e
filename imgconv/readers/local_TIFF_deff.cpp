// DEFF ultrasound clips: the private record of the open TIFF handle into the
// image record, its header listing, and the archive database of the folder
// above the image's.
#include <cstdlib>
#include <string>

#include "imgconv/core/image_format.h"
#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_deff.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Carries a decoded DEFF record into the image record and prints it. TIFF_Read_DEFF sets format
// and modality, stores patient, machine and region data, prints the header listing, then looks for
// the archive database. The patient name has to be stored before the database is read, because the
// database matches its records against r->g3.patient_name. A text or region list that cannot be
// stored ends the work with 0, ahead of the listing and the database. The listing reads the DEFF
// record itself, so it also shows values that the image record does not receive.
constexpr char TIFF_deff_Module[] = "local_TIFF_deff";
constexpr char Database_Name[] = "ARCHIVEQ.DB";

// ---------------------------------------------------------------------------
// Texts of the listing. The labels of a group share one column.

namespace text {

constexpr char Banner[] = STYLE_BLACK "------ ------ DEFF header ------ ------" STYLE_BLUE;
constexpr char Subclass[] = STYLE_BLUE "(0x401C) " STYLE_BLACK "DEFF Subclass:         " STYLE_BLUE " %s";
constexpr char Version[] = STYLE_BLUE "(0x401C) " STYLE_BLACK "DEFF Version:          " STYLE_BLUE " %s";
constexpr char Version_Above[] =
    STYLE_BLUE "(0x401C) " STYLE_BLACK "DEFF Version:          " STYLE_BLUE " %d " STYLE_BLACK "-> greater than 2.6";
// The label arrives as an argument and is padded to 23 columns, the width to which fixed labels
// such as "DEFF Subclass:" are padded by hand. A label longer than that pushes its value out of
// the column.
constexpr char Stat[] = STYLE_BLUE "(0x401F) " STYLE_BLACK "%-23s" STYLE_BLUE " %u";
constexpr char Exam[] = STYLE_BLUE "(0x400A) " STYLE_BLACK "%-23s" STYLE_BLUE " %s";
constexpr char Original[] = STYLE_BLUE "(0x400E) " STYLE_BLACK "%-23s" STYLE_BLUE " %s";
constexpr char Source[] = STYLE_BLUE "(0x6002) " STYLE_BLACK "%-23s" STYLE_BLUE " %s";
constexpr char Interlaced[] = STYLE_BLUE "(0x9101) " STYLE_BLACK "Image is interlaced";
constexpr char Image_Subclass[] = STYLE_BLUE "(0x401D) " STYLE_BLACK "Image Subclass:        " STYLE_BLUE " %s";
constexpr char Nb_Regions[] = STYLE_BLUE "(0x400C) " STYLE_BLACK "Nb Regions:            " STYLE_BLUE " %d";
constexpr char Region[] =
    STYLE_BLUE "(0x401F) " STYLE_BLACK "Spatial Calibration:   " STYLE_BLUE " ------ region %d ------";
constexpr char Spatial_Format[] = "\t\t" STYLE_BLACK " Spatial Format:        " STYLE_BLUE " %s";
constexpr char Spatial_Format_Vendor[] =
    "\t\t" STYLE_BLACK " Spatial Format:        " STYLE_BLUE " 0x%04x Vendor Specific";
constexpr char Data_Type[] = "\t\t" STYLE_BLACK " Data Type:             " STYLE_BLUE " %s";
constexpr char Data_Type_Vendor[] = "\t\t" STYLE_BLACK " Data Type:             " STYLE_BLUE " 0x%04x Vendor Specific";
constexpr char Flags[] = "\t\t" STYLE_BLACK " Flags:                 " STYLE_BLUE " 0x%08x";
constexpr char Location[] = "\t\t" STYLE_BLACK " %-23s" STYLE_BLUE " %u, %u, %u";
constexpr char Unit[] = "\t\t" STYLE_BLACK " %-23s" STYLE_BLUE " %s";
constexpr char Unit_Unknown[] = "\t\t" STYLE_BLACK " %-23s" STYLE_BLUE " %u " STYLE_BLACK "(unknown unit)";
constexpr char Values[] = "\t\t" STYLE_BLACK " %-23s" STYLE_BLUE " %-.3f, %-.3f, %-.3f";
constexpr char Transducer[] = "\t\t" STYLE_BLACK " Transducer Frequency:  " STYLE_BLUE " %d KHertz";
constexpr char Pulse[] = "\t\t" STYLE_BLACK " Pulse Repetition Freq.:" STYLE_BLUE " %d Hertz";
constexpr char Region_Data[] = "\t\t" STYLE_BLACK " Region Specific Data:  " STYLE_BLUE " %-.3f";
constexpr char Invalid[] = "INVALID VALUE";
constexpr char Found[] = "found: %s (%d bytes)";
constexpr char Database_Title[] = "----- ----- DEFF \"ARCHIVEQ.DB\" Header ----- -----";

// In this and the following name tables the position is the code, so entries may be added at the
// end but not reordered. A code past the end has no name, and the listing then prints a fallback
// form.
constexpr const char* Subclasses[] = {"None", "Image", "Research", "Analysis", "Audio", "Experimental"};
// Code 1 is "A1", 10 is "2.0" and 12, the last, covers "2.2 to 2.6". Codes from 13 up are listed
// as their number through Version_Above.
constexpr const char* Versions[] = {"0",  "A1", "A2", "A3",  "A4",  "A5",        "A6",
                                    "B1", "B2", "B3", "2.0", "2.1", "2.2 to 2.6"};
constexpr const char* Image_Subclasses[] = {"Archive", "Camera ready", "Import/Export", "Pictorial", "None"};
constexpr const char* Spatial_Formats[] = {"None", "2D", "M-mode", "Spectral", "Waveform", "Graphics", "Steered 2D"};
constexpr const char* Data_Types[] = {"None",         "Echo",         "Velocity",    "Variance",  "Flow Intensity",
                                      "Computed Border", "Doppler Mean", "Doppler Mode", "Doppler Max", "ECG",
                                      "Pulse",        "Phono",        "Gray bar",    "Color bar"};
constexpr const char* Units[] = {"None",      "Percent", "dB",  "cm",         "seconds", "hertz",     "dB/second",
                                 "cm/second", "cm2",     "cm2/second", "cm3", "cm3/second", "degrees"};
// Same order as exam_info in the record. List_Texts takes its count from the record's array and
// indexes this table with it, so there must be a label for each of those texts.
constexpr const char* Exam_Labels[] = {"Patient ID:",    "Last Name:",      "First Name:", "Middle Name:",
                                       "Acq. Protocol:", "Stage Protocol:", "View Name:"};
// Shared by the original and the source machine; the prefix given to List_Texts tells the two
// apart.
constexpr const char* Machine_Labels[] = {"Manufacturer:", "Model:", "Software:"};

}  // namespace text

// The name of `code` in `names`, or NULL past its end.
// DEFF data types as DICOM region data types.
constexpr uint16_t Data_Type_To_Dicom[] = {0, 1, 2, 9, 8, 16, 5, 6, 7, 10, 11, 12, 13, 14};

// Translates through the table and gives 0 for codes it does not cover. For example type 3, listed
// as "Variance", becomes 9, type 5 becomes 16, and type 14 is past the end and becomes 0.
uint16_t Dicom_Data_Type(uint32_t deff_type) {
  return deff_type < std::size(Data_Type_To_Dicom) ? Data_Type_To_Dicom[deff_type] : 0;
}

// ---------------------------------------------------------------------------
// Fields.

// Stores `text` trimmed into *field when something is left; an empty text
// keeps what the field held.
bool Set_Text(char** field, const std::string& value, const char* var) {
  // Blanks alone count as empty. That case returns true, since false is kept for a text that could
  // not be stored.
  const std::string trimmed = Reader_Trimmed(value);
  return trimmed.empty() || Reader_Replace_Text(field, trimmed, var);
}

// Returns false as soon as a text cannot be stored; fields set before that keep their new values.
bool Set_Patient_And_Machine(Kest_Image* r, const DEFF_Record& d) {
  // A weight of 0 means none was recorded, so a weight already in the image record stays.
  if (d.patient_weight != 0) r->g3.patient_weight = static_cast<float>(d.patient_weight);
  if (!Set_Text(&r->g3.patient_ID, d.exam_info[0], "ima->g3.patient_ID")) return false;
  // Entries 1 to 3 are last, first and middle name, in the order of Exam_Labels.
  const std::string last = Reader_Trimmed(d.exam_info[1]);
  const std::string first = Reader_Trimmed(d.exam_info[2]);
  const std::string middle = Reader_Trimmed(d.exam_info[3]);
  // A DEFF file without any name part keeps the name its DocumentName gave.
  if (!last.empty() || !first.empty() || !middle.empty())
    (void)Make_Kest_Name(&r->g3.patient_name, last.c_str(), first.c_str(), middle.c_str(), nullptr, nullptr);
  // One of the two texts is enough to replace the protocol. "Stress" and "Peak" are joined to
  // "Stress Peak".
  const std::string acquisition = Reader_Trimmed(d.exam_info[4]);
  const std::string stage = Reader_Trimmed(d.exam_info[5]);
  if ((!acquisition.empty() || !stage.empty()) &&
      !Reader_Replace_Text(&r->g4.scan_protocol, acquisition + " " + stage, "ima->g4.scan_protocol"))
    return false;
  // Only manufacturer and model of the original machine are stored. Its software text and the
  // whole source machine appear in the listing alone.
  return Set_Text(&r->g4.manufacturer, d.original_machine[0], "ima->g4.manufacturer") &&
         Set_Text(&r->g4.model, d.original_machine[1], "ima->g4.model");
}

// Keeps the x and y parts of a region; the z values and region_data have no place here. Unit and
// spatial format codes keep their DEFF numbering and are cast to 16 bits, while the data type is
// the one code that is translated.
Kest_US_Region Us_Region(const DEFF_Region& g) {
  // The empty braces zero the structure, so a member not assigned below reads as 0.
  Kest_US_Region u{};
  u.region_min_x = static_cast<int32_t>(g.min_x);
  u.region_min_y = static_cast<int32_t>(g.min_y);
  u.region_max_x = static_cast<int32_t>(g.max_x);
  u.region_max_y = static_cast<int32_t>(g.max_y);
  u.physical_units_x = static_cast<uint16_t>(g.units_x);
  u.physical_units_y = static_cast<uint16_t>(g.units_y);
  u.physical_delta_x = g.delta_x;
  u.physical_delta_y = g.delta_y;
  u.ref_pixel_x = static_cast<int32_t>(g.ref_pixel_x);
  u.ref_pixel_y = static_cast<int32_t>(g.ref_pixel_y);
  u.ref_value_x = g.ref_value_x;
  u.ref_value_y = g.ref_value_y;
  u.spatial_format = static_cast<uint16_t>(g.spatial_format);
  u.data_type = Dicom_Data_Type(g.data_type);
  u.flags = g.flags;
  u.transducer_frequency = g.transducer_frequency;
  u.pulse_repetition_frequency = g.pulse_repetition_frequency;
  return u;
}

// The regions the record holds (never more than its array has).
bool Set_Regions(Kest_Image* r, const DEFF_Record& d) {
  // Without regions the origin, the pixel size and any region list already held stay as they are,
  // and that is no failure.
  if (d.regions.empty()) return true;
  // The first region alone supplies the origin (its reference values) and the pixel size (its
  // deltas) of the whole image. The later ones are found only in the region list.
  const DEFF_Region& first = d.regions[0];
  r->g1.org.x = first.ref_value_x;
  r->g1.org.y = first.ref_value_y;
  r->g1.org.z = first.ref_value_z;
  r->g1.dim.x = first.delta_x;
  r->g1.dim.y = first.delta_y;
  r->g1.dim.z = first.delta_z;
  const std::size_t n = d.regions.size();
  // The new array is complete before the old one is released, so a failed allocation leaves the
  // former list and its count intact. By then origin and pixel size have already been replaced.
  auto* regions = static_cast<Kest_US_Region*>(std::calloc(n, sizeof(Kest_US_Region)));
  if (regions == nullptr) {
    MEMORY_ERROR_CALLOC("ima->g4.us.region", n, sizeof(Kest_US_Region));
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) regions[i] = Us_Region(d.regions[i]);
  std::free(r->g4.us.region);
  // The image record now owns the array. Pointer and count have to change together, as the count
  // is what bounds the array.
  r->g4.us.region = regions;
  r->g4.us.nb_region = static_cast<int32_t>(n);
  return true;
}

// ---------------------------------------------------------------------------
// The listing.

void List_Texts(Message_Owner window, const char* format, const std::string* texts, const char* const* labels,
                std::size_t n, const char* prefix) {
  // Labels are read at the same index as the texts, so `labels` needs at least n entries.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string value = Reader_Trimmed(texts[i]);
    // A text of blanks prints no line. The prefix is joined to the label before padding: "Orig. "
    // and "Model:" give "Orig. Model:", padded as one label.
    if (!value.empty()) Reader_List(window, format, (std::string(prefix) + labels[i]).c_str(), value.c_str());
  }
}

// Code 3 is listed as "cm"; code 13 is past the table and prints as "13 (unknown unit)".
void List_Unit(Message_Owner window, const char* label, uint32_t unit) {
  if (const char* name = Reader_Name_Of(text::Units, unit)) Reader_List(window, text::Unit, label, name);
  else Reader_List(window, text::Unit_Unknown, label, unit);
}

// Prints the DEFF codes and not the translated ones: a type 3 region is listed as "Variance"
// although the image record holds 9 for it. Regions are numbered from 0.
void List_Region(Message_Owner window, int index, const DEFF_Region& g) {
  Reader_List(window, text::Region, index);
  // A code outside the table is shown in hexadecimal as vendor specific, so 256 prints as 0x0100.
  if (const char* name = Reader_Name_Of(text::Spatial_Formats, g.spatial_format)) Reader_List(window, text::Spatial_Format, name);
  else Reader_List(window, text::Spatial_Format_Vendor, g.spatial_format);
  if (const char* name = Reader_Name_Of(text::Data_Types, g.data_type)) Reader_List(window, text::Data_Type, name);
  else Reader_List(window, text::Data_Type_Vendor, g.data_type);
  Reader_List(window, text::Flags, g.flags);
  Reader_List(window, text::Location, "Min Location:", g.min_x, g.min_y, g.min_z);
  Reader_List(window, text::Location, "Max Location:", g.max_x, g.max_y, g.max_z);
  Reader_List(window, text::Location, "Ref. Pixel:", g.ref_pixel_x, g.ref_pixel_y, g.ref_pixel_z);
  List_Unit(window, "Physical Units X:", g.units_x);
  List_Unit(window, "Physical Units Y:", g.units_y);
  List_Unit(window, "Physical Units Z:", g.units_z);
  Reader_List(window, text::Values, "Ref. Value:", g.ref_value_x, g.ref_value_y, g.ref_value_z);
  Reader_List(window, text::Values, "Delta:", g.delta_x, g.delta_y, g.delta_z);
  Reader_List(window, text::Transducer, static_cast<int>(g.transducer_frequency));
  Reader_List(window, text::Pulse, static_cast<int>(g.pulse_repetition_frequency));
  Reader_List(window, text::Region_Data, g.region_data);
}

void List_Header(Message_Owner window, const DEFF_Record& d) {
  // Leaves early when the listing is off, which spares trimming and joining texts nobody would
  // see.
  if (!Reader_Listing_On()) return;
  Reader_List(window, text::Banner);
  const char* subclass = Reader_Name_Of(text::Subclasses, d.subclass);
  Reader_List(window, text::Subclass, subclass != nullptr ? subclass : text::Invalid);
  if (const char* version = Reader_Name_Of(text::Versions, d.version)) Reader_List(window, text::Version, version);
  else Reader_List(window, text::Version_Above, static_cast<int>(d.version));
  // For age, weight and height 0 means not recorded, and no line is printed.
  if (d.patient_age != 0) Reader_List(window, text::Stat, "Patient Age:", d.patient_age);
  if (d.patient_weight != 0) Reader_List(window, text::Stat, "Patient Weight:", d.patient_weight);
  if (d.patient_height != 0) Reader_List(window, text::Stat, "Patient Height:", d.patient_height);
  List_Texts(window, text::Exam, d.exam_info.data(), text::Exam_Labels, d.exam_info.size(), "");
  List_Texts(window, text::Original, d.original_machine.data(), text::Machine_Labels, d.original_machine.size(),
             "Orig. ");
  List_Texts(window, text::Source, d.source_machine.data(), text::Machine_Labels, d.source_machine.size(),
             "Source ");
  if (d.interlaced != 0) Reader_List(window, text::Interlaced);
  const char* image_subclass = Reader_Name_Of(text::Image_Subclasses, d.image_subclass);
  Reader_List(window, text::Image_Subclass, image_subclass != nullptr ? image_subclass : text::Invalid);
  // This is the count the record states, while the loop below runs over the regions really held. A
  // stated count larger than that cannot lead it past the array.
  Reader_List(window, text::Nb_Regions, static_cast<int>(d.nb_region));
  for (std::size_t i = 0; i < d.regions.size(); ++i) List_Region(window, static_cast<int>(i), d.regions[i]);
}

// The database of the folder above the image's, when there is one.
int Read_Database(Message_Owner window, Kest_Image* r) {
  std::string path;
  // Having no database is normal and counts as success.
  if (!Reader_Companion_Above(r, Database_Name, &path)) return 1;
  Reader_Input db(window, TIFF_deff_Module);
  // A database that was found but cannot be opened returns 0, which TIFF_Read_DEFF passes on as
  // its own result.
  if (!db.Open_File(path)) return 0;
  Error_Fct(window, Level_Trace, text::Found, path.c_str(), static_cast<int>(db.size()));
  Reader_List_Title(window, text::Database_Title);
  Reader_Watch(r, path);
  (void)TIFF_Read_DEFF_DB(window, db, r);
  // The result of reading the database is dropped on purpose by the cast above: a short or
  // malformed archive does not make the clip fail, and whatever was filled in before it stopped
  // remains.
  return 1;
}

}  // namespace

// Returns 1 on success, and 0 when a text or the region list cannot be stored or a database that
// exists cannot be opened. Nothing is rolled back on 0, so the image record may be partly filled.
int TIFF_Read_DEFF(Message_Owner window, Kest_Image* r, const DEFF_Record& deff) {
  Error_Fct(window, Level_Trace_3, "in TIFF_Read_DEFF()");
  r->format = Image_Format_Id::Deff;
  r->modality = Kest_Image_From_Modality_Str("US");
  if (!Set_Patient_And_Machine(r, deff) || !Set_Regions(r, deff)) return 0;
  List_Header(window, deff);
  return Read_Database(window, r);
}
