// GE GEMS PET files: a text file with its own dictionary of record groups,
// data lines of patient, exam, scan, frame, image set and image groups, and
// the pixels of each image in a binary blob inside the file. One record per
// image placed in a frame; the raw reader reads each at its blob.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/legacy_codecs.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

constexpr char Ge_GEMS_PET_Module[] = "local_Ge_GEMS_PET";
// Dictionary_Line refuses a twenty-first group, and the whole read then fails.
constexpr std::size_t Max_Groups = 20;
// Unlike surplus groups, surplus frames do not fail the read: Frame_Line traces them and leaves
// them out, and the image lines naming them then find no frame under that id and are dropped.
constexpr std::size_t Max_Frames = 20;
constexpr char Dictionary_Error[] = "    " STYLE_ERROR " reading dictionary";
constexpr char Unknown_Group[] = "    " STYLE_ERROR " Unnown group! (=%s)";
constexpr char No_Frame[] = "    " STYLE_ERROR " Unable to locate frame/image relationship!";
constexpr char Too_Many[] = "    " STYLE_WARNING " To many images in frame %d!";
constexpr char Mismatch[] = "    " STYLE_WARNING " Mismatch images in frame %d!";

struct Stamp {
  Kestrovane_Date date{};
  Kestrovane_Time time{};
  bool set = false;
};

// One image line, held in the slot its slice number picks. The defaults matter, because a field
// that the dictionary does not name, or that the line ends before, keeps them.
struct Image {
  std::string frame_id, image_id, image_set_id;
  int slice = 0, width = 0, height = 0, depth = 0, time_index = -1, blob = -1, compression = 0;
  float thickness = Kest_Unset, pixel_w = Kest_Unset, pixel_h = Kest_Unset, scale = 1.0f, duration = 0.0f;
  Vector_4 pos;
  double min = 0, max = 0, counts = 0;
  std::string when;
  // Byte position of the first pixel, counted from the start of the file. Data_Line sets it
  // together with whole when it meets the image's blob.
  uint32_t offset = 0;
  bool whole = false;  // its blob lies in the file whole
  // An untouched slot has time_index -1 and counts as empty. An image line without an image_time
  // field leaves the same -1 and so counts as empty too, while time index 0 counts as filled.
  [[nodiscard]] bool Filled() const { return time_index + 1 != 0; }
  // An image line whose pixels the file holds: a record.
  [[nodiscard]] bool Kept() const { return Filled() && whole; }
};

struct Frame {
  std::string id;
  float table_height = Kest_Unset, start = 0.0f;
  std::string when;
  // Slot i holds slice number i + 1. The size starts as the frame's declared slice count and grows
  // if an image has a higher number.
  std::vector<Image> slots;
};

struct Group {
  // Never empty, since a group is made from a non-empty dictionary line; names[0] can therefore be
  // read without a check.
  std::vector<std::string> names;  // the group's name, then its fields
};

// The fields of one data line by their dictionary names.
class Fields {
 public:
  Fields(const Group& g, const std::vector<std::string>& values) : g_(g), v_(values) {}
  // The shorter of the two lists sets the length, so name(i) and value(i) are both in range below
  // it. Surplus values are ignored. Index 0 is the group name on both sides, which is why the
  // loops over fields start at 1.
  [[nodiscard]] std::size_t size() const { return std::min(g_.names.size(), v_.size()); }
  [[nodiscard]] const std::string& name(std::size_t i) const { return g_.names[i]; }
  [[nodiscard]] const std::string& value(std::size_t i) const { return v_[i]; }

 private:
  // Both members are references, so an instance must not outlive the group or the token list it
  // was built from. Data_Line makes one per line and drops it before the tokens are replaced.
  const Group& g_;
  const std::vector<std::string>& v_;
};

// Text that does not start with a number gives 0 without an error, and anything after the number
// is ignored. strtod takes the decimal point from the current C locale.
double Number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
int Integer(const std::string& s) { return std::atoi(s.c_str()); }

