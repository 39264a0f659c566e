// Uncompressed TIFF (id 130), read without libtiff: the header reader walks
// the directory chain itself and makes one record per subfile, each keeping
// its strips (count n, then n pairs of offset and byte count) as its
// storage; the image reader joins the strips and hands them to the core's
// reformat, then converts the colour kind.
//
// Strip byte counts beyond the strip offsets are dropped (the table has no
// room for them), and strips must lie inside the input and hold at least the
// image: a table that claims more bytes than the input has, or fewer than
// the image needs, fails the read instead of being read past its end.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/dicom/nema_pixel.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_directory.h"
#include "imgconv/readers/tiff_entries.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/trace_scope.h"

namespace {

constexpr char Module[] = "local_TIFF_uncompressed";
constexpr char Strips_Past_End[] = "    " STYLE_ERROR " End of File while reading";
constexpr char Strips_Overlap[] = "    " STYLE_ERROR " TIFF strips hold more bytes than the file";
// A chain of directories longer than this is taken for a damaged file.
constexpr int Max_Subfiles = 65535;

// The strip table of a record: n, then n pairs of offset and byte count.
uint32_t* Strips(const Kest_Image* r) { return static_cast<uint32_t*>(r->g2.storage); }

uint16_t Size_Of(int64_t v) { return v > 0 && v <= 65535 ? static_cast<uint16_t>(v) : 0; }

const char* Photometric_Name(int64_t v) {
  switch (v) {
    case 0: return "MONOCHROME1";
    case 1: return "MONOCHROME2";
    case 2: return "RGB";
    case 3: return "PALETTE COLOR";
    case 6: return "YBR_FULL";
    default: return nullptr;
  }
}

bool New_Strip_Table(Kest_Image* r, const std::vector<int64_t>& offsets) {
  const std::size_t n = offsets.size();
  auto* table = static_cast<uint32_t*>(std::calloc(2 * n + 1, sizeof(uint32_t)));
  if (table == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Module, "ima->g2.storage", static_cast<long long>(2 * n + 1), 4);
    return false;
  }
  table[0] = static_cast<uint32_t>(n);
  for (std::size_t i = 0; i < n; ++i) table[1 + 2 * i] = static_cast<uint32_t>(offsets[i]);
  std::free(r->g2.storage);
  r->g2.storage = table;
  r->g2.compression = 2;
  r->pixel_offset = n > 0 ? static_cast<uint32_t>(offsets[0]) : 0;
  return true;
}

// Byte counts go beside the offsets already there; counts without room are
// dropped.
void Strip_Counts(Kest_Image* r, const std::vector<int64_t>& counts) {
  uint32_t* table = Strips(r);
  if (table == nullptr) return;
  for (std::size_t i = 0; i < counts.size() && i < table[0]; ++i) table[2 + 2 * i] = static_cast<uint32_t>(counts[i]);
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
      Error_Memory(Memory_Call::Malloc, __LINE__, Module, names[c], static_cast<long long>(m), 2);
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

// One entry into the record. false after a memory report.
bool Fill(Kest_Image* r, const Tiff_Entry& e, const std::vector<int64_t>& v, const std::string& text) {
  const int64_t first = v.empty() ? 0 : v[0];
  const bool has = !v.empty();
  switch (e.tag) {
    case 256: if (has) r->res_x = Size_Of(first); break;
    case 257: if (has) r->res_y = Size_Of(first); break;
    case 258:
      if (has) {
        r->g2.pix_size = static_cast<uint16_t>(first);
        // Packed 1-, 2- and 4-bit samples are stored as such.
        if (first == 1 || first == 2 || first == 4) r->g2.pix_store = static_cast<uint16_t>(first);
      }
      break;
    case 262:
      if (const char* name = Photometric_Name(has ? first : -1))
        return Reader_Replace_Text(&r->g2.pix_photometric, name, "ima->g2.pix_photometric");
      break;
    case 271: return Reader_Replace_Text(&r->g4.manufacturer, text, "ima->g4.manufacturer");
    case 272: return Reader_Replace_Text(&r->g4.model, text, "ima->g4.model");
    case 273: return New_Strip_Table(r, v);
    case 274:
      if (first == 2) r->flags |= Image_Flag_Mirror_X;
      if (first == 3) r->flags |= Image_Flag_Mirror_X | Image_Flag_Mirror_Y;
      if (first == 4) r->flags |= Image_Flag_Mirror_Y;
      if (first >= 5 && first <= 8) r->flags |= Image_Flag_Rotate;
      break;
    case 277: if (has) r->g2.pix_samples = static_cast<uint8_t>(first); break;
    case 279: Strip_Counts(r, v); break;
    case 284: if (has) r->g2.pix_config = static_cast<uint8_t>(first - 1); break;
    case 320: return Colour_Map(r, v);
    default: break;
  }
  return true;
}

}  // namespace

