// Image read pipeline and range measurement.
#include "imgconv/core/image_read.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/pixel_access.h"
#include "imgconv/core/pixel_coherence.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/core/read_texts.h"
#include "imgconv/core/reader_table.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/strings.h"
#include "support/utilcore/util_hooks.h"

namespace {

// Upper bound in bytes (1 MiB) for one file read, so that Read_Source can signal progress between
// pieces of a large volume.
constexpr uint64_t Read_Piece = 1048576;

// Both hooks are optional, hence the null tests. Read_Steps calls this after each finished stage,
// while Ping is for signs of life inside a stage and leaves the step count alone.
void Progress_Step() {
  if (Util_Progress_Inc != nullptr) Util_Progress_Inc(1);
  if (Util_Progress_PingPong != nullptr) Util_Progress_PingPong(1.0f);
}

void Ping() {
  if (Util_Progress_PingPong != nullptr) Util_Progress_PingPong(1.0f);
}

bool Has_Text(const char* s) { return s != nullptr && s[0] != '\0'; }

void Format_File_Lines(Message_Owner window, const Kest_Image* r) {
  Error_Fct(window, Flag_Error_Error, read_text::Format_Line, Kest_Image_Get_Str_Format(r->format));
  if (Has_Text(r->name)) Error_Fct(window, Flag_Error_Error, read_text::File_Line, r->name);
}

void Unsupported(Message_Owner window, const Kest_Image* r, bool contact) {
  Error_Fct(window, Flag_Error_Error, read_text::Unsupported_Image);
  if (contact) Error_Fct(window, Flag_Error_Error, "Please contact Kestrovane for more help.");
  Format_File_Lines(window, r);
}

// The bits 0x10 and 0x20 mark floating types, and 0x80 marks three- and four-sample types, which
// are excluded. Type 25 (0x19) and type 32 (0x20) pass, while 0x82 does not.
bool Is_Float_Kind(uint8_t type) { return (type & 0x30) != 0 && (type & 0x80) == 0; }

bool Manufacturer_Has(const Kest_Image* r, const char* text) {
  return r->g4.manufacturer != nullptr && std::strstr(r->g4.manufacturer, text) != nullptr;
}

// Source of the pixel bytes: an open file or a stream block.
struct Source {
  // Set for a file and null for a stream block; Seek_Source and Read_Source choose their path by
  // this pointer alone.
  std::shared_ptr<Byte_Source> file;
  const uint8_t* block = nullptr;
  // Size counted from the start of the source, not what is left after the current position.
  uint64_t available = 0;
  uint64_t at = 0;
  // Index into File_Work_File_Pos for a stream block; it stays -1 for a file, where nothing may
  // index with it.
  int slot = -1;
};

void Report_Open_Failure(Message_Owner window, const Kest_Image* r, int err) {
  Error_Fct(window, Level_Trace, "file:%s line:%d", __FILE__, __LINE__);
  Error_Fct(window, Level_Warning, "    " STYLE_ERROR " Unable to open file");
  Error_Fct(window, Level_Warning, "%s", Error_Perror(err));
  Error_Fct(window, Level_Warning, "file: (%s)", r->file_data ? r->file_data : "");
}

// On success src has its size and either an open file or a block with a position slot. On failure
// the reason has been reported and the caller only has to return.
bool Open_Source(Message_Owner window, const Kest_Image* r, Source* src) {
  if (r->source == Image_Source_File) {
    const char* name = r->file_data;
    if (!Has_Text(name)) {
      // An empty name is reported as a missing file without trying to open it.
      Report_Open_Failure(window, r, ENOENT);
      return false;
    }
    int err = 0;
    src->file = Byte_Source_Open(name, &err);
    if (src->file == nullptr) {
      Report_Open_Failure(window, r, err);
      return false;
    }
    // The header read measured the record's own file; a companion file is
    // measured here.
    const bool own = r->input != nullptr && std::strcmp(r->input, name) == 0;
    src->available = own ? r->file_size : src->file->size();
    return true;
  }
  if (r->input == nullptr) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " No stream to read the pixels from");
    return false;
  }
  // For a stream record, input is the address of the bytes and not a name, and file_size is their
  // length. The block is borrowed: it must outlive the read and is not freed here.
  src->block = reinterpret_cast<const uint8_t*>(r->input);
  src->available = r->file_size;
  src->slot = File_Work_File_Open(r->file_size);
  return true;
}

