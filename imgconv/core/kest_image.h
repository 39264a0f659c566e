// Kest_Image: the one record that carries an image from its file to the data
// model, with its stored-pixel-type codes and its flag word.
//
// Conventions of the record:
// - Every text is an owned NUL-ended text from the C allocator (strdup), except
//   `input` of a stream record (`source` 2), which is the caller's memory.
//   NULL and an empty text both mean "absent".
// - Every array is an owned block from the C allocator.
// - A float that no reader set holds Kest_Unset (1e21) where the defaults
//   say so; test against it before use. A fill value of Kest_No_Fill means none.
// - Arrays "per image" hold res_z × res_t entries, the slice index varying
//   fastest (entry z + res_z × t); arrays "per frame" hold res_t entries.
// - Records travel in lists: an array of record pointers ended by NULL.
//   Records are released only with Kest_Image_Header_Free or
//   Kest_Image_Header_Free_List (image_record.h), never with the caller's own
//   allocator.
// - Records are allocated zeroed by the C allocator; the record is a plain
//   aggregate, so a zeroed block is a valid record (Matrix_4x4 included: a
//   zeroed matrix, not the identity).
//
// A record must not be used by two threads at once.
#pragma once

#include <cstdint>
#include <cstdio>

#include "imgconv/core/image_format.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

// The float that marks an unset value.
inline constexpr float Kest_Unset = 1e21f;
// The fill value that means "no fill value".
inline constexpr int32_t Kest_No_Fill = 2147483647;

// Image_Data_Type: the code in g2.pix_type. Bit 0 set means signed; 0x80
// marks three samples, 0xC0 four samples. The pixel access and reformat code
// produce further codes of their own.
enum Image_Data_Type : uint8_t {
  Image_Data_None = 0,       // layout not (yet) supported
  Image_Data_UChar = 2,      // one sample of 1, 2, 4 or 8 bits in a byte, unsigned
  Image_Data_Char = 3,       // idem, signed
  Image_Data_UShort = 4,     // one sample of 12 or 16 bits in two bytes, unsigned
  Image_Data_Short = 5,      // idem, signed
  Image_Data_UInt = 8,       // one 32-bit integer, unsigned
  Image_Data_Int = 9,        // idem, signed
  Image_Data_Float = 25,     // one 32-bit IEEE float
  Image_Data_Float_2 = 26,   // one 32-bit float of the second float encoding
  Image_Data_Float_VAX = 28, // one 32-bit VAX float
  Image_Data_Double = 32,    // one 64-bit float (set by readers)
  Image_Data_RGB_8 = 130,    // three samples of 8 bits
  Image_Data_RGB_16 = 132,   // three samples of 16 bits
  Image_Data_RGB_32 = 136,   // three samples of 32 bits
  Image_Data_RGBA_8 = 194,   // four samples of 8 bits
  Image_Data_RGBA_16 = 196,  // four samples of 16 bits
  Image_Data_RGBA_32 = 200,  // four samples of 32 bits
};

// Image_Flags: the bits of `flags`.
enum Image_Flags : uint32_t {
  Image_Flag_Edge_Labels = 0x1,      // the reader set the edge (direction) codes
  Image_Flag_Direction_Set = 0x2,    // the reader set the direction vectors
  Image_Flag_Order_Trusted = 0x4,    // byte order and sign of the stored values are known:
                                     // the pixel coherence test is skipped
  Image_Flag_Pixel_Doubtful = 0x8,   // the reader doubts the pixel dimensions (the load warns)
  SLICE_ORG_CENTER_HORIZ = 0x10,     // the stored position is the centre of the row direction
  SLICE_ORG_CENTER_VERT = 0x20,      // the stored position is the centre of the column direction
  SLICE_ORG_BOT = 0x40,              // the stored position is the last row of the last slice
  SLICE_ORG_RIGHT = 0x80,            // the stored position is the last pixel of the row
  Image_Flag_Flip_X = 0x100,         // negate x of position, H and V
  Image_Flag_Flip_Y = 0x200,         // negate y of position, H and V
  Image_Flag_Flip_Z = 0x400,         // negate z of position, H and V
  Image_Flag_Head_First = 0x800,     // head-first defaults for axial slices
  Image_Flag_Mirror_X = 0x1000,      // pixels: mirror each row
  Image_Flag_Mirror_Y = 0x2000,      // pixels: mirror the rows
  Image_Flag_Rotate = 0x4000,        // pixels: exchange rows and columns
  Image_Flag_Raw_Block = 0x8000,     // record cut from a raw pixel block (one vendor reader)
  Image_Flag_Incomplete = 0x10000,   // the file ends inside the pixels: `data` holds what was
                                     // there, zeros after it, and the read did not succeed
  Image_Flag_Order_Stated = 0x20000, // with 0x4: the file itself states them (a transfer syntax
                                     // and pixel representation, a TIFF header and sample
                                     // format, a JPEG 2000 code stream), so no value range
                                     // reopens them
};

