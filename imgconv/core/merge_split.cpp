// Split and merge of records.
#include "imgconv/core/merge_split.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_access.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

// The test is an exact comparison, so 0 counts as set. A field that was merely zeroed passes as a
// real value; only fields given the Kest_Unset default are caught here.
bool Set(float v) { return v != Kest_Unset; }

// Takes the address of the record's list pointer, so removing the first element can update
// DICOM_list itself. The root is a local that must be reset before the delete uses it.
void Delete_Attribute(Message_Owner window, Kest_Image* r, uint16_t group, uint16_t element) {
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(window, &root);
  DICOM_Attribute_Delete(&root, &r->DICOM_list, group, element);
}

// Bytes of one image as the split cuts them. The element size of pix_type decides; when that is 0,
// the bits allocated and the sample count do, with 0 samples taken as 1. For example 16 bits with
// 3 samples give 6 bytes a pixel, so 512 x 512 gives 1572864. The first factor is widened so that
// the product is formed in 64 bits.
uint64_t Frame_Bytes(const Kest_Image* r) {
  int e = Kest_Image_Element_Size(r->g2.pix_type);
  if (e == 0) e = (r->g2.pix_store / 8) * (r->g2.pix_samples ? r->g2.pix_samples : 1);
  return static_cast<uint64_t>(r->res_x) * r->res_y * static_cast<uint64_t>(e);
}

// Replaces *vector (Z·T entries of the source) by a one-entry vector holding
// the source's entry k. 0 after a memory report.
int One_Entry(uint16_t** vector, const uint16_t* source, int k, int line, const char* name) {
  // A vector missing on either side is no failure: there is nothing to reduce, and the caller goes
  // on with the next one.
  if (source == nullptr || *vector == nullptr) return 1;
  // The result goes to a separate pointer because a failed realloc leaves the old block valid; the
  // record still owns it and releases it later.
  auto* one = static_cast<uint16_t*>(std::realloc(*vector, sizeof(uint16_t)));
  if (one == nullptr) {
    char var[96];
    std::snprintf(var, sizeof var, "ima_out[k]->g4.nm.%s", name);
    Error_Memory(Memory_Call::Realloc, line, "conv_image_split", var, 1, 2);
    return 0;
  }
  // The value comes from the source record's vector, not from the block just shrunk, which holds
  // only its first entry by now.
  one[0] = source[k];
  *vector = one;
  return 1;
}

// Gives a nuclear image its image and series numbers from the index vectors its acquisition type
// varies over. It reads entry 0, so it must run after One_Entry has reduced the vectors to this
// frame's value. A "TOMO" frame with angular view 7 and rotation 2 becomes image 7 of series 2. A
// missing vector or an unlisted type leaves the number as it was. image_type_3 must not be NULL.
void Numbers_From_Type(Kest_Image* n) {
  const Kest_Image_NM& nm = n->g4.nm;
  const char* type = nm.image_type_3;
  auto first = [](const uint16_t* v, int32_t* target) {
    if (v != nullptr) *target = v[0];
  };
  if (std::strcmp(type, "STATIC") == 0 || std::strcmp(type, "WHOLE BODY") == 0) {
    first(nm.detector_vector, &n->g1.image_num);
    first(nm.energy_window_vector, &n->g1.series_num);
  } else if (std::strcmp(type, "DYNAMIC") == 0) {
    first(nm.time_slice_vector, &n->g1.image_num);
    first(nm.phase_vector, &n->g1.series_num);
  } else if (std::strcmp(type, "GATED") == 0) {
    first(nm.time_slot_vector, &n->g1.image_num);
    first(nm.RR_interval_vector, &n->g1.series_num);
  } else if (std::strcmp(type, "TOMO") == 0) {
    first(nm.angular_view_vector, &n->g1.image_num);
    first(nm.rotation_vector, &n->g1.series_num);
  } else if (std::strcmp(type, "GATED TOMO") == 0) {
    first(nm.angular_view_vector, &n->g1.image_num);
    first(nm.time_slot_vector, &n->g1.series_num);
  } else if (std::strcmp(type, "RECON TOMO") == 0) {
    first(nm.slice_vector, &n->g1.image_num);
    // This type has no second index to number the series by, so all its slices go into series 1.
    n->g1.series_num = 1;
  } else if (std::strcmp(type, "RECON GATED TOMO") == 0) {
    first(nm.slice_vector, &n->g1.image_num);
    first(nm.time_slot_vector, &n->g1.series_num);
  }
}

