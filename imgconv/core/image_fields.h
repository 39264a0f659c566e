// Internal to the record's copy and release: the owned fields of the groups,
// listed once so that the copy and the release cannot disagree about what a
// record owns. Each list calls X with the field's path inside Kest_Image
// (and, for counted arrays, the path of its count).
#pragma once

// Texts of g1 to g4 (sub-parts included).
#define KEST_IMAGE_G1_TEXTS(X) \
  X(g1.study_ID)               \
  X(g1.study_comment)          \
  X(g1.series_comment)         \
  X(g1.image_comment)          \
  X(g1.patient_comment)        \
  X(g1.accession_num)

#define KEST_IMAGE_G2_TEXTS(X) \
  X(g2.pix_photometric)        \
  X(g2.pix_units)

#define KEST_IMAGE_G3_TEXTS(X)     \
  X(g3.patient_ID)                 \
  X(g3.patient_other_ID)           \
  X(g3.patient_history)            \
  X(g3.diagnostic)                 \
  X(g3.hospital_name)              \
  X(g3.referring_physician_phone)  \
  X(g3.comments[0])                \
  X(g3.comments[1])                \
  X(g3.comments[2])                \
  X(g3.comments[3])                \
  X(g3.comments[4])                \
  X(g3.comments[5])                \
  X(g3.comments[6])                \
  X(g3.comments[7])                \
  X(g3.comments[8])                \
  X(g3.comments[9])

#define KEST_IMAGE_G3_NAMES(X)     \
  X(g3.patient_name)               \
  X(g3.physician_name)             \
  X(g3.radiologist_name)           \
  X(g3.referring_physician_name)   \
  X(g3.operator_name)

#define KEST_IMAGE_G4_TEXTS(X)        \
  X(g4.manufacturer)                  \
  X(g4.model)                         \
  X(g4.station)                       \
  X(g4.serial_number)                 \
  X(g4.software_version)              \
  X(g4.scan_protocol)                 \
  X(g4.scan_options)                  \
  X(g4.contrast_str)                  \
  X(g4.contrast_oral)                 \
  X(g4.contrast_IV)                   \
  X(g4.anatomical_location)           \
  X(g4.anatomical_reference)          \
  X(g4.scanning_sequence)             \
  X(g4.pixel_int_relationship)        \
  X(g4.detector_motion)               \
  X(g4.collimator_name)               \
  X(g4.filter)                        \
  X(g4.convolution_kernel)            \
  X(g4.image_correction)              \
  X(g4.us.acq_mode)                   \
  X(g4.us.technique)                  \
  X(g4.cr.plate_ID)                   \
  X(g4.cr.radiation_setting)          \
  X(g4.cr.plate_type)                 \
  X(g4.cr.phosphor_type)              \
  X(g4.cr.processing_desc)            \
  X(g4.cr.processing_code)            \
  X(g4.cr.cassette_orient)            \
  X(g4.cr.cassette_size)              \
  X(g4.mr.sequence_variant)           \
  X(g4.mr.acquisition_type)           \
  X(g4.mr.pulse_seq)                  \
  X(g4.mr.angio_flag)                 \
  X(g4.mr.imaging_nucleus)            \
  X(g4.mr.receiving_coil)             \
  X(g4.mr.transmitting_coil)          \
  X(g4.mr.phase_encoding_dir)         \
  X(g4.nm.image_type_3)               \
  X(g4.nm.image_type_4)               \
  X(g4.nm.units)                      \
  X(g4.nm.counts_source)              \
  X(g4.nm.series_type)                \
  X(g4.sc.device_ID)                  \
  X(g4.sc.manufacturer)               \
  X(g4.sc.model)                      \
  X(g4.sc.software_version)           \
  X(g4.sc.image_format_acquired)      \
  X(g4.spectro.name)                  \
  X(g4.spectro.nucleus)               \
  X(g4.spectro.acq_type)              \
  X(g4.spectro.pulse_seq)

// Arrays with one entry per image (res_z × res_t) inside the groups.
#define KEST_IMAGE_PER_IMAGE_ARRAYS(X) \
  X(g1.org_vect)                       \
  X(g1.dim_vect)                       \
  X(g4.table_pos_vect)                 \
  X(g4.nm.energy_window_vector)        \
  X(g4.nm.detector_vector)             \
  X(g4.nm.phase_vector)                \
  X(g4.nm.rotation_vector)             \
  X(g4.nm.RR_interval_vector)          \
  X(g4.nm.time_slot_vector)            \
  X(g4.nm.slice_vector)                \
  X(g4.nm.angular_view_vector)         \
  X(g4.nm.time_slice_vector)

