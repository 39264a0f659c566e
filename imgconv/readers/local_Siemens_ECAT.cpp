// Siemens ECAT 7 (PET): a 512-byte main header, a chain of 512-byte
// directory blocks, and per frame and gate a 512-byte sub-header followed by
// its voxels. One record per directory entry; the core's generic read takes
// each record's voxels right after its sub-header. Every number is
// big-endian; lengths are in cm and the record's in mm.
//
// The frame and gate counts of the main header are only a claim: the list
// holds the records the directory actually names (never more than the file
// has blocks for), and an entry that points at the main header or before it
// ends the directory instead of reading the main header as a sub-header.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_dates.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Turns a PET file into a list of image records, one for each directory entry kept.
// Siemens_ECAT_Read_Header fills the first record from the main header, refuses file types without
// usable images, then lets Read_Directory collect the sub-header blocks and grows the list to that
// number. Only then does it visit each sub-header, set the voxel offset and let Read_Sub_Header
// refine the record. The order matters: sub-header positions are added to values taken from the
// main header, and the frame and gate counts bound the directory read. The listing tables serve
// the printed header alone, and the record is filled by separate reads at the same offsets.
constexpr char Siemens_ECAT_Module[] = "local_Siemens_ECAT";
// The unit of every seek and header read here, and the distance from a sub-header to its voxels.
constexpr std::size_t Block = 512;
constexpr int Label_Width = 22;
// A directory block starts with 16 bytes of its own and each entry takes 16 more: 16 + 31 * 16 =
// 512, so a larger count would index past the block.
constexpr int Entries_Per_Block = 31;

constexpr char Old_Format[] = STYLE_ERROR " old ECAT format";
constexpr char Contact[] = STYLE_BOLD "\t\t Please contact Kestrovane for assistance";
constexpr char Refused_Type[] = STYLE_ERROR " ECAT image type = %s";
constexpr char Refused_Contact[] = "\t\t\t Please contact Kestrovane for assistance";
constexpr char List_Error[] = STYLE_WARNING " Error creating header list";
// The first number is the count of entries found, the second the count claimed by the main header.
// Both are passed as int to match %d.
constexpr char Short_Directory[] =
    STYLE_WARNING " The directory names " STYLE_BLUE "%d" STYLE_BLACK " of " STYLE_BLUE "%d" STYLE_BLACK
    " frames: only those are read";
constexpr char No_Entry[] = STYLE_ERROR " The directory names no frame";
constexpr char Not_Image[] = STYLE_WARNING " Not an image data set";
constexpr char Bad_Data_Type[] = STYLE_WARNING " Invalid data type (=%d)";

// The position in the table is the file type code, so entries can't be reordered or dropped. The
// refusal message in Siemens_ECAT_Read_Header indexes it directly for codes 0 to 14, which relies
// on all 15 names being here.
constexpr const char* File_Types[] = {"Unknown",  "Sinogram",    "Image16",      "AttnCorr",  "Norm",
                                      "PolarMap", "Volume8",     "Volume16",     "Projection8", "Projection16",
                                      "Image8",   "3DSino16",    "3DSino8",      "3DNorm",    "3DSinoFlt"};
constexpr const char* Transmission_Sources[] = {"None", "RRing", "Ring", "Rod", "RRod"};
constexpr const char* Acquisition_Types[] = {"Unknown",          "Blank",          "Transmission",
                                             "Static Emission",  "Dynamic Emission", "Gated Emission",
                                             "Trans Rectilinear", "Emission Rectilinear"};

// The name of a code, "?" for one the table has no name for.
const char* Name_Of(std::span<const char* const> names, int code) {
  // The lookup can yield a null pointer, which must not reach the "%s" of the listing lines.
  const char* name = Reader_Name_Of(names, code);
  return name != nullptr ? name : "?";
}