// Only notes the position and checks no range, so callers must have compared the offset with the
// size of the source first. A file read starts from src->at, whereas a block read uses the offset
// handed to Read_Source.
bool Seek_Source(Message_Owner, const Kest_Image*, Source* src, uint64_t offset) {
  src->at = offset;
  if (src->file == nullptr) File_Work_File_Pos[src->slot] = static_cast<int32_t>(offset);
  return true;
}

// Reads `count` bytes at the current position; the caller has checked the
// source holds them, but a file may still shrink or fail under us.
bool Read_Source(Message_Owner window, const Kest_Image* r, Source* src, uint8_t* out,
                 uint64_t count,
                 uint64_t offset) {
  const char* shown = r->input != nullptr && r->source == Image_Source_File ? r->input : "";
  if (src->file == nullptr) {
    // Written with a subtraction because offset + count could wrap in 64 bits; the first test
    // keeps the subtraction from going below zero. With 100 bytes available, offset 90 and count
    // 20, only 10 are left and the read is refused.
    if (offset > src->available || count > src->available - offset) {
      Error_Fct(window, Level_Warning, "    " STYLE_ERROR " End of File while reading: (%llu /vs/ %llu) (%s)",
                static_cast<unsigned long long>(src->available > offset ? src->available - offset : 0),
                static_cast<unsigned long long>(count), "from stream");
      return false;
    }
    std::memcpy(out, src->block + offset, count);
    File_Work_File_Pos[src->slot] = static_cast<int32_t>(offset + count);
    return true;
  }
  uint64_t done = 0;
  // A read of 2.5 MiB takes three rounds: 1 MiB, 1 MiB and the remaining half.
  while (done < count) {
    Ping();
    const uint64_t piece = count - done < Read_Piece ? count - done : Read_Piece;
    int err = 0;
    const size_t got = src->file->Read_Some(src->at + done, out + done, piece, &err);
    done += got;
    // A short piece ends the read without a retry. A set err means the read itself failed,
    // otherwise the file ended early; done already includes the partial piece, so the message
    // shows how far the read got.
    if (got < piece) {
      if (err != 0) {
        Error_Fct(window, Level_Trace, "file:%s line:%d", __FILE__, __LINE__);
        Error_Fct(window, Level_Warning, "    " STYLE_ERROR " Error reading file %s", shown);
        Error_Fct(window, Level_Warning, "%s", Error_Perror(err));
      } else {
        Error_Fct(window, Level_Warning,
                  "    " STYLE_ERROR " End of File while reading: (%llu /vs/ %llu) (%s)",
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(count),
                  shown);
      }
      return false;
    }
  }
  // The position moves on only after the full count was read; a failed read leaves it where it
  // was.
  src->at += done;
  return true;
}

// The first count is signed because callers pass size minus offset: an offset beyond the end then
// prints as a negative number instead of a huge one.
void Short_Source(Message_Owner window, int64_t have, uint64_t need) {
  Error_Fct(window, Flag_Error_Error,
            "    " STYLE_ERROR " End of File while reading: (%lld /vs/ %llu)",
            static_cast<long long>(have), static_cast<unsigned long long>(need));
}

}  // namespace

