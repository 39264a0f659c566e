// Pegasus images: one JPEG 2000 code stream, its patient, study and geometry
// in an optional DICOM file beside it of the same name with ".dcm".
#include <cstdlib>
#include <string>
#include <vector>

#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_jpeg_dispatch.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

constexpr char Pegasus_Module[] = "local_Pegasus";
constexpr char No_Image[] = "    " STYLE_ERROR " Unable to read JPEG-2000 image";

// The code stream whole: the record's pixel file, or its stream in memory.
bool Read_Stream(Message_Owner window, const Kest_Image* r, Header_Block* stream) {
  Reader_Input input(window, Pegasus_Module);
  const bool opened = r->source == Image_Source_File && r->file_data != nullptr
                          ? input.Open_File(r->file_data)
                          : input.Open(r);
  return opened && input.Read_Block(input.size(), 0, stream);
}

// The DICOM file beside a Pegasus file fills the records; the code stream
// stays the pixel file. NULL when the companion cannot be read as DICOM (the
// list is then released).
Kest_Image** Read_Companion(Message_Owner window, Kest_Image** list, const std::string& companion) {
  Kest_Image* r = list[0];
  const std::string pixels = r->file_data != nullptr ? r->file_data : r->input;
  Reader_List_Title(window, "----- ----- Pegasus Header ----- -----");
  if (!Reader_Replace_Text(&r->input, companion, "ima->input") ||
      !Reader_Replace_Text(&r->ext, ".dcm", "ima->ext")) {
    Kest_Image_Header_Free_List(window, list);
    return nullptr;
  }
  {
    Reader_Input file(window, Pegasus_Module);
    if (!file.Open_File(companion)) {
      Kest_Image_Header_Free_List(window, list);
      return nullptr;
    }
    r->file_size = static_cast<uint32_t>(file.size());
  }
  r->format = Image_Format_Id::Dicom_File;
  Error_Fct(window, Level_Trace, "Pegasus: Reading NEMA header");
  list = NEMA_Read_Header(window, list);
  if (list == nullptr) return nullptr;
  Error_Fct(window, Level_Trace, "Pegasus: Nema Header done");
  for (Kest_Image** p = list; *p != nullptr; ++p)
    if (!Reader_Replace_Text(&(*p)->file_data, pixels, "ima->file_data")) {
      Kest_Image_Header_Free_List(window, list);
      return nullptr;
    }
  return list;
}

}  // namespace

Kest_Image** Pegasus_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "Pegasus_Read_Header", nullptr, 0);
  std::string companion;
  // A stream in memory has no folder, so no companion; that is no error.
  if (r->source == Image_Source_File && r->name != nullptr &&
      Reader_Companion_With_Extension(window, r, ".dcm", &companion) && Is_File(companion.c_str())) {
    list = Read_Companion(window, list, companion);
    if (list == nullptr) return nullptr;
  }
  Header_Block stream;
  if (!Read_Stream(window, list[0], &stream)) {
    Kest_Image_Header_Free_List(window, list);
    return nullptr;
  }
  Error_Fct(window, Level_Trace, "Pegasus: Reading JPEG header");
  for (Kest_Image** p = list; *p != nullptr; ++p) {
    Kest_Image* q = *p;
    q->format = Image_Format_Id::Pegasus;
    q->file_size = static_cast<uint32_t>(stream.size());
    q->pixel_offset = 0;
    q->g2.compression = JPEG_Analyse_Header(stream.data(), static_cast<uint32_t>(stream.size()), q);
    if (q->g2.compression == JPEG_Kind_J2K) JPEG_2000_Order_Stated(q);
    q->flags |= Image_Flag_Mirror_Y;
  }
  Error_Fct(window, Level_Trace, "Pegasus: JPEG header done");
  return list;
}

int Pegasus_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Pegasus_Read_Image()");
  Header_Block stream;
  if (!Read_Stream(window, r, &stream)) return 0;
  uint32_t bytes = 0;
  uint8_t* pixels = nullptr;
  if (r->g2.compression == JPEG_Kind_J2K)
    pixels = JPG_Decode_JasPer(window, r, stream.data(), static_cast<uint32_t>(stream.size()), &bytes);
  if (pixels == nullptr) {
    Error_Fct(window, Flag_Error_Error, No_Image);
    return 0;
  }
  void* data = Kest_Image_Image_Reformat_Sized(window, r, pixels, bytes);
  if (data == nullptr) return 0;
  Pixel_Free(r->data);
  r->data = data;
  return 1;
}
