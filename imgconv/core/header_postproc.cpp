// Header post-processing of one record, in its fixed order of steps.
#include "imgconv/core/header_postproc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/held_integer.h"
#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/orientation.h"
#include "imgconv/core/rules.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Completes one record in place after its reader has filled it. Image_Header_PostProc runs the
// steps in sequence on the same record and calls a helper for the longer ones. A helper that fails
// returns false, which ends the run with 0 and leaves the record partly changed. The order
// matters: companion files settle format, offset and size before the vendor corrections test them,
// the rules run between two orientation passes, and spacings must be known before the matrix is
// built. Many steps only fill gaps, which are marked by zero, null or Kest_Unset.
constexpr char Source_Name[] = "conv_header_postproc";
// A modality is two ASCII letters packed into 16 bits, first letter in the high byte: C is 0x43
// and T is 0x54, which gives 0x4354.
constexpr uint16_t Modality_CT = 0x4354;
constexpr uint16_t Modality_NM = 0x4E4D;
constexpr uint16_t Modality_OT = 0x4F54;

// An origin of exactly zero is what the callers take as missing. w plays no part in the test.
bool Is_Origin_Zero(const Vector_4& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

// The copy is made before the old string is freed, so text may point into *field, and a failed
// strdup leaves the old value in place. *field must be null or come from malloc, because it is
// passed to free.
bool Replace_Text(char** field, const char* text, const char* var) {
  char* copy = strdup(text);
  if (copy == nullptr) {
    MEMORY_ERROR_STRDUP(var);
    return false;
  }
  std::free(*field);
  *field = copy;
  return true;
}

// -1 marks a failed stat and so stays distinct from an empty file of size 0.
int64_t Size_Of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Saturates instead of wrapping: -1 becomes 0, and 5 GiB (5368709120 bytes) becomes 0xFFFFFFFF,
// where a plain cast would give 1073741824.
uint32_t Clamp32(int64_t v) {
  if (v < 0) return 0;
  return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

void Multi_Part_Warning(Message_Owner window) {
  Error_Fct(window, Flag_Error_Warning, "    " STYLE_WARNING " Multi-part file format");
  Error_Fct(window, Flag_Error_Warning,
            "    " STYLE_BOLD " All the files should first be saved in \"native\"");
  Error_Fct(window, Flag_Error_Warning, "    " STYLE_BOLD " format, then converted to DICOM.");
}

// Step 2: the JPEG 2000 and .xil companions of a DICOM FILE header.
bool Dicom_Companions(Message_Owner window, Kest_Image* r) {
  const uint8_t variant = r->NEMA_transfert & 0xF0;
  // Only a file of at most 6144 bytes is taken for a header whose pixels lie in a companion. A
  // stream has no neighbouring files, so it never counts as small.
  const bool small_file = r->source == Image_Source_File && r->file_size <= 6144;
  if (variant == 0x20) {
    if (!small_file) {
      // Larger files and streams just lose the variant: 0x21 becomes 0x01, and the low four bits
      // stay for later use.
      r->NEMA_transfert &= 0x0F;
      return true;
    }
    if (r->name == nullptr) {
      Multi_Part_Warning(window);
      return false;
    }
    // The path is joined without a separator, so it must end in one: "/d/" and "a" give
    // "/d/a.jp2". If there is no such file, the record goes on unchanged.
    const std::string jp2 = std::string(r->path ? r->path : "") + r->name + ".jp2";
    if (Is_File(jp2.c_str())) {
      // Done first, so that a failed allocation leaves compression, offset and size still
      // describing the original file.
      if (!Replace_Text(&r->file_data, jp2.c_str(), "ima->file_data")) return false;
      r->g2.compression = 132;
      r->pixel_offset = 0;
      r->file_size = Clamp32(Size_Of(jp2));
    }
  } else if (variant == 0x60 && small_file) {
    if (r->name == nullptr) {
      Multi_Part_Warning(window);
      return false;
    }
    // The first two characters of the name give way to the prefix: IM0012 is looked for as
    // SD0012.xil, then as FD0012.xil, and the first hit wins. A shorter name gets an empty tail
    // instead of a pointer past its end.
    const char* tail = r->name + (std::strlen(r->name) >= 2 ? 2 : std::strlen(r->name));
    for (const char* prefix : {"SD", "FD"}) {
      const std::string xil = std::string(r->path ? r->path : "") + prefix + tail + ".xil";
      if (!Is_File(xil.c_str())) continue;
      if (!Replace_Text(&r->file_data, xil.c_str(), "ima->file_data")) return false;
      r->pixel_offset = 0;
      r->file_size = Clamp32(Size_Of(xil));
      r->g2.compression = 129;
      break;
    }
  }
  return true;
}

// Step 3: the 32-byte prefix of NEMA files. false after a failed read.
bool Nema_Prefix(Message_Owner window, Kest_Image* r) {
  uint8_t b[32];
  if (r->source == Image_Source_File) {
    int err = 0;
    const std::shared_ptr<Byte_Source> f =
        r->input != nullptr ? Byte_Source_Open(r->input, &err) : nullptr;
    if (f == nullptr) {
      Error_Fct(window, Level_Trace, "file:%s line:%d", Source_Name, __LINE__);
      Error_Fct(window, Level_Warning, STYLE_ERROR " Unable to open file");
      // Without an input name no open was tried and err is still 0, so ENOENT stands in for it.
      Error_Fct(window, Level_Warning, "%s", Error_Perror(r->input != nullptr ? err : ENOENT));
      Error_Fct(window, Level_Warning, "file: (%s)", r->input != nullptr ? r->input : "");
      return false;
    }
    const size_t got = f->Read_Some(0, b, sizeof(b), &err);
    if (got != sizeof(b)) {
      Error_Fct(window, Level_Trace, "file:%s line:%d", Source_Name, __LINE__);
      if (err != 0) {
        Error_Fct(window, Level_Warning, "Error reading file %s", r->input);
        Error_Fct(window, Level_Warning, "%s", Error_Perror(err));
      } else {
        Error_Fct(window, Level_Warning, "End of File while reading: (%d /vs/ %d) (%s)",
                  static_cast<int>(got), 32, r->input);
      }
      return false;
    }
  } else {
    // For a stream, input points at the data itself, so the length has to be checked before memcpy
    // takes 32 bytes from it.
    if (r->input == nullptr || r->file_size < sizeof(b)) {
      Error_Fct(window, Level_Trace, "file:%s line:%d", Source_Name, __LINE__);
      Error_Fct(window, Level_Warning, "End of File while reading: (%d /vs/ %d) (%s)",
                static_cast<int>(r->file_size), 32, "from stream");
      return false;
    }
    const int slot = File_Work_File_Open(r->file_size);
    std::memcpy(b, r->input, sizeof(b));
    // memcpy moves no file position, so the 32 bytes used are entered by hand.
    File_Work_File_Pos[slot] = 32;
  }
  uint16_t v[16];
  // The prefix is read as 16 two-byte words: v[2] comes from bytes 4 and 5, v[8] from bytes 16 and
  // 17.
  for (int i = 0; i < 16; ++i) v[i] = Get_UShort(r->NEMA_transfert & 1, b + 2 * i);
  r->g2.compression = 0;
  r->g2.pix_signed = 0;
  // A frame count of 0 would leave the record without frames.
  if (v[8] != 0 && static_cast<uint32_t>(r->res_t) * r->res_z != v[8]) {
    // The prefix wins only on a mismatch. With res_t 4 and res_z 10, a count of 40 keeps that
    // split, while 30 gives 30 times of one slice.
    r->res_t = v[8];
    r->res_z = 1;
  }
  // The word counts blocks of 1024 bytes, so 2 gives 2048. The largest word, 65535, gives
  // 67107840, which still fits in 32 bits.
  r->pixel_offset = static_cast<uint32_t>(v[2]) * 1024u;
  return true;
}

// Step 4: the image part of a two-part ISAC file. false: no base name.
bool Isac_Parts(Message_Owner window, Kest_Image* r) {
  // Cases that do not apply return true, since false would end the whole post-processing.
  if (r->file_size > 4096 || r->ext == nullptr) return true;
  const bool inf = strcasecmp(r->ext, ".INF") == 0;
  // This is a case-sensitive prefix match, so .h and .hdr pass and .H does not, while .INF is
  // accepted in any case.
  const bool h = std::strncmp(r->ext, ".h", 2) == 0;
  if (!inf && !h) return true;
  Error_Fct(window, Level_Trace_2, "--> 2 components ISAC file ");
  if (r->name == nullptr) {
    Multi_Part_Warning(window);
    return false;
  }
  const std::string part = std::string(r->path ? r->path : "") + r->name + (inf ? ".IMG" : ".i");
  if (!Is_File(part.c_str())) {
    // A missing image part does not stop the record, which keeps its own file. It is reported as
    // an error for .INF and as a warning for .h.
    if (inf)
      Error_Fct(window, Flag_Error_Error,
                "    " STYLE_ERROR " Unable to locate image part! (" STYLE_BLUE "%s" STYLE_BLACK ")", part.c_str());
    else
      Error_Fct(window, Flag_Error_Warning,
                "    " STYLE_WARNING " Unable to locate image part! (" STYLE_BLUE "%s" STYLE_BLACK ")", part.c_str());
    return true;
  }
  if (!Replace_Text(&r->file_data, part.c_str(), "ima->file_data")) return false;
  if (inf) {
    // A part smaller than its raw pixels is marked as compressed. At 256 by 256 with pix_store 16
    // the raw size is 256 * 256 * 2 = 131072 bytes, so a part of 90000 bytes sets compression to
    // 1. pix_store is still the reader's value, as Bit_Depths runs later.
    const int64_t plain = static_cast<int64_t>(r->res_x) * r->res_y * (r->g2.pix_store / 8);
    r->g2.compression = Size_Of(part) < plain ? 1 : 0;
  } else {
    r->g2.compression = 0;
  }
  // The new format counts further on: the Toshiba correction accepts Isac as well as Nema_1.
  r->format = Image_Format_Id::Isac;
  r->pixel_offset = 0;
  return true;
}

// Step 9: scout orientation of SIEMENS SPI records.
void Siemens_Scout(Kest_Image* r) {
  // Codes 1 and 2 are treated alike, and so are 3 and 4. Row 3 with column 5 gives image_type 18,
  // row 2 with column 5 gives 20, and row 1 with column 4 gives 1. Other pairs leave the record as
  // it was.
  const uint8_t h = r->g1.orient_row, v = r->g1.orient_col;
  uint32_t bits = 0;
  if ((h == 3 || h == 4) && v == 5) {
    r->image_type = 18;
    bits = SLICE_ORG_CENTER_HORIZ | SLICE_ORG_BOT;
  } else if ((h == 1 || h == 2) && v == 5) {
    r->image_type = 20;
    bits = SLICE_ORG_CENTER_HORIZ | SLICE_ORG_BOT;
  } else if ((h == 1 || h == 2) && (v == 3 || v == 4)) {
    r->image_type = 1;
    bits = SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  } else {
    return;
  }
  // The four bits under 0xF0 are cleared first, so that an earlier slice origin cannot mix with
  // the new one.
  r->flags = (r->flags & ~0xF0u) | bits;
}

// A position for a slice whose header gave none.
void Synthesise_Origin(const Kest_Image* r, Vector_4* p, const Vector_4& n) {
  // The first usable source wins, and the distance along the normal comes first: pos_d 50 with
  // normal (0, 0, 1) gives (0, 0, 50). If none is usable, p keeps the value it came with.
  if (r->g1.pos_d != 0.0f) {
    p->x = n.x * r->g1.pos_d;
    p->y = n.y * r->g1.pos_d;
    p->z = n.z * r->g1.pos_d;
  } else if (r->image_type == 1 && r->g4.table_pos < Kest_Unset && Config_Z_From_TablePos != 0) {
    // The table position sets z only, whatever the normal. A negative setting reverses its sign
    // and 0 switches this source off.
    p->z = Config_Z_From_TablePos < 0 ? -r->g4.table_pos : r->g4.table_pos;
  } else if (r->g4.slice_location < Kest_Unset) {
    p->x = n.x * r->g4.slice_location;
    p->y = n.y * r->g4.slice_location;
    p->z = n.z * r->g4.slice_location;
  }
}

// Step 13.
void Spacings(Kest_Image* r) {
  Vector_4& dim = r->g1.dim;
  Vector_4& fov = r->g1.fov;
  Vector_4& thick = r->g1.thick;
  // Only an unset target is written, so the order of the calls below is the order of preference.
  // dim is completed first, then thick from dim, then fov from thick.
  auto fill = [](float* target, float source) {
    if (*target == Kest_Unset && source != Kest_Unset) *target = source;
  };
  // A count of 0 leaves the target unset instead of dividing by it. A fov.x of 256 over a res_x of
  // 512 gives 0.5.
  auto fill_ratio = [](float* target, float source, int count) {
    if (*target == Kest_Unset && source != Kest_Unset && count != 0) *target = source / count;
  };
  fill_ratio(&dim.x, fov.x, r->res_x);
  fill_ratio(&dim.y, fov.y, r->res_y);
  fill_ratio(&dim.z, fov.z, r->res_z);
  fill_ratio(&dim.w, fov.w, r->res_t);
  fill_ratio(&dim.x, r->g4.recon_diameter, r->res_x);
  fill_ratio(&dim.y, r->g4.recon_diameter, r->res_y);
  fill(&dim.x, thick.x);
  fill(&dim.y, thick.y);
  fill(&dim.z, thick.z);
  // frame_time is scaled by 1/1000, so 500 gives 0.5. A value of 0 counts as absent and lets
  // thick.w step in.
  fill(&dim.w, r->g1.frame_time != 0.0f ? r->g1.frame_time / 1000.0f : thick.w);
  // Reversing the direction along with the spacing keeps their product, and so the matrix rows
  // built from it: -0.5 along (1, 0, 0) becomes 0.5 along (-1, 0, 0). This has to precede the copy
  // into thick, which would otherwise take the negative value.
  if ((r->g1.flip & 0x0F) == 0) {
    if (dim.x != Kest_Unset && dim.x < 0.0f) {
      dim.x = -dim.x;
      r->g1.orient_h = -r->g1.orient_h;
    }
    if (dim.y != Kest_Unset && dim.y < 0.0f) {
      dim.y = -dim.y;
      r->g1.orient_v = -r->g1.orient_v;
    }
  }
  fill(&thick.x, dim.x);
  fill(&thick.y, dim.y);
  fill(&thick.z, dim.z);
  fill(&thick.w, dim.w);
  // Without this test a count times Kest_Unset would pass for a real extent, because fill compares
  // only with Kest_Unset itself.
  if (thick.x != Kest_Unset) fill(&fov.x, r->res_x * thick.x);
  if (thick.y != Kest_Unset) fill(&fov.y, r->res_y * thick.y);
  if (thick.z != Kest_Unset) fill(&fov.z, r->res_z * thick.z);
  if (thick.w != Kest_Unset) fill(&fov.w, r->res_t * thick.w);
}

// Step 16.
void Bit_Depths(Message_Owner window, Kest_Image* r) {
  Kest_Image_G2& g = r->g2;
  // A pixel described as 24 bits with three samples is restated per sample, 8 bits each.
  if (g.pix_store == 24 && g.pix_samples == 3) {
    g.pix_store = 8;
    g.pix_size = 8;
    g.pix_high_bit = 7;
  }
  if (g.pix_store == 0 && g.pix_size == 0) {
    // In 64 bits, and without dividing by an empty image or subtracting past
    // the start of the file.
    const uint64_t voxels = static_cast<uint64_t>(r->res_x) * r->res_y * r->res_t * r->res_z;
    const uint64_t bytes = r->file_size > r->pixel_offset ? r->file_size - r->pixel_offset : 0;
    const uint64_t k = voxels != 0 ? bytes / voxels : 0;
    // Whole bytes per voxel pick the depth: 512 * 512 voxels in 524288 bytes give k = 2, so 16
    // bits. An empty image gives k = 0 and 8 bits.
    g.pix_store = k > 2 ? 32 : k == 2 ? 16 : 8;
  }
  // Rounds up to whole bytes: 12 gives (12 + 7) / 8 * 8 = 16. After this and the next line neither
  // depth is 0 and pix_store is at least pix_size, so pix_size - 1 is a valid high bit for the
  // repairs below.
  if (g.pix_store < g.pix_size) g.pix_store = static_cast<uint16_t>((g.pix_size + 7) / 8 * 8);
  if (g.pix_size == 0) g.pix_size = g.pix_store;
  if (g.pix_high_bit == 0) g.pix_high_bit = static_cast<uint8_t>(g.pix_size - 1);
  if (g.pix_high_bit >= g.pix_store) {
    Error_Fct(window, Flag_Error_Warning,
              "    " STYLE_WARNING " High bit value out or range! (" STYLE_BLUE "%d" STYLE_BLACK " /vs/" STYLE_BLUE " 0 " STYLE_BLACK
              "to" STYLE_BLUE "%d" STYLE_BLACK ")",
              g.pix_high_bit, g.pix_store - 1);
    g.pix_high_bit = static_cast<uint8_t>(g.pix_size - 1);
  }
}

// Step 18.
void Dates(Message_Owner window, Kest_Image* r) {
  // A null answer means there is nothing to report. Other answers are only warnings, so a bad date
  // does not reject the record.
  auto warn = [window](const char* label, const char* answer) {
    if (answer != nullptr)
      Error_Fct(window, Flag_Error_Warning, "    " STYLE_WARNING "%s%s", label, answer);
  };
  warn(" Study Date: ", Kest_Date_Postproc(&r->g1.study_date, 0));
  warn(" Series Date: ", Kest_Date_Postproc(&r->g1.series_date, 0));
  warn(" Aqu. Date: ", Kest_Date_Postproc(&r->g1.acquisition_date, 0));
  warn(" Image Date: ", Kest_Date_Postproc(&r->g1.image_date, 0));
  warn(" Study Time: ", Kest_Time_Postproc(&r->g1.study_time));
  warn(" Series Time: ", Kest_Time_Postproc(&r->g1.series_time));
  warn(" Aqu. Time: ", Kest_Time_Postproc(&r->g1.acquisition_time));
  warn(" Image Time: ", Kest_Time_Postproc(&r->g1.image_time));
  warn(" DoB: ", Kest_Date_Postproc(&r->g3.patient_birth_date, 1));
  warn(" Contrast start: ", Kest_Time_Postproc(&r->g4.contrast_start));
  warn(" Contrast end: ", Kest_Time_Postproc(&r->g4.contrast_stop));
  warn(" start: ", Kest_Time_Postproc(&r->g4.nm.radio_start));
  warn(" stop: ", Kest_Time_Postproc(&r->g4.nm.radio_stop));
  warn(" Capture date: ", Kest_Date_Postproc(&r->g4.sc.date, 0));
  warn(" Capture time: ", Kest_Time_Postproc(&r->g4.sc.time));
}

// A new array of `count` entries of `value`, replacing *field. false after a
// memory report.
template <typename T>
bool New_Array(T** field, size_t count, T value, const char* var) {
  // At least one entry is requested, because calloc may return null for a size of 0 and that would
  // look like lack of memory.
  T* a = static_cast<T*>(std::calloc(count != 0 ? count : 1, sizeof(T)));
  if (a == nullptr) {
    MEMORY_ERROR_REALLOC(var, count, sizeof(T));
    return false;
  }
  for (size_t i = 0; i < count; ++i) a[i] = value;
  // The old array goes only once its replacement is filled, so a failure leaves the field as it
  // was.
  std::free(*field);
  *field = a;
  return true;
}

// Step 19.
bool Nuclear(Kest_Image* r) {
  Kest_Image_NM& nm = r->g4.nm;
  const uint16_t z = r->res_z, t = r->res_t;
  // Only a record without an image type is classified here. With z = 2 and t = 3 it becomes
  // DYNAMIC with vectors of 6 entries, and with t = 1 it becomes RECON TOMO with one entry per
  // slice.
  if (nm.image_type_3 == nullptr || nm.image_type_3[0] == '\0') {
    if (t > 1) {
      if (!Replace_Text(&nm.image_type_3, "DYNAMIC", "ima->g4.nm.image_type_3")) return false;
      // Every frame of a dynamic record comes from energy window 1,
      // detector 1 and phase 1. The vectors are per frame, as the split and
      // the header copy read them (one entry per slice and time).
      const size_t frames = static_cast<size_t>(z) * t;
      if (!New_Array<uint16_t>(&nm.energy_window_vector, frames, 1, "ima->g4.nm.energy_window_vector"))
        return false;
      if (!New_Array<uint16_t>(&nm.detector_vector, frames, 1, "ima->g4.nm.detector_vector"))
        return false;
      if (!New_Array<uint16_t>(&nm.phase_vector, frames, 1, "ima->g4.nm.phase_vector")) return false;
      if (!New_Array<uint16_t>(&nm.time_slice_vector, frames, 0, "ima->g4.nm.time_slice_vector"))
        return false;
      // Time slices 1, 2, 3...: the first res_t entries number the times;
      // the vector goes on to every frame so that none is read past its end.
      for (size_t k = 0; k < frames; ++k) nm.time_slice_vector[k] = static_cast<uint16_t>(k + 1);
      // These counts are only raised, so a larger number from the header stands.
      if (nm.nb_energy_windows == 0) nm.nb_energy_windows = 1;
      if (nm.nb_detectors == 0) nm.nb_detectors = 1;
      if (nm.nb_phases < z) nm.nb_phases = z;
      if (nm.nb_time_slices < t) nm.nb_time_slices = t;
    } else {
      if (!Replace_Text(&nm.image_type_3, "RECON TOMO", "ima->g4.nm.image_type_3")) return false;
      if (!New_Array<uint16_t>(&nm.slice_vector, z, 0, "ima->g4.nm.slice_vector")) return false;
      for (uint16_t i = 0; i < z; ++i) nm.slice_vector[i] = static_cast<uint16_t>(i + 1);
      if (nm.nb_slices < z) nm.nb_slices = z;
    }
  }
  // Taken after the branch above, which may have raised nb_phases. Each array below is made only
  // if the reader supplied none.
  const uint16_t n = nm.nb_phases;
  if (n == 0) return true;
  if (nm.nb_frame_in_phases == nullptr &&
      !New_Array<uint16_t>(&nm.nb_frame_in_phases, n, t, "ima->g4.nm.nb_frame_in_phases"))
    return false;
  if (nm.frame_duration == nullptr) {
    if (!New_Array<int32_t>(&nm.frame_duration, n, 0, "ima->g4.nm.frame_duration")) return false;
    const int c = r->g1.nb_temporal_pos;
    const float* ftv = r->g1.frame_time_vector;
    if (c != 0) {
      for (uint32_t i = 0; i < n; ++i) {
        // A single time has to be handled first, because the average below divides by t - 1.
        if (t == 1) {
          nm.frame_duration[i] = Held_Integer<int32_t>(r->g1.temporal_resolution / c, 0);
        } else if (ftv != nullptr && (i + 1) * static_cast<uint32_t>(t) <= t) {
          // The frame-time vector holds res_t entries: only phases whose
          // frames lie inside it get a duration.
          const size_t first = static_cast<size_t>(i) * t;
          // The mean step between frames: 10 entries running from 0 to 9000 give 9000 / 9 = 1000.
          // Phase 1 would need 20 entries, so phases after the first keep 0.
          nm.frame_duration[i] = Held_Integer<int32_t>((ftv[first + t - 1] - ftv[first]) / (t - 1), 0);
        }
      }
    }
  }
  if (nm.phase_delay == nullptr &&
      !New_Array<int32_t>(&nm.phase_delay, n, 0, "ima->g4.nm.phase_delay"))
    return false;
  if (nm.phase_pause == nullptr &&
      !New_Array<int32_t>(&nm.phase_pause, n, 0, "ima->g4.nm.phase_pause"))
    return false;
  return true;
}

}  // namespace

int Image_Header_PostProc(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Image_Header_PostProc()");
  if (r == nullptr) return 0;
  // 1. Basic defaults.
  if (r->res_z == 0) r->res_z = 1;
  if (r->res_t == 0) r->res_t = 1;
  if (r->modality == 0) r->modality = Modality_OT;
  if (r->modality == Modality_CT && (r->g2.pix_units == nullptr || r->g2.pix_units[0] == '\0') &&
      !Replace_Text(&r->g2.pix_units, "HU", "ima->g2.pix_units"))
    return 0;
  // The identity key computed later adds up the characters of patient_ID, so padding left here
  // would change it.
  if (r->g3.patient_ID != nullptr) Str_Strip_Spaces(r->g3.patient_ID);
  // 2-4. Companion files and prefixes.
  if (r->format == Image_Format_Id::Dicom_File && !Dicom_Companions(window, r)) return 0;
  using F = Image_Format_Id;
  if (r->format == F::Nema_1 && r->header_offset == 64 && !Nema_Prefix(window, r)) return 0;
  if (Image_Format_In(r->format, {F::Nema_1, F::Nema_2, F::Dicom, F::Dicom_File}) &&
      r->source == Image_Source_File && !Isac_Parts(window, r))
    return 0;
  // 5-9. Vendor corrections.
  const uint8_t variant = r->NEMA_transfert & 0xF0;
  if (variant == 0x40) {
    Error_Fct(window, Level_Trace, "Header_PostProc: GE do not trust image byte swap");
    r->flags &= ~static_cast<uint32_t>(Image_Flag_Order_Trusted | Image_Flag_Order_Stated);
  }
  if (variant == 0x50) {
    Error_Fct(window, Level_Trace, "Header_PostProc: LIBIDO swap x and y dimensions");
    // Spacings divides extents by res_x and res_y, so the exchange has to come before it.
    const uint16_t x = r->res_x;
    r->res_x = r->res_y;
    r->res_y = x;
  }
  // Exactly one in-plane flip must be set. Mirroring one axis reverses the handedness of the three
  // axes and flipping the third restores it, so both flips or neither need no correction.
  if ((r->format == F::Nema_1 || r->format == F::Isac) && r->g4.manufacturer != nullptr &&
      std::strncmp(r->g4.manufacturer, "TOSHIB", 6) == 0 &&
      (((r->flags & Image_Flag_Flip_X) != 0) != ((r->flags & Image_Flag_Flip_Y) != 0)) &&
      r->image_type == 1) {
    Error_Fct(window, Level_Trace, "Header_PostProc: Toshiba flip the orientation axis");
    r->flags |= Image_Flag_Flip_Z;
  }
  // Bits count from 0, so the top one of 32 is 31. With 32-bit storage, a 32 left here would fail
  // the range check in Bit_Depths.
  if (r->format == F::Toshiba_Nema_Nm && r->g2.pix_high_bit == 32) {
    Error_Fct(window, Level_Report, "Header_PostProc: Toshiba 32 bit IEEE float images");
    r->g2.pix_type = Image_Data_Float;
    r->g2.pix_high_bit = 31;
  }
  if (r->format == F::Spi && r->g4.manufacturer != nullptr &&
      std::strncmp(r->g4.manufacturer, "SIEMENS", 7) == 0 && Is_Origin_Zero(r->g1.org))
    Siemens_Scout(r);
  // 10. Single images keep their per-image values in the plain fields.
  if (static_cast<uint32_t>(r->res_t) * r->res_z <= 1) {
    if (r->g1.org_vect != nullptr) r->g1.org = r->g1.org_vect[0];
    if (r->g1.dim_vect != nullptr) r->g1.thick = r->g1.dim_vect[0];
    if (r->ima_offset_vect != nullptr) r->pixel_offset = static_cast<uint32_t>(r->ima_offset_vect[0]);
    std::free(r->g1.org_vect);
    std::free(r->g1.dim_vect);
    std::free(r->ima_offset_vect);
    r->g1.org_vect = nullptr;
    r->g1.dim_vect = nullptr;
    r->ima_offset_vect = nullptr;
  }
  // 11. First orientation pass, on copies: only g1.pos_d is kept.
  {
    Vector_4 h = r->g1.orient_h, v = r->g1.orient_v, n = r->g1.normal, p = r->g1.org;
    if (Image_Orientation(window, r, &h, &v, &n) != 0) {
      if (Is_Origin_Zero(p)) Synthesise_Origin(r, &p, n);
      // The rules can already see this distance, and Synthesise_Origin prefers it in the second
      // pass if the origin is still zero.
      if (r->g1.pos_d == 0.0f) r->g1.pos_d = Image_Org_2_Pos_d(&p, &n);
    }
  }
  // 12. Conversion rules.
  const int applied = Kest_Rules_Apply(window, r);
  Error_Fct(window, Level_Trace, "%d rules where applied to this file", applied);
  if (applied == -1) return 0;
  // 13. Spacings and extents.
  Spacings(r);
  // 14. Second orientation pass, on the record's own vectors.
  const int oriented = Image_Orientation(window, r, &r->g1.orient_h, &r->g1.orient_v, &r->g1.normal);
  if (oriented == 2) r->flags &= ~0x3u;
  if (oriented != 0) {
    if (Is_Origin_Zero(r->g1.org)) Synthesise_Origin(r, &r->g1.org, r->g1.normal);
    if (r->g1.pos_d == 0.0f) r->g1.pos_d = Image_Org_2_Pos_d(&r->g1.org, &r->g1.normal);
  }
  // 15. A first index-to-patient matrix (the final one comes with the orientation).
  {
    Matrix_4x4& m = r->g1.matrix;
    m.init();
    // Each row is a direction scaled by its spacing: orient_h (1, 0, 0) with dim.x 0.5 gives (0.5,
    // 0, 0, 0) as the first row.
    const Vector_4 rows[3] = {r->g1.orient_h * r->g1.dim.x, r->g1.orient_v * r->g1.dim.y,
                              r->g1.normal * r->g1.dim.z};
    for (int i = 0; i < 3; ++i) {
      m[i][0] = rows[i].x;
      m[i][1] = rows[i].y;
      m[i][2] = rows[i].z;
      m[i][3] = 0.0;
    }
    m.translate(r->g1.org, COMBINE_POST);
    // Headers without directions have no inverse yet; that is no fault.
    Matrix_4x4 inv;
    if (m.inverse(inv) == 0) inv.init();
    r->g1.matrix_inv = inv;
  }
  // 16-17. Bit depths and the stored-pixel type.
  Bit_Depths(window, r);
  Image_Header_DataType(window, r);
  // 18. Dates and times.
  Dates(window, r);
  // 19. Nuclear medicine.
  if (r->modality == Modality_NM && !Nuclear(r)) return 0;
  // Set before the hook runs, so a record the hook refuses carries the mark too.
  r->post_processed = 1;
  // 20. The host's hook.
  if (User_Header_PostProc != nullptr) return User_Header_PostProc(window, r);
  return 1;
}