// Works in a fixed order: check the size, open the source, check every offset, allocate, read,
// reformat, and check the type against the bytes held. r->data is assigned only at the very end,
// so a failure on the way leaves it as it was.
int Image_Read_Generic(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Image_Read_Generic()");
  if (r == nullptr) return 0;
  const uint64_t frames = static_cast<uint64_t>(r->res_z) * r->res_t;
  // The size is checked in 64 bits against the source before any allocation:
  // a header may claim dimensions whose product wraps or exceeds the file.
  const uint64_t N = Kest_Image_Raw_Size(r);
  // Refusing zero frames here also protects the division by frames further down.
  if (N == 0 || frames == 0) {
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_ERROR " Invalid image size (x:" STYLE_BLUE "%u" STYLE_BLACK ",y:" STYLE_BLUE "%u" STYLE_BLACK ",z:" STYLE_BLUE "%u" STYLE_BLACK ",t:" STYLE_BLUE "%u" STYLE_BLACK " bits:" STYLE_BLUE "%u" STYLE_BLACK ")",
              r->res_x, r->res_y, r->res_z, r->res_t, r->g2.pix_store);
    return 0;
  }
  Source src;
  if (!Open_Source(window, r, &src)) return 0;
  const bool per_frame = r->ima_offset_vect != nullptr;
  // Per-frame offsets place every frame on its own: the frame gaps do not
  // enter what is read.
  const uint64_t gap = static_cast<uint64_t>(r->ima_offset > 0 ? r->ima_offset : 0);
  // N counts one gap per frame, so the gap is taken off to get the pixels alone. For two frames of
  // 512 x 512 at 16 bits with a gap of 16, N is 1048608, half of it is 524304, and frame_bytes is
  // 524288.
  const uint64_t frame_bytes = N / frames - gap;
  const uint64_t total = per_frame ? frame_bytes * frames : N;
  if (!per_frame) {
    Error_Fct(window, Level_Trace, "--> reading %dx%dx%dx%d x %d bytes at offset %08X from %s", r->res_x,
              r->res_y, r->res_z, r->res_t, r->g2.pix_store / 8, r->pixel_offset,
              r->file_data ? r->file_data : "");
    // An offset beyond the end is caught first, so the unsigned subtraction after it cannot wrap
    // to a huge size that would pass.
    if (src.available < r->pixel_offset || src.available - r->pixel_offset < total) {
      Short_Source(window, static_cast<int64_t>(src.available) - r->pixel_offset, total);
      return 0;
    }
  } else {
    // Every frame is checked before anything is read. Each offset is judged by itself, so the
    // frames may lie in the source in any order.
    for (uint64_t i = 0; i < frames; ++i) {
      const int64_t off = r->ima_offset_vect[i];
      if (off < 0 || static_cast<uint64_t>(off) > src.available ||
          src.available - static_cast<uint64_t>(off) < frame_bytes) {
        Short_Source(window, static_cast<int64_t>(src.available) - off, frame_bytes);
        return 0;
      }
    }
  }
  // Matters where size_t is narrower than 64 bits: malloc would get a truncated size and the read
  // would run past the block.
  if (total > SIZE_MAX) {
    Short_Source(window, static_cast<int64_t>(src.available), total);
    return 0;
  }
  auto* buffer = static_cast<uint8_t*>(std::malloc(total));
  if (buffer == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, "conv_image_read", "buffer",
                 static_cast<long long>(total), 1);
    return 0;
  }
  if (!per_frame) {
    if (!Seek_Source(window, r, &src, r->pixel_offset) ||
        !Read_Source(window, r, &src, buffer, total, r->pixel_offset)) {
      std::free(buffer);
      return 0;
    }
  } else {
    // Frames are packed back to back in the buffer: frame i lands at i * frame_bytes wherever it
    // lies in the source.
    for (uint64_t i = 0; i < frames; ++i) {
      Ping();
      const auto off = static_cast<uint64_t>(r->ima_offset_vect[i]);
      Error_Fct(window, Level_Trace, "--> reading frame[%llu] %dx%d x %d bytes at offset %08llX from %s",
                static_cast<unsigned long long>(i), r->res_x, r->res_y, r->g2.pix_store / 8,
                static_cast<unsigned long long>(off), r->file_data ? r->file_data : "");
      if (!Seek_Source(window, r, &src, off) ||
          !Read_Source(window, r, &src, buffer + i * frame_bytes, frame_bytes, off)) {
        std::free(buffer);
        return 0;
      }
    }
  }
  // All bytes are in memory now, so the file is let go before the conversion.
  src.file.reset();
  const int32_t saved_gap = r->ima_offset;
  // The buffer holds no gaps when frames were read by their own offsets, so the reformat step must
  // not skip any. The saved value is put back before the result is tested, so the record gets it
  // back on failure too.
  if (per_frame) r->ima_offset = 0;
  void* out = Kest_Image_Image_Reformat_Sized(window, r, buffer, total);
  r->ima_offset = saved_gap;
  if (out == nullptr) return 0;
  // Pixel access trusts g2.pix_type: a type wider than what was read would
  // reach past the buffer.
  const uint64_t voxels = frames * r->res_x * r->res_y;
  // One or two samples count as one, which gives the smaller and therefore stricter size to check
  // against.
  const uint64_t samples = r->g2.pix_samples > 2 ? r->g2.pix_samples : 1;
  // A 512 x 512 frame stored in 16 bits holds 524288 bytes; a type with 4-byte elements would need
  // 1048576 and is refused below. The values come from g2 after the reformat step, so they reflect
  // what that step left in the record.
  const uint64_t held = voxels * samples * (r->g2.pix_store / 8);
  const int element = Kest_Image_Element_Size(r->g2.pix_type);
  if ((r->g2.pix_type & 0x10) == 0 && static_cast<uint64_t>(element) * voxels > held) {
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_ERROR " Pixel type " STYLE_BLUE "%d" STYLE_BLACK " does not fit " STYLE_BLUE "%d" STYLE_BLACK " bits allocated",
              r->g2.pix_type, r->g2.pix_store);
    Pixel_Free(out);
    return 0;
  }
  r->data = out;
  return 1;
}

