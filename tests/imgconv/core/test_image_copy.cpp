// Copy and release of records: run under the address sanitizer build
// (build with -DVORLAN_SANITIZE=address) these show no leak and no double
// release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/codecs.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "tests/testkit/capture_sink.h"

namespace {

// The text must come from malloc's heap, since the record that receives it releases it later.
char* Dup(const char* text) { return strdup(text); }

// Fills a heap block with a rising run: first, first + 1 and so on. The last element therefore
// tells whether a copy took the full length; a run of 65536 values from 0 ends in 65535. The
// caller hands the block over to a record.
template <typename T>
T* Array(std::size_t count, T first) {
  T* block = static_cast<T*>(std::calloc(count, sizeof(T)));
  for (std::size_t i = 0; i < count; ++i) block[i] = static_cast<T>(first + static_cast<T>(i));
  return block;
}

// Builds an array of separately allocated texts, each the stem followed by its index, such as
// "window0" and "window1". The array and each text in it are blocks of their own, so a record must
// release both levels.
char** Texts(std::size_t count, const char* stem) {
  auto** texts = static_cast<char**>(std::calloc(count, sizeof(char*)));
  for (std::size_t i = 0; i < count; ++i) {
    // snprintf cuts a longer stem to fit these 64 bytes and still ends it with a null.
    char text[64];
    std::snprintf(text, sizeof text, "%s%zu", stem, i);
    texts[i] = strdup(text);
  }
  return texts;
}

// Overwrites the four pointers without releasing what they held, so it is only for an item that
// owns no texts yet.
void Code(Code_Seq& item, const char* stem) {
  item.code_value = Dup(stem);
  item.coding_scheme = Dup("SRT");
  item.code_meaning = Dup("meaning");
  item.original_name = Dup("original");
}

// A record with every owned field of the groups set: 2 slices × 3 frames.
Kest_Image* Rich_Record() {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  r->format = Image_Format_Id::Dicom;
  r->modality = 0x4E4D;
  r->source = Image_Source_File;
  r->res_x = 4;
  r->res_y = 4;
  r->res_z = 2;
  r->res_t = 3;
  // Equals res_z × res_t = 2 × 3. Vectors with one entry per image are sized by it and must change
  // with those two fields.
  const std::size_t images = 6;
  r->input = Dup("/data/file.dcm");
  r->path = Dup("/data/");
  r->name = Dup("file");
  r->ext = Dup(".dcm");
  r->file_data = Dup("/data/file.dcm");
  r->file_TAG = Dup("/data/file.tag");
  r->DICOM_type = Dup("ORIGINAL\\PRIMARY");
  r->ima_offset_vect = Array<int32_t>(images, 100);
  // One 64 × 64 icon for each of the six images, 24576 pixels in all.
  r->icon = Array<uint32_t>(images * 64 * 64, 0);
  Code(r->kestrovane, "K1");
  r->data = std::calloc(16, 1);
  r->data_TAG = Array<uint8_t>(16, 0);
  r->data_bytes = 16;
  DICOM_Root root{};
  // The same attribute goes into two separate lists, so the copy test can show that DICOM_list is
  // duplicated while DICOM_export is left null.
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  (void)DICOM_Attribute_Add(nullptr, &root, &r->DICOM_list, 0x0010, 0x0020, DICOM_VR_LO, 1, "ID7");
  (void)DICOM_Attribute_Add(nullptr, &root, &r->DICOM_export, 0x0010, 0x0020, DICOM_VR_LO, 1, "ID7");

  r->g1.org_vect = Array<Vector_4>(images, Vector_4(1.0f));
  r->g1.dim_vect = Array<Vector_4>(images, Vector_4(2.0f));
  r->g1.frame_time_vector = Array<float>(3, 10.0f);
  r->g1.study_ID = Dup("S1");
  r->g1.study_comment = Dup("study");
  r->g1.series_comment = Dup("series");
  r->g1.image_comment = Dup("image");
  r->g1.patient_comment = Dup("patient");
  r->g1.accession_num = Dup("A1");
  // The count must match the two arrays below it, because the arrays carry no length of their own.
  r->g1.nb_dimension_index = 2;
  r->g1.dimension_index_pt = Array<uint32_t>(2, 0x00200032);
  r->g1.dimension_index_val = Array<uint16_t>(2, 1);
  r->g1.series_num = 5;
  (void)Make_Kest_Date(&r->g1.study_date, 2001, 2, 3);
  (void)Make_Kest_Time(&r->g1.study_time, 4, 5, 6);

  // The new record may already hold a text here; overwriting the pointer without this call would
  // leak it.
  free(r->g2.pix_photometric);
  r->g2.pix_photometric = Dup("PALETTE COLOR");
  r->g2.pix_units = Dup("HU");
  r->g2.palette_red_nb = 0;  // 65536 entries
  r->g2.palette_red = Array<uint16_t>(65536, 0);
  r->g2.palette_grn_nb = 256;
  r->g2.palette_grn = Array<uint16_t>(256, 0);
  r->g2.palette_blu_nb = 16;
  r->g2.palette_blu = Array<uint16_t>(16, 0);
  // The segmented tables have counts separate from those of the plain palettes above, so each of
  // the six arrays is sized by its own field.
  r->g2.palette_seg_red_nb = 4;
  r->g2.palette_seg_red = Array<uint16_t>(4, 0);
  r->g2.palette_seg_grn_nb = 4;
  r->g2.palette_seg_grn = Array<uint16_t>(4, 0);
  r->g2.palette_seg_blu_nb = 4;
  r->g2.palette_seg_blu = Array<uint16_t>(4, 0);

  (void)Make_Kest_Name_From_Str(&r->g3.patient_name, "Doe^John", Name_Mode_DICOM);
  (void)Make_Kest_Name_From_Str(&r->g3.physician_name, "Ph^A", Name_Mode_DICOM);
  (void)Make_Kest_Name_From_Str(&r->g3.radiologist_name, "Ra^B", Name_Mode_DICOM);
  (void)Make_Kest_Name_From_Str(&r->g3.referring_physician_name, "Re^C", Name_Mode_DICOM);
  (void)Make_Kest_Name_From_Str(&r->g3.operator_name, "Op^D", Name_Mode_DICOM);
  r->g3.patient_ID = Dup("P1");
  r->g3.patient_other_ID = Dup("P2");
  r->g3.patient_history = Dup("history");
  r->g3.diagnostic = Dup("diag");
  r->g3.hospital_name = Dup("hospital");
  r->g3.referring_physician_phone = Dup("555");
  for (int i = 0; i < 10; ++i) r->g3.comments[i] = Dup("comment");
  r->g3.patient_sex = 'F';
  r->g3.patient_size = 1.7f;
  r->g3.heart_rate = 60;

  // Each field gets its own allocation rather than one shared text. A field forgotten on release
  // then shows as a leak, and one released twice shows as a double free.
  for (char** text : {&r->g4.manufacturer, &r->g4.model, &r->g4.station, &r->g4.serial_number,
                      &r->g4.software_version, &r->g4.scan_protocol, &r->g4.scan_options,
                      &r->g4.contrast_str, &r->g4.contrast_oral, &r->g4.contrast_IV,
                      &r->g4.anatomical_location, &r->g4.anatomical_reference,
                      &r->g4.scanning_sequence, &r->g4.pixel_int_relationship,
                      &r->g4.detector_motion, &r->g4.collimator_name, &r->g4.filter,
                      &r->g4.convolution_kernel, &r->g4.image_correction, &r->g4.us.acq_mode,
                      &r->g4.us.technique, &r->g4.cr.plate_ID, &r->g4.cr.radiation_setting,
                      &r->g4.cr.plate_type, &r->g4.cr.phosphor_type, &r->g4.cr.processing_desc,
                      &r->g4.cr.processing_code, &r->g4.cr.cassette_orient,
                      &r->g4.cr.cassette_size, &r->g4.mr.sequence_variant,
                      &r->g4.mr.acquisition_type, &r->g4.mr.pulse_seq, &r->g4.mr.angio_flag,
                      &r->g4.mr.imaging_nucleus, &r->g4.mr.receiving_coil,
                      &r->g4.mr.transmitting_coil, &r->g4.mr.phase_encoding_dir,
                      &r->g4.nm.image_type_3, &r->g4.nm.image_type_4, &r->g4.nm.units,
                      &r->g4.nm.counts_source, &r->g4.nm.series_type, &r->g4.sc.device_ID,
                      &r->g4.sc.manufacturer, &r->g4.sc.model, &r->g4.sc.software_version,
                      &r->g4.sc.image_format_acquired, &r->g4.spectro.name,
                      &r->g4.spectro.nucleus, &r->g4.spectro.acq_type, &r->g4.spectro.pulse_seq})
    *text = Dup("g4 text");
  // Sized by images, unlike the counted arrays of this group, so it depends on res_z and res_t.
  r->g4.table_pos_vect = Array<float>(images, 0.0f);
  r->g4.us.nb_region = 2;
  r->g4.us.region = static_cast<Kest_US_Region*>(std::calloc(2, sizeof(Kest_US_Region)));
  // Sampling and image_kind are set to values other than zero so that a zero in the copy proves
  // they were left out; TR beside them is expected to arrive.
  r->g4.mr.sampling = 80.0f;
  r->g4.mr.image_kind = 3;
  r->g4.mr.TR = 500.0f;

  Kest_Image_NM& nm = r->g4.nm;
  Code(nm.radiopharmaceutical, "C-111A1");
  Code(nm.radionuclide, "C-163AA");
  Code(nm.patient_orientation, "F-10450");
  Code(nm.patient_orientation_modif, "F-10310");
  Code(nm.patient_gantry_relationship, "G-5190");
  // From here on each array length is held in a count field next to it. Count and array must be
  // changed together, or a copy or release would run past the block or miss entries.
  nm.nb_image_corrections = 2;
  nm.image_correction = Texts(2, "corr");
  nm.nb_decay_corrections = 1;
  nm.decay_correction = Texts(1, "decay");
  nm.nb_energy_windows = 2;
  nm.energy_window_name = Texts(2, "window");
  nm.energy_window_name[1][0] = '\0';  // an empty text among them
  nm.energy_window_lower_limit = Array<float>(2, 100.0f);
  nm.energy_window_upper_limit = Array<float>(2, 150.0f);
  // These nine vectors have one entry per image and not one per window, phase or rotation. Their
  // values run from 1 to 6, so index 5 holds 6.
  for (uint16_t** vector : {&nm.energy_window_vector, &nm.detector_vector, &nm.phase_vector,
                            &nm.rotation_vector, &nm.RR_interval_vector, &nm.time_slot_vector,
                            &nm.slice_vector, &nm.angular_view_vector, &nm.time_slice_vector})
    *vector = Array<uint16_t>(images, 1);
  nm.nb_phases = 2;
  nm.nb_frame_in_phases = Array<uint16_t>(2, 3);
  nm.phase_delay = Array<int32_t>(2, 0);
  nm.frame_duration = Array<int32_t>(2, 1000);
  nm.phase_pause = Array<int32_t>(2, 0);
  nm.nb_rotations = 1;
  nm.start_angle = Array<float>(1, 0.0f);
  nm.scan_arc = Array<float>(1, 360.0f);
  nm.angular_step = Array<float>(1, 6.0f);
  nm.table_pos = Array<float>(1, 0.0f);
  nm.table_height = Array<float>(1, 0.0f);
  nm.nb_frame_in_rotation = Array<uint16_t>(1, 60);
  // The three RR intervals give the length of the six arrays that follow.
  nm.nb_RR_intervals = 3;
  nm.nominal_interval = Array<int32_t>(3, 800);
  nm.frame_time = Array<float>(3, 50.0f);
  nm.low_RR_value = Array<int32_t>(3, 700);
  nm.high_RR_value = Array<int32_t>(3, 900);
  nm.interval_acquired = Array<int32_t>(3, 10);
  nm.interval_rejected = Array<int32_t>(3, 1);
  nm.nb_time_slots = 2;
  nm.time_slot_time = Array<float>(2, 25.0f);

  Kest_Image_Spectro& sp = r->g4.spectro;
  sp.dwell_time = 0.5f;
  sp.nb_associated_UID = 2;
  sp.associated_UID = Texts(2, "1.2.3.");
  sp.nb_data = 2;
  sp.data = static_cast<Spectro_Data*>(std::calloc(2, sizeof(Spectro_Data)));
  // The two data sets differ in kind (1 and 2), and x, y and i start at 0, 1 and 2. Swapped sets
  // or curves would thus show in a copy: the last i value is 2 + 127 = 129.
  for (int n = 0; n < 2; ++n) {
    Spectro_Data& d = sp.data[n];
    d.kind = static_cast<uint16_t>(n + 1);
    d.nb_points = 128;
    d.x = Array<float>(128, 0.0f);
    d.y = Array<float>(128, 1.0f);
    d.i = Array<float>(128, 2.0f);
    d.title_x = Dup("ppm");
    d.title_y = Dup("real");
    d.title_i = Dup("imaginary");
    d.units_x = Dup("ppm");
    d.units_y = Dup("a.u.");
    d.units_i = Dup("a.u.");
  }
  return r;
}

// Plain zeroed memory instead of Kest_Image_Header_New, so the record starts with no defaults and
// whatever is set after a copy was put there by the copy.
Kest_Image* Zeroed() { return static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image))); }

