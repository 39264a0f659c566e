/*
 * Turns one browser file into the ordered list of text lines the information window lays out.
 * Browse_Info_Lines makes a short-lived Builder whose Build appends to one output list in display
 * order: frame banner, file, patient and study blocks, then a block per header. Where an image
 * record exists, values come from it; otherwise they come from what the scan kept in the header,
 * looked up by group and element. An empty value normally drops its line, so the helpers return
 * empty text to hide a field and BROWSE_UNDEFINED to show it as unknown.
 */
#include "panels/browser/browse_info.h"

#include <cstdarg>
#include <cstdio>

#include "imgconv/core/image_names.h"
#include "panels/browser/browse_texts.h"
#include "panels/browser/browse_work_sort.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/strings.h"

namespace {

// Declared apart from the definition because GCC does not accept a trailing attribute on a
// function definition; the attribute has literal formats checked against their arguments.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Bounded by the buffer: a longer result is cut to 511 characters and stays NUL-ended.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Turns NULL into an empty string, which Field then treats as a missing value.
std::string Text(const char* s) { return s ? s : ""; }

// Builds the lines of one file.
class Builder {
 public:
  Builder(const Browse_File& file, uint32_t flags, const Browse_Tables& tables)
      : file_(file), flags_(flags), tables_(tables), dicom_((flags & BROWSE_DICOM) != 0) {}

  std::vector<Browse_Info_Line> Build();

 private:
  void Heading(const char* text) { out_.push_back({Browse_Info_Kind::Heading, text, {}, false}); }
  void Skip_Line(std::string text) { out_.push_back({Browse_Info_Kind::Skip, std::move(text), {}, false}); }
  // A field; an empty value leaves the line out unless `always`.
  void Field(const char* label, std::string value, bool always = false) {
    if (value.empty() && !always) return;
    out_.push_back({Browse_Info_Kind::Field, label, std::move(value), file_block_});
  }
  // The stored attribute of `header` (DICOM kind): empty when no table
  // tests it, "undefined" when the file had no data for it.
  std::string Attribute(const Browse_Header& header, uint16_t group, uint16_t element) const;
  void Header(const Browse_Header& header, int number, int count);