// Decides by format whether a compressed record may go on to a reader, and adjusts the record
// where a format needs it. Compression 0 and 255 skip the switch, and Read_Steps sends those same
// two values to the raw reader.
int Image_Image_PreProc(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Image_Image_PreProc()");
  int result = 1;
  const uint8_t c = r->g2.compression;
  if (c != 0 && c != 255) {
    using F = Image_Format_Id;
    const Image_Format_Id f = r->format;
    // Reports the reason and yields 0, so that a case can return its result directly.
    auto refuse = [&](const char* text) {
      Error_Fct(window, Flag_Error_Error, read_text::No_Compression_For, text);
      if (Has_Text(r->name)) Error_Fct(window, Flag_Error_Error, read_text::No_Compression_File, r->name, c);
      return 0;
    };
    switch (f) {
      case F::Atl_I: case F::Bruker: case F::Ge_Signa_5: case F::Ge_Pace: case F::Ge_Sytec:
      case F::Ge_Ct_9800: case F::Lead_Optical: case F::Sienet: case F::Sienet_Swapped:
      case F::Somatom_Dr: case F::Somatom_Dr_2560: case F::Spi: case F::Spi_Compressed:
      case F::Spi_Lempel_Ziv: case F::Elscint_Rice: case F::Philips_Hdl1: case F::Hitachi_Mpr: case F::Philips_Mrh1:
      case F::Philips_Pmsct: case F::Shimadzu_Sct: case F::Sirona_Cbct: case F::Morita_Cbct:
      case F::Picker_Iq_Pq: case F::Pqct: case F::Pegasus: case F::Varian: case F::Camtronics_Xa:
      case F::Optimed_Xa: case F::Gif: case F::Jpeg: case F::Jpeg_2000_File:
      case F::Jpeg_2000_Stream: case F::Bmp: case F::Png: case F::Tiff_General:
      case F::Tiff_Uncompressed:
      // Readers with a pre-processing of their own (ELSCINT, TIFF) run it inside
      // their image reader; the core accepts them.
      case F::Elscint: case F::Deff: case F::Dsr: case F::Siemens_Us: case F::Tiff:
        break;
      case F::Nema_1: case F::Nema_2: case F::Dicom: case F::Nema_Compressed: case F::Dicom_File:
      case F::Isac: case F::Papyrus_3_0: case F::Papyrus_3_1:
        // The mask drops the top bit, so compression 1 and 0x81 both match.
        if (Manufacturer_Has(r, "ALOKA") && (c & 0x7F) == 1) r->g2.pix_config = 0;
        break;
      case F::Fuji_Dicom: {
        char name[4096];
        // The pixels are in a companion file named after the record. No separator is added, so
        // path must bring its own: "/a/" and "b" give "/a/b.std".
        std::snprintf(name, sizeof name, "%s%s.std", r->path ? r->path : "",
                      r->name ? r->name : "");
        // The copy is made before the old name is freed, so running out of memory leaves the
        // record with its valid file_data.
        char* dup = strdup(name);
        if (dup == nullptr) {
          Error_Memory(Memory_Call::Strdup, __LINE__, "conv_image_preproc", "ima->file_data", 0, 0);
          return 0;
        }
        std::free(r->file_data);
        r->file_data = dup;
        r->pixel_offset = 0;
        // This value is neither 0 nor 255, so Read_Steps goes on to the format's reader and not to
        // the raw one.
        r->g2.compression = 0x81;
        struct stat st {};
        // file_size has 32 bits. A file that cannot be measured or is larger than that gets size
        // 0, and preprocessing still goes on.
        r->file_size = ::stat(dup, &st) == 0 && st.st_size <= UINT32_MAX
                           ? static_cast<uint32_t>(st.st_size)
                           : 0;
        char bytes[64];
        Error_Fct(window, Flag_Error_Report, "*** Image: %s (%s)", dup,
                  Int_2_Byte(r->file_size, bytes));
        break;
      }
      case F::Igb: return refuse("No compression supported for IGB images!");
      case F::Ge_Signa_3: return refuse("No compression supported for SIGNA_3 images!");
      case F::Numaris_1: case F::Numaris_2: case F::Somatom_Plus: case F::Somatom_Plus_4:
      case F::Somatom_Ar: case F::Siemens_Vision:
        return refuse(read_text::No_Compression_Siemens);
      case F::Interfile_3_3: return refuse("No compression supported for Interfile images!");
      case F::Kretz:
        Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " No compression supported!");
        Error_Fct(window, Flag_Error_Error, "Format: " STYLE_BLUE "%s", "Kretzfile");
        if (Has_Text(r->name)) Error_Fct(window, Flag_Error_Error, "File: " STYLE_BLUE "%s", r->name);
        Error_Fct(window, Flag_Error_Error, "Compression: " STYLE_BLUE "%s", c == 1 ? "Lossy" : "Lossless");
        return 0;
      // A format not listed above is refused as soon as it is compressed, so a new format with a
      // compressed reader has to be added to the accepting cases.
      default:
        Error_Fct(window, Flag_Error_Error, read_text::No_Compression_For, read_text::No_Compression_This_Type);
        Format_File_Lines(window, r);
        return 0;
    }
  }
  // The hook also runs for uncompressed records, but not after a refusal. Its result replaces the
  // one from here, and 0 stops the read.
  if (User_Image_PreProc != nullptr) return User_Image_PreProc(window, r);
  return result;
}