TEST(ImageCopy, DeepCopyOntoZeroedRecordThenFreeBoth) {
  Kest_Image* source = Rich_Record();
  Kest_Image* target = Zeroed();
  ASSERT_EQ(Kest_Image_Header_Copy(nullptr, target, source), 1);

  EXPECT_EQ(target->res_z, 2);
  EXPECT_EQ(target->format, Image_Format_Id::Dicom);
  // The byte count is carried although the pixel block and data_TAG are not, so a data_bytes above
  // zero does not mean that data can be read.
  EXPECT_EQ(target->data_bytes, 16);
  EXPECT_EQ(target->data, nullptr);
  EXPECT_EQ(target->data_TAG, nullptr);
  EXPECT_EQ(target->DICOM_export, nullptr);
  ASSERT_NE(target->DICOM_list, nullptr);
  // Differing pointers with equal contents are the mark of a deep copy; a shared pointer would be
  // released twice when both records go.
  EXPECT_NE(target->DICOM_list, source->DICOM_list);
  EXPECT_NE(target->input, source->input);
  EXPECT_STREQ(target->input, "/data/file.dcm");
  EXPECT_STREQ(target->kestrovane.code_value, "K1");
  EXPECT_EQ(target->g1.series_num, 5);
  // The date reads back as one number: 2001 × 10000 + 2 × 100 + 3 = 20010203.
  EXPECT_EQ(Get_Kest_Date(&target->g1.study_date), 20010203);
  EXPECT_STREQ(target->g2.pix_photometric, "PALETTE COLOR");
  EXPECT_NE(target->g2.palette_red, source->g2.palette_red);
  EXPECT_EQ(target->g2.palette_red[65535], 65535);  // descriptor 0: 65536 entries
  EXPECT_STREQ(Name_2_DICOM(&target->g3.patient_name), "Doe^John");
  EXPECT_NE(target->g3.patient_name.family, source->g3.patient_name.family);
  EXPECT_EQ(target->g3.patient_sex, 'F');
  // Not carried.
  EXPECT_EQ(target->g3.patient_size, 0.0f);
  EXPECT_EQ(target->g3.heart_rate, 0);
  EXPECT_EQ(target->g4.mr.sampling, 0.0f);
  EXPECT_EQ(target->g4.mr.image_kind, 0);
  EXPECT_EQ(target->g4.spectro.dwell_time, 0.0f);
  // Only some of the nuclear medicine codes are carried: the source has a patient orientation, yet
  // it stays null here, while the radiopharmaceutical below arrives.
  EXPECT_EQ(target->g4.nm.patient_orientation.code_value, nullptr);
  EXPECT_EQ(target->g4.mr.TR, 500.0f);
  EXPECT_STREQ(target->g4.nm.radiopharmaceutical.code_value, "C-111A1");
  // Text arrays: new arrays of their counts, an empty text kept as a text.
  EXPECT_STREQ(target->g4.nm.energy_window_name[0], "window0");
  EXPECT_STREQ(target->g4.nm.energy_window_name[1], "");
  EXPECT_NE(target->g4.nm.energy_window_name, source->g4.nm.energy_window_name);
  // Per-image vectors follow the images, not the windows.
  EXPECT_EQ(target->g4.nm.energy_window_vector[5], 6);
  EXPECT_EQ(target->g4.spectro.data[1].kind, 2);
  EXPECT_EQ(target->g4.spectro.data[1].i[127], 129.0f);
  EXPECT_STREQ(target->g4.spectro.data[0].title_i, "imaginary");
  EXPECT_STREQ(target->g4.spectro.associated_UID[1], "1.2.3.1");
  EXPECT_EQ(target->g4.us.nb_region, 2);

  // The source goes first on purpose. If the target still pointed into it, the read below would
  // touch released memory.
  Kest_Image_Header_Free(nullptr, source);
  // The copy stands on its own once the source is gone.
  EXPECT_STREQ(target->g4.spectro.data[0].units_y, "a.u.");
  Kest_Image_Header_Free(nullptr, target);
}

