// The TIFF family's spine: which TIFF-based format a file is, the header
// read of the formats libtiff opens, and the storage each keeps.
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_directory.h"
#include "imgconv/readers/tiff_handle.h"
#include "imgconv/readers/tiff_private_header.h"
#include "imgconv/readers/tiff_siemens.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

using F = Image_Format_Id;

constexpr char TIFF_Module[] = "local_TIFF";

constexpr uint16_t Tag_Compression = 259;
constexpr uint16_t Tag_Samples = 277;
constexpr uint16_t Tag_Dsr = 33799;
constexpr uint16_t Tag_Deff = 33858;

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Series and image numbers from the trailing digit groups of a file name:
// IMG0012_0034 gives series 12 and image 34, SCAN_0007 image 7 and series 0,
// and a name with one group gives it to both (A12: 12 and 12). A group that
// starts the name keeps its first digit ("12" gives 12).
void Numbers_From_Name(const char* name, Kest_Image* r) {
  std::string copy(name, strnlen(name, 255));
  if (copy.empty()) return;
  int n = static_cast<int>(copy.size()) - 1;
  auto group = [&] {
    while (n > 0 && !Digit(copy[n])) copy[n--] = '\0';
    while (n > 0 && Digit(copy[n])) --n;
    const int from = n == 0 && Digit(copy[0]) ? 0 : n + 1;
    return static_cast<int32_t>(std::atoi(copy.c_str() + from));
  };
  r->g1.image_num = group();
  r->g1.series_num = group();
}

// A TIFF the picture decoders would read short: one of several pages, or
// 16-bit colour they give 8 bits a sample. libtiff reads those whole.
bool Beyond_Pictures(Message_Owner window, Byte_Source& bytes) {
  Reader_Input input(window, TIFF_Module);
  input.Borrow(bytes);
  int order = 0, directories = 0;
  int64_t bits = 1, photometric = -1, samples = 1, format = SAMPLEFORMAT_UINT;
  std::vector<uint8_t> data;
  Tiff_Walk_Hooks hooks;
  hooks.directory = [&](uint32_t, int) { ++directories; };
  hooks.entry = [&](const Tiff_Entry& e, int) {
    if (directories > 1) return Tiff_Visit::Stop;
    int64_t* field = e.tag == TIFFTAG_BITSPERSAMPLE ? &bits
                     : e.tag == TIFFTAG_PHOTOMETRIC ? &photometric
                     : e.tag == Tag_Samples       ? &samples
                     : e.tag == TIFFTAG_SAMPLEFORMAT ? &format
                                                    : nullptr;
    if (field == nullptr) return Tiff_Visit::Go_On;
    if (!Tiff_Entry_Data(input, e, &data)) return Tiff_Visit::Stop;
    const std::vector<int64_t> v = Tiff_Integers(e, data, order);
    if (!v.empty()) *field = v[0];
    return Tiff_Visit::Go_On;
  };
  (void)Tiff_Walk(input, &order, hooks);
  return directories > 1 || (photometric == PHOTOMETRIC_RGB && bits == 16 && (samples == 3 || samples == 4) &&
                                format == SAMPLEFORMAT_UINT);
}

}  // namespace

// Detection. The Compression and SamplesPerPixel values are decoded by their
// type in the file's byte order, so a big-endian file is told apart exactly
// like its little-endian twin: an uncompressed big-endian TIFF is 130 and a
// compressed one-sample one 120, where reading the value field as one 32-bit
// integer sent every big-endian file with SHORT values to 129. A directory
// without SamplesPerPixel has one sample a pixel, TIFF's default, as libtiff
// reads it: a compressed 16-bit grey file written without the tag is grey
// for libtiff, not a picture whose decoders keep 8 bits a sample. (A file
// without Compression is uncompressed by the same rule, but that tag only
// chooses between two readers that both keep every sample, so such files
// stay with libtiff.)
Image_Format_Id TIFF_Get_Format(Message_Owner window, Byte_Source& bytes) {
  Error_Fct(window, Level_Trace_2, "in TIFF_Get_Format()");
  Reader_Input input(window, TIFF_Module);
  input.Borrow(bytes);
  Image_Format_Id result = F::Tiff_General;
  int order = 0;
  std::vector<uint8_t> data;
  bool failed = false, two_samples = false, any_entry = false;
  // Whether the directory being walked has entries, and SamplesPerPixel.
  bool has_entry = false, has_samples = false;
  const auto one_sample = [&] {
    if (result == F::Tiff_General) result = F::Tiff;
  };
  Tiff_Walk_Hooks hooks;
  hooks.directory = [&](uint32_t, int) { has_entry = has_samples = false; };
  hooks.directory_end = [&] {
    // An empty directory describes no picture: it takes no default.
    if (has_entry && !has_samples) one_sample();
    return Tiff_Visit::Go_On;
  };
  hooks.entry = [&](const Tiff_Entry& e, int) {
    any_entry = has_entry = true;
    if (e.tag == Tag_Dsr) {
      result = F::Dsr;
      return Tiff_Visit::Stop;
    }
    if (e.tag == Tag_Deff) {
      result = F::Deff;
      return Tiff_Visit::Stop;
    }
    if (e.tag != Tag_Compression && e.tag != Tag_Samples) return Tiff_Visit::Go_On;
    if (e.tag == Tag_Samples) has_samples = true;
    if (!Tiff_Entry_Data(input, e, &data)) {
      failed = true;
      return Tiff_Visit::Stop;
    }
    const std::vector<int64_t> v = Tiff_Integers(e, data, order);
    if (e.tag == Tag_Samples && !v.empty() && v[0] == 2) two_samples = true;
    if (v.empty() || v[0] != 1) return Tiff_Visit::Go_On;
    if (e.tag == Tag_Compression) result = F::Tiff_Uncompressed;
    else one_sample();
    return Tiff_Visit::Go_On;
  };
  const Tiff_Walk_End end = Tiff_Walk(input, &order, hooks);
  if (end == Tiff_Walk_End::Not_Tiff || end == Tiff_Walk_End::Failed || failed) return F::None;
  // A file cut inside its first directory has no entries to tell its kind
  // by: the raw reader's walk says where it ends.
  if (!any_entry && (end == Tiff_Walk_End::Dir_Outside || end == Tiff_Walk_End::Ifd_Outside))
    return F::Tiff_Uncompressed;
  // Grey with a second sample goes to libtiff, which keeps an alpha as its
  // own sample and refuses, saying so, any other second sample: the raw
  // read would glue the two into one value, the picture decoders drop it.
  if (two_samples && (result == F::Tiff_General || result == F::Tiff_Uncompressed)) return F::Tiff;
  return result;
}