// Date and time of a "yyyy-mm-dd hh:mm:ss" value: the time follows the
// first blank among the first twelve characters, or starts at the
// fourteenth without one; a blank as the twelfth character leaves no time.
void Date_Time(const std::string& v, Kestrovane_Date* date, Kestrovane_Time* time) {
  (void)Make_Kest_Date(date, v.c_str(), "yyyy-mm-dd");
  // For "2004-03-15 10:22:31" the blank is at index 10 and the time is read from index 11.
  // "2004-03-15" alone has no blank, so from is 13, past the end, and the time is left as it was.
  const std::size_t blank = v.substr(0, 12).find(' ');
  const std::size_t from = blank == std::string::npos ? 13 : blank + 1;
  // The length test also keeps v.c_str() + from inside the string.
  if (blank == 11 || from >= v.size()) return;
  (void)Make_Kest_Time(time, v.c_str() + from, "hh:mm:ss");
}

// A text as a DICOM code string: upper case, letters, digits, blank and
// underscore, 16 characters at most.
std::string Code_String(const std::string& v) {
  std::string t;
  for (const char c : Reader_Trimmed(v)) {
    // The inner cast is needed because toupper is undefined for a negative char, which a byte
    // above 127 can be where char is signed.
    const unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    // Other characters become an underscore and are not removed, so "Brain/Stem" gives
    // "BRAIN_STEM".
    t.push_back(std::isalnum(u) != 0 || u == ' ' ? static_cast<char>(u) : '_');
    if (t.size() == 16) break;
  }
  return t;
}

// Adds one UID in DICOM group 0020 to the record's element list. The callers pass 000D for the
// study, 000E for the series and 0052 for the frame of reference. The result is discarded, so a
// failed add does not stop the read.
void Add_Uid(Message_Owner window, Kest_Image* r, uint16_t element, const std::string& v) {
  DICOM_Root root{};
  (void)DICOM_Attribute_Add(window, &root, &r->DICOM_list, 0x0020, element, DICOM_VR_UI, 1, v.c_str());
}

// Lists the fields under the names the dictionary gave them, including those that no handler uses.
// Level 0 returns at once.
void List_Group(Message_Owner window, int level, const Fields& f) {
  if (level == 0) return;
  Error_Fct(window, level, STYLE_BOLD "---- ---- Group: %s ---- ----", f.value(0).c_str());
  for (std::size_t i = 1; i < f.size(); ++i)
    Error_Fct(window, level, STYLE_BLACK "%20s = " STYLE_BLUE "%s", f.name(i).c_str(), f.value(i).c_str());
}

class Parser {
 public:
  Parser(Message_Owner window, Kest_Image* first) : window_(window), r_(first) {}

  bool Run(std::string_view text);
  std::vector<Frame> frames;
  int images = 0;

 private:
  bool Next_Line(std::string_view* line);
  bool Dictionary_Line(const std::vector<std::string>& tokens);
  bool Data_Line(const std::vector<std::string>& tokens);
  bool Patient(const Fields& f);
  bool Exam(const Fields& f);
  bool Scan(const Fields& f);
  bool Image_Set(const Fields& f);
  void Frame_Line(const Fields& f);
  void Image_Line(const Fields& f);
  // The first line of a repeated kind is listed at the current level, later ones at one less but
  // at least 10: level 15 gives 14. Level 0 stays 0, which List_Group takes as no listing.
  int Level(bool later) const {
    const int level = Stool_Level_Here();
    if (level == 0 || !later) return level;
    return std::max(level - 1, 10);
  }

  Message_Owner window_;
  // The first record of the list, not owned here. Patient, Exam, Scan and Image_Set write to it
  // directly, and the record of each image later starts from those values.
  Kest_Image* r_;
  // A view of the caller's buffer, which must stay alive and unchanged while Run works.
  std::string_view text_;
  // Position of the next unread byte. It stays at or below text_.size(), so the subtraction
  // text_.size() - at_ cannot wrap.
  std::size_t at_ = 0;
  std::vector<Group> groups_;
  // Size and index come from lines of their own and are kept until the "binary" line that uses
  // them. They are not reset afterwards, so a later blob without its own size line takes the
  // previous size.
  long long blob_size_ = 0;
  int blob_index_ = -1;
  // The slot of the latest image line, waiting for its blob. It points into a frame's slots, so it
  // has to be cleared before that vector can grow; Image_Line does so first, and Data_Line clears
  // it after a line of another known group.
  Image* pending_ = nullptr;
};

