// Uncompressed TIFF (id 130), read without libtiff: the header reader walks
// the directory chain itself and makes one record per page, each keeping
// the extents of its picture (count n, then n pairs of offset and byte count,
// tiff_extents.h) as its storage; the image reader joins the extents, brings
// the samples to this machine's order and hands them to the core's reformat,
// then converts the colour kind.
//
// A page is a directory with a subfile tag, or one with its own size and
// strips or tiles, once the record before it holds a picture: the pages of
// a stack written without subfile tags are records each, like subfiles. A
// directory that is neither adds its values to the current record.
//
// What the samples are is decided per page from BitsPerSample,
// SamplesPerPixel, SampleFormat, PlanarConfiguration and the photometric
// interpretation once its directories are read: a page whose samples the
// record cannot hold as stored is left out with a warning that names it,
// and when no page is left the read fails saying why. A picture is never
// read from bytes that are not its own.
#include <tiff.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/dicom/nema_pixel.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_directory.h"
#include "imgconv/readers/tiff_entries.h"
#include "imgconv/readers/tiff_extents.h"
#include "imgconv/readers/tiff_texts.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/trace_scope.h"

namespace {

constexpr char TIFF_uncompressed_Module[] = "local_TIFF_uncompressed";
constexpr char Strips_Past_End[] = "    " STYLE_ERROR " End of File while reading";
constexpr char Strips_Overlap[] = "    " STYLE_ERROR " TIFF strips hold more bytes than the file";
constexpr char Too_Short[] =
    "    " STYLE_ERROR " TIFF strips hold " STYLE_BLUE "%llu" STYLE_BLACK " bytes, the picture " STYLE_BLUE
    "%llu";
// A chain of directories longer than this is taken for a damaged file.
constexpr int Max_Subfiles = 65535;

// The strip table of a record: n, then n pairs of offset and byte count.
uint32_t* Strips(const Kest_Image* r) { return static_cast<uint32_t*>(r->g2.storage); }

uint16_t Size_Of(int64_t v) { return v > 0 && v <= 65535 ? static_cast<uint16_t>(v) : 0; }

const char* Photometric_Name(int64_t v) {
  switch (v) {
    case PHOTOMETRIC_MINISWHITE: return "MONOCHROME1";
    case PHOTOMETRIC_MINISBLACK: return "MONOCHROME2";
    case PHOTOMETRIC_RGB: return "RGB";
    case PHOTOMETRIC_PALETTE: return "PALETTE COLOR";
    case PHOTOMETRIC_YCBCR: return "YBR_FULL";
    default: return nullptr;
  }
}

// What the directories applied to one record said about its samples and
// where they lie. A later directory of the same record overwrites only what
// it gives; a record added for a later page starts from the first's
// description (not its placement), as its fields start from the first
// record's.
struct Page {
  Tiff_Placement placement;
  bool has_picture = false;  // strips or tiles were given
  std::vector<int64_t> bits{1};
  int64_t sample_format = SAMPLEFORMAT_UINT;
  int64_t planar = PLANARCONFIG_CONTIG;
  int64_t compression = COMPRESSION_NONE;
  int64_t fill_order = FILLORDER_MSB2LSB;
  int64_t photometric = -1;  // -1: not given
  std::vector<int64_t> sub_sampling{2, 2};
  std::string refused;  // why the page is left out; empty when it is read
};

Page Description_Of(const Page& first) {
  Page p;
  p.bits = first.bits;
  p.sample_format = first.sample_format;
  p.planar = first.planar;
  p.compression = first.compression;
  p.fill_order = first.fill_order;
  p.photometric = first.photometric;
  p.sub_sampling = first.sub_sampling;
  return p;
}

void Release_Palette(Kest_Image* r) {
  Kest_Image_G2& g = r->g2;
  std::free(g.palette_red);
  std::free(g.palette_grn);
  std::free(g.palette_blu);
  g.palette_red = g.palette_grn = g.palette_blu = nullptr;
  g.palette_red_nb = g.palette_grn_nb = g.palette_blu_nb = 0;
}

// A colour map of m entries a colour; the identity ramp makes a grey image.
bool Colour_Map(Kest_Image* r, const std::vector<int64_t>& v) {
  const std::size_t m = v.size() / 3;
  if (m == 0 || m > 65536) return true;
  Release_Palette(r);
  Kest_Image_G2& g = r->g2;
  uint16_t** tables[3] = {&g.palette_red, &g.palette_grn, &g.palette_blu};
  const char* names[3] = {"ima->g2.palette_red", "ima->g2.palette_grn", "ima->g2.palette_blu"};
  for (int c = 0; c < 3; ++c) {
    *tables[c] = static_cast<uint16_t*>(std::malloc(m * sizeof(uint16_t)));
    if (*tables[c] == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, TIFF_uncompressed_Module, names[c], static_cast<long long>(m), 2);
      Release_Palette(r);
      return false;
    }
    for (std::size_t j = 0; j < m; ++j) (*tables[c])[j] = static_cast<uint16_t>(v[c * m + j]);
  }
  const auto entries = static_cast<uint16_t>(m & 0xFFFF);  // 0 stands for 65536
  g.palette_red_nb = g.palette_grn_nb = g.palette_blu_nb = entries;
  g.palette_red_first = g.palette_grn_first = g.palette_blu_first = 0;
  g.palette_red_bits = g.palette_grn_bits = g.palette_blu_bits = 16;
  bool ramp = m >= 256;
  for (std::size_t j = 0; ramp && j < 256; ++j)
    ramp = g.palette_red[j] == 256 * j && g.palette_grn[j] == 256 * j && g.palette_blu[j] == 256 * j;
  if (ramp) {
    Release_Palette(r);
    return Reader_Replace_Text(&g.pix_photometric, "MONOCHROME2", "ima->g2.pix_photometric");
  }
  return true;
}