// Builds the image-to-patient matrix with the scaled axes in its rows. With spacing (0.5, 0.5, 3),
// a row direction of (1, 0, 0) gives row 0 = (0.5, 0, 0, 0) and a normal of (0, 0, 1) gives row 2
// = (0, 0, 3, 0). It uses the record's own position, so that must be final before the call.
void Build_Matrix(Kest_Image* n) {
  const Vector_4 rows[3] = {n->g1.orient_h, n->g1.orient_v, n->g1.normal};
  const Vector_4& d = n->g1.dim;
  double scale[3] = {1.0, 1.0, 1.0};
  // The in-plane spacings count only as a pair. If either is unset, all three scales stay 1, the
  // slice spacing included, so that 1e21 never enters the matrix.
  if (Set(d.x) && Set(d.y)) {
    scale[0] = d.x;
    scale[1] = d.y;
    if (Set(d.z)) scale[2] = d.z;
  }
  Matrix_4x4 m;
  for (int i = 0; i < 3; ++i) {
    m[i][0] = rows[i].x * scale[i];
    m[i][1] = rows[i].y * scale[i];
    m[i][2] = rows[i].z * scale[i];
    m[i][3] = 0.0;
  }
  m[3][0] = m[3][1] = m[3][2] = 0.0;
  m[3][3] = 1.0;
  const Vector_4& o = n->g1.org;
  // The translation is added only when all three coordinates are known; one unset coordinate would
  // put the image at 1e21.
  if (Set(o.x) && Set(o.y) && Set(o.z)) (void)m.translate(o.x, o.y, o.z, COMBINE_POST);
  n->g1.matrix = m;
  Matrix_4x4 inv;
  // A matrix without an inverse, for instance when the normal is zero and row 2 with it, gets a
  // default-constructed one instead of whatever the failed call left in inv.
  n->g1.matrix_inv = m.inverse(inv) ? inv : Matrix_4x4();
}

// Numbers frame k and sets its image time. Without an acquisition number in the source, the
// source's image number becomes the acquisition number and the frames count from 1: image 5, k = 2
// gives acquisition 5, image 3. With one, k is added to the image number: 12 becomes 14. It reads
// the frame's org.w, so the position must be set first.
void Split_Times(const Kest_Image* src, Kest_Image* n, int k) {
  if (src->g1.acquisition_num == 0) {
    n->g1.acquisition_num = src->g1.image_num;
    n->g1.image_num = 1;
    // The dates and times are filled both ways, acquisition from image first and then image from
    // acquisition, so one known value serves for both.
    if (n->g1.acquisition_date.set == 0) n->g1.acquisition_date = n->g1.image_date;
    if (n->g1.acquisition_time.set == 0) n->g1.acquisition_time = n->g1.image_time;
    if (n->g1.image_date.set == 0) n->g1.image_date = n->g1.acquisition_date;
    if (n->g1.image_time.set == 0) n->g1.image_time = n->g1.acquisition_time;
  }
  n->g1.image_num += k;
  // The start time is taken from the source, from the most specific time that is set: image, then
  // series, then study. With none of them the clock starts at 00:00:00.
  const Kestrovane_Time* base = src->g1.image_time.set   ? &src->g1.image_time
                                : src->g1.series_time.set ? &src->g1.series_time
                                : src->g1.study_time.set  ? &src->g1.study_time
                                                          : nullptr;
  int hour = 0, minute = 0;
  float second = 0.0f;
  if (base != nullptr) Get_Kest_Time(base, &hour, &minute, &second);
  // An unset or non-finite time coordinate counts as no offset. Otherwise it is added to the
  // seconds: 10:20:30 with w = 1.5 becomes 10:20:31.5.
  const double w = Set(n->g1.org.w) && std::isfinite(n->g1.org.w) ? n->g1.org.w : 0.0;
  Make_Kest_Time(&n->g1.image_time, hour, minute, static_cast<double>(second) + w);
  (void)Kest_Time_Postproc(&n->g1.image_time);
}

// Group and element of the attributes dropped from every split record. They hold the source's
// dates, times and numbers, which Split_Times sets anew, or describe the frames as a set, such as
// (0028,0008), the number of frames; on a single image they would contradict its record.
constexpr uint16_t Split_Deleted[][2] = {
    {0x0008, 0x0022}, {0x0008, 0x0023}, {0x0008, 0x0032}, {0x0008, 0x0033}, {0x0020, 0x0012},
    {0x0020, 0x0013}, {0x0008, 0x2142}, {0x0008, 0x2143}, {0x0008, 0x2144}, {0x0018, 0x0040},
    {0x0018, 0x0072}, {0x0018, 0x1063}, {0x0018, 0x1065}, {0x0018, 0x1066}, {0x0018, 0x1242},
    {0x0018, 0x1244}, {0x0028, 0x0008}, {0x0028, 0x0009}};

}  // namespace

