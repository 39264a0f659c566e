// Toshiba NM files: a run of ACR-NEMA 1.0 headers, each behind a 64-byte
// block that gives the region's length and where its pixels lie in the file.
// Every region is cut out into memory and read by the DICOM header reader as
// a stream of its own; nothing is written to disk, so concurrent reads cannot
// see each other's headers and no patient data is left behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/utilcore/memory_error.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Toshiba_NM_Module[] = "local_Toshiba_NM";
constexpr std::size_t Block_Size = 64;
constexpr uint32_t Unit = 1024;

constexpr char Problem_Reading[] = "    " STYLE_ERROR " Problem reading Hitachi NM header";
constexpr char Region_Too_Short[] =
    "    " STYLE_ERROR " Toshiba NM region " STYLE_BLUE "%d" STYLE_BLACK " holds no header (length " STYLE_BLUE
    "%u" STYLE_BLACK ")";

struct Region {
  std::vector<uint8_t> bytes;  // the block and the NEMA groups after it
  uint32_t pixels = 0;         // byte offset of the region's pixels in the file
};

// The input the records are read from once their headers are parsed.
struct Origin {
  uint8_t source;
  std::string path;        // a file's name
  const char* stream;      // a stream's bytes (the caller's)
  uint32_t size;
};

// Reads the rest of a region whose block is `block`. false after the
// family's lines or the region's own.
bool Read_Region(Reader_Input& in, const Header_Block& block, int number, Region* out) {
  const uint32_t length = block.UShort(4) * Unit;
  if (length < Block_Size) {
    Error_Fct(in.window(), Flag_Error_Error, Region_Too_Short, number, length);
    return false;
  }
  out->pixels = block.UShort(6) * Unit;
  // The length is the header's word: held against the file before the
  // region's room is taken (a damaged block could ask for 64 MiB).
  if (!in.Read_Bytes(length - Block_Size, &out->bytes, "region")) return false;
  out->bytes.insert(out->bytes.begin(), block.data(), block.data() + Block_Size);
  return true;
}

// Points a record at a region's bytes for the DICOM header reader.
void Aim_At(Kest_Image* r, const Region& region) {
  r->source = Image_Source_Stream;
  r->input = const_cast<char*>(reinterpret_cast<const char*>(region.bytes.data()));
  r->file_size = static_cast<uint32_t>(region.bytes.size());
  r->header_offset = Block_Size;
  r->NEMA_transfert = 1;
}

// Gives a parsed record back its input and the pixel offset of its region.
bool Restore(const Origin& o, Kest_Image* r, uint32_t pixels) {
  r->source = o.source;
  r->file_size = o.size;
  r->pixel_offset = pixels;
  if (o.source != Image_Source_File) {
    r->input = const_cast<char*>(o.stream);
    return true;
  }
  r->input = strdup(o.path.c_str());
  if (r->input == nullptr) {
    MEMORY_ERROR_STRDUP("ima_list[i]->input");
    return false;
  }
  return Reader_Set_Data_File(r, o.path);
}

int Count(Kest_Image** list) {
  int n = 0;
  while (list != nullptr && list[n] != nullptr) ++n;
  return n;
}

}  // namespace