// The kind of slice each file type holds; -1 leaves it.
int Image_Type_Of(int file_type) {
  // Negative is free to mean "no change" because the caller stores the result only when it is 0 or
  // more. Type 7 gives the axial kind, for example, while type 20 keeps whatever the record
  // already had.
  switch (file_type) {
    case 1: case 11: case 12: case 14: return 128;
    case 2: case 6: case 7: case 10: return Image_Type_Axial;
    case 8: case 9: return Image_Type_Derived;
    case 0: case 3: case 4: case 5: case 13: return 0;
    default: return -1;
  }
}

// File types whose records are images the generic read can take.
bool Is_Image_File(int file_type) {
  // Accepts 2 and 6 to 10. The other types are refused after the main header has been read and
  // listed, so their header can still be inspected.
  return file_type == 2 || (file_type >= 6 && file_type <= 10);
}

// --- header listing ---------------------------------------------------------

enum class Kind : uint8_t { Short, Int, Float, Text };
// One row of a listing table: where the field lies in its 512-byte block, how to decode it and
// what to print before it. The width is 0 for numbers, whose size follows from the kind.
struct Listed {
  uint16_t offset;
  Kind kind;
  uint8_t width;  // of a text
  const char* label;
};

// Prints the rows in table order, so the order of a table is the order of the listing. Nothing is
// stored in a record here.
void List_Fields(Message_Owner window, const Header_Block& b, const Listed* fields, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Listed& f = fields[i];
    switch (f.kind) {
      case Kind::Short: Reader_List_Field(window, Label_Width, f.label, "%d", b.Short(f.offset)); break;
      case Kind::Int: Reader_List_Field(window, Label_Width, f.label, "%d", b.Int(f.offset)); break;
      case Kind::Float: Reader_List_Field(window, Label_Width, f.label, "%f", b.Float(f.offset)); break;
      case Kind::Text:
        // The text is copied into a std::string because "%s" needs a terminating zero, which a
        // fixed-width header field need not have. The temporary lives until the call returns.
        Reader_List_Field(window, Label_Width, f.label, "%s", std::string(b.Text(f.offset, f.width)).c_str());
        break;
    }
  }
}

// Holds the fields that print as plain values. Codes with names (50, 128, 328), clock values (62,
// 228, 454) and the bed positions from 364 on are missing because List_Main formats them itself.
constexpr Listed Main_Fields[] = {
    {0, Kind::Text, 14, "Magic_Number:"},
    {14, Kind::Text, 32, "Original_Filename:"},
    {46, Kind::Short, 0, "Sw_Version:"},
    {48, Kind::Short, 0, "System_Type:"},
    {52, Kind::Text, 10, "Serial_Number:"},
    {66, Kind::Text, 8, "Isotope_Name:"},
    {74, Kind::Float, 0, "Isotope_Halflife:"},
    {78, Kind::Text, 32, "Radiopharmaceutical:"},
    {110, Kind::Float, 0, "Gantry_Tilt:"},
    {114, Kind::Float, 0, "Gantry_Rotation:"},
    {118, Kind::Float, 0, "Bed_Elevation:"},
    {122, Kind::Float, 0, "Intrinsic_Tilt:"},
    {126, Kind::Short, 0, "Wobble_Speed:"},
    {130, Kind::Float, 0, "Distance_Scanned:"},
    {134, Kind::Float, 0, "Transaxial_Fov:"},
    {138, Kind::Short, 0, "Angular_Compression:"},
    {140, Kind::Short, 0, "Coin_Samp_Mode:"},
    {142, Kind::Short, 0, "Axial_Samp_Mode:"},
    {144, Kind::Float, 0, "Calibration_Factor:"},
    {148, Kind::Short, 0, "Calibration_Units:"},
    {150, Kind::Short, 0, "Calibration_Units_Label:"},
    {152, Kind::Short, 0, "Compression_Code:"},
    {154, Kind::Text, 12, "Study_Name:"},
    {166, Kind::Text, 16, "Patient_Id:"},
    {182, Kind::Text, 32, "Patient_Name:"},
    {214, Kind::Text, 1, "Patient_Sex:"},
    {215, Kind::Text, 1, "Patient_Dexterity:"},
    {216, Kind::Float, 0, "Patient_Age:"},
    {220, Kind::Float, 0, "Patient_Height:"},
    {224, Kind::Float, 0, "Patient_Weight:"},
    {232, Kind::Text, 32, "Physician_Name:"},
    {264, Kind::Text, 32, "Operator_Name:"},
    {296, Kind::Text, 32, "Study_Description:"},
    {330, Kind::Short, 0, "Patient_Orientation:"},
    {332, Kind::Text, 20, "Facility_Name:"},
    {352, Kind::Short, 0, "Num_Planes:"},
    {354, Kind::Short, 0, "Num_Frames:"},
    {356, Kind::Short, 0, "Num_Gates:"},
    {358, Kind::Short, 0, "Num_Bed_Pos:"},
    {360, Kind::Float, 0, "Init_Bed_Position:"},
    {424, Kind::Float, 0, "Plane_Separation:"},
    {428, Kind::Short, 0, "Lwr_Sctr_Thres:"},
    {430, Kind::Short, 0, "Lwr_True_Thres:"},
    {432, Kind::Short, 0, "Upr_True_Thres:"},
    {434, Kind::Text, 10, "User_Process_Code:"},
    {444, Kind::Short, 0, "Acquisition_Mode:"},
    {446, Kind::Float, 0, "Bin_Size:"},
    {450, Kind::Float, 0, "Branching_Fraction:"},
    {458, Kind::Float, 0, "Dosage:"},
    {462, Kind::Float, 0, "Well_Counter_Fact:"},
    {466, Kind::Text, 32, "Data_Units:"},
};