int Image_Image_Float_Range(Message_Owner window, Kest_Image* r, const void* pixels) {
  Error_Fct(window, Level_Trace_2, "in Image_Image_Float_Range()");
  const uint8_t type = r->g2.pix_type;
  // Integer types need no mapping and count as success.
  if ((type & 0x30) == 0) return 1;
  // A nonzero scale means that the mapping is already settled: the pixels are not measured again,
  // and only slope, intercept and sign are derived from it.
  if (r->g2.float_scale == 0.0f) {
    // A minimum and maximum of both 0 stand for "not measured"; any other range in the record is
    // used as it is. Without pixels the range stays 0 to 0 and the scale becomes 1.
    if (r->g2.float_min == 0.0f && r->g2.float_max == 0.0f && pixels != nullptr) {
      const uint64_t n = static_cast<uint64_t>(r->res_x) * r->res_y * r->res_z * r->res_t;
      const auto* p = static_cast<const uint8_t*>(pixels);
      const int order = r->g2.pix_swap;
      float lo = 1e10f, hi = -1e10f;
      for (uint64_t i = 0; i < n; ++i) {
        float v;
        switch (type) {
          case 25: v = Get_Float(order, p + 4 * i); break;
          case 26: v = Get_Float2(order, p + 4 * i); break;
          case 28: v = Get_FloatVAX(order, p + 4 * i); break;
          case 32: v = static_cast<float>(Get_Double(order, p + 8 * i)); break;
          // A type without a getter here gives NaN for each voxel, which is skipped below, so the
          // range ends as 0 to 0.
          default: v = NAN; break;
        }
        if (std::isnan(v)) continue;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
      if (hi < lo) lo = hi = 0.0f;  // nothing measurable
      r->g2.float_min = lo;
      r->g2.float_max = hi;
    }
    // The minimum maps to 0 and the maximum to Config_MR_Max_UShort. For values from -1 to 3 the
    // offset is -1, the span 4 and the scale Config_MR_Max_UShort / 4.
    r->g2.float_offset = r->g2.float_min;
    const float span = r->g2.float_max - r->g2.float_min;
    // A flat image has no span to stretch: unit scale keeps every voxel at 0
    // and the slope finite.
    r->g2.float_scale = span > 0.0f && std::isfinite(span)
                            ? static_cast<float>(Config_MR_Max_UShort) / span
                            : 1.0f;
    // A tiny span such as 1e-40 is above zero, yet the quotient overflows to infinity. Unit scale
    // then keeps the reciprocal taken for the slope usable.
    if (!std::isfinite(r->g2.float_scale) || r->g2.float_scale == 0.0f) r->g2.float_scale = 1.0f;
  }
  r->g2.rescale_intercept = r->g2.float_offset * r->g2.rescale_slope;
  r->g2.rescale_slope = 1.0f / r->g2.float_scale;
  // The mapped values start at 0, so they are unsigned whatever the sign of the floats.
  r->g2.pix_signed = 0;
  Error_Fct(window, Level_Trace, "min: %f  max: %f", r->g2.float_min, r->g2.float_max);
  Error_Fct(window, Level_Trace, "scale: %g  offset: %g", r->g2.float_scale, r->g2.float_offset);
  return 1;
}

namespace {

// The range of the values other than the fill value, row by row: the types
// the typed pass does not cover.
void Min_Max_By_Rows(const Kest_Image* r, int32_t* lo_out, int32_t* hi_out, uint64_t* valid_out) {
  int32_t lo = 0, hi = 0;
  uint64_t valid = 0;
  // Holds at least one element, so that data() points to real storage even for a width of 0.
  std::vector<int32_t> row(r->res_x > 0 ? r->res_x : 1);
  for (int t = 0; t < r->res_t; ++t)
    for (int z = 0; z < r->res_z; ++z) {
      Ping();
      for (int y = 0; y < r->res_y; ++y) {
        // A row that cannot be fetched is passed over and adds nothing to the range or the count.
        if (!Kest_Image_Pixel_Get_Row_Int(r, static_cast<int16_t>(y), static_cast<int16_t>(z),
                                          static_cast<int16_t>(t), row.data()))
          continue;
        for (int x = 0; x < r->res_x; ++x) {
          const int32_t v = row[x];
          if (v == r->g2.pix_fill) continue;
          // The first counted value sets both ends, so no artificial start value can leak into the
          // range. With fill -1, the row 5, -1, 3, 9 gives 3 to 9 with a count of 3. If nothing is
          // counted both ends stay 0, and the caller must look at the count.
          if (valid++ == 0) {
            lo = hi = v;
          } else if (v < lo) {
            lo = v;
          } else if (v > hi) {
            hi = v;
          }
        }
      }
    }
  *lo_out = lo, *hi_out = hi, *valid_out = valid;
}

// The sum of the last typed pass over a record's pixels on this thread while
// its pixel read runs, with what shaped the values then: the checksum at the
// end of the read takes it instead of a second pass over the whole volume
// when the record still has the same pixels, laid out the same way. Every
// step in between that rewrites pixels measures them again (which renews
// the memo), replaces the buffer, or forgets the memo.
struct Totals_Memo {
  // Null marks an empty memo, which Holds never accepts.
  const Kest_Image* record = nullptr;
  // The range and count too: the reader measured the pixels as they landed,
  // and the range measurement takes them instead of a pass of its own.
  bool range = false;
  Kest_Pixel_Totals totals;
  // Kept for comparison only; the memo neither owns the buffer nor reads through it.
  const void* data = nullptr;
  uint16_t res[4] = {};
  uint8_t pix_type = 0, high_bit = 0, size = 0, store = 0;
  int32_t fill = 0;
  uint32_t sum = 0;

  // Takes the key from the record as it is now and leaves range false; Image_Image_Totals_Offer
  // sets that afterwards.
  static Totals_Memo Of(const Kest_Image* r, uint32_t sum) {
    Totals_Memo m;
    m.record = r;
    m.data = r->data;
    m.res[0] = r->res_x, m.res[1] = r->res_y, m.res[2] = r->res_z, m.res[3] = r->res_t;
    m.pix_type = r->g2.pix_type, m.high_bit = r->g2.pix_high_bit, m.size = r->g2.pix_size;
    m.store = r->g2.pix_store, m.fill = r->g2.pix_fill;
    m.sum = sum;
    return m;
  }
  // Compares the key and not the pixels: values rewritten in place in the same buffer still match,
  // which is why such a step has to forget the memo. r must not be null.
  bool Holds(const Kest_Image* r) const {
    const Totals_Memo now = Of(r, sum);
    return record != nullptr && record == now.record && data == now.data && std::equal(res, res + 4, now.res) &&
           pix_type == now.pix_type && high_bit == now.high_bit && size == now.size && store == now.store &&
           fill == now.fill;
  }
};

// Per-thread cache. Key: the record, its pixel buffer, size and layout
// (Holds). Invalidated: armed only inside one pixel read and cleared at its
// end; a step that rewrites pixels measures them again or calls
// Image_Image_Totals_Forget; any change of the key misses. Test:
// tests/imgconv/core/test_image_read.cpp
// (Image_Read.Checksum_Is_The_Sum_Of_The_Pixels_Kept).
thread_local bool Memo_Armed = false;
thread_local Totals_Memo Memo;

// Arms the memo for one pixel read on this thread and clears it after.
class Memo_Scope {
 public:
  // The earlier state is remembered so that a read nested in another on this thread does not
  // disarm the outer one. The outer memo's content is lost, which costs the outer read only
  // another pass.
  Memo_Scope() : outer_(Memo_Armed) {
    Memo_Armed = true;
    Memo = {};
  }
  ~Memo_Scope() {
    Memo_Armed = outer_;
    Memo = {};
  }
  Memo_Scope(const Memo_Scope&) = delete;
  Memo_Scope& operator=(const Memo_Scope&) = delete;

 private:
  bool outer_;
};

}  // namespace

// Empties the memo but leaves it armed, so a later measurement in the same read can fill it again.
void Image_Image_Totals_Forget() { Memo = {}; }

void Image_Image_Totals_Offer(const Kest_Image* r, const Kest_Pixel_Totals& totals) {
  // Outside a pixel read the offer is ignored. The buffer must already be in r->data, because its
  // address becomes part of the key.
  if (!Memo_Armed || r == nullptr || r->data == nullptr) return;
  Memo = Totals_Memo::Of(r, totals.sum);
  Memo.range = true;
  Memo.totals = totals;
}

int Image_Image_Min_Max(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Image_Image_Min_Max()");
  if (r->g2.pix_samples > 2) {
    r->g2.pix_min = 0;
    r->g2.pix_max = 255;
    return 1;
  }
  // A range that is already set is kept, so whoever changes the pixels must reset it to have it
  // measured again. Equal ends count as not measured.
  if (r->g2.pix_max > r->g2.pix_min) return 1;
  // Up to 8 bits the range follows from the bit depth and the pixels are not looked at. With
  // pix_size 6 and no high bit set, h is 5, giving 0 to 63 unsigned or -32 to 31 signed.
  if (r->g2.pix_store <= 8) {
    if (r->g2.pix_high_bit == 0) r->g2.pix_high_bit = static_cast<uint8_t>(r->g2.pix_size - 1);
    int h = r->g2.pix_high_bit;
    if (h > 7) h = 7;  // a byte holds no higher bit
    if (r->g2.pix_signed) {
      r->g2.pix_min = static_cast<int8_t>(static_cast<uint8_t>(0xFF << h));
      r->g2.pix_max = static_cast<int8_t>((1 << h) - 1);
    } else {
      r->g2.pix_min = 0;
      r->g2.pix_max = static_cast<uint8_t>((1 << (h + 1)) - 1);
    }
    return 1;
  }
  if (Is_Float_Kind(r->g2.pix_type)) {
    // The floats get their own range and scale; the integer range is then simply the target of
    // that mapping.
    Image_Image_Float_Range(window, r, r->data);
    r->g2.pix_min = 0;
    r->g2.pix_max = Config_MR_Max_UShort;
    return 1;
  }
  int32_t lo = 0, hi = 0;
  uint64_t valid = 0;
  Kest_Pixel_Totals totals;
  // Needs all three: a running read, totals offered by the reader and not just a sum from an
  // earlier pass, and a record that still matches the key.
  const bool offered = Memo_Armed && Memo.range && Memo.Holds(r);
  if (offered) totals = Memo.totals;
  if (offered || Kest_Image_Pixel_Totals(r, &totals)) {
    for (int f = 0; f < r->res_z * r->res_t; ++f) Ping();
    lo = totals.min, hi = totals.max, valid = totals.valid;
    // Leaves the sum for the checksum. The new memo has range false, so an offer serves one
    // measurement and a later one goes over the pixels again.
    if (Memo_Armed) Memo = Totals_Memo::Of(r, totals.sum);
  } else {
    Min_Max_By_Rows(r, &lo, &hi, &valid);
  }
  // With nothing but fill values, 0 to 255 stands in, so that the range is not empty.
  if (valid == 0) {
    lo = 0;
    hi = 255;
  }
  r->g2.pix_min = lo;
  r->g2.pix_max = hi;
  // Converted with the slope and intercept the record has at this moment.
  r->g2.float_min =
      Kest_Image_Int_2_Float(lo, r->g2.pix_type, r->g2.rescale_intercept, r->g2.rescale_slope);
  r->g2.float_max =
      Kest_Image_Int_2_Float(hi, r->g2.pix_type, r->g2.rescale_intercept, r->g2.rescale_slope);
  Error_Fct(window, Level_Trace_2, "--> min:%d max:%d with %llu valid pixels", lo, hi,
            static_cast<unsigned long long>(valid));
  return 1;
}

// Takes the cheapest source that applies: the memo, then the typed pass, then a sum row by row.
// Adding as unsigned makes the wrap well defined, and negative values still count correctly: -1
// and 2 add up to 1.
int32_t Image_Image_Checksum(const Kest_Image* r) {
  if (Memo_Armed && Memo.Holds(r)) return static_cast<int32_t>(Memo.sum);
  Kest_Pixel_Totals totals;
  if (Kest_Image_Pixel_Totals(r, &totals)) return static_cast<int32_t>(totals.sum);
  uint32_t sum = 0;
  std::vector<int32_t> row(r->res_x > 0 ? r->res_x : 1);
  for (int t = 0; t < r->res_t; ++t)
    for (int z = 0; z < r->res_z; ++z)
      for (int y = 0; y < r->res_y; ++y) {
        if (!Kest_Image_Pixel_Get_Row_Int(r, static_cast<int16_t>(y), static_cast<int16_t>(z),
                                          static_cast<int16_t>(t), row.data()))
          continue;
        for (int x = 0; x < r->res_x; ++x) sum += static_cast<uint32_t>(row[x]);
      }
  return static_cast<int32_t>(sum);
}

namespace {

int Read_Steps(Message_Owner window, Kest_Image* r);

}  // namespace

int Kest_Image_Image_Read(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_1, "in Kest_Image_Get_Image()");
  if (r == nullptr || Image_Format_Without_Image(r->format)) return 0;
  // Pixels kept from a file that ends inside them were never a success.
  if (r->data != nullptr) return (r->flags & Image_Flag_Incomplete) ? 0 : 1;
  // Counted before the read, so that errors reported earlier on do not condemn this one.
  const uint32_t errors = Error_Fct_Failing_Errors();
  // Read_Steps adds the size of the pixels to data_bytes, so the old value is needed if they are
  // dropped.
  const int32_t data_bytes = r->data_bytes;
  const int result = Read_Steps(window, r);
  if (result > 0 && Error_Fct_Failing_Errors() != errors) {
    // A reader that reported an error and went on gives pixels nobody can
    // trust (zeros in place of a damaged part, a misread layout): the
    // error stands and the pixels go.
    Error_Fct(window, Level_Trace, "--> an error was reported while reading: the read fails");
    Pixel_Free(r->data);
    r->data = nullptr;
    r->data_bytes = data_bytes;
    return 0;
  }
  return result;
}

