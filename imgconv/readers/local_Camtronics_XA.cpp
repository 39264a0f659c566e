// Camtronics X-ray angiography series: a 472-byte big-endian series header,
// then frames of a 24-byte head and a block whose first 1,000 bytes are a
// frame header; the pixels after it are a lossless JPEG stream or raw 8-bit
// samples. Patient and study data come from a companion file named
// "header". One record per accepted frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_whole.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

constexpr char Camtronics_XA_Module[] = "local_Camtronics_XA";
constexpr std::size_t Series_Size = 472;
constexpr std::size_t Head_Size = 24;
constexpr std::size_t Frame_Header = 1000;  // bytes of the block before its pixels
constexpr uint32_t Companion_Size = 1050072;
constexpr int Label = 24;

void Warn(Message_Owner window, const char* text) {
  Error_Fct(window, Flag_Error_Warning, "    " STYLE_WARNING " %s", text);
}

// Frame heads are big-endian words.
struct Head {
  int32_t word_0, study, length, flag;
};

Head Head_Of(const Header_Block& h) { return {h.Int(0), h.Int(12), h.Int(16), h.Int(20)}; }

// The companion "header": beside the series, in the folder above, or as
// "header.dat". Empty when there is none.
std::string Companion_Path(const Kest_Image* r) {
  const std::filesystem::path folder = r->path != nullptr ? r->path : "";
  const std::filesystem::path parent =
      folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
  std::error_code error;
  for (const std::filesystem::path& p : {folder / "header", parent / "header", folder / "header.dat"})
    if (std::filesystem::is_regular_file(p, error)) return p.string();
  return {};
}

std::string Text(const Header_Block& b, uint64_t offset, std::size_t width) {
  return Reader_Trimmed(b.Text(offset, width));
}

// Patient and study data of the companion. false after a memory report.
bool Companion_Fields(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Reader_List_Field(window, Label, "study number:", "%d", b.Int(64));
  const std::string last = Text(b, 244, 24), first = Text(b, 268, 36);
  if (!r->g3.patient_name.set && !last.empty())
    (void)Make_Kest_Name(&r->g3.patient_name, last.c_str(), nullptr, nullptr, nullptr, nullptr);
  if (!r->g3.patient_name.set && !first.empty())
    (void)Make_Kest_Name(&r->g3.patient_name, nullptr, first.c_str(), nullptr, nullptr, nullptr);
  if (!r->g1.study_date.set) (void)Make_Kest_Date(&r->g1.study_date, Text(b, 320, 8).c_str(), "yyyymmdd");
  if (!r->g1.study_time.set) (void)Make_Kest_Time(&r->g1.study_time, Text(b, 328, 6).c_str(), "hhmmss");
  if (!Reader_Fill_Text(&r->g3.patient_ID, Text(b, 340, 40), "ima->g3.patient_ID") ||
      !Reader_Fill_Text(&r->g3.hospital_name, Text(b, 360, 20), "ima->g3.hospital_name") ||
      !Reader_Fill_Text(&r->g1.study_comment, Text(b, 380, 32), "ima->g1.study_comment") ||
      !Reader_Fill_Text(&r->g4.model, Text(b, 612, 16), "ima->g4.model"))
    return false;
  if (b.Byte(412) != 0) r->g3.patient_sex = static_cast<char>(b.Byte(412));
  if (!r->g3.patient_birth_date.set)
    (void)Make_Kest_Date(&r->g3.patient_birth_date, Text(b, 428, 8).c_str(), "yyyymmdd");
  const std::string physician = Text(b, 440, 36);
  if (!r->g3.physician_name.set && !physician.empty())
    (void)Make_Kest_Name(&r->g3.physician_name, physician.c_str(), nullptr, nullptr, nullptr, nullptr);
  Reader_List_Field(window, Label, "total frames in study:", "%d", b.Int(588));
  Reader_List_Field(window, Label, "total number of series:", "%d", b.Int(592));
  Reader_List_Field(window, Label, "number of org. series:", "%d", b.Int(596));
  r->g1.nb_series = static_cast<int16_t>(b.Int(596));
  return true;
}