bool Parser::Next_Line(std::string_view* line) {
  if (at_ >= text_.size()) return false;
  const std::size_t end = text_.find('\n', at_);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  *line = text_.substr(at_, stop - at_);
  // Steps past the newline. A last line without one is still returned, and a text ending in a
  // newline yields no extra empty line.
  at_ = end == std::string_view::npos ? text_.size() : end + 1;
  return true;
}

bool Parser::Dictionary_Line(const std::vector<std::string>& tokens) {
  // Group names must be unique, because data lines are matched to their group by name alone. A
  // repeated name ends the read.
  for (const Group& g : groups_)
    if (g.names[0] == tokens[0]) {
      Error_Fct(window_, Flag_Error_Error, Dictionary_Error);
      return false;
    }
  if (groups_.size() >= Max_Groups) {
    Error_Fct(window_, Flag_Error_Error, Dictionary_Error);
    return false;
  }
  Error_Fct(window_, Level_Trace_1, "New group: %s", tokens[0].c_str());
  // The tokens are stored whole: the name first, then the field names in the order in which the
  // data lines give their values.
  groups_.push_back(Group{tokens});
  return true;
}

bool Parser::Patient(const Fields& f) {
  // Fields are matched by name, so their order in the dictionary does not matter and unknown ones
  // are skipped. Only a text that cannot be stored stops the read; the results of the name and
  // date conversions are ignored.
  for (std::size_t i = 1; i < f.size(); ++i) {
    const std::string& n = f.name(i);
    const std::string& v = f.value(i);
    if (n == "patient_name") (void)Make_Kest_Name_From_Str(&r_->g3.patient_name, v.c_str(), Name_Mode_Auto);
    else if (n == "patient_identifier") { if (!Reader_Fill_Text(&r_->g3.patient_ID, v, "ima->g3.patient_ID")) return false; }
    else if (n == "birthdate") (void)Make_Kest_Date(&r_->g3.patient_birth_date, v.c_str(), "yyyy-mm-dd");
    else if (n == "sex") r_->g3.patient_sex = !v.empty() && v[0] == '1' ? 'F' : 'M';
  }
  return true;
}

bool Parser::Exam(const Fields& f) {
  // Works as in Patient, with the outcome of each text copy gathered in ok and tested once per
  // field. The height is divided by 100, so a patient_ht of 170 is stored as 1.7; the weight is
  // stored unscaled.
  for (std::size_t i = 1; i < f.size(); ++i) {
    const std::string& n = f.name(i);
    const std::string& v = f.value(i);
    bool ok = true;
    if (n == "exam_id") Add_Uid(window_, r_, 0x000D, v);
    else if (n == "exam_desc") ok = Reader_Fill_Text(&r_->g1.study_comment, v, "ima->g1.study_comment");
    else if (n == "exam_datetime") Date_Time(v, &r_->g1.study_date, &r_->g1.study_time);
    else if (n == "scanner_desc") ok = Reader_Fill_Text(&r_->g4.model, v, "ima->g4.model");
    else if (n == "manufacturer") ok = Reader_Fill_Text(&r_->g4.manufacturer, v, "ima->g4.manufacturer");
    else if (n == "software_version") ok = Reader_Fill_Text(&r_->g4.software_version, v, "ima->g4.software_version");
    else if (n == "hospital_name") ok = Reader_Fill_Text(&r_->g3.hospital_name, v, "ima->g3.hospital_name");
    else if (n == "operator") (void)Make_Kest_Name_From_Str(&r_->g3.operator_name, v.c_str(), Name_Mode_Auto);
    else if (n == "ref_physician") (void)Make_Kest_Name_From_Str(&r_->g3.referring_physician_name, v.c_str(), Name_Mode_Auto);
    else if (n == "diagnostician") (void)Make_Kest_Name_From_Str(&r_->g3.radiologist_name, v.c_str(), Name_Mode_Auto);
    else if (n == "patient_id") ok = Reader_Fill_Text(&r_->g1.study_ID, v, "ima->g1.study_ID");
    else if (n == "patient_history") ok = Reader_Fill_Text(&r_->g3.patient_history, v, "ima->g3.patient_history");
    else if (n == "patient_ht") r_->g3.patient_size = static_cast<float>(Number(v) / 100.0);
    else if (n == "patient_wt") r_->g3.patient_weight = static_cast<float>(Number(v));
    if (!ok) return false;
  }
  return true;
}