int TIFF_Read_Header(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in TIFF_Read_Header()");
  Reader_Input input(window, TIFF_Module);
  if (!input.Open(r)) return 0;
  const std::shared_ptr<Byte_Source> bytes = input.source();
  if (Flag_Stool == 4) {
    Reader_Input listing(window, TIFF_Module);
    listing.Borrow(*bytes);
    Tiff_Stool_Header(listing);
  }
  r->res_z = 1;
  r->res_t = 1;
  r->g2.compression = 1;
  r->modality = Kest_Image_From_Modality_Str("SC");
  if (r->format == F::Tiff_General && !Beyond_Pictures(window, *bytes)) {
    // A picture the picture decoders read: its size from them, the standard
    // fields from our own walk (whose result does not decide). When they
    // cannot read it, libtiff may.
    if (PNG_Read_Header(window, r)) {
      (void)TIFF_Read_Header_Raw(window, r);
      return 1;
    }
    r->flags &= ~static_cast<uint32_t>(SLICE_ORG_BOT);
    r->res_z = 1;
    r->res_t = 1;
    r->g2.compression = 1;
  }
  if (r->format != F::Siemens_Us) r->format = F::Tiff;

  uint8_t mark[2] = {};
  if (!input.Read(mark, 2)) return 0;
  r->g2.pix_swap = mark[0] == 'M' && mark[1] == 'M' ? 1 : 0;

  auto* storage = static_cast<Tiff_Storage*>(r->g2.storage);
  if (storage == nullptr) {
    storage = Tiff_Storage_Open(window, bytes);
    if (storage == nullptr) {
      Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " analysing TIFF header");
      return 0;
    }
    r->g2.storage = storage;
  }
  storage->window = window;
  if (!TIFF_Read_Header_Tags(window, r)) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " analysing TIFF header 2");
    return 0;
  }
  if (!TIFF_Header_From_Records(window, r, *storage)) return 0;
  if (storage->dsr == nullptr && storage->deff == nullptr) {
    // The pages of a stack are its slices.
    const int pages = Tiff_Equal_Pages(window, storage);
    if (pages == 0) {
      Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " analysing TIFF header 2");
      return 0;
    }
    r->res_z = static_cast<uint16_t>(pages);
  }
  if (r->format == F::Siemens_Us && !TIFF_Siemens_Read_Companions(window, r)) return 0;
  if (r->name != nullptr && r->g1.series_num == 0) Numbers_From_Name(r->name, r);
  if ((r->g2.compression & 0xF) > 1) {
    // Two fields make one frame.
    r->res_y = static_cast<uint16_t>(r->res_y * 2);
    if (r->g1.dim.y != Kest_Unset) r->g1.dim.y /= 2;
  }
  TIFF_Header_Dsr_Colour(r, *storage);
  Error_Fct(window, Level_Trace_2, "out of TIFF_Read_Header()");
  return 1;
}

// The family's storage: the uncompressed reader's strip table for 130, the
// open libtiff handle for the others (never shared with a copy).
void* TIFF_Copy_Compression(Message_Owner window, const Kest_Image* source) {
  if (source->format == F::Tiff_Uncompressed) return TIFF_Copy_Strip_Table(window, source);
  return nullptr;
}

void TIFF_Free_Header(Message_Owner window, Kest_Image* r) {
  if (r->format == F::Tiff_Uncompressed) {
    TIFF_Free_Strip_Table(window, r);
    return;
  }
  Tiff_Storage_Close(static_cast<Tiff_Storage*>(r->g2.storage));
  r->g2.storage = nullptr;
}