// Does nothing unless listing is on, so the caller can call it unconditionally.
void List_Main(Message_Owner window, const Header_Block& b) {
  if (!Reader_Listing_On()) return;
  Reader_List_Title(window, "------ SIEMENS ECAT ------");
  List_Fields(window, b, Main_Fields, std::size(Main_Fields));
  Reader_List_Field(window, Label_Width, "File_Type:", "%02d = %s", b.Short(50), Name_Of(File_Types, b.Short(50)));
  Reader_List_Field(window, Label_Width, "Transm_Source_Type:", "%02d = %s", b.Short(128),
                    Name_Of(Transmission_Sources, b.Short(128)));
  Reader_List_Field(window, Label_Width, "Acquision_Type:", "%02d = %s", b.Short(328),
                    Name_Of(Acquisition_Types, b.Short(328)));
  // The raw value is printed in hexadecimal beside its clock text, so an odd date can be compared
  // with the stored bits.
  Reader_List_Field(window, Label_Width, "Scan_Start_Time:", "0x%08x %s", static_cast<unsigned>(b.Int(62)),
                    Reader_Clock_Text(b.Int(62)).c_str());
  Reader_List_Field(window, Label_Width, "Patient_Birth_Date:", "0x%08x %s", static_cast<unsigned>(b.Int(228)),
                    Reader_Clock_Text(b.Int(228)).c_str());
  Reader_List_Field(window, Label_Width, "Dose_Start_Time:", "%s", Reader_Clock_Text(b.Int(454)).c_str());
  // Fifteen floats of 4 bytes from offset 364: the last one, k = 14, is at 420 and ends where
  // Plane_Separation starts at 424. The label takes 17 characters for these k and fits its buffer.
  for (int k = 0; k < 15; ++k) {
    char label[24];
    std::snprintf(label, sizeof label, "Bed_Position[%2d]:", k);
    Reader_List_Field(window, Label_Width, label, "%f", b.Float(364 + 4 * k));
  }
  Reader_List_Title(window, "------ ------ ------ ------ ------");
}