bool Parser::Scan(const Fields& f) {
  Kest_Image_NM& nm = r_->g4.nm;
  // The field of view is multiplied by 10, so a scan_fov of 55 is stored as 550. tracer_activity
  // and post_inj_activity share one target, so if a line has both, the one later in the dictionary
  // stays.
  for (std::size_t i = 1; i < f.size(); ++i) {
    const std::string& n = f.name(i);
    const std::string& v = f.value(i);
    bool ok = true;
    if (n == "scan_datetime") Date_Time(v, &r_->g1.series_date, &r_->g1.series_time);
    else if (n == "gantry_tilt_angle") r_->g4.gantry_tilt = static_cast<float>(Number(v));
    else if (n == "scan_fov") r_->g4.scan_diameter = static_cast<float>(Number(v) * 10.0);
    else if (n == "landmark_name") ok = Reader_Fill_Text(&r_->g4.anatomical_location, Code_String(v), "ima->g4.anatomical_location");
    else if (n == "tracer_name") ok = Reader_Fill_Text(&nm.radiopharmaceutical.original_name, v, "ima->g4.nm.radiopharmaceutical.original_name");
    else if (n == "radionuclide_name") ok = Reader_Fill_Text(&nm.radionuclide.original_name, v, "ima->g4.nm.radionuclide.original_name");
    else if (n == "tracer_activity" || n == "post_inj_activity") nm.radio_dose = static_cast<float>(Number(v));
    else if (n == "pre_inj_volume") nm.radio_volume = static_cast<float>(Number(v));
    else if (n == "half_life") nm.half_life = static_cast<float>(Number(v));
    else if (n == "positron_fraction") nm.positron_fraction = static_cast<float>(Number(v));
    if (!ok) return false;
  }
  return true;
}

bool Parser::Image_Set(const Fields& f) {
  float cos[6] = {};
  // One bit per cosine seen: bits 0 to 2 for the row, 3 to 5 for the column.
  int found = 0;
  static constexpr const char* Cosines[] = {"patient_row_cos_l", "patient_row_cos_p", "patient_row_cos_s",
                                            "patient_col_cos_l", "patient_col_cos_p", "patient_col_cos_s"};
  for (std::size_t i = 1; i < f.size(); ++i) {
    const std::string& n = f.name(i);
    const std::string& v = f.value(i);
    if (n == "image_set_id") {
      // The same id serves as series UID and as frame of reference UID.
      Add_Uid(window_, r_, 0x000E, v);
      Add_Uid(window_, r_, 0x0052, v);
      // The series number is the last component of the UID. An id without
      // a "." is taken whole ("987" is series 987): reading it from its
      // second character, as a search that found no dot and stepped past
      // it would, drops the first digit.
      const std::size_t dot = v.rfind('.');
      r_->g1.series_num = Integer(dot == std::string::npos ? v : v.substr(dot + 1));
    } else if (n == "is_description") {
      if (!Reader_Fill_Text(&r_->g1.series_comment, v, "ima->g1.series_comment")) return false;
    } else if (n == "ir_recon_fov") {
      r_->g4.recon_diameter = static_cast<float>(Number(v) * 10.0);
    }
    for (int k = 0; k < 6; ++k)
      if (n == Cosines[k]) {
        cos[k] = static_cast<float>(Number(v));
        found |= 1 << k;
      }
  }
  // One row cosine is enough to replace the whole row vector, with the absent ones as 0; with
  // none, the vector keeps its earlier value. The column works the same way.
  if ((found & 7) != 0) r_->g1.orient_h = Vector_4(cos[0], cos[1], cos[2], 0.0f);
  if ((found & 0x38) != 0) r_->g1.orient_v = Vector_4(cos[3], cos[4], cos[5], 0.0f);
  // The direction flags need all six cosines, 0x3F being 7 and 0x38 together.
  if (found == 0x3F) r_->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  return true;
}

