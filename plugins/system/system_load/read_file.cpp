#include "plugins/system/system_load/read_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/services/progress_strip.h"
#include "imgconv/core/format_detect.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_list.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/merge_split.h"
#include "imgconv/core/orientation.h"
#include "plugins/system/system_load/read_ahead.h"
#include "plugins/system/system_load/read_names.h"
#include "plugins/system/system_load/read_state.h"
#include "plugins/system/system_load/read_texts.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/message_capture.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "support/utilcore/trace_scope.h"
#include "widgets/popup.h"

namespace {

constexpr std::uint32_t Flag_Reader_Warning = 0x100000;
constexpr std::uint8_t Kretz_Doubtful = 0x1;
constexpr std::uint8_t Kretz_Compressed = 0x2;

// The label-file pop-up is shown once in a run of the program.
bool Tag_Popup_Shown = false;

void Pop_Up(const char* title, const char* caption, const char* text, short width, short height) {
  Error_Fct(hwnd, Level_Trace, "Read_File_GLI: pop-up \"%s\"", caption);
  Fct_Progress_Clear(3);
  (void)PopUp_Message(title, caption, text, width, height);
  Fct_Progress_Clear(1);
}

long long Images_Of(const Kest_Image* record) { return (long long)record->res_z * record->res_t; }

// The header dumps of the conversion library are kept quiet below trace
// level 4 and lowered by three levels above it, on the reading thread only:
// the process-wide levels stay as they are, so other threads keep tracing.
Thread_Trace_Levels Quiet_Dumps() {
  const int trace = Flag_Trace;
  if (trace < 4) return Thread_Trace_Levels(0, Flag_Stool);
  return Thread_Trace_Levels(trace - 3, Level_Trace);
}

// Attributes of a multi-frame data set that a single frame must not carry.
// The table is shared by every record of its kind, so its first node (the
// head other records point at) is never removed.
void Drop_Multi_Frame_Attributes(Kest_Image* record) {
  if (record->DICOM_table == nullptr) return;
  static const std::uint16_t Tags[][2] = {{0x0028, 0x0008}, {0x5200, 0x9229}, {0x5200, 0x9230}};
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(hwnd, &root);
  DICOM_List* head = record->DICOM_table;
  for (const auto& tag : Tags) {
    if (head->group == tag[0] && head->element == tag[1]) continue;
    DICOM_List* after_head = head->next;
    (void)DICOM_Attribute_Delete(&root, &after_head, tag[0], tag[1]);
    head->next = after_head;
  }
}

void Report_Record_Failure(const char* error, const std::string& base) {
  Error_Fct(hwnd, Level_Warning, "%s", error);
  Error_Fct(hwnd, Level_Warning, read_texts::Line_File, base.c_str());
}

// Kretz files carry their own warnings; false when the file cannot be read.
bool Kretz_Accepted(const Kest_Image* first) {
  if (first->format != Image_Format_Id::Kretz) return true;
  char text[1024];
  if (first->format_flags & Kretz_Compressed) {
    std::snprintf(text, sizeof text, read_texts::Kretz_Compressed_Text, first->g2.compression == 1 ? "Lossy" : "Lossless",
                  read_texts::Support_Pages);
    Pop_Up(read_texts::Kretz_Title, read_texts::Kretz_Compressed_Caption, text, 400, 275);
    return false;
  }
  if (first->format_flags & Kretz_Doubtful)
    Pop_Up(read_texts::Kretz_Title, read_texts::Kretz_Doubtful_Caption, read_texts::Kretz_Doubtful_Text, 400, 200);
  return true;
}

// Orients and reads every record of `list` and gives one record per image;
// the input records are consumed (kept or freed) and the array freed.
Kest_Image** Read_Records(Kest_Image_List list, const std::string& base, Read_Decode_Work* work) {
  std::size_t first = 0;
  std::size_t count = list.Size();
  if (count >= 2) {
    const bool first_single = Images_Of(list[0]) == 1;
    const bool last_single = Images_Of(list[count - 1]) == 1;
    if (first_single && !last_single) {
      // A summary record ahead of the image records.
      list.Free(0);
      first = 1;
    } else if (last_single && !first_single) {
      list.Free(--count);
    }
  }

  Kest_Image_Records out;
  for (std::size_t i = first; i < count; ++i) {
    Kest_Image* record = list[i];
    if (!Kest_Image_Header_Orient(hwnd, record)) {
      Report_Record_Failure(read_texts::Error_Orient, base);
      Error_Fct(hwnd, Level_Trace, "Read_File_GLI: Kest_Image_Header_Orient failed");
      return nullptr;
    }
    if (Kest_Image_Image_Read(hwnd, record) <= 0) {
      Report_Record_Failure(read_texts::Error_Data, base);
      Error_Fct(hwnd, Level_Trace, "Read_File_GLI: Kest_Image_Image_Read failed");
      return nullptr;
    }
    record->read_marker = 0xAC;
    Drop_Multi_Frame_Attributes(record);
    const long long images = Images_Of(record);
    if (images <= 1) {
      if (!out.Add(list.Take(i))) return nullptr;
    } else {
      std::vector<Kest_Image*> parts(std::size_t(images), nullptr);
      const int made = Kest_Image_Image_Split(hwnd, record, parts.data());
      if (made != images) {
        for (Kest_Image* p : parts) Kest_Image_Header_Free(hwnd, p);
        Report_Record_Failure(read_texts::Error_Data, base);
        Error_Fct(hwnd, Level_Trace, "Read_File_GLI: Kest_Image_Image_Split gave %d of %lld", made, images);
        return nullptr;
      }
      // The parts hold their frame's pixels, read like the whole.
      for (Kest_Image* p : parts) p->read_marker = 0xAC;
      if (!out.Add_All(parts.data(), parts.size())) return nullptr;
      list.Free(i);
    }
    if (work != nullptr)
      ++work->steps;
    else
      Fct_Progress_Inc(1);
  }
  list.Reset();

  Kest_Image** result = out.Release();
  if (result == nullptr)
    Error_Memory(Memory_Call::Realloc, __LINE__, "read_work_file", "ima_out", (long long)out.Size() + 1, 8);
  return result;
}

}  // namespace

