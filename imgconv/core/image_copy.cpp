// Deep copy of a record's header, and of its per-format storage.
//
// The groups are first copied whole, so that every number of them is carried
// without a list that could forget one; then every owned field is given back
// its own block: the source's duplicated, or the target's own kept. Once an
// allocation has failed nothing more is allocated, but every owned field is
// still settled, so that the partly copied target shares no block with the
// source and can be released.
#include <cstdlib>
#include <cstring>

#include "imgconv/core/image_fields.h"
#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/image_record_internal.h"
#include "imgconv/core/reader_table.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Source_Name[] = "conv_header_copy";

class Copier {
 public:
  Copier() = default;
  bool failed() const { return failed_; }
  void fail() { failed_ = true; }

  // Text rule: a present, non-empty source text replaces the target's;
  // otherwise the target keeps its own. `soft` failures are reported only.
  void text(char*& field, char* kept, const char* source, const char* var, bool soft = false) {
    field = kept;
    if (failed_ || source == nullptr || source[0] == '\0') return;
    char* copy = strdup(source);
    if (copy == nullptr) {
      Error_Memory(Memory_Call::Strdup, __LINE__, Source_Name, var, 0, 0);
      if (!soft) failed_ = true;
      return;
    }
    std::free(kept);
    field = copy;
  }

  // Array rule: a source array of `count` entries replaces the target's.
  // Without one the target keeps its own, as long as its length still is the
  // count the record now states (a kept array of another length would be read
  // and released with the wrong count).
  template <typename T>
  void array(T*& field, T* kept, unsigned long long kept_count, const T* source,
             unsigned long long count, const char* var) {
    if (!failed_ && source != nullptr && count > 0) {
      T* copy = static_cast<T*>(std::malloc(count * sizeof(T)));
      if (copy != nullptr) {
        std::memcpy(static_cast<void*>(copy), source, count * sizeof(T));
        std::free(kept);
        field = copy;
        return;
      }
      Error_Memory(Memory_Call::Malloc, __LINE__, Source_Name, var,
                   static_cast<long long>(count * sizeof(T)), 1);
      failed_ = true;
    }
    Keep(field, kept, kept_count == count);
  }

  // An array of owned texts: a new array of the source's count, every present
  // text duplicated.
  void texts(char**& field, char** kept, unsigned long long kept_count, char* const* source,
             unsigned long long count, const char* var, const char* var_item) {
    if (!failed_ && source != nullptr && count > 0) {
      auto** copy = static_cast<char**>(std::calloc(count, sizeof(char*)));
      if (copy == nullptr) {
        Error_Memory(Memory_Call::Calloc, __LINE__, Source_Name, var,
                     static_cast<long long>(count), sizeof(char*));
        failed_ = true;
      } else {
        for (unsigned long long i = 0; i < count && !failed_; ++i) {
          if (source[i] == nullptr) continue;
          copy[i] = strdup(source[i]);
          if (copy[i] == nullptr) {
            Error_Memory(Memory_Call::Strdup, __LINE__, Source_Name, var_item, 0, 0);
            failed_ = true;
          }
        }
        if (!failed_) {
          Kest_Release_Texts(kept, kept_count);
          field = copy;
          return;
        }
        Kest_Release_Texts(copy, count);
      }
    }
    if (kept_count == count) {
      field = kept;
    } else {
      Kest_Release_Texts(kept, kept_count);
      field = nullptr;
    }
  }

  // A name: the target's own texts back, then the source's copied over them.
  void name(Kestrovane_Name& field, const Kestrovane_Name& kept, const Kestrovane_Name& source) {
    field = kept;
    if (failed_) return;
    if (Name_Copy(&field, &source) == 0) failed_ = true;  // reported by dicomlib
  }

  // A code item, each text by the text rule.
  void code(Code_Seq& field, const Code_Seq& kept, const Code_Seq& source, const char* var_meaning,
            const char* var_value, const char* var_scheme, const char* var_original, bool soft) {
    text(field.code_meaning, kept.code_meaning, source.code_meaning, var_meaning, soft);
    text(field.code_value, kept.code_value, source.code_value, var_value, soft);
    text(field.coding_scheme, kept.coding_scheme, source.coding_scheme, var_scheme, soft);
    text(field.original_name, kept.original_name, source.original_name, var_original, soft);
  }