// For the listing only. Read_Sub_Header reads the offsets it needs by itself, so a changed offset
// has to be changed in both places.
constexpr Listed Sub_Fields[] = {
    {0, Kind::Short, 0, "Data_Type:"},          {2, Kind::Short, 0, "Num_Dimensions:"},
    {4, Kind::Short, 0, "X_Dimension:"},        {6, Kind::Short, 0, "Y_Dimension:"},
    {8, Kind::Short, 0, "Z_Dimension:"},        {10, Kind::Float, 0, "Z_Offset:"},
    {14, Kind::Float, 0, "X_Offset:"},          {18, Kind::Float, 0, "Y_Offset:"},
    {22, Kind::Float, 0, "Recon_Zoom:"},        {26, Kind::Float, 0, "Scale_Factor:"},
    {30, Kind::Short, 0, "Image_Min:"},         {32, Kind::Short, 0, "Image_Max:"},
    {34, Kind::Float, 0, "X_Pixel_Size:"},      {38, Kind::Float, 0, "Y_Pixel_Size:"},
    {42, Kind::Float, 0, "Z_Pixel_Size:"},      {46, Kind::Int, 0, "Frame_Duration:"},
    {50, Kind::Int, 0, "Frame_Start_Time:"},    {54, Kind::Short, 0, "Filter_Code:"},
    {80, Kind::Float, 0, "Decay_Corr_Fctr:"},   {84, Kind::Int, 0, "Corrections_Applied:"},
    {88, Kind::Int, 0, "Gate_Duration:"},       {92, Kind::Int, 0, "R_Wave_Offset:"},
    {96, Kind::Int, 0, "Num_Accepted_Beats:"},  {112, Kind::Short, 0, "Filter_Order:"},
    {122, Kind::Text, 40, "Annotation:"},       {206, Kind::Short, 0, "Rfilter_Code:"},
    {208, Kind::Short, 0, "Rfilter_Order:"},    {218, Kind::Short, 0, "Zfilter_Code:"},
    {220, Kind::Short, 0, "Zfilter_Order:"},
};

// --- main header --------------------------------------------------------------

// A one-entry float array (for a count of 1) unless it exists already.
bool One_Limit(float** field, float value, const char* var) {
  // A limit that is already present is kept and counts as success.
  if (*field != nullptr) return true;
  *field = static_cast<float*>(std::calloc(1, sizeof(float)));
  if (*field == nullptr) {
    MEMORY_ERROR_CALLOC(var, 1, sizeof(float));
    return false;
  }
  **field = value;
  return true;
}

// What the caller needs from the main header beyond the record: the type decides whether the file
// is accepted, and frames times gates is the number of records claimed.
struct Main_Header {
  int file_type = 0;
  int frames = 1, gates = 1;
};