Kest_Image** Read_File_GLI(const char* name) {
  if (name == nullptr) return nullptr;
  Error_Fct(hwnd, Level_Trace, "in Read_File_GLI(%s)", name);
  std::string path;
  read_names::Path_Parts parts;
  if (!read_names::Open_Name(name, &path, &parts)) return nullptr;
  const char* base = parts.name.c_str();
  const char* ext = parts.extension.c_str();

  if (read_names::Extension_Is(parts.extension, read_state::Extension_Tag)) {
    if (!Tag_Popup_Shown) {
      Tag_Popup_Shown = true;
      char text[512];
      std::snprintf(text, sizeof text, read_texts::Tag_Text, read_state::Extension_Tag);
      Pop_Up(read_texts::Tag_Title, read_texts::Tag_Caption, text, 0, 0);
    }
    Error_Fct(hwnd, Level_Report, read_texts::Report_Skip_Tag, base, ext);
    return nullptr;
  }

  if (parts.name.size() >= 20)
    Error_Fct(hwnd, Level_Report, read_texts::Report_Reading_Short, base, base + parts.name.size() - 9, ext);
  else
    Error_Fct(hwnd, Level_Report, read_texts::Report_Reading, base, ext);

  // One look at the file serves this check and the hand-over of a file
  // decoded ahead: a line of a long series pays one system call, not two.
  struct stat seen {};
  errno = 0;
  const bool found = ::stat(path.c_str(), &seen) == 0;
  if (!found || !S_ISREG(seen.st_mode)) {
    // A folder is named as one: "no such file" would send the user looking
    // for a typing mistake.
    const int error = found ? (S_ISDIR(seen.st_mode) ? EISDIR : ENOENT) : (errno != 0 ? errno : ENOENT);
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Error_Open);
    read_names::Report_Name(path.c_str());
    Error_Fct(hwnd, Level_Warning, read_texts::Line_Plain, Error_Perror(error));
    Error_Fct(hwnd, Level_Trace, "Read_File_GLI: no file %s", path.c_str());
    return nullptr;
  }

  if (std::optional<Read_Decoded> ahead = read_ahead::Take(path, seen)) {
    Message_Capture::Replay(ahead->said);
    Progress_Capture::Steps progress = ahead->progress;
    progress.inc += ahead->steps;
    Progress_Capture::Replay(progress);
    return ahead->list;
  }
  return Read_File_Decode(path, parts, nullptr);
}

Kest_Image** Read_File_Decode(const std::string& path, const read_names::Path_Parts& parts, Read_Decode_Work* work) {
  const char* base = parts.name.c_str();
  const char* ext = parts.extension.c_str();
  // The probe, the header reader and the pixel reader share one open file.
  Byte_Source_Session session;
  using F = Image_Format_Id;
  const F format = Kest_Image_Format_Get(hwnd, 0, path.c_str());
  if (format == F::None) {
    Error_Fct(hwnd, Level_Trace, "Read_File_GLI: Error in Kest_Image_Get_Format()");
    return nullptr;
  }
  if (format == F::Unknown) {
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Error_Unknown_Format);
    Error_Fct(hwnd, Level_Warning, read_texts::Line_Name_Ext, base, ext);
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Advice_1);
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Advice_2);
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Advice_3);
    return nullptr;
  }
  Error_Fct(hwnd, Level_Trace, "Read_File_GLI: format=%d (%s) image=(%s)\n",
            Image_Format_Number(format), Kest_Image_Get_Str_Format(format), path.c_str());

  Kest_Image_List list;
  {
    const Thread_Trace_Levels quiet = Quiet_Dumps();
    list = Kest_Image_List(
        Kest_Image_Header_Read(hwnd, 0, path.c_str(), format == F::Not_Image ? F::None : format));
  }
  if (list.Size() == 0) {
    list.Reset();
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Error_Header);
    Error_Fct(hwnd, Level_Warning, read_texts::Line_File, path.c_str());
    return nullptr;
  }

  Kest_Image* first = list[0];
  if (work != nullptr && ((first->flags & Flag_Reader_Warning) || first->format == Image_Format_Id::Kretz)) {
    // These ask the user: the GUI thread reads the file again in its turn.
    work->redo = true;
    return nullptr;
  }
  if (first->flags & Flag_Reader_Warning) {
    char text[512];
    std::snprintf(text, sizeof text, read_texts::Problem_Text, read_texts::Support_Address);
    Pop_Up(read_texts::Problem_Title, read_texts::Problem_Caption, text, 450, 160);
  }
  if (!Kretz_Accepted(first)) return nullptr;
  if (Image_Format_Without_Image(first->format)) return list.Release();
  return Read_Records(std::move(list), parts.name, work);
}