// One entry into the record and its page. false after a memory report.
bool Fill(Kest_Image* r, Page* page, const Tiff_Entry& e, const std::vector<int64_t>& v, const std::string& text) {
  const int64_t first = v.empty() ? 0 : v[0];
  const bool has = !v.empty();
  Tiff_Placement& place = page->placement;
  switch (e.tag) {
    case TIFFTAG_IMAGEWIDTH: if (has) r->res_x = Size_Of(first); break;
    case TIFFTAG_IMAGELENGTH: if (has) r->res_y = Size_Of(first); break;
    case TIFFTAG_BITSPERSAMPLE: if (has) page->bits = v; break;
    case TIFFTAG_COMPRESSION: if (has) page->compression = first; break;
    case TIFFTAG_PHOTOMETRIC:
      if (has) page->photometric = first;
      if (const char* name = Photometric_Name(has ? first : -1))
        return Reader_Replace_Text(&r->g2.pix_photometric, name, "ima->g2.pix_photometric");
      break;
    case TIFFTAG_FILLORDER: if (has) page->fill_order = first; break;
    case TIFFTAG_MAKE: return Reader_Replace_Text(&r->g4.manufacturer, text, "ima->g4.manufacturer");
    case TIFFTAG_MODEL: return Reader_Replace_Text(&r->g4.model, text, "ima->g4.model");
    case TIFFTAG_STRIPOFFSETS:
      place.strip_offsets = v;
      place.tile_offsets.clear();
      page->has_picture = true;
      break;
    case TIFFTAG_ORIENTATION:
      if (first == ORIENTATION_TOPRIGHT) r->flags |= Image_Flag_Mirror_X;
      if (first == ORIENTATION_BOTRIGHT) r->flags |= Image_Flag_Mirror_X | Image_Flag_Mirror_Y;
      if (first == ORIENTATION_BOTLEFT) r->flags |= Image_Flag_Mirror_Y;
      if (first >= ORIENTATION_LEFTTOP && first <= ORIENTATION_LEFTBOT) r->flags |= Image_Flag_Rotate;
      break;
    case TIFFTAG_SAMPLESPERPIXEL: if (has) r->g2.pix_samples = static_cast<uint8_t>(first); break;
    case TIFFTAG_ROWSPERSTRIP: if (has) place.rows_per_strip = first; break;
    case TIFFTAG_STRIPBYTECOUNTS: place.strip_counts = v; break;
    case TIFFTAG_PLANARCONFIG: if (has) page->planar = first; break;
    case TIFFTAG_COLORMAP: return Colour_Map(r, v);
    case TIFFTAG_TILEWIDTH: if (has) place.tile_width = first; break;
    case TIFFTAG_TILELENGTH: if (has) place.tile_length = first; break;
    case TIFFTAG_TILEOFFSETS:
      place.tile_offsets = v;
      place.strip_offsets.clear();
      page->has_picture = true;
      break;
    case TIFFTAG_TILEBYTECOUNTS: place.tile_counts = v; break;
    case TIFFTAG_SAMPLEFORMAT: if (has) page->sample_format = first; break;
    case TIFFTAG_YCBCRSUBSAMPLING: if (v.size() >= 2) page->sub_sampling = v; break;
    default: break;
  }
  return true;
}