Kest_Image** Toshiba_NM_Read_Header(Message_Owner window, Kest_Image** list) {
  Error_Fct(window, Level_Trace_2, "in Toshiba_NM_Read_Header()");
  if (list == nullptr || list[0] == nullptr) return Reader_Fail_List(window, list);
  Kest_Image* first = list[0];

  std::vector<Region> regions;
  {
    Reader_Input in(window, Toshiba_NM_Module);
    Header_Block block;
    if (!in.Open(first) || !in.Read_Block(Block_Size, 1, &block)) return Reader_Fail_List(window, list);
    int wanted = block.UShort(26);
    Error_Fct(window, Level_Trace, "nb_head = %d", block.UShort(2));
    Error_Fct(window, Level_Trace, "nb_used = %d", wanted);
    Error_Fct(window, Level_Trace, "head_lengt = %u", block.UShort(4) * Unit);
    Error_Fct(window, Level_Trace, "offset[0]  = %u", block.UShort(6) * Unit);
    regions.emplace_back();
    if (!Read_Region(in, block, 0, &regions.back())) return Reader_Fail_List(window, list);
    while (static_cast<int>(regions.size()) < wanted) {
      if (!in.Read_Block(Block_Size, 1, &block)) return Reader_Fail_List(window, list);
      const int number = static_cast<int>(regions.size());
      Error_Fct(window, Level_Trace, "Read: **********offset[%d]=%u, lenght=%u", number, block.UShort(6) * Unit,
                block.UShort(4) * Unit);
      // A placeholder: its 64 bytes are passed and one region fewer is read.
      if (block.UShort(4) == 0) {
        --wanted;
        continue;
      }
      regions.emplace_back();
      if (!Read_Region(in, block, number, &regions.back())) return Reader_Fail_List(window, list);
    }
  }

  const Origin origin{first->source, first->source == Image_Source_File && first->input ? first->input : "",
                      first->input, first->file_size};
  // The file's name is kept in `origin`; the records read the regions from
  // memory until every header is parsed.
  if (first->source == Image_Source_File) std::free(first->input);
  first->input = nullptr;
  Aim_At(first, regions[0]);
  Kest_Image** result = NEMA_Read_Header(window, list);
  if (result == nullptr) {
    Error_Fct(window, Flag_Error_Error, Problem_Reading);
    return nullptr;
  }
  std::vector<uint32_t> pixels(static_cast<std::size_t>(Count(result)), regions[0].pixels);

  for (std::size_t k = 1; k < regions.size(); ++k) {
    Reader_List(window, "*********************************************************************");
    Reader_List(window, "************** header: %d ********************************************", static_cast<int>(k));
    Reader_List(window, "*********************************************************************");
    auto** part = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
    if (part == nullptr) {
      MEMORY_ERROR_CALLOC("head_list", 2, sizeof(Kest_Image*));
      return Reader_Fail_List(window, result);
    }
    part[0] = Kest_Image_Header_New(window);
    if (part[0] == nullptr || Kest_Image_Header_Copy(window, part[0], result[0]) == 0) {
      if (part[0] == nullptr) MEMORY_ERROR_CALLOC("head_list[0]", 1, sizeof(Kest_Image));
      Kest_Image_Header_Free_List(window, part);
      return Reader_Fail_List(window, result);
    }
    Aim_At(part[0], regions[k]);
    part = NEMA_Read_Header(window, part);
    if (part == nullptr) {
      Error_Fct(window, Flag_Error_Error, Problem_Reading);
      return Reader_Fail_List(window, result);
    }
    const int was = Count(result);
    const int added = Count(part);
    Error_Fct(window, Level_Trace, "**********offset[%d] = %u", static_cast<int>(k), regions[k].pixels);
    Error_Fct(window, Level_Trace, "list: was %d add %d", was, added);
    auto** grown = static_cast<Kest_Image**>(
        std::realloc(result, (static_cast<std::size_t>(was + added) + 1) * sizeof(Kest_Image*)));
    if (grown == nullptr) {
      MEMORY_ERROR_REALLOC("ima_list", was + added + 1, sizeof(Kest_Image*));
      Kest_Image_Header_Free_List(window, part);
      return Reader_Fail_List(window, result);
    }
    result = grown;
    for (int i = 0; i < added; ++i) {
      result[was + i] = part[i];
      pixels.push_back(regions[k].pixels);
    }
    result[was + added] = nullptr;
    std::free(part);
  }

  for (std::size_t i = 0; result[i] != nullptr; ++i)
    if (!Restore(origin, result[i], pixels[i])) {
      // Records not yet given back still point at the regions: they own no
      // input, so the release below frees nothing twice.
      return Reader_Fail_List(window, result);
    }
  return result;
}