  // The spectroscopy entries: a new array of the source's count, each entry
  // with its numbers, texts and value arrays.
  void spectro(Kest_Image_Spectro& field, const Kest_Image_Spectro& kept,
               const Kest_Image_Spectro& source) {
    const unsigned long long count = source.nb_data;
    if (!failed_ && source.data != nullptr && count > 0) {
      auto* copy = static_cast<Spectro_Data*>(std::calloc(count, sizeof(Spectro_Data)));
      if (copy == nullptr) {
        Error_Memory(Memory_Call::Calloc, __LINE__, Source_Name, "target->g4.spectro.data",
                     static_cast<long long>(count), sizeof(Spectro_Data));
        failed_ = true;
      } else {
        for (unsigned long long n = 0; n < count; ++n) {
          const Spectro_Data& from = source.data[n];
          Spectro_Data& to = copy[n];
          to.kind = from.kind;
          to.nb_points = from.nb_points;
          text(to.title_x, nullptr, from.title_x, "target->g4.spectro.data[i].title_x");
          text(to.title_y, nullptr, from.title_y, "target->g4.spectro.data[i].title_y");
          text(to.title_i, nullptr, from.title_i, "target->g4.spectro.data[i].title_i");
          text(to.units_x, nullptr, from.units_x, "target->g4.spectro.data[i].units_x");
          text(to.units_y, nullptr, from.units_y, "target->g4.spectro.data[i].units_y");
          text(to.units_i, nullptr, from.units_i, "target->g4.spectro.data[i].units_i");
          array(to.x, static_cast<float*>(nullptr), 0, from.x, to.nb_points,
                "target->g4.spectro.data[i].x");
          array(to.y, static_cast<float*>(nullptr), 0, from.y, to.nb_points,
                "target->g4.spectro.data[i].y");
          array(to.i, static_cast<float*>(nullptr), 0, from.i, to.nb_points,
                "target->g4.spectro.data[i].i");
          // An entry whose arrays could not be made keeps no points.
          if (failed_ && (to.x == nullptr || to.y == nullptr || to.i == nullptr)) to.nb_points = 0;
        }
        Kest_Release_Spectro_Data(kept.data, kept.nb_data);
        field.data = copy;
        return;
      }
    }
    if (kept.nb_data == count) {
      field.data = kept.data;
    } else {
      Kest_Release_Spectro_Data(kept.data, kept.nb_data);
      field.data = nullptr;
    }
  }

 private:
  template <typename T>
  static void Keep(T*& field, T* kept, bool keep) {
    if (keep) {
      field = kept;
    } else {
      std::free(kept);
      field = nullptr;
    }
  }

  bool failed_ = false;
};

// The input: a caller's or shared stream is shared, a file name duplicated.
void Copy_Input(Copier& c, Kest_Image* target, const Kest_Image& keep, const Kest_Image* source) {
  const bool kept_owned_text = keep.input_shared == nullptr && keep.source == Image_Source_File;
  auto drop_kept = [&] {
    if (keep.input_shared != nullptr) {
      Kest_Shared_Input_Release(keep.input_shared);
    } else if (kept_owned_text) {
      std::free(keep.input);
    }
    target->input = nullptr;
    target->input_shared = nullptr;
  };
  if (source->source != Image_Source_File) {
    drop_kept();
    target->input = source->input;
    target->input_shared = Kest_Shared_Input_Retain(source->input_shared);
    return;
  }
  if (kept_owned_text) {
    c.text(target->input, keep.input, source->input, "target->input");
    return;
  }
  // The target's input was a stream it does not own as a text: now that the
  // record says "file" it may keep no such pointer.
  drop_kept();
  c.text(target->input, nullptr, source->input, "target->input");
}

}  // namespace

void* Kest_Image_Header_Copy_Compression(Message_Owner window, const Kest_Image* source) {
  if (source == nullptr || source->g2.storage == nullptr) return nullptr;
  const Kest_Reader_Row* row = Kest_Reader_Find(source->format);
  if (row == nullptr || row->copy_storage == nullptr) return nullptr;
  return row->copy_storage(window, source);
}