// Arrays with as many entries as another field of the record counts.
#define KEST_IMAGE_COUNTED_ARRAYS(X)                            \
  X(g1.dimension_index_pt, g1.nb_dimension_index)               \
  X(g1.dimension_index_val, g1.nb_dimension_index)              \
  X(g2.palette_seg_red, g2.palette_seg_red_nb)                  \
  X(g2.palette_seg_grn, g2.palette_seg_grn_nb)                  \
  X(g2.palette_seg_blu, g2.palette_seg_blu_nb)                  \
  X(g4.us.region, g4.us.nb_region)                              \
  X(g4.nm.energy_window_lower_limit, g4.nm.nb_energy_windows)   \
  X(g4.nm.energy_window_upper_limit, g4.nm.nb_energy_windows)   \
  X(g4.nm.nb_frame_in_phases, g4.nm.nb_phases)                  \
  X(g4.nm.phase_delay, g4.nm.nb_phases)                         \
  X(g4.nm.frame_duration, g4.nm.nb_phases)                      \
  X(g4.nm.phase_pause, g4.nm.nb_phases)                         \
  X(g4.nm.start_angle, g4.nm.nb_rotations)                      \
  X(g4.nm.scan_arc, g4.nm.nb_rotations)                         \
  X(g4.nm.angular_step, g4.nm.nb_rotations)                     \
  X(g4.nm.table_pos, g4.nm.nb_rotations)                        \
  X(g4.nm.table_height, g4.nm.nb_rotations)                     \
  X(g4.nm.nb_frame_in_rotation, g4.nm.nb_rotations)             \
  X(g4.nm.nominal_interval, g4.nm.nb_RR_intervals)              \
  X(g4.nm.frame_time, g4.nm.nb_RR_intervals)                    \
  X(g4.nm.low_RR_value, g4.nm.nb_RR_intervals)                  \
  X(g4.nm.high_RR_value, g4.nm.nb_RR_intervals)                 \
  X(g4.nm.interval_acquired, g4.nm.nb_RR_intervals)             \
  X(g4.nm.interval_rejected, g4.nm.nb_RR_intervals)             \
  X(g4.nm.time_slot_time, g4.nm.nb_time_slots)

// Arrays of owned texts with their counts.
#define KEST_IMAGE_TEXT_ARRAYS(X)                                \
  X(g4.nm.image_correction, g4.nm.nb_image_corrections)          \
  X(g4.nm.decay_correction, g4.nm.nb_decay_corrections)          \
  X(g4.nm.energy_window_name, g4.nm.nb_energy_windows)           \
  X(g4.spectro.associated_UID, g4.spectro.nb_associated_UID)

// The palette tables and their descriptor counts (0 meaning 65536).
#define KEST_IMAGE_PALETTES(X)          \
  X(g2.palette_red, g2.palette_red_nb)  \
  X(g2.palette_grn, g2.palette_grn_nb)  \
  X(g2.palette_blu, g2.palette_blu_nb)

// Code items of g4.nm: the two the copy carries, the three it leaves.
#define KEST_IMAGE_NM_CODES_CARRIED(X) \
  X(g4.nm.radiopharmaceutical)         \
  X(g4.nm.radionuclide)
#define KEST_IMAGE_NM_CODES_KEPT(X)    \
  X(g4.nm.patient_orientation)         \
  X(g4.nm.patient_orientation_modif)   \
  X(g4.nm.patient_gantry_relationship)

// Entries of a count field, negative counts as none.
template <typename Count>
constexpr unsigned long long Kest_Count(Count count) {
  return count > 0 ? static_cast<unsigned long long>(count) : 0ull;
}

// Entries of a palette table by its descriptor count.
constexpr unsigned long long Kest_Palette_Count(unsigned nb) { return nb == 0 ? 65536ull : nb; }

// Entries of an array per image of a record.
template <typename Record>
constexpr unsigned long long Kest_Per_Image(const Record& record) {
  return static_cast<unsigned long long>(record.res_z) * record.res_t;
}