// `source` values.
enum : uint8_t {
  Image_Source_File = 1,
  Image_Source_Stream = 2,
};

// One ultrasound region (60 bytes); the ultrasound readers fill it, the record
// only carries it and copies the array whole.
struct Kest_US_Region {
  int32_t region_min_x, region_min_y, region_max_x, region_max_y;  // pixels
  uint16_t physical_units_x, physical_units_y;  // DICOM physical-unit codes
  float physical_delta_x, physical_delta_y;     // units per pixel
  int32_t ref_pixel_x, ref_pixel_y;
  float ref_value_x, ref_value_y;               // value at the reference pixel
  uint16_t spatial_format;                      // DICOM region spatial format
  uint16_t data_type;                           // DICOM region data type
  uint32_t flags;
  uint32_t transducer_frequency;                // kHz
  uint32_t pulse_repetition_frequency;          // Hz
};
static_assert(sizeof(Kest_US_Region) == 60, "a region entry is 60 bytes");

// One spectroscopy data set of g4.spectro.data.
struct Spectro_Data {
  uint16_t kind;
  uint32_t nb_points;
  float* x;  // nb_points values each (owned)
  float* y;
  float* i;
  char* title_x;
  char* title_y;
  char* title_i;
  char* units_x;
  char* units_y;
  char* units_i;
};

// g1: study, series and geometry.
struct Kest_Image_G1 {
  Vector_4 org;             // position of the first voxel (x, y, z mm; w time)
  Vector_4 fov;             // field of view x, y, z, t (default Kest_Unset)
  Vector_4 dim;             // spacing: horizontal, vertical, between slices, between frames (Kest_Unset)
  Vector_4 thick;           // extent: pixel width, height, slice thickness, frame duration (Kest_Unset)
  Vector_4* org_vect;       // per image
  Vector_4* dim_vect;       // per image
  uint16_t flip;            // axis-flip code: 1 negates x and y, 2 y and z
  Vector_4 orient_h;        // direction cosines of the rows
  Vector_4 orient_v;        // direction cosines of the columns
  Vector_4 normal;          // slice normal (w non-zero: never recomputed)
  float pos_d;              // position along the normal
  Matrix_4x4 matrix;        // image to patient
  Matrix_4x4 matrix_inv;
  float origin_v;           // vertical origin offset (mm) of some ultrasound volumes
  uint8_t orient_row;       // patient-orientation code of the rows
  uint8_t orient_col;       // patient-orientation code of the columns
  char* study_ID;
  int32_t study_num;
  int32_t series_num;
  int32_t acquisition_num;
  int32_t image_num;
  char* accession_num;
  int16_t nb_series;
  int16_t nb_image_acquisition;
  int16_t nb_acquisitions;
  uint16_t frame_num;       // after a split: number of the image in its source, from 1
  uint16_t temporal_pos;
  int16_t nb_temporal_pos;  // also the number of frame times received
  float temporal_resolution;  // also the total of the frame times received (post-processing)
  float frame_time;         // ms between frames
  float* frame_time_vector; // per frame
  Kestrovane_Date study_date;
  Kestrovane_Time study_time;
  Kestrovane_Date series_date;
  Kestrovane_Time series_time;
  Kestrovane_Date acquisition_date;
  Kestrovane_Time acquisition_time;
  Kestrovane_Date image_date;
  Kestrovane_Time image_time;
  char* study_comment;      // study description
  char* series_comment;     // series description
  char* image_comment;
  char* patient_comment;
  uint32_t nb_dimension_index;
  uint32_t* dimension_index_pt;   // nb_dimension_index entries
  uint16_t* dimension_index_val;  // nb_dimension_index entries
};