int Kest_Image_Header_Copy(Message_Owner window, Kest_Image* target, const Kest_Image* source) {
  Error_Fct(window, Level_Trace + 3, "in Kest_Image_Copy_Header()");
  if (target == nullptr || source == nullptr) return 0;
  if (target == source) return 1;

  // The target's storage belongs to its own format, which is about to change.
  Kest_Image_Storage_Free(window, target);
  const Kest_Image keep = *target;  // the target's own blocks
  Copier c;

  // Top-level values.
  target->image_id = source->image_id;
  target->checksum = source->checksum;
  target->NEMA_transfert = source->NEMA_transfert;
  target->header_offset = source->header_offset;
  target->source = source->source;
  target->flags = source->flags;
  target->format = source->format;
  target->modality = source->modality;
  target->image_type = source->image_type;
  target->res_x = source->res_x;
  target->res_y = source->res_y;
  target->res_z = source->res_z;
  target->res_t = source->res_t;
  target->frame_index = source->frame_index;
  target->slice_index = source->slice_index;
  target->time_index = source->time_index;
  target->data_offset = source->data_offset;
  target->ima_offset = source->ima_offset;
  target->file_size = source->file_size;
  target->pixel_offset = source->pixel_offset;
  target->post_processed = source->post_processed;
  target->format_flags = source->format_flags;

  const unsigned long long kept_images = Kest_Per_Image(keep);
  const unsigned long long images = Kest_Per_Image(*source);

  c.array(target->ima_offset_vect, keep.ima_offset_vect, kept_images, source->ima_offset_vect,
          images, "target->ima_offset_vect");
  c.text(target->path, keep.path, source->path, "target->path");
  c.text(target->name, keep.name, source->name, "target->name");
  c.text(target->ext, keep.ext, source->ext, "target->ext");
  c.text(target->file_data, keep.file_data, source->file_data, "target->file_data");
  c.text(target->file_TAG, keep.file_TAG, source->file_TAG, "target->file_TAG");
  Copy_Input(c, target, keep, source);

  c.text(target->DICOM_type, keep.DICOM_type, source->DICOM_type, "target->DICOM_type");
  if (!c.failed() && source->DICOM_list != nullptr) {
    DICOM_Root root{};
    DICOM_Attribute_Sequence_Reset(window, &root);
    if (DICOM_Attribute_Copy(&root, &target->DICOM_list, source->DICOM_list) == 0) c.fail();
  }
  c.code(target->kestrovane, keep.kestrovane, source->kestrovane, "target->code_meaning",
         "target->code_value", "target->coding_scheme", "target->original_name", true);
  c.array(target->icon, keep.icon, kept_images * 64 * 64, source->icon, images * 64 * 64,
          "target->icon");

  // The groups whole, then what the copy does not carry put back.
  target->g1 = source->g1;
  target->g2 = source->g2;
  target->g3 = source->g3;
  target->g4 = source->g4;
  target->g2.storage = nullptr;
  target->g3.patient_size = keep.g3.patient_size;
  target->g3.heart_rate = keep.g3.heart_rate;
  target->g4.mr.sampling = keep.g4.mr.sampling;
  target->g4.mr.image_kind = keep.g4.mr.image_kind;
  target->g4.spectro.dwell_time = keep.g4.spectro.dwell_time;

#define KEST_COPY_TEXT(field) c.text(target->field, keep.field, source->field, "target->" #field);
#define KEST_COPY_PER_IMAGE(field) \
  c.array(target->field, keep.field, kept_images, source->field, images, "target->" #field);
#define KEST_COPY_COUNTED(field, count)                                                     \
  c.array(target->field, keep.field, Kest_Count(keep.count), source->field,                \
          Kest_Count(source->count), "target->" #field);
#define KEST_COPY_PALETTE(field, count)                                                     \
  c.array(target->field, keep.field, Kest_Palette_Count(keep.count), source->field,        \
          Kest_Palette_Count(source->count), "target->" #field);
#define KEST_COPY_TEXTS(field, count)                                                       \
  c.texts(target->field, keep.field, Kest_Count(keep.count), source->field,                \
          Kest_Count(source->count), "target->" #field, "target->" #field "[i]");
#define KEST_COPY_NAME(field) c.name(target->field, keep.field, source->field);
#define KEST_COPY_CODE(field)                                                               \
  c.code(target->field, keep.field, source->field, "target->" #field ".code_meaning",      \
         "target->" #field ".code_value", "target->" #field ".coding_scheme",              \
         "target->" #field ".original_name", false);
#define KEST_KEEP_CODE(field) target->field = keep.field;

  // g1
  KEST_IMAGE_G1_TEXTS(KEST_COPY_TEXT)
  c.array(target->g1.frame_time_vector, keep.g1.frame_time_vector,
          static_cast<unsigned long long>(keep.res_t), source->g1.frame_time_vector,
          static_cast<unsigned long long>(source->res_t), "target->g1.frame_time_vector");
  // g2
  KEST_IMAGE_G2_TEXTS(KEST_COPY_TEXT)
  KEST_IMAGE_PALETTES(KEST_COPY_PALETTE)
  // g3
  KEST_IMAGE_G3_TEXTS(KEST_COPY_TEXT)
  KEST_IMAGE_G3_NAMES(KEST_COPY_NAME)
  // g4
  KEST_IMAGE_G4_TEXTS(KEST_COPY_TEXT)
  KEST_IMAGE_NM_CODES_CARRIED(KEST_COPY_CODE)
  KEST_IMAGE_NM_CODES_KEPT(KEST_KEEP_CODE)
  KEST_IMAGE_TEXT_ARRAYS(KEST_COPY_TEXTS)
  c.spectro(target->g4.spectro, keep.g4.spectro, source->g4.spectro);
  // arrays of every group
  KEST_IMAGE_PER_IMAGE_ARRAYS(KEST_COPY_PER_IMAGE)
  KEST_IMAGE_COUNTED_ARRAYS(KEST_COPY_COUNTED)

#undef KEST_COPY_TEXT
#undef KEST_COPY_PER_IMAGE
#undef KEST_COPY_COUNTED
#undef KEST_COPY_PALETTE
#undef KEST_COPY_TEXTS
#undef KEST_COPY_NAME
#undef KEST_COPY_CODE
#undef KEST_KEEP_CODE

  if (c.failed()) return 0;
  target->g2.storage = Kest_Image_Header_Copy_Compression(window, source);

  if (User_Header_Copy != nullptr) return User_Header_Copy(window, target, source);
  target->data_bytes = source->data_bytes;
  return 1;
}