// Makes one record per frame in two passes: first a header copy corrected for each frame, then the
// pixels or their file offsets. `out` needs room for res_z x res_t pointers and gets no closing
// NULL. The answer is the number of records, or 0 when there is nothing to split or a step failed.
// After a failure the records made so far stay in `out` for the caller to release, and later
// entries are untouched, so the caller should clear the array first. The source loses one list
// attribute and may get its pixels loaded.
int Kest_Image_Image_Split(Message_Owner window, Kest_Image* src, Kest_Image** out) {
  if (src == nullptr || out == nullptr) return 0;
  const int Z = src->res_z, T = src->res_t;
  Error_Fct(window, Level_Trace_1, "in Kest_Image_Image_Split(%dx%d)", Z, T);
  const int frames = Z * T;
  if (frames <= 1) return 0;
  // Done on the source before the loop, so that the header copies are made from a list without
  // this attribute, and after the frame count test, so that a single image keeps it.
  Delete_Attribute(window, src, 0xFFF1, 0xFFFF);
  const bool nm = src->modality == Kest_Modality_NM;
  for (int k = 0; k < frames; ++k) {
    // The slice varies fastest, as in the per-image arrays, so k indexes those directly. With Z =
    // 5, k = 7 is slice 2 of frame 1.
    const int z = k % Z, t = k / Z;
    if (Util_Progress_PingPong != nullptr) Util_Progress_PingPong(0.1f);
    // The block must be zeroed: the header copy leaves the target's own texts and arrays in place
    // where the source has none, and these pointers have to be NULL then.
    auto* n = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
    if (n == nullptr) {
      Error_Memory(Memory_Call::Calloc, __LINE__, "conv_image_split", "ima_out[k]", 1,
                   static_cast<long long>(sizeof(Kest_Image)));
      return 0;
    }
    // Stored before the copy is tried, so that a partly copied record is already in the caller's
    // hands and can be released.
    out[k] = n;
    if (Kest_Image_Header_Copy(window, n, src) == 0) {
      Error_Fct(window, Level_Trace_1, "--> error in Kest_Image_Header_Copy()");
      return 0;
    }
    n->res_z = n->res_t = 1;
    n->g1.frame_num = static_cast<uint16_t>(k + 1);
    n->frame_index = static_cast<uint32_t>(k);
    n->slice_index = Z > 1 ? static_cast<uint32_t>(z + 1) : 0;
    n->time_index = T > 1 ? static_cast<uint32_t>(t + 1) : 0;
    // Position of the frame.
    if (src->g1.org_vect != nullptr) {
      // The per-image entry is taken whole, its time in w included; no spacing is added to it.
      n->g1.org = src->g1.org_vect[k];
    } else {
      n->g1.org = src->g1.org;
      // Without stored positions the slice is moved along the normal: origin z -20, spacing 5 and
      // normal (0, 0, 1) put slice 3 at -5. An unset spacing leaves the slices at the source's
      // position. The time moves on separately, by dim.w for each frame.
      const float D = src->g1.dim.z;
      if (Set(D)) {
        n->g1.org.x += z * D * src->g1.normal.x;
        n->g1.org.y += z * D * src->g1.normal.y;
        n->g1.org.z += z * D * src->g1.normal.z;
      }
      if (Set(src->g1.dim.w)) n->g1.org.w = src->g1.org.w + t * src->g1.dim.w;
    }
    // The frame's own copies of the per-image arrays go once its single value is stored. Kept,
    // they would still begin with the entry of frame 0 while the record now claims one image, and
    // a later split or copy would use that entry.
    std::free(n->g1.org_vect);
    n->g1.org_vect = nullptr;
    if (src->g1.dim_vect != nullptr) n->g1.thick = src->g1.dim_vect[k];
    if (src->g4.table_pos_vect != nullptr) n->g4.table_pos = src->g4.table_pos_vect[k];
    if (src->ima_offset_vect != nullptr)
      n->pixel_offset = static_cast<uint32_t>(src->ima_offset_vect[k]);
    std::free(n->g1.dim_vect);
    n->g1.dim_vect = nullptr;
    std::free(n->g4.table_pos_vect);
    n->g4.table_pos_vect = nullptr;
    std::free(n->ima_offset_vect);
    n->ima_offset_vect = nullptr;
    // Position along the normal.
    const Vector_4& nv = n->g1.normal;
    // The distance along the normal is found from the normal's largest component, which keeps the
    // division accurate: normal (0, 0.6, 0.8) with z = 40 gives 50. The last test keeps a zero
    // normal from being divided by; pos_d is then left as it was.
    const float ax = std::fabs(nv.x), ay = std::fabs(nv.y), az = std::fabs(nv.z);
    if (ax > ay && ax > az)
      n->g1.pos_d = n->g1.org.x / nv.x;
    else if (ay > ax && ay > az)
      n->g1.pos_d = n->g1.org.y / nv.y;
    else if (az > 1.8189894e-12f)
      n->g1.pos_d = n->g1.org.z / nv.z;
    // Both calls read the position of `n`, its time coordinate included, and so must follow the
    // block that sets it.
    Split_Times(src, n, k);
    Build_Matrix(n);
    if (nm) {
      Kest_Image_NM& d = n->g4.nm;
      const Kest_Image_NM& s = src->g4.nm;
      if (!One_Entry(&d.energy_window_vector, s.energy_window_vector, k, __LINE__,
                     "energy_window_vector") ||
          !One_Entry(&d.detector_vector, s.detector_vector, k, __LINE__, "detector_vector") ||
          !One_Entry(&d.phase_vector, s.phase_vector, k, __LINE__, "phase_vector") ||
          !One_Entry(&d.rotation_vector, s.rotation_vector, k, __LINE__, "rotation_vector") ||
          !One_Entry(&d.RR_interval_vector, s.RR_interval_vector, k, __LINE__,
                     "RR_interval_vector") ||
          !One_Entry(&d.time_slot_vector, s.time_slot_vector, k, __LINE__, "time_slot_vector") ||
          !One_Entry(&d.slice_vector, s.slice_vector, k, __LINE__, "slice_vector") ||
          !One_Entry(&d.angular_view_vector, s.angular_view_vector, k, __LINE__,
                     "angular_view_vector") ||
          !One_Entry(&d.time_slice_vector, s.time_slice_vector, k, __LINE__, "time_slice_vector"))
        return 0;
      // The list attributes behind the nine vectors go too: they still describe all frames of the
      // source, while each vector now has one entry.
      for (uint16_t e : {0x0010, 0x0020, 0x0030, 0x0050, 0x0060, 0x0070, 0x0080, 0x0090, 0x0100})
        Delete_Attribute(window, n, 0x0054, e);
      // Only images without a series number are renumbered. This replaces the image number
      // Split_Times gave, and it needs the one-entry vectors made just above.
      if (n->g1.series_num == 0 && s.image_type_3 != nullptr && d.image_type_3 != nullptr)
        Numbers_From_Type(n);
    }
    for (const auto& tag : Split_Deleted) Delete_Attribute(window, n, tag[0], tag[1]);
  }
  const uint64_t frame = Frame_Bytes(src);
  // With per-image offsets the loop above has set every pixel_offset. Otherwise uncompressed
  // frames are found by arithmetic: offset 1000 and frames of 131072 bytes put frame 2 at 263144.
  // Compressed frames have no such fixed place, so the whole source must be decoded here, unless
  // its pixels are already in memory.
  if (src->ima_offset_vect == nullptr) {
    if (src->g2.compression == 0) {
      for (int k = 0; k < frames; ++k)
        out[k]->pixel_offset = static_cast<uint32_t>(src->pixel_offset + k * frame);
    } else if (src->data == nullptr && Kest_Image_Image_Read(window, src) <= 0) {
      Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Unable to read image data.");
      Error_Fct(window, Flag_Error_Error, "file: " STYLE_BLUE "%s", src->file_data ? src->file_data : "");
      Error_Fct(window, Level_Trace, "ERROR: in Kest_Image_Image_Split() !");
      return 0;
    }
  }
  // Pixels in memory are always handed out as separate blocks, since each record releases its own.
  // When the source has none, the new records carry only their offsets and data stays NULL.
  if (src->data != nullptr) {
    const uint64_t plane = static_cast<uint64_t>(src->res_x) * src->res_y;
    for (int k = 0; k < frames; ++k) {
      Error_Fct(window, Level_Trace, "Split[%d] %d x %d", k, src->res_x * src->res_y,
                static_cast<int>(plane ? frame / plane : 0));
      // At least one byte is asked for, so that NULL can only mean that memory ran out.
      void* copy = std::malloc(frame ? frame : 1);
      if (copy == nullptr) {
        Error_Memory(Memory_Call::Malloc, __LINE__, "conv_image_split", "ima_out[k]->data",
                     static_cast<long long>(src->res_x) * src->res_y,
                     static_cast<long long>(frame));
        return 0;
      }
      std::memcpy(copy, static_cast<const uint8_t*>(src->data) + k * frame, frame);
      out[k]->data = copy;
    }
  }
  Error_Fct(window, Level_Trace_1, "--> created %d images", frames);
  return frames;
}

