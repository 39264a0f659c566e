/*
 * Builds its answer step by step, so a run that stops early returns what it has so far: a format,
 * with the header flag false and no records. The records themselves live only inside the call:
 * numbers are copied out of them, the inspector sees them, then the list is released. The stream
 * operators give a failed comparison readable text for both answers.
 */
#include "reader_road.h"

#include <cstdlib>
#include <mutex>

#include "imgconv/core/format_detect.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/orientation.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/byte_source.h"

namespace reader_road {

std::ostream& operator<<(std::ostream& out, const Record_Answer& a) {
  return out << "{" << a.res_x << "x" << a.res_y << "x" << a.res_z << "x" << a.res_t << ", bits " << a.bits
             << ", sign " << a.sign << ", pixels at " << a.pixel_offset << ", read " << a.pixels << ", sum "
             << a.checksum << "}";
}

std::ostream& operator<<(std::ostream& out, const Road_Answer& a) {
  out << "{format " << a.format << ", header " << a.header << ", records";
  for (const Record_Answer& r : a.records) out << " " << r;
  return out << "}";
}

Road_Answer Read(int stream_size, const char* input, const Inspect& inspect, Image_Format_Id format) {
  // The program reads with the DICOM dictionary loaded (the Toshiba NM
  // headers are read by the DICOM reader).
  static std::once_flag dictionary;
  // Runs once per process however many tests call in, also from several threads; the setup's
  // result is dropped.
  std::call_once(dictionary, [] { (void)DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR); });
  Road_Answer a;
  Byte_Source_Session session;
  a.format = format != Image_Format_Id::None ? format : Kest_Image_Format_Get(nullptr, stream_size, input);
  if (Image_Format_Number(a.format) <= 2) return a;
  Kest_Image** list = Kest_Image_Header_Read(nullptr, stream_size, input, a.format);
  if (list == nullptr || list[0] == nullptr) {
    // A list whose first slot is null holds no records, so freeing the array alone is enough.
    std::free(list);
    return a;
  }
  a.header = true;
  for (Kest_Image** p = list; *p != nullptr; ++p) {
    Kest_Image* r = *p;
    (void)Kest_Image_Header_Orient(nullptr, r);
    Record_Answer ra;
    ra.res_x = r->res_x, ra.res_y = r->res_y, ra.res_z = r->res_z, ra.res_t = r->res_t;
    ra.bits = r->g2.pix_store, ra.sign = r->g2.pix_signed;
    ra.pixel_offset = r->pixel_offset;
    ra.image = !Image_Format_Without_Image(r->format);
    ra.pixels = Kest_Image_Image_Read(nullptr, r);
    // The checksum stays 0 unless the read answered above 0, so failed reads compare equal on it.
    if (ra.pixels > 0) ra.checksum = Image_Image_Checksum(r);
    a.records.push_back(ra);
  }
  if (inspect) inspect(list);
  // The records borrow a caller's stream; they must not free it.
  if (stream_size != 0)
    for (Kest_Image** p = list; *p != nullptr; ++p) (*p)->input = nullptr;
  Kest_Image_Header_Free_List(nullptr, list);
  return a;
}

}  // namespace reader_road
