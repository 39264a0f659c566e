// Optimed X-ray angiography archives: a folder holding the patient file
// "ARCHIVE.PAT" and one file per injection run, named "XA" and the run's
// number. A run holds lossless JPEG frames, each behind its little-endian
// size, after an 8-byte "DIMA" head, or raw 8-bit frames from its first
// byte. One record per frame.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_whole.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

constexpr char Optimed_Module[] = "local_Optimed";
constexpr std::size_t Record_Size = 670;
constexpr std::size_t Prefix_Size = 4;
constexpr int Max_Runs = 100;
constexpr std::size_t Run_Table = 270;
constexpr std::size_t Run_Head = 8;  // "DIMA" and the compression byte
// Without a patient file: the archive's usual matrix and at most this many frames.
constexpr uint16_t Default_Side = 512;
constexpr int16_t Default_Frames = 1000;

constexpr char Archive_Name[] = "ARCHIVE.PAT";
constexpr char Bad_Archive[] = "    " STYLE_ERROR " Error reading ARCHIVE.PAT";
constexpr char No_Jpeg[] = "    " STYLE_ERROR " Unable to read JPEG image";

std::string Text(const Header_Block& b, uint64_t offset, std::size_t width) {
  return Reader_Trimmed(b.Text(offset, width));
}

void Dump_Archive(Message_Owner window, const Header_Block& p, const std::string& prefix) {
  if (!Reader_Listing_On()) return;
  const std::string title = "----- ----- Optimed \"ARCHIVE.PAT\" Header " + prefix + " ----- -----";
  Reader_List_Title(window, title.c_str());
  Reader_List(window, STYLE_BLACK " Patient Name:     %s", std::string(p.Text(0, 30)).c_str());
  Reader_List(window, STYLE_BLACK " Patient ID:       %s", std::string(p.Text(30, 15)).c_str());
  Reader_List(window, STYLE_BLACK " Date:             %s", std::string(p.Text(45, 9)).c_str());
  Reader_List(window, STYLE_BLACK " Time:             %s", std::string(p.Text(54, 7)).c_str());
  Reader_List(window, STYLE_BLACK " Patient DoB:      %s", std::string(p.Text(61, 9)).c_str());
  Reader_List(window, STYLE_BLACK " Sex:              %c", p.Byte(70));
  Reader_List(window, STYLE_BLACK " Doc:              %s", std::string(p.Text(71, 30)).c_str());
  Reader_List(window, STYLE_BLACK " Compression:      0x%02x", p.Byte(101));
  Reader_List(window, STYLE_BLACK " nb Injections:    %d", p.Byte(102));
  Reader_List(window, STYLE_BLACK " images width:     %d", p.UShort(103));
  Reader_List(window, STYLE_BLACK " images height:    %d", p.UShort(105));
  Reader_List(window, STYLE_BLACK " Flags:            0x%02x", p.Byte(107));
  Reader_List(window, STYLE_BLACK " Comments:         %s", std::string(p.Text(108, 62)).c_str());
  Reader_List(window, STYLE_BLACK " Disk Info #1:     %d %c", p.UShort(170), p.Byte(172));
  Reader_List(window, STYLE_BLACK " Disk Info #2:     %d %c", p.UShort(173), p.Byte(175));
  Reader_List(window, STYLE_BLACK " Lab:              0x%02x", p.Byte(176));
  Reader_List(window, STYLE_BLACK " Color Info:       0x%02x", p.Byte(177));
  Reader_List(window, STYLE_BLACK " HRPC:             0x%02x", p.Byte(178));
  Reader_List(window, STYLE_BLACK " Ex Flags:         0x%02x", p.Byte(179));
  Reader_List(window, STYLE_BLACK " Hospital:         %3.3s", std::string(p.Text(180, 3)).c_str());
  Reader_List(window, STYLE_BLACK " Modality:         %2.2s", std::string(p.Text(183, 2)).c_str());
  Reader_List(window,
              STYLE_BLACK " UUID:             %08x %04x%04x %02x%02x%02x%02x %02x%02x%02x%02x",
              p.UInt(185), p.UShort(189), p.UShort(191), p.Byte(193), p.Byte(194), p.Byte(195), p.Byte(196),
              p.Byte(197), p.Byte(198), p.Byte(199), p.Byte(200));
}