Kest_Image** TIFF_Read_Header_Uncompressed(Message_Owner window, Kest_Image** list) {
  Error_Fct(window, Level_Trace_2, "in TIFF_Read_Header_Uncompressed()");
  Tiff_Listing_Open(window);
  Reader_Input input(window, Module);
  if (!input.Open(list[0])) return Reader_Fail_List(window, list);
  const bool dump = Stool_Level_Here() == 4;
  int order = 0;
  int subfiles = 0;
  Kest_Image* r = list[0];
  bool failed = false;
  std::vector<uint8_t> data;
  Tiff_Walk_Hooks hooks;
  hooks.directory = [&](uint32_t at, int n) { Tiff_Listing_Directory(window, at, n); };
  hooks.entry = [&](const Tiff_Entry& e, int index) {
    if (!Tiff_Entry_Data(input, e, &data)) {
      failed = true;
      return Tiff_Visit::Stop;
    }
    if (dump) Tiff_Dump_Entry(window, index, e, data, order);
    if (e.tag == 254 || e.tag == 255) {
      if (subfiles == Max_Subfiles) return Tiff_Visit::Stop;
      ++subfiles;
      if (subfiles > 1 && Kest_Image_Header_Adjust_NbSlices(&list, subfiles) == 0) {
        failed = true;
        return Tiff_Visit::Stop;
      }
      r = list[subfiles - 1];
      r->g1.image_num = subfiles;
      return Tiff_Visit::Go_On;
    }
    if (!Fill(r, e, Tiff_Integers(e, data, order), Tiff_Text(e, data))) {
      failed = true;
      return Tiff_Visit::Stop;
    }
    return Tiff_Visit::Go_On;
  };
  switch (Tiff_Walk(input, &order, hooks)) {
    case Tiff_Walk_End::Not_Tiff:
    case Tiff_Walk_End::Ifd_Outside:
    case Tiff_Walk_End::Failed:
      return Reader_Fail_List(window, list);
    case Tiff_Walk_End::Stopped:
      if (failed) return Reader_Fail_List(window, list);
      break;  // the most subfiles a list holds
    case Tiff_Walk_End::Dir_Outside:  // the records made so far
    case Tiff_Walk_End::Chain_End:
      break;
  }
  Tiff_Listing_Close(window);
  return list;
}

int TIFF_Read_Image_Uncompressed(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in TIFF_Read_Image_Uncompressed()");
  const uint32_t* table = Strips(r);
  const uint32_t n = table != nullptr ? table[0] : 0;
  Reader_Input input(window, Module);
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
    Error_Memory(Memory_Call::Calloc, __LINE__, Module, "buffer", static_cast<long long>(sum), 1);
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
    Error_Memory(Memory_Call::Malloc, __LINE__, Module, "data", static_cast<long long>(words), 4);
    return nullptr;
  }
  std::memcpy(copy, table, words * sizeof(uint32_t));
  return copy;
}

void TIFF_Free_Strip_Table(Message_Owner, Kest_Image* r) {
  std::free(r->g2.storage);
  r->g2.storage = nullptr;
}