std::string Said(const char* format, long long a, long long b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The record's pixel description from its page, or the reason the record
// cannot hold the samples as stored. `order` is the file's byte order.
std::string Describe_Samples(Kest_Image* r, const Page& p, int order) {
  Kest_Image_G2& g = r->g2;
  if (p.compression != COMPRESSION_NONE) return Said("compressed (Compression %lld)", p.compression);
  const int samples = g.pix_samples == 0 ? 1 : g.pix_samples;
  for (const int64_t b : p.bits)
    if (b != p.bits[0]) return "samples of different widths";
  const int64_t bits = p.bits.empty() ? 1 : p.bits[0];
  if (p.planar != PLANARCONFIG_CONTIG && p.planar != PLANARCONFIG_SEPARATE) return Said("planar configuration %lld", p.planar);
  const bool apart = p.planar == PLANARCONFIG_SEPARATE && samples > 1;
  const bool floating = p.sample_format == SAMPLEFORMAT_IEEEFP;
  const bool sign = p.sample_format == SAMPLEFORMAT_INT;
  if (p.sample_format < SAMPLEFORMAT_UINT || p.sample_format > SAMPLEFORMAT_VOID) return Said("sample format %lld", p.sample_format);
  if (p.photometric != -1 && Photometric_Name(p.photometric) == nullptr)
    return Said("photometric interpretation %lld", p.photometric);
  if (p.photometric == PHOTOMETRIC_YCBCR && (p.sub_sampling[0] != 1 || p.sub_sampling[1] != 1))
    return Said("YCbCr subsampled %lld x %lld", p.sub_sampling[0], p.sub_sampling[1]);
  g.pix_type = 0;
  g.pix_signed = sign ? 1 : 0;
  g.pix_config = 0;
  g.pix_swap = bits >= 16 ? static_cast<uint8_t>(order) : 0;
  if (samples == 1) {
    if (floating) {
      if (bits == 32) {
        g.pix_config = 1;  // IEEE floats
      } else if (bits == 64) {
        g.pix_type = Image_Data_Double;
      } else {
        return Said("floating-point samples of %lld bits", bits);
      }
      g.pix_signed = 0;
      g.pix_size = g.pix_store = static_cast<uint16_t>(bits);
    } else if (bits == 8 || bits == 16 || bits == 32) {
      g.pix_size = g.pix_store = static_cast<uint16_t>(bits);
    } else if (bits == 1 || bits == 2 || bits == 4 || bits == 12) {
      if (sign) return Said("signed samples of %lld bits", bits);
      if (p.fill_order != FILLORDER_MSB2LSB) return Said("%lld-bit samples in fill order %lld", bits, p.fill_order);
      // Unpacked by the image reader, one value a byte or a word.
      g.pix_size = static_cast<uint16_t>(bits);
      g.pix_store = bits == 12 ? 16 : 8;
    } else {
      return Said("%lld-bit samples", bits);
    }
  } else if (samples == 2) {
    // Grey and a second sample are read through libtiff (detection sends
    // them there), which keeps an alpha as its own sample.
    return Said("two samples of %lld bits a pixel", bits);
  } else if (samples == 3 || samples == 4) {
    if (floating) return Said("floating-point colour samples of %lld bits", bits);
    if (sign) return Said("signed colour samples of %lld bits", bits);
    if (bits != 8 && bits != 16 && bits != 32) return Said("colour samples of %lld bits", bits);
    if (p.photometric == PHOTOMETRIC_YCBCR && bits != 8) return Said("YCbCr samples of %lld bits", bits);
    g.pix_size = g.pix_store = static_cast<uint16_t>(bits);
    g.pix_config = apart ? 1 : 0;
  } else {
    return Said("%lld samples per pixel", samples);
  }
  g.pix_high_bit = static_cast<uint8_t>(g.pix_size - 1);
  Reader_Order_Stated(r);
  return {};
}

// The picture the extents of the record make, as stored.
Tiff_Picture Picture_Of(const Kest_Image* r, const Page& p) {
  Tiff_Picture pic;
  const int samples = r->g2.pix_samples == 0 ? 1 : r->g2.pix_samples;
  const bool apart = p.planar == PLANARCONFIG_SEPARATE && samples > 1;
  const uint64_t bits = p.bits.empty() ? 1 : static_cast<uint64_t>(p.bits[0] > 0 ? p.bits[0] : 0);
  pic.width = r->res_x;
  pic.length = r->res_y;
  pic.planes = apart ? static_cast<uint32_t>(samples) : 1;
  pic.row_bits = uint64_t{r->res_x} * bits * (apart ? 1 : static_cast<uint64_t>(samples));
  return pic;
}

bool Set_Extents(Kest_Image* r, const std::vector<Tiff_Extent>& extents) {
  const std::size_t n = extents.size();
  auto* table = static_cast<uint32_t*>(std::calloc(2 * n + 1, sizeof(uint32_t)));
  if (table == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, TIFF_uncompressed_Module, "ima->g2.storage", static_cast<long long>(2 * n + 1), 4);
    return false;
  }
  table[0] = static_cast<uint32_t>(n);
  for (std::size_t i = 0; i < n; ++i) {
    table[1 + 2 * i] = extents[i].offset;
    table[2 + 2 * i] = extents[i].count;
  }
  std::free(r->g2.storage);
  r->g2.storage = table;
  r->g2.compression = 2;
  r->pixel_offset = n > 0 ? extents[0].offset : 0;
  return true;
}