TEST(ImageCopy, MergeKeepsTargetTextsWhereSourceHasNone) {
  // Nearly everything is zero or null in this source, so the target shows which of its own fields
  // survive the copy and which are replaced.
  Kest_Image* source = Zeroed();
  source->source = Image_Source_File;
  // One slice and one frame make one image, against the six of the target, so vectors sized for
  // six no longer fit.
  source->res_z = 1;
  source->res_t = 1;
  source->g4.manufacturer = Dup("");  // empty: absent
  source->g3.patient_ID = Dup("NEW");
  Kest_Image* target = Rich_Record();
  ASSERT_EQ(Kest_Image_Header_Copy(nullptr, target, source), 1);
  // An empty source text counts as none and leaves the target's text in place, while the filled
  // patient_ID replaces "P1". The path, null in the source, is kept as well.
  EXPECT_STREQ(target->g4.manufacturer, "g4 text");
  EXPECT_STREQ(target->g3.patient_ID, "NEW");
  EXPECT_STREQ(target->path, "/data/");
  // Per-image arrays of the old size cannot stay with the new image count.
  EXPECT_EQ(target->g1.org_vect, nullptr);
  EXPECT_EQ(target->g4.nm.energy_window_vector, nullptr);
  // Counted arrays whose count the source reset are released with it.
  EXPECT_EQ(target->g4.nm.nb_energy_windows, 0);
  EXPECT_EQ(target->g4.nm.energy_window_name, nullptr);
  EXPECT_EQ(target->g4.spectro.data, nullptr);
  Kest_Image_Header_Free(nullptr, source);
  Kest_Image_Header_Free(nullptr, target);
}