// The main header into the first record. false after a memory report.
bool Read_Main_Header(Message_Owner window, const Header_Block& b, Kest_Image* r, Main_Header* m) {
  List_Main(window, b);
  // The file type is kept in the record as its acquisition number as well as handed back to the
  // caller.
  m->file_type = b.Short(50);
  r->g1.acquisition_num = m->file_type;
  if (const int type = Image_Type_Of(m->file_type); type >= 0) r->image_type = static_cast<uint16_t>(type);
  // One start time supplies the series, acquisition and image date and time, so the three agree.
  // The results are dropped on purpose: a time that can't be converted doesn't fail the file.
  const int64_t start = b.Int(62);
  (void)Make_Kest_Date(&r->g1.series_date, start);
  (void)Make_Kest_Time(&r->g1.series_time, start);
  (void)Make_Kest_Date(&r->g1.acquisition_date, start);
  (void)Make_Kest_Time(&r->g1.acquisition_time, start);
  (void)Make_Kest_Date(&r->g1.image_date, start);
  (void)Make_Kest_Time(&r->g1.image_time, start);
  Kest_Image_NM& nm = r->g4.nm;
  if (!Reader_Fill_Text(&nm.radionuclide.original_name, b.Text(66, 8), "ima->g4.nm.radionuclide.original_name") ||
      !Reader_Fill_Text(&nm.radiopharmaceutical.original_name, b.Text(78, 32),
                        "ima->g4.nm.radiopharmaceutical.original_name"))
    return false;
  nm.half_life = b.Float(74);
  r->g4.gantry_tilt = b.Float(110);
  // Centimetres to millimetres: a bed elevation of 15.5 becomes 155.
  r->g4.table_height = b.Float(118) * 10.0f;
  r->g1.fov.z = b.Float(130) * 10.0f;
  // The transaxial field of view is taken as round, so one value serves x, y and the
  // reconstruction diameter: 70 cm gives 700 for all three.
  r->g1.fov.x = r->g1.fov.y = r->g4.recon_diameter = b.Float(134) * 10.0f;
  if (!Reader_Fill_Text(&r->g1.study_ID, b.Text(154, 12), "ima->g1.study_ID") ||
      !Reader_Fill_Text(&r->g3.patient_ID, b.Text(166, 16), "ima->g3.patient_ID"))
    return false;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(182, 32), 32);
  if (b.Byte(214) == 0) r->g3.patient_sex = 'M';
  else if (b.Byte(214) == 1) r->g3.patient_sex = 'F';
  r->g3.patient_size = b.Float(220);
  r->g3.patient_weight = b.Float(224);
  (void)Make_Kest_Date(&r->g3.patient_birth_date, int64_t{b.Int(228)});
  (void)Reader_Name_Area(&r->g3.physician_name, b.At(232, 32), 32);
  (void)Reader_Name_Area(&r->g3.operator_name, b.At(264, 32), 32);
  if (!Reader_Fill_Text(&r->g1.study_comment, b.Text(296, 32), "ima->g1.study_comment")) return false;

  // The acquisition type gives the NM image type of reconstructed slices.
  const char* kind = nullptr;
  // Codes not handled here, such as 0 and 1, leave the pointer null, and the NM image type is then
  // not touched.
  switch (b.Short(328)) {
    case 2: case 6: kind = "TRANSMISSION"; break;
    case 3: case 4: case 5: case 7: kind = "EMISSION"; break;
    default: break;
  }
  // Both texts are written together if either is missing, so the pair stays consistent. If both
  // exist already they are kept.
  if (kind != nullptr && (nm.image_type_3 == nullptr || nm.image_type_4 == nullptr)) {
    if (!Reader_Replace_Text(&nm.image_type_3, "RECON TOMO", "ima->g4.nm.image_type_3") ||
        !Reader_Replace_Text(&nm.image_type_4, kind, "ima->g4.nm.image_type_4"))
      return false;
  }
  // Orientation codes 0 to 7: prone, supine, right side, left side (pairs),
  // feet first for the even and head first for the odd code.
  static constexpr uint8_t Postures[] = {2, 2, 1, 1, 4, 4, 3, 3};
  const int16_t orientation = b.Short(330);
  // Guards the table index. A code outside 0 to 7 leaves posture and entry unchanged. Code 3, for
  // example, gives posture 1 and, being odd, entry 16.
  if (orientation >= 0 && orientation < 8) {
    r->g3.patient_posture = Postures[orientation];
    r->g3.patient_entry = orientation % 2 == 0 ? 32 : 16;
  }
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(332, 20), "ima->g3.hospital_name")) return false;
  // A count of 0 or less is read as 1, so frames times gates is at least 1 and a file that leaves
  // the fields empty still gets its single frame looked up.
  m->frames = std::max<int>(1, b.Short(354));
  m->gates = std::max<int>(1, b.Short(356));
  // The z axis of the record runs against the bed position, hence the minus sign: 50 cm becomes
  // -500 mm. Each sub-header later subtracts its own z offset from this.
  r->g1.org.z = b.Float(360) * -10.0f;
  // Preliminary spacing: Read_Sub_Header overwrites it for each sub-header it accepts.
  r->g1.dim.z = b.Float(424) * 10.0f;
  // The limits are one-entry arrays, which is why the number of energy windows is set to 1 further
  // down.
  if (!One_Limit(&nm.energy_window_lower_limit, b.Short(430), "ima->g4.nm.energy_window_lower_limit") ||
      !One_Limit(&nm.energy_window_upper_limit, b.Short(432), "ima->g4.nm.energy_window_upper_limit"))
    return false;
  (void)Make_Kest_Time(&nm.radio_start, int64_t{b.Int(454)});
  nm.radio_dose = b.Float(458) * 37.0f;
  nm.nb_energy_windows = 1;
  nm.nb_detectors = 1;
  return true;
}