// The record made ready to read, or the reason its page is left out. false
// after a memory report.
bool Finish_Page(Kest_Image* r, Page* p, int order, uint64_t input_size) {
  const Tiff_Picture picture = Picture_Of(r, *p);  // as stored, before the description changes it
  p->refused = Describe_Samples(r, *p, order);
  if (!p->refused.empty()) return true;
  std::vector<Tiff_Extent> extents;
  if (!Tiff_Extents(p->placement, picture, input_size, &extents, &p->refused)) return true;
  return Set_Extents(r, extents);
}

// Leaves out the refused pages: a warning names each while others remain;
// when none remains each refusal is an error and the read fails (NULL).
Kest_Image** Keep_Readable(Message_Owner window, Kest_Image** list, const std::vector<Page>& pages) {
  const int n = static_cast<int>(pages.size());
  int kept = 0;
  for (const Page& p : pages) kept += p.refused.empty() ? 1 : 0;
  if (kept == 0) {
    for (int k = 0; k < n; ++k) Error_Fct(window, Flag_Error_Error, tiff_text::Page_Refused, k + 1, pages[k].refused.c_str());
    return Reader_Fail_List(window, list);
  }
  int to = 0;
  for (int k = 0; k < n; ++k) {
    if (pages[k].refused.empty()) {
      list[to++] = list[k];
      continue;
    }
    Error_Fct(window, Flag_Error_Warning, tiff_text::Page_Left_Out, k + 1, n, pages[k].refused.c_str());
    Kest_Image_Header_Free(window, list[k]);
  }
  for (int k = to; k <= n; ++k) list[k] = nullptr;
  return list;
}