// g2: pixel storage.
struct Kest_Image_G2 {
  uint8_t pix_type;         // Image_Data_Type; 0 until set
  char* pix_photometric;    // default "MONOCHROME2"
  char* pix_units;
  int32_t pix_fill;         // default Kest_No_Fill
  uint16_t pix_store;       // bits allocated per sample
  uint16_t pix_size;        // bits stored per sample
  uint8_t pix_samples;      // samples per pixel, default 1
  uint8_t pix_config;       // colour: planar configuration; 32-bit grey: 0 integer,
                            // 1 IEEE, 2 second float encoding, 3 VAX
  uint8_t pix_signed;
  uint8_t pix_swap;         // byte order of the stored values
  uint8_t pix_high_bit;
  float rescale_intercept;  // default 0
  float rescale_slope;      // default 1
  float float_offset;
  float float_scale;
  uint16_t palette_red_nb;  // entries, 0 meaning 65536
  int16_t palette_red_first;
  int16_t palette_red_bits;
  uint16_t palette_grn_nb;
  int16_t palette_grn_first;
  int16_t palette_grn_bits;
  uint16_t palette_blu_nb;
  int16_t palette_blu_first;
  int16_t palette_blu_bits;
  uint16_t* palette_red;    // as many entries as the descriptor gives
  uint16_t* palette_grn;
  uint16_t* palette_blu;
  uint16_t* palette_seg_red;
  uint16_t palette_seg_red_nb;
  uint16_t* palette_seg_grn;
  uint16_t palette_seg_grn_nb;
  uint16_t* palette_seg_blu;
  uint16_t palette_seg_blu_nb;
  int32_t pix_smallest;     // stated by the header
  int32_t pix_largest;
  int32_t window_width;
  int32_t window_center;
  int32_t pix_min;          // measured after the image read
  int32_t pix_max;
  float float_min;
  float float_max;
  int32_t series_smallest;
  int32_t series_largest;
  uint8_t compression;      // 0 and 255: plain pixels; others: the format's decoder
  uint8_t pixel_presentation;  // 1: grey presentation (Pixel Presentation not COLOR...)
  void* storage;            // per-format storage record (owned, format's own copy/free)
};

// g3: patient and hospital.
struct Kest_Image_G3 {
  Kestrovane_Name patient_name;
  char* patient_ID;
  char* patient_other_ID;
  char* patient_history;
  char* diagnostic;
  char patient_sex;
  uint8_t patient_posture;  // 1 supine, 2 prone, 3 decubitus left, 4 decubitus right
  uint8_t patient_entry;    // 16 head first, 32 feet first
  char* hospital_name;
  Kestrovane_Name physician_name;
  Kestrovane_Name radiologist_name;
  Kestrovane_Name referring_physician_name;
  char* referring_physician_phone;
  Kestrovane_Name operator_name;
  char* comments[10];
  Kestrovane_Date patient_birth_date;
  int16_t patient_age_years;
  int16_t patient_age_months;
  int16_t patient_age_days;
  float patient_weight;     // kg
  float patient_size;
  uint16_t heart_rate;
};

// g4.us: ultrasound.
struct Kest_Image_US {
  int16_t kind;
  int16_t image_type;       // non-zero: written as four hex digits in the US image type
  int32_t values[4];
  char* acq_mode;
  char* technique;
  int32_t nb_region;
  Kest_US_Region* region;   // nb_region entries
  float cine_start;         // s, first and last time of a cine loop
  float cine_end;
};

// g4.cr: computed radiography.
struct Kest_Image_CR {
  char* plate_ID;
  char* radiation_setting;
  char* plate_type;
  char* phosphor_type;
  char* processing_desc;
  char* processing_code;
  float values[4];
  float imager_spacing[2];  // row, column
  char* cassette_orient;
  char* cassette_size;
  float exposures;
  float relative_exposure;
  float sensitivity;
};

// g4.mr: magnetic resonance.
struct Kest_Image_MR {
  char* sequence_variant;
  char* acquisition_type;
  char* pulse_seq;
  char* angio_flag;
  float TR;
  float TE;
  float TI;
  float nex;
  float frequency;
  char* imaging_nucleus;
  uint16_t image_kind;      // 1 OTHER ... 12 MODULUS SUBTRACT
  int16_t echo_num;
  float field_strength;
  int16_t nb_phase_steps;
  int16_t echo_train;
  float sampling;
  uint32_t value;
  char* receiving_coil;
  char* transmitting_coil;
  uint32_t matrix[4];
  char* phase_encoding_dir;
  float flip_angle;
  float pixel_bandwidth;
};