  // Held by reference, so the file and the tables must outlive the builder.
  const Browse_File& file_;
  uint32_t flags_;
  const Browse_Tables& tables_;
  bool dicom_;
  // Copied into each Field line as it is added; true only while Build fills the file block.
  bool file_block_ = false;
  std::vector<Browse_Info_Line> out_;
};

std::string Builder::Attribute(const Browse_Header& header, uint16_t group, uint16_t element) const {
  // header.tags runs parallel to tables_.dicom, so one index serves both; the double bound copes
  // with a header that has fewer tags than the table has entries. The first matching entry
  // decides.
  for (std::size_t i = 0; i < tables_.dicom.size() && i < header.tags.size(); ++i) {
    const Browse_Dicom_Entry& e = tables_.dicom[i];
    if (e.group != group || e.element != element) continue;
    const std::string text = Browse_Tag_Text(header.tags[i]);
    return text.empty() ? std::string(BROWSE_UNDEFINED) : text;
  }
  return {};
}

std::string Date_Text(const Kestrovane_Date& date) {
  // An unset date gives empty text, so the line is left out rather than shown as undefined.
  if (!date.set) return {};
  return Text(Time_2_Str(&date, nullptr));
}
std::string Time_Text(const Kestrovane_Date& date, const Kestrovane_Time& time) {
  // The date's flag decides for the time as well: without a set date, no time line appears.
  if (!date.set) return {};
  return Text(Time_2_Str(nullptr, &time));
}
std::string Vector_Text(const char* format, float x, float y, float z) {
  // Kest_Unset in x alone marks the whole vector as unset; y and z are not tested.
  if (x == Kest_Unset) return BROWSE_UNDEFINED;
  return Format(format, x, y, z);
}

void Builder::Header(const Browse_Header& h, int number, int count) {
  const Kest_Image* im = h.image;
  if (count == 1)
    Heading(BROWSE_INFO_IMAGE);
  else
    Heading(Format(BROWSE_INFO_HEADER_N, number).c_str());
  const int frames = Browse_Header_Frames(h);
  const int width = im ? im->res_x : h.width, height = im ? im->res_y : h.height;
  Field("dim:", frames >= 2 ? Format(BROWSE_INFO_DIM_FRAMES, width, height, frames) : Format(BROWSE_INFO_DIM, width, height),
        true);
  if (im) {
    // Numbers from a record are formatted even when zero, so this line always appears here, while
    // the attribute branch below can drop it.
    Field("series:", Format("%d", im->g1.series_num));
    Field("series desc:", Text(im->g1.series_comment));
    Field("Acquisition:", Format("%d", im->g1.acquisition_num));
    Field("comment:", Text(im->g1.study_comment));
    Field("instance:", Format("%d", im->g1.image_num));
    Field("series date:", Date_Text(im->g1.series_date));
    Field("series time:", Time_Text(im->g1.series_date, im->g1.series_time));
    Field("pos:", Vector_Text(BROWSE_INFO_POS, im->g1.org.x, im->g1.org.y, im->g1.org.z));
    Field("pixel dim:", Vector_Text(BROWSE_INFO_PIXEL_DIM, im->g1.dim.x, im->g1.dim.y, im->g1.dim.z));
  } else {
    Field("series:", Attribute(h, 0x0020, 0x0011));
    Field("series desc:", Attribute(h, 0x0008, 0x103E));
    Field("Acquisition:", Attribute(h, 0x0020, 0x0012));
    Field("comment:", Attribute(h, 0x0020, 0x4000));
    Field("instance:", Attribute(h, 0x0020, 0x0013));
    Field("series date:", Attribute(h, 0x0008, 0x0021));
    Field("series time:", Attribute(h, 0x0008, 0x0031));
    Field("pos:", Vector_Text(BROWSE_INFO_POS, h.position[0], h.position[1], h.position[2]));
    Field("pixel dim:", Vector_Text(BROWSE_INFO_PIXEL_DIM, h.pixel_dim[0], h.pixel_dim[1], h.pixel_dim[2]));
  }
  const int planes = im ? im->g2.pix_samples : h.planes;
  const int allocated = im ? im->g2.pix_store : h.bits_allocated;
  const int stored = im ? im->g2.pix_size : h.bits_stored;
  Field("pixel:", planes >= 2 ? Format(BROWSE_INFO_PIXEL_PLANES, planes, allocated, stored)
                              : Format(BROWSE_INFO_PIXEL, allocated, stored));
}

std::vector<Browse_Info_Line> Builder::Build() {
  const Kest_Image* im = file_.Image();
  // Stays null for a file without headers; the fallbacks below then give empty attributes, format
  // 0 and size 0.
  const Browse_Header* first = file_.headers.empty() ? nullptr : &file_.headers[0];
  const bool anonymous = (flags_ & BROWSE_ANONYMOUS) != 0;
  auto attribute = [&](uint16_t g, uint16_t e) { return first ? Attribute(*first, g, e) : std::string(); };

  // Summed over all headers: three headers of 2 slices by 4 frames give 24.
  const int frames = Browse_File_Frames(file_);
  if (frames >= 2) out_.push_back({Browse_Info_Kind::Banner, {}, std::to_string(frames), false});

  file_block_ = true;
  Heading(BROWSE_INFO_FILE);
  Field("path:", file_.path, true);
  Field("name:", file_.name, true);
  const int format = im ? static_cast<int>(im->format) : first ? first->format : 0;
  Field("format:", Text(Kest_Image_Get_Str_Format(static_cast<uint16_t>(format))), true);
  Field("modality:", im ? Text(Kest_Image_Get_Str_Modality(im->modality)) : attribute(0x0008, 0x0060));
  Field("manuf.:", im ? Text(im->g4.manufacturer) : first ? first->manufacturer : std::string());
  const long long size = im ? im->data_bytes : first ? first->data_size : 0;
  char bytes[Int_Text_Size];
  Field("size:", Text(Int_2_Byte(size, bytes)), true);
  file_block_ = false;

  Heading(BROWSE_INFO_PATIENT);
  // Tested before either source, so the name, ID and sex lines take fixed texts and no patient
  // value is read for them.
  if (anonymous) {
    Field("name:", BROWSE_INFO_ANONYMOUS, true);
    Field("ID:", BROWSE_INFO_ANON_ID);
    Field("sex:", BROWSE_ANON_SEX);
  } else if (im) {
    Field("name:", Name_Is_Set(&im->g3.patient_name) ? Text(Name_2_Str(&im->g3.patient_name)) : BROWSE_UNDEFINED,
          true);
    Field("ID:", im->g3.patient_ID ? im->g3.patient_ID : BROWSE_UNDEFINED);
    // A zero or blank character counts as no sex recorded, and the line is dropped.
    Field("sex:", im->g3.patient_sex > ' ' ? std::string(1, im->g3.patient_sex) : std::string());
  } else {
    Field("name:", attribute(0x0010, 0x0010), true);
    Field("ID:", attribute(0x0010, 0x0020));
    Field("sex:", attribute(0x0010, 0x0040));
  }

  Heading(BROWSE_INFO_STUDY);
  if (im) {
    Field("image type:", Text(Kest_Image_Get_Str_Image_Type(im->image_type)));
    Field("study:", Text(im->g1.study_ID));
    Field("study date:", Date_Text(im->g1.study_date));
    Field("study time:", Time_Text(im->g1.study_date, im->g1.study_time));
  } else {
    Field("image type:", attribute(0x0008, 0x0008));
    Field("study:", attribute(0x0020, 0x0010));
    Field("study date:", attribute(0x0008, 0x0020));
    Field("study time:", attribute(0x0008, 0x0030));
  }

  const int count = static_cast<int>(file_.headers.size());
  if (count >= 2) {
    Heading(BROWSE_INFO_HEADERS);
    Field("Nb headers:", std::to_string(count));
  }
  for (int i = 0; i < count; ++i) {
    // With more than ten headers only the first and last five are listed. For 12, indexes 0 to 4
    // are shown, the middle line reports 2 skipped, and i jumps to 7, so headers 8 to 12 follow.
    // The jump lands past 5, so this runs once.
    if (count > 10 && i == 5) {
      Skip_Line(BROWSE_INFO_DOTS);
      Skip_Line(Format(BROWSE_INFO_SKIPPING, count - 10));
      Skip_Line(BROWSE_INFO_DOTS);
      i = count - 5;
    }
    Header(file_.headers[i], i + 1, count);
  }
  // A member is not moved implicitly on return, hence the explicit move; it leaves the list
  // emptied, so Build is meant for one call per builder.
  return std::move(out_);
}

}  // namespace

int Browse_Header_Frames(const Browse_Header& header) {
  // The record's own counts take precedence over those the scan stored in the header.
  if (header.image != nullptr) return int(header.image->res_z) * header.image->res_t;
  return int(header.slices) * header.frames;
}

int Browse_File_Frames(const Browse_File& file) {
  int total = 0;
  for (const Browse_Header& h : file.headers) total += Browse_Header_Frames(h);
  return total;
}

std::vector<Browse_Info_Line> Browse_Info_Lines(const Browse_File* file, uint32_t flags,
                                                const Browse_Tables& tables) {
  if (file == nullptr) return {};
  return Builder(*file, flags, tables).Build();
}
