// Release of records and lists.
#include <cstdlib>

#include "imgconv/core/image_fields.h"
#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_record_internal.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/reader_table.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Takes the pointer by reference so the field itself ends NULL; releasing the same field again is
// then a harmless free of NULL.
template <typename T>
void Release(T*& pointer) {
  std::free(pointer);
  pointer = nullptr;
}

// The delete call works on a root as well as on the list, so a temporary one is reset for it
// first. The caller's pointer ends NULL.
void Delete_List(Message_Owner window, DICOM_List*& list) {
  if (list == nullptr) return;
  DICOM_Root root{};
  DICOM_Attribute_Sequence_Reset(window, &root);
  DICOM_Attribute_Delete(&root, &list, 0xFFFF, 0xFFFF);
  list = nullptr;
}

}  // namespace

// The count must not exceed the entries allocated; NULL entries are fine. The array arrives by
// value, so the caller clears its own pointer.
void Kest_Release_Texts(char** texts, unsigned long long count) {
  if (texts == nullptr) return;
  for (unsigned long long i = 0; i < count; ++i) std::free(texts[i]);
  std::free(texts);
}

// Each entry's nine buffers go before the array, which holds the only pointers to them used here.
// As with the texts, the caller clears its pointer afterwards.
void Kest_Release_Spectro_Data(Spectro_Data* data, unsigned long long count) {
  if (data == nullptr) return;
  for (unsigned long long n = 0; n < count; ++n) {
    Spectro_Data& entry = data[n];
    Release(entry.x);
    Release(entry.y);
    Release(entry.i);
    Release(entry.title_x);
    Release(entry.title_y);
    Release(entry.title_i);
    Release(entry.units_x);
    Release(entry.units_y);
    Release(entry.units_i);
  }
  std::free(data);
}

// What g2.storage points to depends on the reader, so the row found by the record's format
// supplies the free function. The format must therefore still be intact when this runs.
void Kest_Image_Storage_Free(Message_Owner window, Kest_Image* record) {
  if (record->g2.storage == nullptr) return;
  const Kest_Reader_Row* row = Kest_Reader_Find(record->format);
  if (row != nullptr && row->free_storage != nullptr) row->free_storage(window, record);
  // Without a free function the storage cannot be taken apart here; it is
  // left (and the pointer dropped) rather than released with the wrong shape.
  record->g2.storage = nullptr;
}

// Ends by giving up the record's own block, so the caller's pointer is dead on return. NULL is
// ignored.
void Kest_Image_Header_Free(Message_Owner window, Kest_Image* record) {
  if (record == nullptr) return;
  Error_Fct(window, Level_Trace + 3, "in Kest_Image_Free_Header()");
  Kest_Image& r = *record;

// The field lists expand through these macros: X(g1.study_ID) becomes Release(r.g1.study_ID).
// Plain arrays need no count to be freed; only arrays of texts use theirs, to reach each entry.
#define KEST_FREE_TEXT(field) Release(r.field);
#define KEST_FREE_ARRAY(field) Release(r.field);
#define KEST_FREE_COUNTED(field, count) Release(r.field);
#define KEST_FREE_TEXTS(field, count) \
  Kest_Release_Texts(r.field, Kest_Count(r.count)); \
  r.field = nullptr;
#define KEST_FREE_NAME(field) Name_Free(&r.field);
#define KEST_FREE_CODE(field) Code_Seq_Free(&r.field);

  // g1
  KEST_IMAGE_G1_TEXTS(KEST_FREE_TEXT)
  Release(r.g1.frame_time_vector);
  Date_Free(&r.g1.study_date);
  Date_Free(&r.g1.series_date);
  Date_Free(&r.g1.acquisition_date);
  Date_Free(&r.g1.image_date);
  Time_Free(&r.g1.study_time);
  Time_Free(&r.g1.series_time);
  Time_Free(&r.g1.acquisition_time);
  Time_Free(&r.g1.image_time);
  // g2
  KEST_IMAGE_G2_TEXTS(KEST_FREE_TEXT)
  KEST_IMAGE_PALETTES(KEST_FREE_COUNTED)
  Kest_Image_Storage_Free(window, record);
  // g3
  KEST_IMAGE_G3_TEXTS(KEST_FREE_TEXT)
  KEST_IMAGE_G3_NAMES(KEST_FREE_NAME)
  Date_Free(&r.g3.patient_birth_date);
  // g4
  KEST_IMAGE_G4_TEXTS(KEST_FREE_TEXT)
  KEST_IMAGE_TEXT_ARRAYS(KEST_FREE_TEXTS)
  KEST_IMAGE_NM_CODES_CARRIED(KEST_FREE_CODE)
  KEST_IMAGE_NM_CODES_KEPT(KEST_FREE_CODE)
  Kest_Release_Spectro_Data(r.g4.spectro.data, r.g4.spectro.nb_data);
  r.g4.spectro.data = nullptr;
  Time_Free(&r.g4.contrast_start);
  Time_Free(&r.g4.contrast_stop);
  Time_Free(&r.g4.nm.radio_start);
  Time_Free(&r.g4.nm.radio_stop);
  Date_Free(&r.g4.sc.date);
  Time_Free(&r.g4.sc.time);
  // arrays of every group
  KEST_IMAGE_PER_IMAGE_ARRAYS(KEST_FREE_ARRAY)
  KEST_IMAGE_COUNTED_ARRAYS(KEST_FREE_COUNTED)

#undef KEST_FREE_TEXT
#undef KEST_FREE_ARRAY
#undef KEST_FREE_COUNTED
#undef KEST_FREE_TEXTS
#undef KEST_FREE_NAME
#undef KEST_FREE_CODE

  // Top level. Folder, name and label file are owned texts whatever the
  // source: a record whose input became a library-made stream still holds
  // the names of its file.
  Release(r.path);
  Release(r.name);
  Release(r.file_TAG);
  Release(r.file_data);
  Release(r.ext);
  Release(r.ima_offset_vect);
  Release(r.DICOM_type);
  Delete_List(window, r.DICOM_list);
  Delete_List(window, r.DICOM_export);
  Code_Seq_Free(&r.kestrovane);
  // The shared owner is tested first because adopting a buffer sets the source to a stream. With
  // three records sharing one buffer the count falls 3, 2, 1 and the last release frees it. A
  // stream without a shared owner stays with the caller.
  if (r.input_shared != nullptr) {
    Kest_Shared_Input_Release(r.input_shared);
    r.input_shared = nullptr;
    r.input = nullptr;
  } else if (r.source == Image_Source_File) {
    Release(r.input);
  }
  Release(r.icon);
  Pixel_Free(r.data);
  r.data = nullptr;
  Release(r.data_TAG);

  // The host's hook runs while the record's block still exists but after the library's own fields
  // were released, so it must not expect their contents.
  if (User_Header_Free != nullptr) (void)User_Header_Free(window, record);
  r.data_bytes = 0;
  // Has to come last: nothing may touch the record after this.
  Kest_Record_Block_Give(record);
}

// The walk stops at the first NULL, so the list must have no holes: records behind one would not
// be reached. The array itself must come from malloc.
void Kest_Image_Header_Free_List(Message_Owner window, Kest_Image** list) {
  if (list == nullptr) return;
  Error_Fct(window, Level_Trace + 3, "in Kest_Image_Header_Free_List()");
  for (Kest_Image** entry = list; *entry != nullptr; ++entry) {
    Kest_Image_Header_Free(window, *entry);
    *entry = nullptr;
  }
  std::free(list);
}