void Parser::Frame_Line(const Fields& f) {
  Frame frame;
  // The count is clamped to 65535 because Fill stores the number of slots in 16 bits. It also
  // bounds what a bad count in the text can make resize allocate; a negative count gives no slots.
  int slots = 0;
  for (std::size_t i = 1; i < f.size(); ++i) {
    const std::string& n = f.name(i);
    const std::string& v = f.value(i);
    if (n == "frame_id") frame.id = v;
    else if (n == "table_height") frame.table_height = static_cast<float>(Number(v));
    else if (n == "slice_count") slots = std::clamp(Integer(v), 0, 65535);
    else if (n == "start_location") frame.start = static_cast<float>(Number(v));
    else if (n == "acq_start") frame.when = v;
  }
  Error_Fct(window_, Level_Trace, "slices:%2d  pos:%8.3f  date:%s", slots, frame.start, frame.when.c_str());
  if (frames.size() >= Max_Frames) return;
  // Creates the slots empty, so that declared images whose lines or pixels do not turn up can be
  // reported by Read_List.
  frame.slots.resize(static_cast<std::size_t>(slots));
  frames.push_back(std::move(frame));
}

void Parser::Image_Line(const Fields& f) {
  // Collected in a local first, because the frame and slot are known only after the whole line has
  // been read.
  Image im;
  for (std::size_t i = 1; i < f.size(); ++i) {
    const std::string& n = f.name(i);
    const std::string& v = f.value(i);
    if (n == "image_id") im.image_id = v;
    else if (n == "image_set_id") im.image_set_id = v;
    else if (n == "frame_id") im.frame_id = v;
    else if (n == "slice_number") im.slice = Integer(v);
    else if (n == "image_array_width") im.width = Integer(v);
    else if (n == "image_array_height") im.height = Integer(v);
    else if (n == "image_depth") im.depth = Integer(v);
    else if (n == "image_thickness") im.thickness = static_cast<float>(Number(v));
    else if (n == "pixel_width") im.pixel_w = static_cast<float>(Number(v));
    else if (n == "pixel_height") im.pixel_h = static_cast<float>(Number(v));
    else if (n == "patient_l") im.pos.x = static_cast<float>(Number(v));
    else if (n == "patient_p") im.pos.y = static_cast<float>(Number(v));
    else if (n == "patient_s") im.pos.z = static_cast<float>(Number(v));
    else if (n == "image_time") im.time_index = Integer(v);
    else if (n == "image_datetime") im.when = v;
    else if (n == "image_pixels") im.blob = v.size() > 4 ? Integer(v.substr(4)) : 0;
    else if (n == "scale_factor") im.scale = static_cast<float>(Number(v));
    else if (n == "min_pixel_value") im.min = Number(v);
    else if (n == "max_pixel_value") im.max = Number(v);
    else if (n == "total_counts") im.counts = Number(v);
    else if (n == "image_duration") im.duration = static_cast<float>(Number(v));
    else if (n == "compression") im.compression = Integer(v);
  }
  Error_Fct(window_, Level_Trace, "user_0:%d slice:%2d  pos:%8.3f  date:%s (id_frame:%s id_image:%s)", im.time_index + 1,
            im.slice, im.pos.z, im.when.c_str(), im.frame_id.c_str(), im.image_id.c_str());
  // Cleared before the early returns and the resize below: a dropped image must not leave the
  // previous one waiting for this image's blob, and the resize may move the slot it points to.
  pending_ = nullptr;
  Frame* frame = nullptr;
  std::size_t number = 0;
  // The frame line must come before its images, since only frames already stored are searched. If
  // two frames share an id, the first gets the images.
  for (std::size_t k = 0; k < frames.size(); ++k)
    if (frames[k].id == im.frame_id) {
      frame = &frames[k];
      number = k + 1;
      break;
    }
  // An image without its frame or slot is named and dropped; the others
  // stand.
  if (frame == nullptr) {
    Error_Fct(window_, Flag_Error_Error, No_Frame);
    Error_Fct_Error_Stands();
    return;
  }
  // A slot number below 1 has no slot; the image is reported and dropped.
  if (im.slice < 1 || im.slice > 65535) {
    Error_Fct(window_, Flag_Error_Error, No_Frame);
    Error_Fct_Error_Stands();
    return;
  }
  // A number above the declared count extends the frame. Slice 50 in a frame of 47 makes 50 slots,
  // and 48 and 49 stay empty until their own lines arrive.
  if (static_cast<std::size_t>(im.slice) > frame->slots.size()) {
    Error_Fct(window_, Flag_Error_Warning, Too_Many, static_cast<int>(number));
    frame->slots.resize(static_cast<std::size_t>(im.slice));
  }
  Error_Fct(window_, Level_Trace_1, "image[%d], index=%d blob=%d", images, im.time_index + 1, im.blob);
  Image& slot = frame->slots[static_cast<std::size_t>(im.slice) - 1];
  // Replaces the slot entirely, including offset and whole, so a second line for the same slice
  // needs a blob of its own before it counts as kept.
  slot = im;
  pending_ = &slot;
  // Counts accepted image lines, replacements included, so it can exceed the number of records. It
  // serves the listing and the trace.
  ++images;
}