// false only when the companion was there but could not be decoded.
bool Companion(Message_Owner window, Kest_Image* r) {
  const std::string path = Companion_Path(r);
  if (path.empty()) {
    Error_Fct(window, Flag_Error_Warning,
              "    " STYLE_WARNING " Unable to locate file \"header\" in " STYLE_BLUE "%s" STYLE_BLACK,
              r->path != nullptr ? r->path : "");
    return true;
  }
  Reader_Input input(window, Camtronics_XA_Module);
  std::vector<uint8_t> bytes;
  if (input.Open_File(path) && Reader_Read_Whole(input, "buf", &bytes) &&
      Companion_Fields(window, Header_Block(std::move(bytes), 1), r))
    return true;
  Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Error reading file \"header\"");
  return false;
}

// The run file of a series "E...S<4 hex digits n>": the same name ending in
// n + 1, which may hold an ACR-NEMA header behind its run attributes. Empty
// when the name does not follow the rule or the file is not there.
std::string Run_File_Path(const Kest_Image* r, int32_t* n) {
  const std::string name = r->name != nullptr ? r->name : "";
  if (name.size() <= 5 || name[0] != 'E' || name[name.size() - 5] != 'S') return {};
  const std::string digits = name.substr(name.size() - 4);
  if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return {};
  *n = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 16));
  if (*n == 0 || *n == 0xFFFF) return {};
  char next[8];
  std::snprintf(next, sizeof next, "%04X", static_cast<unsigned>(*n + 1));
  const std::string path = std::string(r->path != nullptr ? r->path : "") + name.substr(0, name.size() - 4) + next;
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

// The patient and study data of the ACR-NEMA header a run file holds, read
// by the DICOM reader and copied over the record, which keeps its own input.
// Nothing changes when there is no usable run file. false after a memory
// report.
bool Run_File(Message_Owner window, Kest_Image* r) {
  int32_t n = 0;
  const std::string path = Run_File_Path(r, &n);
  if (path.empty()) return true;
  Reader_Input input(window, Camtronics_XA_Module);
  std::vector<uint8_t> bytes;
  if (!input.Open_File(path) || !Reader_Read_Whole(input, "buf", &bytes)) return true;
  const Header_Block b(std::move(bytes), 1);
  const int64_t length = int64_t{b.Int(488)} - 62;
  if (b.Int(180) != n + 1 || b.Int(188) != n || b.Byte(1496) != 5 || b.Byte(1497) != 0 ||
      b.Text(1514, 14) != "RUN ATTRIBUTES" || length <= 0 || !b.Has(1534, static_cast<uint64_t>(length)))
    return true;
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  Kest_Image* head = list != nullptr ? Kest_Image_Header_New(window) : nullptr;
  if (head == nullptr) {
    std::free(list);
    return false;
  }
  list[0] = head;
  head->source = Image_Source_Stream;
  head->input = reinterpret_cast<char*>(const_cast<uint8_t*>(b.At(1534, static_cast<uint64_t>(length))));
  head->file_size = static_cast<uint32_t>(length);
  head->NEMA_transfert = 1;
  head->format = Image_Format_Id::Nema_2;
  list = NEMA_Read_Header(window, list);
  bool kept = true;
  if (list != nullptr && list[0] != nullptr) {
    const std::string own_input = r->input != nullptr ? r->input : "";
    const Image_Format_Id format = r->format;
    const uint32_t size = r->file_size;
    kept = Kest_Image_Header_Copy(window, r, list[0]) != 0;
    // The copy shares the run file's bytes as its input: the record reads its own file.
    char* input_name = strdup(own_input.c_str());
    r->input = input_name;
    r->input_shared = nullptr;
    r->source = Image_Source_File;
    r->format = format;
    r->file_size = size;
    r->flags |= SLICE_ORG_BOT;
    kept = kept && input_name != nullptr;
  }
  if (list != nullptr)
    for (Kest_Image** p = list; *p != nullptr; ++p) (*p)->input = nullptr;  // borrowed
  Kest_Image_Header_Free_List(window, list);
  return kept;
}

// The aspect ratio (0028,0034) of the record's DICOM attributes.
void Aspect(Message_Owner window, Kest_Image* r, int vertical, int horizontal) {
  DICOM_Root root{};
  (void)DICOM_Attribute_Add(window, &root, &r->DICOM_list, 0x0028, 0x0034, DICOM_VR_IS, 2, vertical, horizontal);
}