// --- directory and sub-headers ---------------------------------------------

// The first block of each frame's sub-header (blocks counted from 0), in the
// directory's order, at most `wanted`. false after a read failure.
bool Read_Directory(Message_Owner window, Reader_Input& input, std::size_t wanted, std::vector<int64_t>* index) {
  // Block numbers count from 1 in the file, so the directory starts at number 2, which is byte
  // 512. The caller guarantees that wanted is above 0.
  for (int64_t number = 2;; ++number) {
    Header_Block d;
    // A failed seek or read fails the whole file, unlike a damaged count or entry below, which
    // only ends the list with the entries gathered so far.
    if (!input.Seek((number - 1) * static_cast<int64_t>(Block)) || !input.Read_Block(Block, 1, &d)) return false;
    const int32_t used = d.Int(12);
    // The subtraction is unsigned but can't wrap, because the loop goes on only while the index
    // holds fewer than wanted entries. The negative test comes first so that the cast to
    // std::size_t is sound.
    if (used < 0 || used > Entries_Per_Block || static_cast<std::size_t>(used) > wanted - index->size()) {
      Error_Fct(window, Flag_Error_Warning, List_Error);
      return true;
    }
    for (int32_t e = 0; e < used; ++e) {
      // Entry e starts at 16 + 16 * e, and its second 4-byte word is the number of the sub-header
      // block. For e = 0 that is offset 20, for e = 30 it is 500, still inside the block.
      const int64_t first = d.Int(16 + 16 * static_cast<uint64_t>(e) + 4);
      // Block 1 is the main header: an entry there (or before) is damaged.
      if (first < 2) {
        Error_Fct(window, Flag_Error_Warning, List_Error);
        return true;
      }
      // Converts from counting at 1 to counting at 0, so that index times Block is a byte
      // position: an entry of 3 is stored as 2 and read at byte 1024.
      index->push_back(first - 1);
    }
    if (index->size() >= wanted || d.Int(4) <= number) return true;
  }
}

// Sets defaults first and lets the data type override them, so the cases only hold what differs.
void Pixel_Kind(Message_Owner window, int16_t type, Kest_Image* r) {
  r->g2.pix_samples = 1;
  r->g2.pix_config = 0;
  r->g2.pix_signed = 1;
  r->g2.pix_swap = 1;
  switch (type) {
    case 1: Reader_Grey_Pixels(r, 8, 8, false); break;
    case 2: case 3:
      // Types 2 and 3 are the only ones that clear the swap flag. Types 6 and 7 have the same 16
      // and 32 bit widths but keep it set.
      r->g2.pix_swap = 0;
      Reader_Grey_Pixels(r, type == 2 ? 16 : 32, type == 2 ? 16 : 32, true);
      break;
    case 4: case 5:
      Reader_Grey_Pixels(r, 32, 32, true);
      r->g2.pix_config = type == 4 ? 3 : 1;
      break;
    case 6: case 7: Reader_Grey_Pixels(r, type == 6 ? 16 : 32, type == 6 ? 16 : 32, true); break;
    // Returns before the byte order is marked as stated, so an unknown type leaves only the
    // defaults above in the record.
    default: Error_Fct(window, Flag_Error_Warning, Bad_Data_Type, type); return;
  }
  // Each data type names its byte order and sign (VAX or Sun words).
  Reader_Order_Stated(r);
}