namespace {

// Frame size for the merge, from whole bytes per sample and without asking pix_type as Frame_Bytes
// does: 16 bits, 1 sample and 512 x 512 give 524288.
uint64_t Merge_Frame(const Kest_Image* r) {
  return static_cast<uint64_t>(r->g2.pix_store / 8) * r->g2.pix_samples * r->res_y * r->res_x;
}

bool Vectors_Equal(const Vector_4& a, const Vector_4& b) { return a == b; }

// Grows *vector to `count` zeroed entries; 0 after a memory report.
template <typename T>
int Resize(T** vector, uint64_t count, int line, const char* name) {
  // A zero size is handled apart because realloc's answer to it varies between C libraries and
  // could be taken for a failure.
  if (count == 0) {
    std::free(*vector);
    *vector = nullptr;
    return 1;
  }
  // Entries added by realloc hold no defined value; Merge_Index clears the whole vector before
  // filling it.
  auto* grown = static_cast<T*>(std::realloc(*vector, count * sizeof(T)));
  if (grown == nullptr) {
    char var[96];
    std::snprintf(var, sizeof var, "ima_out->g4.nm.%s", name);
    Error_Memory(Memory_Call::Realloc, line, "conv_image_merge", var,
                 static_cast<long long>(count), static_cast<long long>(sizeof(T)));
    return 0;
  }
  *vector = grown;
  return 1;
}

// One NM index vector merged input after input. `entry` maps an input's
// vector value to the output's value (tables of distinct entries) or
// answers it unchanged; a negative answer is a memory failure.
template <typename Entry_Fn>
int Merge_Index(Message_Owner window, int count, Kest_Image** in, Kest_Image* out, uint64_t N,
                uint16_t* Kest_Image_NM::*vector, const char* warning, int line, const char* name,
                Entry_Fn entry) {
  uint16_t*& target = out->g4.nm.*vector;
  // The output starts as a header copy of the first input, so a vector the first input lacks is
  // left out of the merge, even if later inputs have it.
  if (target == nullptr) return 1;
  if (!Resize(&target, N, line, name)) return 0;
  if (N == 0) return 1;
  // Clearing everything first is what gives the remaining images index 0 when the loop stops early
  // at an input without the vector.
  std::memset(target, 0, N * sizeof(uint16_t));
  uint64_t j = 0;
  for (int i = 0; i < count; ++i) {
    const uint16_t* source = in[i]->g4.nm.*vector;
    const uint64_t frames = static_cast<uint64_t>(in[i]->res_z) * in[i]->res_t;
    if (source == nullptr) {
      Error_Fct(window, Flag_Error_Warning, "    " STYLE_WARNING " %s", warning);
      return 1;  // the rest of this vector stays 0
    }
    for (uint64_t f = 0; f < frames && j < N; ++f, ++j) {
      const int v = entry(in[i], source[f]);
      if (v < 0) return 0;
      target[j] = static_cast<uint16_t>(v);
    }
  }
  return 1;
}

// One per-image array of the output (`per` entries an image) rebuilt from
// the inputs', image after image, to the N merged images: the output's
// header copy and a later split read that many. An input without the array
// gives zeroed entries. Nothing is done when the output (the first input)
// has none. 0 after a memory report.
template <typename T, typename Get>
int Merge_Per_Image(int count, Kest_Image** in, Kest_Image* out, uint64_t N, uint64_t per, Get get,
                    int line, const char* var) {
  T*& target = get(out);
  if (target == nullptr) return 1;
  // Built in a separate zeroed block, so the output keeps its old array until the new one is
  // complete and a failure leaves the record releasable.
  auto* merged = static_cast<T*>(std::calloc(N * per != 0 ? N * per : 1, sizeof(T)));
  if (merged == nullptr) {
    Error_Memory(Memory_Call::Calloc, line, "conv_image_merge", var, static_cast<long long>(N * per),
                 static_cast<long long>(sizeof(T)));
    return 0;
  }
  uint64_t j = 0;
  for (int i = 0; i < count && j < N; ++i) {
    const uint64_t frames = std::min<uint64_t>(static_cast<uint64_t>(in[i]->res_z) * in[i]->res_t, N - j);
    const T* source = get(in[i]);
    if (source != nullptr) std::memcpy(merged + j * per, source, frames * per * sizeof(T));
    // The position moves on even for an input without the array, which keeps later inputs aligned:
    // with inputs of 3, 2 and 1 images and none in the second, entries 3 and 4 are zero and the
    // third input's value lands in entry 5.
    j += frames;
  }
  std::free(target);
  target = merged;
  return 1;
}

// Adds `value` at index `count`. The count is passed by value and not changed here: several
// parallel arrays share one count, and the caller raises it when all of them have grown. On
// failure *list is unchanged and `value` still belongs to the caller.
template <typename T>
int Append(T** list, uint16_t count, T value, int line, const char* name) {
  auto* grown = static_cast<T*>(std::realloc(*list, (count + 1u) * sizeof(T)));
  if (grown == nullptr) {
    char var[96];
    std::snprintf(var, sizeof var, "ima_out->g4.nm.%s", name);
    Error_Memory(Memory_Call::Realloc, line, "conv_image_merge", var, count + 1,
                 static_cast<long long>(sizeof(T)));
    return 0;
  }
  grown[count] = value;
  *list = grown;
  return 1;
}

// An array missing on either side counts as equal, so two table entries are told apart only by
// properties both records have.
template <typename T>
bool Same_At(const T* a, uint16_t ai, const T* b, uint16_t bi) {
  return a == nullptr || b == nullptr || a[ai] == b[bi];
}

}  // namespace