// The patient file's record into `r` and the entry of run `inject`. 0 after
// the error line: a file too short for its record, or a run it does not hold.
int Optimed_Read_ARCHIVE_PAT(Message_Owner window, const std::vector<uint8_t>& file, Kest_Image* r, int inject,
                             const std::string& path) {
  // A fourth byte 0 ends a version text ("2.0") before the record.
  const std::size_t start = file.size() > 3 && file[3] == 0 ? Prefix_Size : 0;
  if (file.size() < start + Record_Size) {
    Reader_Report_End_Of_File(window, Optimed_Module, __LINE__, file.size() - std::min(start, file.size()), Record_Size,
                              path.c_str());
    return 0;
  }
  const std::string prefix = start > 0 ? std::string(reinterpret_cast<const char*>(file.data())) : "";
  const Header_Block p(std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(start),
                                            file.begin() + static_cast<std::ptrdiff_t>(start + Record_Size)),
                       0);
  Dump_Archive(window, p, prefix);

  const std::string name = Text(p, 0, 30), doctor = Text(p, 71, 30);
  if (!name.empty()) (void)Make_Kest_Name_From_Str(&r->g3.patient_name, name.c_str(), Name_Mode_Auto);
  if (!Reader_Fill_Text(&r->g3.patient_ID, Text(p, 30, 15), "ima->g3.patient_ID")) return 0;
  (void)Make_Kest_Date(&r->g1.study_date, Text(p, 45, 9).c_str(), "yyyymmdd");
  (void)Make_Kest_Time(&r->g1.study_time, Text(p, 54, 7).c_str(), "hhmmss");
  (void)Make_Kest_Date(&r->g3.patient_birth_date, Text(p, 61, 9).c_str(), "yyyymmdd");
  if (p.Byte(70) != 0) r->g3.patient_sex = static_cast<char>(p.Byte(70));
  if (!doctor.empty()) (void)Make_Kest_Name_From_Str(&r->g3.physician_name, doctor.c_str(), Name_Mode_Auto);
  const int runs = p.Byte(102);
  r->g1.nb_series = static_cast<int16_t>(runs);
  r->res_x = p.UShort(103);
  r->res_y = p.UShort(105);
  if (!Reader_Fill_Text(&r->g1.study_comment, Text(p, 108, 62), "ima->g1.study_comment")) return 0;
  if (p.Byte(180) != 0 && !Reader_Fill_Text(&r->g3.hospital_name, Text(p, 180, 3), "ima->g3.hospital_name"))
    return 0;

  if (inject < 1 || inject > runs || inject > Max_Runs) {
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_ERROR " Injection number out of range (%d /vs/ %d to %d)", inject, 1, runs);
    return 0;
  }
  const std::size_t run = Run_Table + 4 * static_cast<std::size_t>(inject - 1);
  const char plane = static_cast<char>(p.Byte(run));
  const int speed = p.Byte(run + 1);
  const int images = p.UShort(run + 2);
  Reader_List(window, STYLE_BLACK " Run[%02d] nb ima: %d", inject, images);
  Reader_List(window, STYLE_BLACK " Run[%02d] plane:  %c", inject, plane);
  Reader_List(window, STYLE_BLACK " Run[%02d] speed:  %d", inject, speed);
  r->g1.nb_temporal_pos = r->g1.nb_image_acquisition = static_cast<int16_t>(std::min(images, 32767));
  if (plane == 'F') r->image_type = Image_Type_Coronal;
  if (plane == 'L') r->image_type = Image_Type_Sagittal;
  r->g1.temporal_pos = 1;
  if (speed != 0) r->g1.frame_time = 1000.0f / static_cast<float>(speed);
  r->g1.series_num = inject + 1;
  return 1;
}

// The run's head: 1 for a run of JPEG frames ("DIMA"), 2 for raw frames.
int Optimed_Read_Header_2(Message_Owner window, const Header_Block& head) {
  if (head.Text(0, 4) == "DIMA") {
    Reader_List_Title(window, "------ ------ Optimed XA Header ------ ------");
    Reader_List(window, STYLE_BLACK " Compression type:     %d", head.Signed_Byte(4));
    return 1;
  }
  Reader_List_Title(window, "------ ------ Optimed XA Uncompressed ------ ------");
  return 2;
}