bool Parser::Data_Line(const std::vector<std::string>& tokens) {
  // Lines with a single token describe a blob; lines with more carry the values of a group.
  if (tokens.size() == 1) {
    const std::string& t = tokens[0];
    // A line that does not start with a letter is taken as the blob size in bytes. Negative values
    // become 0, so the unsigned conversions below are sound.
    if (!t.empty() && std::isalpha(static_cast<unsigned char>(t[0])) == 0) {
      blob_size_ = std::max(0LL, std::atoll(t.c_str()));
    } else if (t.compare(0, 4, "blob") == 0) {
      // "blob12" gives 12, the same number Image_Line takes from an image_pixels value of
      // "blob12". A bare "blob" gives 0 in both places.
      blob_index_ = Integer(t.substr(4));
    } else if (t == "binary") {
      // Next_Line has already moved past the newline of "binary", so at_ is the first pixel byte.
      // The blob is tied to the image only if its index is the one the image line named.
      if (pending_ != nullptr && pending_->blob == blob_index_) {
        pending_->offset = static_cast<uint32_t>(at_);
        pending_->whole = static_cast<uint64_t>(blob_size_) <= text_.size() - at_;
      }
      // Skips the pixels and the one byte after them, since pixel bytes could otherwise be read as
      // lines. With at_ at 5000 and a size of 32768, reading resumes at 37769. Comparing with the
      // remaining length, not adding first, avoids overflow and stops a cut blob at the end of the
      // text.
      const uint64_t skip = static_cast<uint64_t>(blob_size_) + 1;
      at_ = skip > text_.size() - at_ ? text_.size() : at_ + skip;
    }
    return true;
  }
  const Group* group = nullptr;
  for (const Group& g : groups_)
    if (g.names[0] == tokens[0]) group = &g;
  // A line whose first token is not in the dictionary is skipped quietly and leaves the pending
  // image waiting. A group that is in the dictionary but has no branch below is reported, and the
  // read goes on.
  if (group == nullptr) return true;
  Error_Fct(window_, Level_Trace_1, "data for group: %s", tokens[0].c_str());
  const Fields f(*group, tokens);
  const std::string& name = tokens[0];
  Image* keep = nullptr;
  bool ok = true;
  if (name == "patient") {
    List_Group(window_, Level(false), f);
    ok = Patient(f);
  } else if (name == "exam") {
    List_Group(window_, Level(false), f);
    ok = Exam(f);
  } else if (name == "scan") {
    List_Group(window_, Level(false), f);
    ok = Scan(f);
  } else if (name == "frame") {
    List_Group(window_, Level(!frames.empty()), f);
    Frame_Line(f);
  } else if (name == "imageset") {
    Error_Fct(window_, Level_Trace, "---------------imageset ---------------");
    List_Group(window_, Level(false), f);
    ok = Image_Set(f);
  } else if (name == "image") {
    Error_Fct(window_, Level_Trace, "---------------imageset ---------------");
    List_Group(window_, Level(images > 0), f);
    Image_Line(f);
    keep = pending_;
  } else if (name == "roi") {
    Error_Fct(window_, Level_Trace, "--------------- roi ---------------");
    List_Group(window_, Level(false), f);
  } else {
    Error_Fct(window_, Flag_Error_Error, Unknown_Group, name.c_str());
    List_Group(window_, Level(false), f);
  }
  // Only an image line keeps its slot pending; after any other group a blob belongs to no image.
  pending_ = keep;
  return ok;
}