namespace {

int Read_Steps(Message_Owner window, Kest_Image* r) {
  // Lives for the whole function, so each return below also clears the memo.
  const Memo_Scope memo;
  // Has to come first: it may change file_data, file_size and compression, which decide what is
  // read and by which reader.
  if (Image_Image_PreProc(window, r) == 0) return 0;
  int result;
  if (r->g2.compression == 0 || r->g2.compression == 255) {
    result = Image_Read_Generic(window, r);
  } else if (r->format == Image_Format_Id::Nema_Compressed) {
    Unsupported(window, r, true);
    return 0;
  } else {
    if (r->format == Image_Format_Id::Fuji_Dicom)
      Error_Fct(window, Flag_Error_Report, "DICOM FUJI read image (%s)",
                r->file_data ? r->file_data : "");
    result = Kest_Reader_Image_Dispatch(window, r);
    // Here -1 is reported as an unsupported image; other results of 0 or less go back to the
    // caller unchanged.
    if (result == -1) {
      Unsupported(window, r, false);
      return 0;
    }
  }
  if (result <= 0) return result;
  if (r->data == nullptr) return 0;  // a reader that claims success without pixels
  Progress_Step();
  // Comes before the coherence step because the test on the width of the range below needs pix_min
  // and pix_max.
  if (Image_Image_Min_Max(window, r) == 0) {
    Error_Fct(window, Level_Trace, "    " STYLE_ERROR " in Image_Compute_Min_Max() !");
    return 0;
  }
  Progress_Step();
  // A range wider than 64000 reopens an order the reader only assumed; an
  // order and sign the file states stand, or a correctly stored full-range
  // image would be "corrected" into the reading with the smallest spread.
  if ((r->g2.pix_type & 0x04) && !(r->flags & Image_Flag_Order_Stated) &&
      static_cast<int64_t>(r->g2.pix_max) - r->g2.pix_min > 64000)
    r->flags &= ~static_cast<uint32_t>(Image_Flag_Order_Trusted);
  if (Image_Image_Coherence(window, r) == 0) {
    Error_Fct(window, Level_Trace, "    " STYLE_ERROR " in Image_Coherence() !");
    return 0;
  }
  Progress_Step();
  if (Image_Image_PostProc(window, r) == 0) {
    Error_Fct(window, Level_Trace, "    " STYLE_ERROR " in Image_Post_Proc() !");
    return 0;
  }
  Progress_Step();
  // Taken after coherence and post-processing, so it describes the pixels as they are kept. A
  // checksum that is already nonzero stays.
  if (r->checksum == 0) r->checksum = Image_Image_Checksum(r);
  // Held in 64 bits so that the product below is computed in 64 bits too. A 512 x 512 x 100 volume
  // of single 16-bit samples gives 52428800 bytes.
  const uint64_t samples = r->g2.pix_samples;
  const uint64_t bytes = (r->g2.pix_store / 8) * samples * r->res_x * r->res_y * r->res_z * r->res_t;
  // Added to what the record already counts, in unsigned arithmetic because signed overflow would
  // be undefined.
  r->data_bytes = static_cast<int32_t>(static_cast<uint32_t>(r->data_bytes) + static_cast<uint32_t>(bytes));
  Progress_Step();
  return result;
}

}  // namespace