TEST(ImageCopy, StreamIsSharedAndNeverReleased) {
  // This buffer is not on the heap, so a release by either record would be an invalid free.
  static char stream[32] = "caller's stream";
  Kest_Image* source = Kest_Image_Header_New(nullptr);
  source->source = Image_Source_Stream;
  source->input = stream;
  // Only input is shared with the caller; this text is an ordinary heap block that the record owns
  // even when its source is a stream.
  source->file_data = Dup("from stream");
  Kest_Image* target = Zeroed();
  ASSERT_EQ(Kest_Image_Header_Copy(nullptr, target, source), 1);
  // The pointer itself is expected, not a duplicate. That is the opposite of a file source, whose
  // input path gets its own copy.
  EXPECT_EQ(target->input, stream);
  Kest_Image_Header_Free(nullptr, target);
  Kest_Image_Header_Free(nullptr, source);
  EXPECT_STREQ(stream, "caller's stream");
}

TEST(ImageCopy, AdoptedStreamIsFreedWithTheLastRecord) {
  // The byte-exchanged copy of a swapped input belongs to the records reading
  // it: neither lost nor released twice.
  Kest_Image* first = Kest_Image_Header_New(nullptr);
  first->source = Image_Source_File;
  first->input = Dup("/data/swapped.ima");
  first->path = Dup("/data/");
  first->name = Dup("swapped");
  // Ownership passes to the record with the adopt call, so the test never frees this block itself.
  char* swapped = static_cast<char*>(std::calloc(64, 1));
  ASSERT_EQ(Kest_Image_Input_Adopt(nullptr, first, swapped, 64), 1);
  // Adopting replaces the path text in input with the buffer and turns the file source into a
  // stream, with the size taken from the last argument.
  EXPECT_EQ(first->input, swapped);
  EXPECT_EQ(first->source, Image_Source_Stream);
  EXPECT_EQ(first->file_size, 64u);
  Kest_Image* second = Zeroed();
  ASSERT_EQ(Kest_Image_Header_Copy(nullptr, second, first), 1);
  // Both records now point at the same 64 bytes, so releasing the first must leave them alone and
  // releasing the second must free them.
  EXPECT_EQ(second->input, swapped);
  Kest_Image_Header_Free(nullptr, first);
  swapped[0] = 'x';  // still alive for the second record
  Kest_Image_Header_Free(nullptr, second);
}