// The series header. Answers the number of images it announces.
int Series(Message_Owner window, const Header_Block& s, Kest_Image* r) {
  r->pixel_offset = Series_Size;
  r->g2.pix_swap = 0;
  r->g2.pix_signed = 0;
  r->g2.pix_store = r->g2.pix_size = 8;
  r->g2.compression = 1;
  r->g1.study_num = s.Int(64);
  std::free(r->g1.study_ID);
  r->g1.study_ID = nullptr;
  const int32_t images = s.Int(212);
  Reader_List_Field(window, Label, "study number:", "%d", r->g1.study_num);
  Reader_List_Field(window, Label, "group number:", "%d", s.Int(180));
  Reader_List_Field(window, Label, "series number:", "%d", s.Int(188));
  Reader_List_Field(window, Label, "number of images:", "%d", images);
  if (r->g1.series_num == 0) r->g1.series_num = s.Int(188) + 1;
  r->g1.nb_temporal_pos = static_cast<int16_t>(images);
  r->res_y = Reader_Count(s.Int(220));
  r->res_x = Reader_Count(s.Int(224));
  const std::string date = Text(s, 236, 8), time = Text(s, 244, 6);
  (void)Make_Kest_Date(&r->g1.series_date, date.c_str(), "yyyymmdd");
  (void)Make_Kest_Time(&r->g1.series_time, time.c_str(), "hhmmss");
  (void)Make_Kest_Time(&r->g1.image_time, time.c_str(), "hhmmss");
  if (images < 2) {
    Aspect(window, r, 1000, 1000);
  } else {
    // 15 frames a second.
    r->g1.frame_time = 66.666664f;
    r->g1.temporal_resolution = 0.06666667f;
    r->g1.dim.w = 0.06666667f;
    if (r->res_y < r->res_x) {
      Aspect(window, r, 2000, 1000);
      r->g1.dim.y = 2.0f;
    }
  }
  return images;
}

enum class Block { Jpeg, Attributes, Raw };

Block Kind_Of(const std::vector<uint8_t>& b) {
  auto at = [&](std::size_t o, const char* text) {
    return b.size() >= o + 14 && std::memcmp(b.data() + o, text, 14) == 0;
  };
  const uint8_t b0 = b[Frame_Header], b1 = b[Frame_Header + 1];
  if (b0 == 0xFF && b1 == 0xD8) return Block::Jpeg;
  if ((b0 == 5 && b1 == 0 && at(1018, "RUN ATTRIBUTES")) || (b0 == 0 && b1 == 0 && at(1053, "EXAM ATTRIBUTE")))
    return Block::Attributes;
  return Block::Raw;
}

// A JPEG frame is accepted when it is lossless and decodes.
bool Jpeg_Frame(Message_Owner window, const std::vector<uint8_t>& block, Kest_Image* first, int frame) {
  const uint8_t* stream = block.data() + Frame_Header;
  const auto n = static_cast<uint32_t>(block.size() - Frame_Header);
  const uint8_t kind = JPEG_Analyse_Header(stream, n, first);
  Error_Fct(window, Level_Trace, "Camtronics_XA_Read_Header: JPEG_Analyse_Header=%02x", kind);
  // A frame that is not read is named and left out of the series; the
  // others stand.
  if (kind != JPEG_Kind_Lossless) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Bad JPEG header for frame #%d", frame);
    Error_Fct_Error_Stands();
    return false;
  }
  uint8_t* pixels = JPEG_Lossless_Image(stream, n);
  if (pixels == nullptr) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Bad JPEG data for frame #%d", frame);
    Error_Fct_Error_Stands();
    return false;
  }
  Pixel_Free(pixels);
  return true;
}

