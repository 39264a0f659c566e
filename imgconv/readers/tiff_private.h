// The private records of the two ultrasound TIFF variants, kept with the
// open libtiff handle (Tiff_Storage) from the header read until the record
// is released:
//
// - DSR clips keep study, patient, frame and colour information in the
//   private tags 33781 to 33799 of an image directory and in a private
//   sub-directory that tag 33799 points at;
// - DEFF clips keep examination, machines, strips and spatial calibration in
//   a private sub-directory that tag 33858 points at.
//
// The tags are decoded while the directory is read; the header readers turn
// the records into record fields, and the image reader takes each frame's
// strips and colours from them. Texts, arrays and blocks are owned values,
// released with their record; an absent value is an empty optional (or an
// empty array where the table says so), which the header readers tell apart
// from an empty text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The file offset of a video field that a DSR frame does not have.
inline constexpr uint32_t DSR_No_Field = 0xFFFFFFFFu;

// One frame of a DSR clip (tag 33783): its timing in milliseconds and the
// file offsets of its even and odd video fields.
struct DSR_Frame_Timing {
  int16_t duration = 0;
  int16_t start = 0;
  uint32_t even_offset = DSR_No_Field;
  uint32_t odd_offset = DSR_No_Field;
};

// Bytes of the DSR colour-map description (tag 33789 or sub-directory tag
// 262). 0xFF in bytes 2 and 4 to 8 means the value is absent.
enum DSR_Color_Map_Byte : int {
  DSR_Map_Code = 0,
  DSR_Colorization = 1,
  DSR_Green_Tag = 2,
  DSR_Threshold = 3,
  DSR_Second_Green_Tag = 4,
  DSR_Angio_Background = 5,
  DSR_Angio_Threshold = 6,
  DSR_Ck_Start_Frame = 7,
  DSR_Ck_Duration = 8,
};

// Bits of the per-directory flags, and of DSR_Record::flags.
enum DSR_Directory_Flag : uint16_t {
  DSR_Flag_Has_Application = 0x1,  // the directory holds tag 33781
  DSR_Flag_Two_Samples = 0x2,      // its SamplesPerPixel was 2: field strips hold double rows
};

struct DSR_Record {
  uint16_t flags = 0;  // the per-directory flags when the record was made
  uint16_t application_id = 0;
  uint16_t nb_frame = 0;
  std::vector<DSR_Frame_Timing> frame_timing;  // empty: absent
  uint16_t screen_format = 0;
  uint16_t image_map_type = 0;
  std::optional<std::string> application_description;
  uint32_t color_baseline = 0;
  uint16_t data_type = 0;

  // Sub-directory. Patient info lines in order: ID, last name, first name,
  // middle name, physician, indication, location, misc, sonographer, date
  // of birth ("mm/dd/yyyy"), five more kept but not read.
  std::array<std::optional<std::string>, 15> patient_info;
  // Age, age unit, height, height unit, weight, weight unit, heart rate,
  // gender.
  std::array<int16_t, 8> patient_stats{};
  uint32_t nb_timer = 0;
  std::vector<std::optional<std::string>> timers;  // nb_timer slots once tag 259 is read
  // Study name, stage name, view name.
  std::array<std::optional<std::string>, 3> protocol;
  // Number of stages, stage number, number of views, view number.
  std::array<int16_t, 4> protocol_numbers{};
  std::array<uint8_t, 11> color_map{};
  std::optional<std::string> study_text;
  std::optional<std::vector<uint8_t>> measurements;  // self-describing block, its bytes as stored
  std::vector<int16_t> angles;                       // 1/16 degree per frame; empty: absent
  std::optional<std::vector<uint8_t>> calibration;   // self-describing block, its bytes as stored

  // Strips of each frame, built by the pixel pre-processing on the first
  // pixel read: per frame how many of its two fields are present, and their
  // byte counts and file offsets (the even field first).
  bool strips_built = false;
  std::vector<int32_t> nb_field;
  uint32_t field_rows = 0;
  std::vector<std::vector<uint32_t>> counts;
  std::vector<std::vector<uint32_t>> offsets;
};

// One spatial-calibration region of a DEFF clip (tag 0x9002).
struct DEFF_Region {
  uint32_t spatial_format = 0, data_type = 0, flags = 0;
  uint32_t min_x = 0, min_y = 0, min_z = 0;
  uint32_t max_x = 0, max_y = 0, max_z = 0;
  uint32_t ref_pixel_x = 0, ref_pixel_y = 0, ref_pixel_z = 0;
  uint32_t units_x = 0, units_y = 0, units_z = 0;
  float ref_value_x = 0, ref_value_y = 0, ref_value_z = 0;
  float delta_x = 0, delta_y = 0, delta_z = 0;
  uint32_t transducer_frequency = 0;  // kHz
  uint32_t pulse_repetition_frequency = 0;  // Hz
  float region_data = 0;
};

struct DEFF_Record {
  uint32_t subclass = 1;
  uint32_t version = 0;
  uint32_t patient_age = 0, patient_weight = 0, patient_height = 0;
  // Patient ID, last name, first name, middle name, acquisition protocol,
  // stage protocol, view name; each at most 63 characters.
  std::array<std::string, 7> exam_info;
  // Manufacturer, model, software; each at most 31 characters.
  std::array<std::string, 3> original_machine;
  std::array<std::string, 3> source_machine;
  uint16_t interlaced = 0;  // non-zero: every frame is stored as two fields
  uint16_t nb_strip_entry = 0;
  // Pairs of (file offset, byte count): for every frame, each of its fields,
  // each strip of the image.
  std::vector<uint32_t> strip_table;
  uint16_t image_subclass = 0;
  uint16_t nb_region = 0;
  std::vector<DEFF_Region> regions;

  // Strips of each frame, built by the pixel pre-processing.
  bool strips_built = false;
  uint32_t field_rows = 0;
  std::vector<std::vector<uint32_t>> counts;
  std::vector<std::vector<uint32_t>> offsets;
};