// A sub-header into its record (positions start from the main header's).
void Read_Sub_Header(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  if (Reader_Listing_On()) {
    Reader_List_Title(window, "------ Ima Sub Header ------");
    List_Fields(window, b, Sub_Fields, std::size(Sub_Fields));
  }
  // More than three dimensions is reported but doesn't fail the file: the record stays in the list
  // with its voxel offset, without sizes or pixel format from this sub-header.
  if (b.Short(2) > 3) {
    Error_Fct(window, Flag_Error_Warning, Not_Image);
    return;
  }
  r->res_x = Reader_Count(b.Short(4));
  r->res_y = Reader_Count(b.Short(6));
  r->res_z = Reader_Count(b.Short(8));
  // These three add to what the record holds instead of replacing it, so a sub-header must be
  // applied once per record. With -500 from the bed position and a z offset of 2 cm, the result is
  // -520.
  r->g1.org.z -= b.Float(10) * 10.0f;
  r->g1.org.x += b.Float(14) * 10.0f;
  r->g1.org.y += b.Float(18) * 10.0f;
  r->g2.pix_smallest = b.Short(30);
  r->g2.pix_largest = b.Short(32);
  r->g1.dim.x = b.Float(34) * 10.0f;
  r->g1.dim.y = b.Float(38) * 10.0f;
  // Replaces the spacing from the main header, and with the opposite sign: 0.25 cm gives -2.5.
  r->g1.dim.z = b.Float(42) * -10.0f;
  // A stored duration of 300000 becomes a scan time of 300. Dividing by a double keeps the
  // fraction that integer division would lose.
  r->g4.scan_time = static_cast<float>(b.Int(46) / 1000.0);
  Kest_Image_NM& nm = r->g4.nm;
  // A decay factor of 1 changes nothing, so only a larger one is recorded as a correction. An
  // existing list of corrections is left alone.
  if (b.Float(80) > 1.0f && nm.image_correction == nullptr) {
    nm.image_correction = static_cast<char**>(std::calloc(1, sizeof(char*)));
    if (nm.image_correction == nullptr) {
      MEMORY_ERROR_CALLOC("ima->g4.nm.image_correction", 1, sizeof(char*));
      return;
    }
    nm.nb_image_corrections = 1;
    if (!Reader_Replace_Text(&nm.image_correction[0], "DECY", "ima->g4.nm.image_correction[0]")) return;
  }
  if (!Reader_Fill_Text(&r->g1.series_comment, b.Text(122, 40), "ima->g1.series_comment")) return;
  Pixel_Kind(window, b.Short(0), r);
}

// The series number some sites write into the file name: the hexadecimal
// number after the second of exactly three '_'.
void Series_From_Name(Message_Owner window, Kest_Image* r) {
  // Exactly three underscores are required, which also guarantees that neither strchr below
  // returns null. The count covers the whole name string.
  if (r->name == nullptr || std::count(r->name, r->name + std::strlen(r->name), '_') != 3) return;
  const char* second = std::strchr(std::strchr(r->name, '_') + 1, '_') + 1;
  // Reading stops at the first character that is no hexadecimal digit: "a_b_1F_c" gives 31. Text
  // that is no number gives 0, and negative or too large values are clamped to the range of the
  // field.
  r->g1.series_num = static_cast<int32_t>(std::clamp<long>(std::strtol(second, nullptr, 16), 0, INT32_MAX));
  Error_Fct(window, Level_Trace_2, "series = %d", r->g1.series_num);
}

}  // namespace