bool Parser::Run(std::string_view text) {
  text_ = text;
  Reader_List(window_, STYLE_BOLD "---- ---- Ge GEMS PET ---- ----");
  std::string_view line;
  // The first eight lines are listed but not interpreted. The precision argument is needed because
  // a string_view does not end in a null character.
  for (int i = 0; i < 8 && Next_Line(&line); ++i) Reader_List(window_, "-> %.*s", static_cast<int>(line.size()), line.data());
  std::vector<std::string> tokens;
  while (Next_Line(&line)) {
    Error_Fct(window_, Level_Trace_3, "-> %.*s", static_cast<int>(line.size()), line.data());
    tokens = Ge_GEMS_PET_Tokens(line);
    // An empty line closes the dictionary. Among the data lines below, empty lines are just
    // skipped.
    if (tokens.empty()) break;
    if (!Dictionary_Line(tokens)) return false;
  }
  while (Next_Line(&line)) {
    Error_Fct(window_, Level_Trace_3, "-> %.*s", static_cast<int>(line.size()), line.data());
    tokens = Ge_GEMS_PET_Tokens(line);
    if (!tokens.empty() && !Data_Line(tokens)) return false;
  }
  return true;
}

// Fills record `r` (a copy of the first) with slot `im` of frame `k`.
void Fill(Kest_Image* r, const Frame& frame, std::size_t k, std::size_t slot, int filled, const Image& im) {
  Date_Time(frame.when, &r->g1.acquisition_date, &r->g1.acquisition_time);
  Date_Time(im.when, &r->g1.image_date, &r->g1.image_time);
  r->g4.table_height = frame.table_height;
  // Counts all slots of the frame, empty ones included, whereas nb_time_slices counts the kept
  // ones.
  r->g4.nm.nb_slices = static_cast<uint16_t>(frame.slots.size());
  r->g4.nm.nb_time_slices = static_cast<uint16_t>(filled);
  r->g1.series_num += static_cast<int32_t>(k);
  r->g1.acquisition_num = static_cast<int32_t>(k + 1);
  // Numbered by slot and not by record, so a lost image leaves a gap: if slots 1 and 3 are kept,
  // the image numbers are 1 and 3.
  r->g1.image_num = static_cast<int32_t>(slot + 1);
  r->res_x = Reader_Count(im.width);
  r->res_y = Reader_Count(im.height);
  r->res_z = 1;
  // Clamped before the narrowing cast, so a negative depth becomes 0 and not a large number.
  r->g2.pix_store = static_cast<uint16_t>(std::clamp(im.depth, 0, 64));
  r->g1.thick.z = im.thickness;
  r->g1.dim.x = im.pixel_w;
  r->g1.dim.y = im.pixel_h;
  r->g1.org = Vector_4(im.pos.x, im.pos.y, im.pos.z, 0.0f);
  r->g2.pix_smallest = Held_Integer<int32_t>(im.min, 0);
  r->g2.pix_largest = Held_Integer<int32_t>(im.max, 0);
  r->g4.scan_time = im.duration;
  r->g4.nm.counts = Held_Integer<uint32_t>(im.counts, 0);
  r->g2.compression = static_cast<uint8_t>(im.compression & 0xFF);
  r->g2.rescale_intercept = 0.0f;
  r->g2.rescale_slope = im.scale;
  r->pixel_offset = im.offset;
}

}  // namespace

// Splits at each bar and keeps empty fields in between, so later values stay aligned with their
// names: "a||b" gives "a", "" and "b". A bar at the very end adds no empty token, so "a|b|" gives
// two. An empty line gives none, which Run relies on.
std::vector<std::string> Ge_GEMS_PET_Tokens(std::string_view line) {
  std::vector<std::string> tokens;
  if (line.empty()) return tokens;
  std::size_t from = 0;
  while (true) {
    const std::size_t bar = line.find('|', from);
    if (bar == std::string_view::npos) {
      tokens.emplace_back(line.substr(from));
      break;
    }
    tokens.emplace_back(line.substr(from, bar - from));
    from = bar + 1;
    if (from == line.size()) break;
  }
  return tokens;
}

namespace {

std::string Slot_Name(const Frame& frame, std::size_t slot) {
  return "image " + std::to_string(slot + 1) + " of frame " + frame.id;
}

// At most eight names, then how many more.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < 8; ++i) text += (i > 0 ? ", " : "") + names[i];
  if (names.size() > 8) text += " and " + std::to_string(names.size() - 8) + " more";
  return text;
}