// Packed rows (each begins on a byte, most significant bits first) to one
// value a byte (1, 2 and 4 bits) or a word in this machine's order (12
// bits). NULL after a memory report; `in` is released either way.
uint8_t* Unpack_Rows(uint8_t* in, uint64_t in_size, uint32_t width, uint32_t rows, int bits, uint64_t* size) {
  const uint64_t row_bytes = (uint64_t{width} * bits + 7) / 8;
  const int out_bytes = bits == 12 ? 2 : 1;
  *size = uint64_t{width} * rows * out_bytes;
  auto* out = static_cast<uint8_t*>(std::calloc(*size > 0 ? *size : 1, 1));
  if (out == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, TIFF_uncompressed_Module, "buffer", static_cast<long long>(*size), 1);
    std::free(in);
    return nullptr;
  }
  for (uint64_t y = 0; y < rows && (y + 1) * row_bytes <= in_size; ++y) {
    const uint8_t* row = in + y * row_bytes;
    for (uint64_t x = 0; x < width; ++x) {
      const uint64_t bit = x * static_cast<uint64_t>(bits);
      uint32_t v = 0;
      for (int k = 0; k < bits; ++k) {
        const uint64_t b = bit + k;
        v = (v << 1) | ((row[b / 8] >> (7 - b % 8)) & 1u);
      }
      const uint64_t at = (y * width + x) * out_bytes;
      if (out_bytes == 1) {
        out[at] = static_cast<uint8_t>(v);
      } else {
        const auto w = static_cast<uint16_t>(v);
        std::memcpy(out + at, &w, 2);
      }
    }
  }
  std::free(in);
  return out;
}

// Samples of `bytes` bytes from the file's most significant byte first to
// this machine's order.
void Swap_Samples(uint8_t* data, uint64_t size, int bytes) {
  for (uint64_t i = 0; i + bytes <= size; i += bytes)
    for (int a = 0, b = bytes - 1; a < b; ++a, --b) std::swap(data[i + a], data[i + b]);
}

}  // namespace

Kest_Image** TIFF_Read_Header_Uncompressed(Message_Owner window, Kest_Image** list) {
  Error_Fct(window, Level_Trace_2, "in TIFF_Read_Header_Uncompressed()");
  Tiff_Listing_Open(window);
  Reader_Input input(window, TIFF_uncompressed_Module);
  if (!input.Open(list[0])) return Reader_Fail_List(window, list);
  const bool dump = Stool_Level_Here() == 4;
  int order = 0;
  int current = 0;
  bool numbered = false;  // a subfile tag or a second page numbers the records
  std::vector<Page> pages(1);
  bool failed = false;
  std::vector<uint8_t> data;
  std::vector<std::pair<Tiff_Entry, std::vector<uint8_t>>> directory;
  Tiff_Walk_Hooks hooks;
  hooks.directory = [&](uint32_t at, int n) {
    Tiff_Listing_Directory(window, at, n);
    directory.clear();
  };
  hooks.entry = [&](const Tiff_Entry& e, int index) {
    if (!Tiff_Entry_Data(input, e, &data)) {
      failed = true;
      return Tiff_Visit::Stop;
    }
    if (dump) Tiff_Dump_Entry(window, index, e, data, order);
    directory.emplace_back(e, data);
    return Tiff_Visit::Go_On;
  };
  int directories = 0;
  hooks.directory_end = [&] {
    ++directories;
    bool subfile = false, sized = false, picture = false;
    for (const auto& [e, bytes] : directory) {
      subfile = subfile || e.tag == TIFFTAG_SUBFILETYPE || e.tag == TIFFTAG_OSUBFILETYPE;
      sized = sized || e.tag == TIFFTAG_IMAGEWIDTH;
      picture = picture || e.tag == TIFFTAG_STRIPOFFSETS || e.tag == TIFFTAG_TILEOFFSETS;
    }
    if ((subfile || (sized && picture)) && pages[current].has_picture) {
      if (current + 1 == Max_Subfiles) return Tiff_Visit::Stop;
      if (Kest_Image_Header_Adjust_NbSlices(&list, current + 2) == 0) {
        failed = true;
        return Tiff_Visit::Stop;
      }
      pages.push_back(Description_Of(pages[0]));
      ++current;
      numbered = true;
    }
    numbered = numbered || subfile;
    Kest_Image* r = list[current];
    for (const auto& [e, bytes] : directory) {
      if (e.tag == TIFFTAG_SUBFILETYPE || e.tag == TIFFTAG_OSUBFILETYPE) continue;
      if (!Fill(r, &pages[current], e, Tiff_Integers(e, bytes, order), Tiff_Text(e, bytes))) {
        failed = true;
        return Tiff_Visit::Stop;
      }
    }
    return Tiff_Visit::Go_On;
  };
  switch (Tiff_Walk(input, &order, hooks)) {
    case Tiff_Walk_End::Not_Tiff:
    case Tiff_Walk_End::Failed:
      return Reader_Fail_List(window, list);
    case Tiff_Walk_End::Stopped:
      if (failed) return Reader_Fail_List(window, list);
      break;  // the most subfiles a list holds
    case Tiff_Walk_End::Ifd_Outside:
    case Tiff_Walk_End::Dir_Outside:
      // A directory past the end of the file: the file was cut. The pages
      // described before it stand (a page whose pixels were cut too is
      // left out below, saying so).
      if (directories == 0) {
        Reader_Header_Cut(window, "its first directory");
        return Reader_Fail_List(window, list);
      }
      Reader_Images_Missing(window, "the pages after page " + std::to_string(current + 1));
      break;
    case Tiff_Walk_End::Chain_End:
      break;
  }
  Tiff_Listing_Close(window);
  for (int k = 0; k <= current; ++k) {
    if (numbered) list[k]->g1.image_num = k + 1;
    if (!Finish_Page(list[k], &pages[k], order, input.size())) return Reader_Fail_List(window, list);
  }
  return Keep_Readable(window, list, pages);
}