// Joins the inputs into `out`, which starts as a header copy of the first and then gets new
// dimensions, positions, index vectors and pixels. `out` must be a separate record, zeroed or with
// defaults, because its arrays are replaced while the inputs are still read. The answer is the
// number of inputs, not of images; 0 means refused or failed, and `out` may then be partly filled
// and still has to be released. Inputs without pixels are loaded and stay loaded.
int Kest_Image_Image_Merge(Message_Owner window, int count, Kest_Image** in, Kest_Image* out) {
  Error_Fct(window, Level_Trace_1, "in Kest_Image_Image_Merge()");
  if (count < 2 || in == nullptr || out == nullptr) return 0;
  const Kest_Image* first = in[0];
  for (int i = 1; i < count; ++i) {
    // Inputs of another series or orientation are refused without a message. The comparison is
    // exact, so directions that differ by rounding alone do not merge.
    if (in[i]->g1.series_num != first->g1.series_num ||
        !Vectors_Equal(in[i]->g1.orient_h, first->g1.orient_h) ||
        !Vectors_Equal(in[i]->g1.orient_v, first->g1.orient_v))
      return 0;
  }
  // The pixel stage uses the first input's frame size for every input, so all sizes must agree
  // before anything is allocated.
  for (int i = 1; i < count; ++i)
    if (Merge_Frame(in[i]) != Merge_Frame(first)) {
      Error_Fct(window, Flag_Error_Warning,
                "    " STYLE_WARNING " Unable to merge images of different sizes");
      return 0;
    }
  if (Kest_Image_Header_Copy(window, out, first) == 0) {
    Error_Fct(window, Level_Trace_1, "--> error in Kest_Image_Header_Copy()");
    return 0;
  }
  uint64_t sum_z = 0, sum_t = 0, N = 0;
  for (int i = 0; i < count; ++i) {
    sum_z += in[i]->res_z;
    sum_t += in[i]->res_t;
    N += static_cast<uint64_t>(in[i]->res_z) * in[i]->res_t;
  }
  const auto n_inputs = static_cast<uint64_t>(count);
  // All inputs are single images, and the positions of the first and last decide what they form.
  // Twenty images from z = 0 to z = 95 become 20 slices; twenty at one place become 20 frames.
  // Only these two are compared, so the order of the inputs matters.
  if (sum_z == n_inputs && sum_t == n_inputs) {
    const Vector_4& a = first->g1.org;
    const Vector_4& b = in[count - 1]->g1.org;
    if (std::fabs(a.x - b.x) > 0.00001f || std::fabs(a.y - b.y) > 0.00001f ||
        std::fabs(a.z - b.z) > 0.00001f) {
      out->res_z = static_cast<uint16_t>(count);
      out->res_t = 1;
    } else {
      out->res_t = static_cast<uint16_t>(count);
      out->res_z = 1;
      out->g1.nb_temporal_pos = static_cast<int16_t>(count);
    }
  } else if (sum_z == n_inputs) {
    // Single-slice series are joined in time: three inputs of 10 frames give 30 frames.
    out->res_t = static_cast<uint16_t>(sum_t);
    out->res_z = 1;
    out->g1.nb_temporal_pos = static_cast<int16_t>(sum_t);
  } else if (sum_t == n_inputs) {
    // Single-frame volumes are stacked: two inputs of 40 slices give 80 slices.
    out->res_z = static_cast<uint16_t>(sum_z);
    out->res_t = 1;
    out->g1.nb_temporal_pos = 1;
  }
  // Positions of every merged frame.
  std::free(out->g1.org_vect);
  // Cleared at once, so that a failed allocation below does not leave a pointer to freed memory
  // for the record's release to free again.
  out->g1.org_vect = nullptr;
  if (N > 0) {
    out->g1.org_vect = static_cast<Vector_4*>(std::malloc(N * sizeof(Vector_4)));
    if (out->g1.org_vect == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, "conv_image_merge", "ima_out->g1.org_vect",
                   static_cast<long long>(N), 16);
      return 0;
    }
    uint64_t j = 0;
    for (int i = 0; i < count; ++i) {
      const Kest_Image* r = in[i];
      Vector_4 normal = r->g1.normal;
      // For a tilted gantry the slice direction is the normal turned about x by the tilt,
      // converted from degrees: 15 degrees are about 0.262 radians. It matters only for inputs
      // without stored positions.
      if (r->g4.gantry_tilt != 0.0f && Set(r->g4.gantry_tilt)) {
        Matrix_4x4 tilt;
        (void)tilt.rot_x(r->g4.gantry_tilt * 0.017453292, COMBINE_REPLACE);
        normal = normal.orient(tilt);
      }
      // Unset spacings become 0, which leaves the images at the input's own position instead of
      // moving them by multiples of 1e21.
      const float D = Set(r->g1.dim.z) ? r->g1.dim.z : 0.0f;
      const float step_t = Set(r->g1.dim.w) ? r->g1.dim.w : 0.0f;
      for (int l = 0; l < r->res_z; ++l)
        for (int m = 0; m < r->res_t; ++m, ++j) {
          if (r->g1.org_vect != nullptr) {
            out->g1.org_vect[j] = r->g1.org_vect[l + r->res_z * m];
            continue;
          }
          Vector_4 p = r->g1.org;
          p.x += normal.x * l * D;
          p.y += normal.y * l * D;
          p.z += normal.z * l * D;
          p.w = m * step_t + r->g1.org.w;
          out->g1.org_vect[j] = p;
        }
    }
  }
  // Ultrasound frame times.
  if (out->modality == Kest_Modality_US && out->res_t > 1) {
    std::free(out->g1.frame_time_vector);
    // The header copy's vector covers the first input only, so one of N entries replaces it. An
    // input without its own vector repeats its single frame_time for each of its images.
    out->g1.frame_time_vector = static_cast<float*>(std::calloc(N ? N : 1, sizeof(float)));
    if (out->g1.frame_time_vector == nullptr) {
      Error_Memory(Memory_Call::Calloc, __LINE__, "conv_image_merge",
                   "ima_out->g1.frame_time_vector", static_cast<long long>(N), 4);
      return 0;
    }
    uint64_t j = 0;
    for (int i = 0; i < count; ++i) {
      const uint64_t frames = static_cast<uint64_t>(in[i]->res_z) * in[i]->res_t;
      for (uint64_t f = 0; f < frames && j < N; ++f, ++j)
        out->g1.frame_time_vector[j] = in[i]->g1.frame_time_vector != nullptr
                                           ? in[i]->g1.frame_time_vector[f]
                                           : in[i]->g1.frame_time;
    }
  }
  // NM index vectors.
  Kest_Image_NM& o = out->g4.nm;
  auto same_value = [](const Kest_Image*, uint16_t v) { return static_cast<int>(v); };
  auto raise_count = [](uint16_t* field) {
    return [field](const Kest_Image*, uint16_t v) {
      if (v > 0 && *field < v - 1) *field = static_cast<uint16_t>(v - 1);
      return static_cast<int>(v);
    };
  };
  // Translates an input's energy window number, counted from 1, into the output's. A window with
  // the same name and limits is reused, otherwise it is appended: with 2 windows in the output, a
  // new one gets number 3. The output's table grows during the merge, so later inputs also match
  // windows added by earlier ones. Number 0 or one beyond the input's count passes unchanged; -1
  // reports a memory failure to Merge_Index.
  auto energy = [&](const Kest_Image* r, uint16_t v) -> int {
    const Kest_Image_NM& s = r->g4.nm;
    if (v == 0 || v > s.nb_energy_windows) return v;
    const uint16_t idx = static_cast<uint16_t>(v - 1);
    for (uint16_t e = 0; e < o.nb_energy_windows; ++e) {
      // A NULL name and an empty one are the same here, which fits the append below: it stores an
      // empty name as NULL.
      const bool name_ok = s.energy_window_name == nullptr || o.energy_window_name == nullptr ||
                           std::strcmp(s.energy_window_name[idx] ? s.energy_window_name[idx] : "",
                                       o.energy_window_name[e] ? o.energy_window_name[e] : "") == 0;
      if (name_ok && Same_At(s.energy_window_lower_limit, idx, o.energy_window_lower_limit, e) &&
          Same_At(s.energy_window_upper_limit, idx, o.energy_window_upper_limit, e))
        return e + 1;
    }
    const uint16_t at = o.nb_energy_windows;
    if (s.energy_window_lower_limit &&
        !Append(&o.energy_window_lower_limit, at, s.energy_window_lower_limit[idx], __LINE__,
                "energy_window_lower_limit"))
      return -1;
    if (s.energy_window_upper_limit &&
        !Append(&o.energy_window_upper_limit, at, s.energy_window_upper_limit[idx], __LINE__,
                "energy_window_upper_limit"))
      return -1;
    if (s.energy_window_name) {
      char* name = nullptr;
      if (s.energy_window_name[idx] && s.energy_window_name[idx][0]) {
        name = strdup(s.energy_window_name[idx]);
        if (name == nullptr) {
          Error_Memory(Memory_Call::Strdup, __LINE__, "conv_image_merge",
                       "ima_out->g4.nm.energy_window_name[index]", 0, 0);
          return -1;
        }
      }
      if (!Append(&o.energy_window_name, at, name, __LINE__, "energy_window_name")) {
        // The copied name has no owner until the append succeeds, so it is freed here.
        std::free(name);
        return -1;
      }
    }
    // Raised only after every append succeeded, so the lookup above and the release of the names
    // never reach an entry that was not written.
    o.nb_energy_windows = static_cast<uint16_t>(at + 1);
    return at + 1;
  };
  // Works as the energy lookup does, with a phase identified by its delay, frame duration, pause
  // and number of frames.
  auto phase = [&](const Kest_Image* r, uint16_t v) -> int {
    const Kest_Image_NM& s = r->g4.nm;
    if (v == 0 || v > s.nb_phases) return v;
    const uint16_t idx = static_cast<uint16_t>(v - 1);
    for (uint16_t e = 0; e < o.nb_phases; ++e)
      if (Same_At(s.phase_delay, idx, o.phase_delay, e) &&
          Same_At(s.frame_duration, idx, o.frame_duration, e) &&
          Same_At(s.phase_pause, idx, o.phase_pause, e) &&
          Same_At(s.nb_frame_in_phases, idx, o.nb_frame_in_phases, e))
        return e + 1;
    const uint16_t at = o.nb_phases;
    if ((s.phase_delay && !Append(&o.phase_delay, at, s.phase_delay[idx], __LINE__, "phase_delay")) ||
        (s.frame_duration &&
         !Append(&o.frame_duration, at, s.frame_duration[idx], __LINE__, "frame_duration")) ||
        (s.phase_pause && !Append(&o.phase_pause, at, s.phase_pause[idx], __LINE__, "phase_pause")) ||
        (s.nb_frame_in_phases && !Append(&o.nb_frame_in_phases, at, s.nb_frame_in_phases[idx],
                                         __LINE__, "nb_frame_in_phases")))
      return -1;
    o.nb_phases = static_cast<uint16_t>(at + 1);
    return at + 1;
  };
  auto rotation = [&](const Kest_Image* r, uint16_t v) -> int {
    const Kest_Image_NM& s = r->g4.nm;
    if (v == 0 || v > s.nb_rotations) return v;
    const uint16_t idx = static_cast<uint16_t>(v - 1);
    // A rotation is reused when start angle, angular step, table position and height and frame
    // count agree, as far as both records have them.
    for (uint16_t e = 0; e < o.nb_rotations; ++e)
      if (Same_At(s.start_angle, idx, o.start_angle, e) &&
          Same_At(s.angular_step, idx, o.angular_step, e) &&
          Same_At(s.table_pos, idx, o.table_pos, e) &&
          Same_At(s.table_height, idx, o.table_height, e) &&
          Same_At(s.nb_frame_in_rotation, idx, o.nb_frame_in_rotation, e))
        return e + 1;
    const uint16_t at = o.nb_rotations;
    if ((s.start_angle && !Append(&o.start_angle, at, s.start_angle[idx], __LINE__, "start_angle")) ||
        (s.angular_step &&
         !Append(&o.angular_step, at, s.angular_step[idx], __LINE__, "angular_step")) ||
        (s.table_pos && !Append(&o.table_pos, at, s.table_pos[idx], __LINE__, "table_pos")) ||
        (s.table_height &&
         !Append(&o.table_height, at, s.table_height[idx], __LINE__, "table_height")) ||
        (s.nb_frame_in_rotation && !Append(&o.nb_frame_in_rotation, at,
                                           s.nb_frame_in_rotation[idx], __LINE__,
                                           "nb_frame_in_rotation")))
      return -1;
    o.nb_rotations = static_cast<uint16_t>(at + 1);
    return at + 1;
  };
  using NM = Kest_Image_NM;
  // The chain stops at the first memory failure. Energy windows, phases and rotations go through
  // their lookups because their numbers point into tables that the merge may extend.
  // time_slice_vector is not among these; it is joined below as a plain per-image array.
  if (!Merge_Index(window, count, in, out, N, &NM::energy_window_vector,
                   "Not all images had energy windows", __LINE__, "energy_window_vector", energy) ||
      !Merge_Index(window, count, in, out, N, &NM::detector_vector,
                   "Not all images had detector vectors", __LINE__, "detector_vector",
                   raise_count(&o.nb_detectors)) ||
      !Merge_Index(window, count, in, out, N, &NM::phase_vector, "Not all images had phase vectors",
                   __LINE__, "phase_vector", phase) ||
      !Merge_Index(window, count, in, out, N, &NM::rotation_vector,
                   "Not all images had rotation vectors", __LINE__, "rotation_vector", rotation) ||
      !Merge_Index(window, count, in, out, N, &NM::RR_interval_vector,
                   "Not all images had RR intervals vectors", __LINE__, "RR_interval_vector",
                   raise_count(&o.nb_RR_intervals)) ||
      !Merge_Index(window, count, in, out, N, &NM::time_slot_vector,
                   "Not all images had time slot vectors", __LINE__, "time_slot_vector",
                   raise_count(&o.nb_time_slots)) ||
      !Merge_Index(window, count, in, out, N, &NM::slice_vector, "Not all images had slice vectors",
                   __LINE__, "slice_vector", raise_count(&o.nb_slices)) ||
      !Merge_Index(window, count, in, out, N, &NM::angular_view_vector,
                   "Not all images had angular view vectors", __LINE__, "angular_view_vector",
                   same_value))
    return 0;
  // The other per-image arrays follow the merged images too. The merged
  // pixels are in memory: no file offsets apply to them.
  std::free(out->ima_offset_vect);
  out->ima_offset_vect = nullptr;
  // These arrays are copied by value, without lookup or warning. The icons take 64 x 64 = 4096
  // entries an image, so the icon of merged image 2 starts at entry 8192.
  if (!Merge_Per_Image<Vector_4>(count, in, out, N, 1, [](Kest_Image* r) -> Vector_4*& { return r->g1.dim_vect; },
                                 __LINE__, "ima_out->g1.dim_vect") ||
      !Merge_Per_Image<float>(count, in, out, N, 1,
                              [](Kest_Image* r) -> float*& { return r->g4.table_pos_vect; }, __LINE__,
                              "ima_out->g4.table_pos_vect") ||
      !Merge_Per_Image<uint16_t>(count, in, out, N, 1,
                                 [](Kest_Image* r) -> uint16_t*& { return r->g4.nm.time_slice_vector; },
                                 __LINE__, "ima_out->g4.nm.time_slice_vector") ||
      !Merge_Per_Image<uint32_t>(count, in, out, N, 64 * 64,
                                 [](Kest_Image* r) -> uint32_t*& { return r->icon; }, __LINE__,
                                 "ima_out->icon"))
    return 0;
  // Pixels, input after input.
  const uint64_t frame = Merge_Frame(first);
  const uint64_t total = frame * N;
  out->data = std::malloc(total ? total : 1);
  if (out->data == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, "conv_image_merge", "ima_out->data",
                 static_cast<long long>(total), 1);
    return 0;
  }
  uint64_t at = 0;
  for (int i = 0; i < count; ++i) {
    Kest_Image* r = in[i];
    // Pixels are read only for inputs that have none in memory. The inputs go through one at a
    // time, and the first that cannot be read ends the merge.
    if (r->data == nullptr && Kest_Image_Image_Read(window, r) <= 0) {
      Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Unable to read image data.");
      Error_Fct(window, Flag_Error_Error, "file: " STYLE_BLUE "%s", r->file_data ? r->file_data : "");
      Error_Fct(window, Level_Trace, "ERROR: in Kest_Image_Image_Merge() !");
      return 0;
    }
    const uint64_t bytes = frame * r->res_z * r->res_t;
    // Guards the copy after a read: success without pixels, or dimensions that grew during the
    // read, would otherwise lead to a NULL source or a write past the block sized from N.
    if (r->data == nullptr || at + bytes > total) return 0;
    std::memcpy(static_cast<uint8_t*>(out->data) + at, r->data, bytes);
    at += bytes;
    // The merged record keeps the highest lossy ratio among its inputs, starting from the first
    // one's.
    if (r->g4.lossy_ratio > out->g4.lossy_ratio) out->g4.lossy_ratio = r->g4.lossy_ratio;
  }
  Error_Fct(window, Level_Trace_1, "--> merge %d images", count);
  return count;
}