// The frames of the series, one record each. NULL after a failure (the list
// is then released).
Kest_Image** Frames(Message_Owner window, Reader_Input& input, Kest_Image** list, int images) {
  uint64_t offset = Series_Size;
  int frame = 0, records = 0;
  while (offset < input.size() && frame < images) {
    Error_Fct(window, Level_Trace, "offset:%d max:%d", static_cast<int>(offset), images);
    Header_Block h;
    if (!input.Seek(static_cast<int64_t>(offset)) || !input.Read_Block(Head_Size, 1, &h)) return Reader_Fail_List(window, list);
    const Head head = Head_Of(h);
    Error_Fct(window, Level_Trace, "%3d: offset:%d head: %08x %08x  size=%d flag=%08x", records,
              static_cast<int>(offset), head.word_0, head.study, head.length - static_cast<int>(Head_Size),
              head.flag);
    if (head.study != list[0]->g1.study_num || head.length < static_cast<int32_t>(Head_Size + Frame_Header + 2)) {
      Error_Fct(window, Flag_Error_Error,
                "    " STYLE_ERROR " I got lost during scan of file at image " STYLE_BLUE "%d" STYLE_BLACK, frame);
      Error_Fct_Error_Stands();  // the series ends there, its frames before it stand
      break;
    }
    const uint64_t length = static_cast<uint64_t>(head.length);
    if (length > input.size() - offset) {
      // A series cut short keeps the frames before the cut.
      Reader_Report_End_Of_File(window, Camtronics_XA_Module, __LINE__, input.size() - offset - Head_Size, length - Head_Size,
                                input.name());
      break;
    }
    std::vector<uint8_t> block;
    if (!Reader_Read_Whole(input, "buf", &block, offset + Head_Size, offset + length)) return Reader_Fail_List(window, list);
    const Block kind = Kind_Of(block);
    if (kind == Block::Attributes) {
      Warn(window, "This is not an image!");
      return Reader_Fail_List(window, list);
    }
    const bool accepted = kind == Block::Raw || Jpeg_Frame(window, block, list[0], frame + 1);
    if (accepted) {
      if (records > 0 && Kest_Image_Header_Adjust_NbSlices(&list, records + 1) != records + 1)
        return Reader_Fail_List(window, list);
      Kest_Image* r = list[records++];
      if (kind == Block::Raw) list[0]->image_type = r->image_type = Image_Type_Screen_Save;
      // A raw frame is read by the raw reader at its pixels; a JPEG frame by
      // the image reader from its head.
      r->pixel_offset = static_cast<uint32_t>(kind == Block::Raw ? offset + Head_Size + Frame_Header : offset);
      r->g2.compression = kind == Block::Raw ? 0 : JPEG_Kind_Lossless;
      r->g1.image_num = frame + 1;
      r->g1.temporal_pos = static_cast<uint16_t>(records);
    }
    ++frame;
    offset += length;
  }
  return list;
}

}  // namespace

Kest_Image** Camtronics_XA_Read_Header(Message_Owner window, Kest_Image** list) {
  if (list == nullptr || list[0] == nullptr) return nullptr;
  Kest_Image* r = list[0];
  Error_Fct(window, Level_Trace_2, "in Camtronics_XA_Read_Header()");
  if (r->name != nullptr && Reader_Same_No_Case(r->name, "header")) {
    Warn(window, "We do not need to process the header file");
    return Reader_Fail_List(window, list);
  }
  if (r->file_size == Companion_Size) {
    Warn(window, "We do not need to process the companion files");
    return Reader_Fail_List(window, list);
  }
  Reader_Begin(window, r, "Camtronics_XA_Read_Header", "XA", 0);
  r->flags |= SLICE_ORG_BOT;
  r->g4.lossy = 1;
  Reader_List_Title(window, "------ Camtronics XA ------");
  if (Reader_Multi_Part_From_Memory(window, r)) return Reader_Fail_List(window, list);
  if (!Run_File(window, r)) {
    MEMORY_ERROR_STRDUP("head_list[0]");
    return Reader_Fail_List(window, list);
  }
  if (!Companion(window, r)) return Reader_Fail_List(window, list);
  Reader_Input input(window, Camtronics_XA_Module);
  Header_Block s;
  if (!input.Open(r) || !input.Read_Block(Series_Size, 1, &s)) return Reader_Fail_List(window, list);
  const int images = Series(window, s, r);
  return Frames(window, input, list, images);
}

int Camtronics_XA_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Camtronics_XA_Read_Image()");
  Reader_Input input(window, Camtronics_XA_Module);
  Header_Block h;
  if (!input.Open(r) || !input.Seek(r->pixel_offset) || !input.Read_Block(Head_Size, 1, &h)) return 0;
  const Head head = Head_Of(h);
  Error_Fct(window, Level_Trace, "[%d] head: %08x %08x  size=%d flag=%08x", r->g1.image_num, head.word_0,
            head.study, head.length - static_cast<int>(Head_Size), head.flag);
  std::vector<uint8_t> block;
  const bool whole = head.length > static_cast<int32_t>(Head_Size + Frame_Header) &&
                     Reader_Read_Whole(input, "buf", &block, input.Tell(), uint64_t{r->pixel_offset} + head.length) &&
                     block.size() == static_cast<uint64_t>(head.length) - Head_Size;
  if (!whole) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Unable to read JPEG image");
    return 0;
  }
  return JPEG_Store_Stream(window, r, block.data() + Frame_Header, static_cast<uint32_t>(block.size() - Frame_Header),
                           JPEG_Decode_Lossless);
}