// g4.nm: nuclear imaging. Arrays named *_vector hold one entry per image;
// the other arrays as many entries as the count before them.
struct Kest_Image_NM {
  char* image_type_3;
  char* image_type_4;
  Code_Seq radiopharmaceutical;
  Code_Seq radionuclide;
  Code_Seq patient_orientation;
  Code_Seq patient_orientation_modif;
  Code_Seq patient_gantry_relationship;
  float radio_volume;
  Kestrovane_Time radio_start;
  Kestrovane_Time radio_stop;
  float radio_dose;
  float half_life;
  float positron_fraction;
  float specific_activity;
  uint32_t counts;
  char* units;
  char* counts_source;
  char* series_type;
  int32_t nb_image_corrections;
  char** image_correction;
  int32_t nb_decay_corrections;
  char** decay_correction;
  uint16_t* energy_window_vector;
  uint16_t nb_energy_windows;
  float* energy_window_lower_limit;
  float* energy_window_upper_limit;
  char** energy_window_name;
  uint16_t* detector_vector;
  uint16_t nb_detectors;
  uint16_t* phase_vector;
  uint16_t nb_phases;
  uint16_t* nb_frame_in_phases;  // per phase
  int32_t* phase_delay;          // per phase
  int32_t* frame_duration;
  int32_t* phase_pause;
  uint16_t* rotation_vector;
  uint16_t nb_rotations;
  float* start_angle;            // per rotation
  float* scan_arc;
  float* angular_step;
  float* table_pos;
  float* table_height;
  uint16_t* nb_frame_in_rotation;
  uint16_t* RR_interval_vector;
  uint16_t nb_RR_intervals;
  int32_t* nominal_interval;     // per interval
  float* frame_time;
  int32_t* low_RR_value;
  int32_t* high_RR_value;
  int32_t* interval_acquired;
  int32_t* interval_rejected;
  uint16_t* time_slot_vector;
  uint16_t nb_time_slots;
  float* time_slot_time;         // per slot
  uint16_t* slice_vector;
  uint16_t nb_slices;
  uint16_t* angular_view_vector;
  uint16_t* time_slice_vector;
  uint16_t nb_time_slices;
  int32_t arc_kind;              // 1: 180-degree arcs, 2: 360
};

// g4.sc: secondary capture.
struct Kest_Image_SC {
  int16_t value;
  int16_t conversion;       // 1 DV, 2 DI, 3 DF, 4 WSD, 5 SD, 6 SI, 7 DRW, 8 SYN
  char* device_ID;
  char* manufacturer;
  char* model;
  char* software_version;
  char* image_format_acquired;
  Kestrovane_Date date;
  Kestrovane_Time time;
};

// g4.spectro: MR spectroscopy.
struct Kest_Image_Spectro {
  int16_t matrix[9];        // [2], [3]: rows and columns of the CSI matrix;
                            // [4], [5]: data point rows and columns; [6]: data kind
  char* name;
  uint16_t nb_data;
  Spectro_Data* data;       // nb_data entries
  int32_t nb_associated_UID;
  char** associated_UID;
  float voi_pos[3];         // sagittal, coronal, transverse
  float spacing[2];         // rows, columns
  float thickness;
  char* nucleus;
  char* acq_type;
  char* pulse_seq;
  float field_strength;
  float frequency;
  float dwell_time;
  int32_t values[2];
  float TR;
  float TE;
  float TI;
  float averages;
};

// g4: acquisition.
struct Kest_Image_G4 {
  char* manufacturer;
  char* model;
  char* station;
  char* serial_number;
  char* software_version;
  char* scan_protocol;
  float pixel_aspect;       // height over width, default 1
  float table_pos;          // default Kest_Unset
  float* table_pos_vect;    // per image
  float table_height;       // default Kest_Unset
  float scan_time;
  float recon_diameter;     // default Kest_Unset
  char* scan_options;
  uint8_t contrast_kind;    // 0 none, 2 IV, 4 oral, 6 both; other: see contrast_str
  char* contrast_str;
  char* contrast_oral;
  char* contrast_IV;
  float contrast_volume;
  float contrast_dose;
  Kestrovane_Time contrast_start;
  Kestrovane_Time contrast_stop;
  char* anatomical_location;
  char* anatomical_reference;
  float slice_location;     // default Kest_Unset
  char* scanning_sequence;
  uint8_t lossy;
  float lossy_ratio;
  char* pixel_int_relationship;
  float gantry_tilt;        // degrees
  float gantry_slew;
  uint8_t rotation_dir;
  char* detector_motion;
  float scan_diameter;
  float kvp;
  float tube_current;
  float generator_power;
  float exposure;
  float distance_source_detector;
  float distance_source_patient;
  float focal_spot;
  char* collimator_name;
  char* filter;
  char* convolution_kernel;
  char* image_correction;
  Kest_Image_US us;
  Kest_Image_CR cr;
  Kest_Image_MR mr;
  Kest_Image_NM nm;
  Kest_Image_SC sc;
  Kest_Image_Spectro spectro;
};