// Returns the list, which may have moved while growing. Every failure after the start leaves
// through Reader_Fail_List.
Kest_Image** Siemens_ECAT_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* first = list[0];
  Reader_Begin(window, first, "Siemens_ECAT_Read_Header", "NM", 1);
  first->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  if (!Reader_Fill_Text(&first->g4.manufacturer, "SIEMENS", "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&first->g4.model, "ECAT", "ima->g4.model"))
    return Reader_Fail_List(window, list);
  Series_From_Name(window, first);

  Reader_Input input(window, Siemens_ECAT_Module);
  Header_Block main_block;
  if (!input.Open(first) || !input.Read_Block(Block, 1, &main_block)) return Reader_Fail_List(window, list);
  // Only the first six bytes are compared, so whatever follows them in the magic number doesn't
  // matter.
  if (std::memcmp(main_block.data(), "MATRIX", 6) != 0) {
    Error_Fct(window, Flag_Error_Error, Old_Format);
    Error_Fct(window, Flag_Error_Error, Contact);
    return Reader_Fail_List(window, list);
  }
  Main_Header m;
  if (!Read_Main_Header(window, main_block, first, &m)) return Reader_Fail_List(window, list);
  if (!Is_Image_File(m.file_type)) {
    // Known types are named and others shown as a number: 3 gives "AttnCorr", 20 gives "20". The
    // bound has to follow the size of File_Types.
    const std::string name = m.file_type >= 0 && m.file_type <= 14 ? File_Types[m.file_type]
                                                                    : std::to_string(m.file_type);
    Error_Fct(window, Flag_Error_Error, Refused_Type, name.c_str());
    Error_Fct(window, Flag_Error_Error, Refused_Contact);
    return Reader_Fail_List(window, list);
  }

  // Each frame needs a sub-header block of its own beyond the main header
  // and the first directory block: a count above that is no file's.
  const uint64_t blocks = input.size() / Block;
  // Both factors come from 16-bit fields, so the product stays below 2^30 and can't overflow.
  const std::size_t claimed = static_cast<std::size_t>(m.frames) * static_cast<std::size_t>(m.gates);
  const std::size_t wanted = static_cast<std::size_t>(std::min<uint64_t>(claimed, blocks > 2 ? blocks - 2 : 0));
  std::vector<int64_t> index;
  // With nothing wanted the directory isn't read at all, and the empty index is reported just
  // below.
  if (wanted > 0 && !Read_Directory(window, input, wanted, &index)) return Reader_Fail_List(window, list);
  if (index.empty()) {
    Error_Fct(window, Flag_Error_Error, No_Entry);
    return Reader_Fail_List(window, list);
  }
  // Compared with the claim and not with the capped count, so a file too short for its claim is
  // reported too. Reading goes on with the entries found.
  if (index.size() < claimed)
    Error_Fct(window, Flag_Error_Warning, Short_Directory, static_cast<int>(index.size()),
              static_cast<int>(std::min<std::size_t>(claimed, INT32_MAX)));
  const int count = static_cast<int>(index.size());
  // The list is passed by address because growing it may replace it. From here on records are
  // reached through list[k] and no longer through first.
  if (Kest_Image_Header_Adjust_NbSlices(&list, count) != count) return Reader_Fail_List(window, list);

  for (int k = 0; k < count; ++k) {
    const int64_t at = index[k] * static_cast<int64_t>(Block);
    Header_Block sub;
    // One unreadable sub-header fails the whole list, including the records already filled.
    if (!input.Seek(at) || !input.Read_Block(Block, 1, &sub)) return Reader_Fail_List(window, list);
    // The voxels start one block after the sub-header: index 2 gives 1024 + 512 = 1536. The field
    // has 32 bits, so a position beyond that is held at the maximum instead of wrapping to a wrong
    // small offset.
    list[k]->pixel_offset = static_cast<uint32_t>(std::min<int64_t>(at + static_cast<int64_t>(Block), UINT32_MAX));
    Read_Sub_Header(window, sub, list[k]);
  }
  return list;
}