TEST(ImageCopy, HookDecidesAndDataBytesAreNotCarried) {
  Kest_Image* source = Rich_Record();
  Kest_Image* target = Zeroed();
  // Static, because the hook is a lambda without captures and can reach only variables of static
  // duration.
  static const Kest_Image* seen_source = nullptr;
  User_Header_Copy = [](Message_Owner, Kest_Image*, const Kest_Image* s) {
    seen_source = s;
    return 7;
  };
  // The hook's own result, 7, comes back to the caller in place of the usual 1.
  EXPECT_EQ(Kest_Image_Header_Copy(nullptr, target, source), 7);
  // The hook is global and would otherwise act on the copies made by later tests, so it is cleared
  // before the checks.
  User_Header_Copy = nullptr;
  EXPECT_EQ(seen_source, source);
  // The source has 16 here. With the hook installed the target keeps 0, whereas the copy without a
  // hook carries the 16.
  EXPECT_EQ(target->data_bytes, 0);
  Kest_Image_Header_Free(nullptr, target);
  Kest_Image_Header_Free(nullptr, source);
}

TEST(ImageCopy, FreeHookSeesTheRecordBeforeItGoes) {
  static int calls = 0;
  // Reading the format inside the hook needs a record that is still intact, so the hook has to run
  // before anything is released.
  User_Header_Free = [](Message_Owner, Kest_Image* record) {
    ++calls;
    return record->format == Image_Format_Id::Dicom ? 1 : 0;
  };
  Kest_Image* record = Rich_Record();
  Kest_Image_Header_Free(nullptr, record);
  User_Header_Free = nullptr;
  // One release of one record must reach the hook exactly once.
  EXPECT_EQ(calls, 1);
}