// Owner of a stream buffer that the library itself made for a record (the
// byte-exchanged copy of a swapped input): shared by the record and its copies,
// released with the last of them. Opaque; see Kest_Image_Input_Adopt.
struct Kest_Shared_Input;

// Scratch words of the readers during one header read; never copied.
struct Kest_Image_Work {
  uint64_t next_header;     // offset of a further DICOM data set in the file, 0: none
  int64_t word[3];          // list readers' counters (series index, byte count, images)
  const void* input_saved;  // the caller's stream while `input` names a temporary copy
};

struct Kest_Image {
  uint32_t image_id;        // identity key, 0 until the header read computes it
  int32_t checksum;         // sum of the pixel values
  uint32_t flags;           // Image_Flags
  uint8_t NEMA_transfert;   // bit 0 big-endian, bit 3 explicit VR, high nibble: variant
  uint32_t header_offset;   // where the DICOM data set starts in the file
  char* DICOM_type;         // values of (0008,0008) joined by '\'
  DICOM_List* DICOM_list;   // attributes read from the file (owned)
  DICOM_List* DICOM_table;  // module table of the IOD (dicomlib's; neither copied nor freed)
  DICOM_List* DICOM_export; // merged list of the DICOM export (owned, not copied)
  Code_Seq kestrovane;      // contributing-equipment code item
  Image_Format_Id format;   // Image_Format_No_Image may be set: no image
  uint16_t modality;        // Image_Modality_Id
  uint16_t image_type;      // Image_Type_Id bits
  uint8_t source;           // Image_Source_File or Image_Source_Stream
  uint16_t res_x;           // columns
  uint16_t res_y;           // rows
  uint16_t res_z;           // slices, default 1
  uint16_t res_t;           // frames, default 1
  void* data;               // pixels in the layout of g2.pix_type (owned; released with Pixel_Free)
  uint8_t* data_TAG;        // label plane, one byte a voxel (owned)
  uint32_t* icon;           // 64 × 64 pixels per image (owned)
  uint32_t frame_index;     // position in the list from 1; after a split the index from 0
  uint32_t slice_index;     // after a split: slice + 1, 0 for one slice
  uint32_t time_index;      // after a split: frame + 1, 0 for one frame
  char* path;               // folder of the input, trailing separator included
  char* name;               // base name of the input
  char* ext;                // extension of the input, dot included
  char* input;              // source 1: file name (owned); source 2: caller's stream (borrowed)
                            // or, with input_shared, the library's own buffer
  Kest_Shared_Input* input_shared;  // non-NULL when `input` is a buffer the library made
  char* file_data;          // file that holds the pixels; "from stream" for a stream
  char* file_TAG;           // file that holds the labels
  uint32_t data_offset;     // positive data offset stated by some headers
  int32_t ima_offset;       // bytes skipped before every image
  uint32_t file_size;       // bytes of the file, or the stream's length
  uint32_t pixel_offset;    // offset of the first pixel in the data file
  int32_t* ima_offset_vect; // per image (owned; NULL when the images follow each other)
  int32_t data_bytes;       // pixel bytes read into the record
  uint8_t post_processed;   // non-zero once the header post-processing ran
  uint8_t format_flags;     // reader warnings about the file (0x2: compressed voxels)
  uint8_t read_marker;      // 0xAC once the pixels are read; not copied
  Kest_Image_G1 g1;
  Kest_Image_G2 g2;
  Kest_Image_G3 g3;
  Kest_Image_G4 g4;
  Kest_Image_Work reader_work;
  std::FILE* watch_file;    // watch file of the running header read
};