int TIFF_Read_Image_Uncompressed(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in TIFF_Read_Image_Uncompressed()");
  const uint32_t* table = Strips(r);
  const uint32_t n = table != nullptr ? table[0] : 0;
  Reader_Input input(window, TIFF_uncompressed_Module);
  const bool opened = r->source == Image_Source_File && r->file_data != nullptr ? input.Open_File(r->file_data)
                                                                                : input.Open(r);
  if (!opened) return 0;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t at = table[1 + 2 * i], count = table[2 + 2 * i];
    if (input.size() < at + count) {
      Error_Fct(window, Flag_Error_Error, Strips_Past_End);
      return 0;
    }
    sum += count;
  }
  if (sum > input.size()) {
    Error_Fct(window, Flag_Error_Error, Strips_Overlap);
    return 0;
  }
  auto* buffer = static_cast<uint8_t*>(std::calloc(sum > 0 ? sum : 1, 1));
  if (buffer == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, TIFF_uncompressed_Module, "buffer", static_cast<long long>(sum), 1);
    return 0;
  }
  uint64_t filled = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t count = table[2 + 2 * i];
    if (count == 0) continue;
    if (!input.Seek(table[1 + 2 * i]) || !input.Read(buffer + filled, count)) {
      std::free(buffer);
      return 0;
    }
    filled += count;
  }
  Kest_Image_G2& g = r->g2;
  const int bits = g.pix_size;
  if (g.pix_store > g.pix_size && (bits == 1 || bits == 2 || bits == 4 || bits == 12)) {
    const uint64_t need = (uint64_t{r->res_x} * bits + 7) / 8 * r->res_y;
    if (sum < need) {
      Error_Fct(window, Flag_Error_Error, Too_Short, static_cast<unsigned long long>(sum),
                static_cast<unsigned long long>(need));
      std::free(buffer);
      return 0;
    }
    buffer = Unpack_Rows(buffer, sum, r->res_x, r->res_y, bits, &sum);
    if (buffer == nullptr) return 0;
  } else if (g.pix_swap != 0 && g.pix_store >= 16) {
    Swap_Samples(buffer, sum, g.pix_store / 8);
  }
  g.pix_swap = 0;
  void* data = Kest_Image_Image_Reformat_Sized(window, r, buffer, sum);
  if (data == nullptr) return 0;
  Pixel_Free(r->data);
  r->data = data;
  (void)Photometric_Convert(window, r);
  return 1;
}

void* TIFF_Copy_Strip_Table(Message_Owner, const Kest_Image* source) {
  const uint32_t* table = Strips(source);
  if (table == nullptr) return nullptr;
  const std::size_t words = 2 * std::size_t{table[0]} + 1;
  void* copy = std::malloc(words * sizeof(uint32_t));
  if (copy == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, TIFF_uncompressed_Module, "data", static_cast<long long>(words), 4);
    return nullptr;
  }
  std::memcpy(copy, table, words * sizeof(uint32_t));
  return copy;
}

void TIFF_Free_Strip_Table(Message_Owner, Kest_Image* r) {
  std::free(r->g2.storage);
  r->g2.storage = nullptr;
}