// The storage of a record goes through its format's row: the compressed SPI
// row copies its code table; a record of the same format without the bit
// that marks it imageless is the same format; a format whose row has no
// storage functions gives its copies none.
TEST(ImageCopy, StorageGoesThroughTheFormatsRow) {
  for (const Image_Format_Id format :
       {Image_Format_Id::Spi_Compressed, Image_Format_Mark_No_Image(Image_Format_Id::Spi_Compressed),
        Image_Format_Id::Jpeg}) {
    SCOPED_TRACE(testing::PrintToString(format));
    Kest_Image* source = Kest_Image_Header_New(nullptr);
    source->format = format;
    auto* storage = static_cast<Storage_SPI*>(std::calloc(1, sizeof(Storage_SPI)));
    // A count of 1 goes with three 16-bit values. The 42 is put in the last of them, so a copy
    // that took only one value per entry would lose it.
    storage->nb_huffman = 1;
    storage->Huffman = static_cast<uint16_t*>(std::calloc(3, sizeof(uint16_t)));
    storage->Huffman[2] = 42;
    source->g2.storage = storage;
    // A zeroed target has null storage, so a pointer found there afterwards can only come from the
    // format's copy function.
    Kest_Image* target = Zeroed();
    ASSERT_EQ(Kest_Image_Header_Copy(nullptr, target, source), 1);
    if (format == Image_Format_Id::Jpeg) {
      EXPECT_EQ(target->g2.storage, nullptr);
      // The pointer is cleared before the record is released, so the record no longer refers to
      // the block that the next two lines free.
      source->g2.storage = nullptr;  // no row frees it: the test does
      std::free(storage->Huffman);
      std::free(storage);
    } else {
      const auto* copy = static_cast<const Storage_SPI*>(target->g2.storage);
      ASSERT_NE(copy, nullptr);
      EXPECT_NE(copy, storage);
      // Both levels must be new blocks. Sharing the inner table alone would already make the two
      // releases below free it twice.
      EXPECT_NE(copy->Huffman, storage->Huffman);
      EXPECT_EQ(copy->Huffman[2], 42);
    }
    // Both records release their own storage (leak-checked under ASan).
    Kest_Image_Header_Free(nullptr, target);
    Kest_Image_Header_Free(nullptr, source);
  }
}

TEST(ImageCopy, FreeLists) {
  // Four slots for three records: calloc leaves the last one null, and that null ends the list.
  // The list block is not freed here, since the release call takes it along with the records.
  auto** list = static_cast<Kest_Image**>(std::calloc(4, sizeof(Kest_Image*)));
  for (int i = 0; i < 3; ++i) list[i] = Rich_Record();
  Kest_Image_Header_Free_List(nullptr, list);
  // A list whose first slot is already null holds no records, but its block still has to be
  // released.
  auto** empty = static_cast<Kest_Image**>(std::calloc(1, sizeof(Kest_Image*)));
  Kest_Image_Header_Free_List(nullptr, empty);
  Kest_Image_Header_Free_List(nullptr, nullptr);
  Kest_Image_Header_Free(nullptr, nullptr);
}

// Source and target are the same record here, so releasing a target text before duplicating the
// source's would destroy the only instance. The call is expected to return 1 with the texts
// intact, and a single release follows.
TEST(ImageCopy, CopyOntoItselfChangesNothing) {
  Kest_Image* record = Rich_Record();
  EXPECT_EQ(Kest_Image_Header_Copy(nullptr, record, record), 1);
  EXPECT_STREQ(record->g1.study_ID, "S1");
  Kest_Image_Header_Free(nullptr, record);
}

}  // namespace