// The number that starts at the name's third character ("XA03..." is 3);
// 0 for a shorter name or no digits.
int Injection_Of(const char* name) {
  if (name == nullptr || std::strlen(name) < 3) return 0;
  return std::atoi(name + 2);
}

// The patient file beside the run. false after "Error reading ARCHIVE.PAT";
// a folder without one keeps the defaults.
bool Patient_File(Message_Owner window, Kest_Image* r, int inject) {
  std::string path;
  if (!Reader_Companion_Beside(window, r, Archive_Name, &path)) return false;
  if (!Is_File(path.c_str())) {
    r->res_x = r->res_y = Default_Side;
    r->g1.nb_temporal_pos = Default_Frames;
    return true;
  }
  Reader_Input input(window, Optimed_Module);
  std::vector<uint8_t> bytes;
  const bool read = input.Open_File(path) && Reader_Read_Whole(input, "buf", &bytes, 0, Prefix_Size + Record_Size);
  if (read) Reader_Watch(r, path);
  if (!read || !Optimed_Read_ARCHIVE_PAT(window, bytes, r, inject, path)) {
    Error_Fct(window, Flag_Error_Error, Bad_Archive);
    return false;
  }
  return true;
}

// What the marker analysis writes into the record it is given.
struct Frame_Geometry {
  uint16_t res_x, res_y, store, size;
  uint8_t samples, sign, lossy;
  float ratio;

  explicit Frame_Geometry(const Kest_Image* r)
      : res_x(r->res_x), res_y(r->res_y), store(r->g2.pix_store), size(r->g2.pix_size),
        samples(r->g2.pix_samples), sign(r->g2.pix_signed), lossy(r->g4.lossy), ratio(r->g4.lossy_ratio) {}
  void Put(Kest_Image* r) const {
    r->res_x = res_x, r->res_y = res_y, r->g2.pix_store = store, r->g2.pix_size = size;
    r->g2.pix_samples = samples, r->g2.pix_signed = sign, r->g4.lossy = lossy, r->g4.lossy_ratio = ratio;
  }
};

// The frames of a run of lossless JPEG streams. NULL after a failure (the
// list is then released); a frame that is not right ends the list before it.
Kest_Image** Jpeg_Frames(Message_Owner window, Reader_Input& input, Kest_Image** list) {
  Kest_Image* first = list[0];
  first->g4.lossy = 0;
  // Until a frame is accepted the record is no plain image: its image read
  // says it cannot decode it.
  first->g2.compression = 1;
  const int frames = std::max<int>(first->g1.nb_temporal_pos, 0);
  uint64_t a = Run_Head;
  for (int i = 0; a < input.size() && i < frames; ++i) {
    Header_Block size_word;
    if (!input.Seek(static_cast<int64_t>(a)) || !input.Read_Block(4, 0, &size_word))
      return Reader_Fail_List(window, list);
    const int32_t s = size_word.Int(0);
    Reader_List(window, "ima[%d] size:     %d", i, s);
    // The stream starts after its size word, so that is where it must fit.
    if (s < 0 || static_cast<uint64_t>(s) > input.size() - a - 4) {
      Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Bad frame size for frame #%d", i + 1);
      Error_Fct_Error_Stands();  // the run ends there, its frames before it stand
      break;
    }
    std::vector<uint8_t> stream;
    if (!input.Read_Bytes(static_cast<uint64_t>(s), &stream)) return Reader_Fail_List(window, list);
    // Every frame is analysed into the first record, which keeps its own
    // frame's matrix: a later frame's analysis is moved to that frame's record.
    const Frame_Geometry own(first);
    uint8_t kind = 0;
    {
      // Every frame repeats the first one's markers: they are listed one level deeper.
      const int stool = Stool_Level_Here();
      const int quieter = i == 0 ? stool : (stool - 1 >= 10 ? stool - 1 : 10);
      Thread_Trace_Levels levels(Trace_Level_Here(), quieter);
      kind = JPEG_Analyse_Header(stream.data(), static_cast<uint32_t>(stream.size()), first);
    }
    Error_Fct(window, Level_Trace, "Optimed_XA_Compressed_Read_Header: JPEG_Analyse_Header=%02x", kind);
    if (kind != JPEG_Kind_Lossless) {
      Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Bad JPEG image for frame #%d", i + 1);
      // The run ends there: the frames before it stand; without one the
      // read fails.
      if (i > 0) {
        Error_Fct_Error_Stands();
        own.Put(first);
      }
      break;
    }
    if (i > 0) {
      const bool grown = Kest_Image_Header_Adjust_NbSlices(&list, i + 1) == i + 1;
      first = list[0];
      own.Put(first);
      if (!grown) return Reader_Fail_List(window, list);
    }
    Kest_Image* r = list[i];
    r->pixel_offset = static_cast<uint32_t>(a);
    r->g2.compression = JPEG_Kind_Lossless;
    r->g1.image_num = i + 1;
    r->g1.temporal_pos = static_cast<uint16_t>(i + 1);
    a += static_cast<uint64_t>(s) + 4;
  }
  return list;
}