// Fills `list` (grown to one record per filled slot); false after messages.
bool Read_List(Message_Owner window, Kest_Image**& list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "GE_GEMS_PET_Read_Header", "PT", 1);
  r->flags |= SLICE_ORG_BOT;
  r->g2.pix_signed = 1;

  Reader_Input input(window, Ge_GEMS_PET_Module);
  if (!input.Open(r)) return false;
  std::string text;
  try {
    // The whole file is loaded, pixels included, because the blobs lie between the text lines and
    // offsets in the text are then offsets in the file.
    text.resize(input.size());
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_MALLOC("data", input.size(), 1);
    return false;
  }
  if (!input.Read(text.data(), text.size())) return false;

  Parser parser(window, r);
  if (!parser.Run(text)) return false;

  // The first pass counts and reports, and the second fills the records; the list can be grown
  // only once the total is known.
  int filled_total = 0;
  std::vector<std::string> missing;
  Error_Fct(window, Level_Trace, "read %d images in %d frames", parser.images, static_cast<int>(parser.frames.size()));
  for (std::size_t k = 0; k < parser.frames.size(); ++k) {
    const Frame& frame = parser.frames[k];
    int filled = 0;
    const Image* model = nullptr;
    bool mismatch = false;
    Error_Fct(window, Level_Trace, "frame[%d] (%d) -> %d images", static_cast<int>(k), static_cast<int>(k + 1),
              static_cast<int>(frame.slots.size()));
    for (std::size_t s = 0; s < frame.slots.size(); ++s) {
      const Image& im = frame.slots[s];
      if (!im.Kept()) {
        Error_Fct(window, Level_Trace, "    ima[%d] -> empty", static_cast<int>(s));
        missing.push_back(Slot_Name(frame, s));
        continue;
      }
      Error_Fct(window, Level_Trace,
                "    ima[%d] -> z:%8.2f (offset:%8d)  min/max: %g %g scale: %g duration:%8.2f tot count:%d",
                static_cast<int>(s), im.pos.z, static_cast<int>(im.offset), im.min, im.max, im.scale, im.duration,
                Held_Integer<int>(im.counts, 0));
      ++filled;
      // The first kept image of the frame is the reference for size and depth. A difference only
      // warns, as each record takes its own values in Fill.
      if (model == nullptr) model = &im;
      else if (im.width != model->width || im.height != model->height || im.depth != model->depth) mismatch = true;
    }
    if (mismatch) Error_Fct(window, Flag_Error_Warning, Mismatch, static_cast<int>(k + 1));
    filled_total += filled;
  }
  // A slot without its image line, or whose blob the file does not hold
  // whole, is an image the file lost (a file cut short): the others stand.
  if (!missing.empty()) Reader_Images_Missing(window, Joined(missing));

  if (!Reader_Replace_Text(&r->g4.nm.image_type_3, parser.frames.empty() ? "STATIC" : "WHOLE BODY",
                           "(*ima_list)[0]->g4.nm.image_type_3"))
    return false;
  // These counts go into the first record before the list grows, so the copies carry them too.
  // Max_Frames keeps the number of frames well inside 16 bits, while the image total can pass
  // 32767 and is capped.
  r->g4.nm.nb_detectors = static_cast<uint16_t>(parser.frames.size());
  r->g1.nb_temporal_pos = static_cast<int16_t>(parser.frames.size());
  r->g1.nb_image_acquisition = static_cast<int16_t>(std::min(filled_total, 32767));

  // One record per filled slot: an image line that replaced an earlier one
  // of the same slot adds no record.
  if (filled_total == 0) return true;
  // The call may change list, so the loop below reaches the records through it and no longer
  // through r.
  if (Kest_Image_Header_Adjust_NbSlices(&list, filled_total) == 0) return false;
  int n = 0;
  for (std::size_t k = 0; k < parser.frames.size(); ++k) {
    const Frame& frame = parser.frames[k];
    int filled = 0;
    // Counted ahead of the inner loop because each record of the frame stores the full count. The
    // test is the same Kept() as in the first pass, so n ends at filled_total and stays inside the
    // list.
    for (const Image& im : frame.slots) filled += im.Kept() ? 1 : 0;
    for (std::size_t s = 0; s < frame.slots.size(); ++s)
      if (frame.slots[s].Kept()) Fill(list[n++], frame, k, s, filled, frame.slots[s]);
  }
  return true;
}

}  // namespace

Kest_Image** GE_GEMS_PET_Read_Header(Message_Owner window, Kest_Image** list) {
  // The condition is evaluated first, so both branches see the list as Read_List left it.
  return Read_List(window, list) ? list : Reader_Fail_List(window, list);
}