// The frames of a raw run: 8-bit frames of the patient file's size one after
// the other from the first byte. NULL after a failure (the list released).
Kest_Image** Raw_Frames(Message_Owner window, uint64_t size, Kest_Image** list) {
  Kest_Image* first = list[0];
  Reader_Grey_Pixels(first, 8, 8, false);
  const uint64_t frame = uint64_t{first->res_x} * first->res_y;
  if (frame == 0) {
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_ERROR " Invalid image resolution (x:" STYLE_BLUE "%d" STYLE_BLACK ",y:" STYLE_BLUE
              "%d" STYLE_BLACK ") in ARCHIVE.PAT",
              first->res_x, first->res_y);
    return Reader_Fail_List(window, list);
  }
  // The run's image count bounds the list, as it bounds a JPEG run: a tiny
  // matrix must not make a record of every byte.
  const uint64_t n = std::min<uint64_t>(size / frame, static_cast<uint64_t>(std::max<int>(first->g1.nb_temporal_pos, 0)));
  if (Kest_Image_Header_Adjust_NbSlices(&list, static_cast<int>(n)) != static_cast<int>(n))
    return Reader_Fail_List(window, list);
  for (uint64_t i = 0; i < n; ++i) {
    Kest_Image* r = list[i];
    r->pixel_offset = static_cast<uint32_t>(i * frame);
    r->g1.image_num = static_cast<int32_t>(i + 1);
    r->g1.temporal_pos = static_cast<uint16_t>(i + 1);
  }
  return list;
}

}  // namespace

Kest_Image** Optimed_XA_Compressed_Read_Header(Message_Owner window, Kest_Image** list) {
  if (list == nullptr || list[0] == nullptr) return nullptr;
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "Optimed_XA_Compressed_Read_Header", "XA", 0);
  r->pixel_offset = Run_Head;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Optimed", "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&r->g4.pixel_int_relationship, "LN", "ima->g4.pixel_int_relationship") ||
      !Reader_Fill_Text(&r->g4.cr.radiation_setting, "GR", "ima->g4.cr.radiation_setting"))
    return Reader_Fail_List(window, list);
  // The run's number is in its file name and its patient in the folder.
  if (Reader_Multi_Part_From_Memory(window, r)) return Reader_Fail_List(window, list);
  const int inject = Injection_Of(r->name);
  Error_Fct(window, Level_Trace, "-> inject_num = %d", inject);
  if (!Patient_File(window, r, inject)) return Reader_Fail_List(window, list);

  Reader_Input input(window, Optimed_Module);
  Header_Block head;
  if (!input.Open(r) || !input.Read_Block(Run_Head, 0, &head)) return Reader_Fail_List(window, list);
  if (Optimed_Read_Header_2(window, head) == 1) return Jpeg_Frames(window, input, list);
  return Raw_Frames(window, input.size(), list);
}

int Optimed_XA_Compressed_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Optimed_XA_Compressed_Read_Image()");
  Reader_Input input(window, Optimed_Module);
  Header_Block size_word;
  if (!input.Open(r) || !input.Seek(r->pixel_offset) || !input.Read_Block(4, 0, &size_word)) return 0;
  const int32_t s = size_word.Int(0);
  std::vector<uint8_t> stream;
  if (s < 0 || !input.Read_Bytes(static_cast<uint64_t>(s), &stream) || r->g2.compression != JPEG_Kind_Lossless) {
    Error_Fct(window, Flag_Error_Error, No_Jpeg);
    return 0;
  }
  return JPEG_Store_Stream(window, r, stream.data(), static_cast<uint32_t>(stream.size()), JPEG_Decode_Lossless);
}
