// The instance UIDs of an export: the parts computed from the record and
// the suffixes that keep UIDs of different images and patients apart.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "imgconv/core/dicom_export.h"
#include "support/dicomlib/dicom_write.h"

// Builds the study, series, instance, frame and creator UIDs of an export in two steps that share
// the globals below. Kest_DICOM_UID_Parts turns one record into text components, two hash keys and
// a fresh instance number. Kest_DICOM_UID then joins the components for the requested kind and
// fills the remaining room with digits of the matching key. The first must run before the second,
// and its next run replaces the state, so the UIDs of one image have to be fetched before another
// record is prepared.
char UID_Part_Format[UID_Part_Format_Size];
char UID_Part_Patient[UID_Part_Patient_Size];
char UID_Part_Study[UID_Part_Size];
char UID_Part_Series[UID_Part_Size];
char UID_Part_Image[UID_Part_Size];
char UID_Part_Frame[UID_Part_Size];

namespace {

// Values behind the suffixes, set with the parts.
uint64_t Instance_Value = 0;
// Snapshot of the hash that Series_Key is continued from, so a changed study field alters the
// series key as well.
uint64_t Study_Key = 0;
uint64_t Series_Key = 0;

bool Set(const char* s) { return s && *s; }

// The atoi of the readers, without its undefined overflow.
long Text_Int(const char* s) {
  if (!Set(s)) return 0;
  const long v = std::strtol(s, nullptr, 10);
  // The clamp keeps the + 1 of the study code from overflowing even where long has 32 bits. Text
  // such as "12A" gives 12.
  return v > 1000000000L ? 1000000000L : v < -1000000000L ? -1000000000L : v;
}

uint64_t Pow10(int k) {
  uint64_t p = 1;
  while (k-- > 0) p *= 10;
  return p;
}

// Reads the text from its end and adds each letter's place in the alphabet, modulo 10, times a
// power of ten that restarts after `period` characters. Skipped characters still use up a
// position. "Abc" with period 5 gives 2*1 + 1*10 + 0*100 = 12.
unsigned Letters_Sum(const char* text, int period, bool digits) {
  const std::size_t n = std::strlen(text);
  unsigned sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[n - 1 - i]);
    const unsigned weight = static_cast<unsigned>(Pow10(static_cast<int>(i % period)));
    if (c >= 'A' && c <= 'Z') sum += ((c - 'A') % 10) * weight;
    else if (c >= 'a' && c <= 'z') sum += ((c - 'a') % 10) * weight;
    else if (digits && c >= '0' && c <= '9') sum += ((c - '0') % 10) * weight;
  }
  return sum;
}

uint64_t Fnv(uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  return h;
}
// The terminating zero is hashed too, so "ab" then "c" differs from "a" then "bc". A null pointer
// hashes like an empty text.
uint64_t Fnv_Text(uint64_t h, const char* s) { return Fnv(h, s ? s : "", s ? std::strlen(s) + 1 : 1); }
uint64_t Fnv_Int(uint64_t h, int64_t v) { return Fnv(h, &v, sizeof v); }

// Strictly increasing within the process, microseconds since 1970, with
// the process id in the last three digits.
uint64_t Next_Instance_Value() {
  static std::atomic<uint64_t> last{0};
  const uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
  uint64_t prev = last.load();
  uint64_t next;
  do {
    // A clock that stands still or steps back moves the value on by one. A failed exchange reloads
    // prev, so next is then worked out again.
    next = now > prev ? now : prev + 1;
  } while (!last.compare_exchange_weak(prev, next));
  return next * 1000 + static_cast<uint64_t>(::getpid()) % 1000;
}

// "." and the last `room` - 1 digits of `value` (no leading zero); empty
// when there is no room.
std::string Suffix(uint64_t value, std::size_t room) {
  if (room < 2) return std::string();
  std::string digits = std::to_string(value);
  const std::size_t keep = room - 1;
  if (digits.size() > keep) digits.erase(0, digits.size() - keep);
  // The cut can leave a zero in front, which a UID component may not have. Value 120456 with room
  // 5 keeps "0456" and gives ".1456".
  if (digits.size() > 1 && digits[0] == '0') digits[0] = '1';
  return "." + digits;
}

// Components without leading zeros ("0" stays).
std::string Normalise(const std::string& uid) {
  std::string out;
  std::size_t start = 0;
  while (start <= uid.size()) {
    std::size_t end = uid.find('.', start);
    if (end == std::string::npos) end = uid.size();
    std::string c = uid.substr(start, end - start);
    while (c.size() > 1 && c[0] == '0') c.erase(0, 1);
    if (!out.empty() || start > 0) out += '.';
    out += c;
    start = end + 1;
  }
  return out;
}

}  // namespace

void Kest_DICOM_UID_Parts(const Kest_Image* ima) {
  std::snprintf(UID_Part_Format, sizeof UID_Part_Format, ".%u",
                Image_Format_Number(ima->format));

  // Patient: name digits, then ID digits.
  UID_Part_Patient[0] = 0;
  const bool name_set = Name_Is_Set(&ima->g3.patient_name) && Name_2_Str_Old(&ima->g3.patient_name);
  const bool id_set = Set(ima->g3.patient_ID);
  std::size_t used = 0;
  if (name_set) {
    unsigned sum = Letters_Sum(Name_2_Str_Old(&ima->g3.patient_name), 5, false) % 100000;
    if (sum < 1) sum = 1;
    used = static_cast<std::size_t>(std::snprintf(UID_Part_Patient, sizeof UID_Part_Patient, ".%u", sum));
  }
  if (id_set) {
    unsigned sum = Letters_Sum(ima->g3.patient_ID, 6, true) % 1000000;
    if (sum < 1) sum = 1;
    std::snprintf(UID_Part_Patient + used, sizeof UID_Part_Patient - used, "%u", sum);
  }
  if (!name_set && !id_set) std::snprintf(UID_Part_Patient, sizeof UID_Part_Patient, ".1");

  // Study: date digits and study code.
  const Kestrovane_Date* date = ima->g1.study_date.set    ? &ima->g1.study_date
                                : ima->g1.series_date.set ? &ima->g1.series_date
                                : ima->g1.image_date.set  ? &ima->g1.image_date
                                                          : nullptr;
  const unsigned date_value = date ? static_cast<unsigned>(Get_Kest_Date(date)) : 1u;
  unsigned study_code = 1;
  if (ima->g1.study_num != 0) {
    study_code = (static_cast<unsigned>(ima->g1.study_num) + 1u) % 1000000u;
  } else if (Set(ima->g1.study_ID)) {
    const long v = (Text_Int(ima->g1.study_ID) + 1) % 1000000;
    study_code = static_cast<unsigned>(v < 0 ? -v : v);
  }
  // Joined without a dot: no date and study_num 4 give 1 and 5, so ".15".
  std::snprintf(UID_Part_Study, sizeof UID_Part_Study, ".%u%u", date_value % 10000u, study_code);

  std::snprintf(UID_Part_Series, sizeof UID_Part_Series, ".%u",
                (static_cast<unsigned>(ima->g1.series_num) + 1u) % 1000u);

  // Image: instance number (else a time) and the accession, temporal and
  // acquisition numbers.
  unsigned t = static_cast<unsigned>(ima->g1.image_num);
  if (t == 0) {
    const Kestrovane_Time* time = ima->g1.image_time.set         ? &ima->g1.image_time
                                  : ima->g1.acquisition_time.set ? &ima->g1.acquisition_time
                                  : ima->g1.series_time.set      ? &ima->g1.series_time
                                                                 : nullptr;
    t = time ? static_cast<unsigned>(Get_Kest_Time(time)) : 0u;
  }
  // Accession "12", acquisition 3, no temporal position and image 7 give d = 15 and the part
  // ".168": 16, then 8.
  const unsigned d = static_cast<unsigned>(Text_Int(ima->g1.accession_num)) + ima->g1.temporal_pos +
                     static_cast<unsigned>(ima->g1.acquisition_num);
  if (d != 0)
    std::snprintf(UID_Part_Image, sizeof UID_Part_Image, ".%u%u", (d + 1u) % 1000u, (t + 1u) % 10000u);
  else
    std::snprintf(UID_Part_Image, sizeof UID_Part_Image, ".%u", (t + 1u) % 10000000u);

  std::snprintf(UID_Part_Frame, sizeof UID_Part_Frame, ".1001");

  // Suffixes: the whole identity (not the small sums above) for study and
  // series, a fresh number for the instance.
  uint64_t h = 14695981039346656037ULL;
  h = Fnv_Text(h, name_set ? Name_2_Str_Old(&ima->g3.patient_name) : "");
  h = Fnv_Text(h, ima->g3.patient_ID);
  h = Fnv_Int(h, date ? Get_Kest_Date(date) : 0);
  h = Fnv_Int(h, ima->g1.study_num);
  h = Fnv_Text(h, ima->g1.study_ID);
  h = Fnv_Text(h, ima->g1.accession_num);
  Study_Key = h;
  h = Fnv_Int(h, ima->g1.series_num);
  h = Fnv_Int(h, ima->modality);
  h = Fnv_Int(h, ima->g1.series_date.set ? Get_Kest_Date(&ima->g1.series_date) : 0);
  h = Fnv_Int(h, ima->g1.series_time.set ? Get_Kest_Time(&ima->g1.series_time) : 0);
  Series_Key = h;
  // Drawn here and not in Kest_DICOM_UID, so repeated requests for this record's instance UID
  // agree.
  Instance_Value = Next_Instance_Value();
}

// Returns the length the UID needs. `out` is written only if that length is within DICOM_UID_Max
// and below `size`, so callers must check the result before they use the text.
std::size_t Kest_DICOM_UID(int kind, char* out, std::size_t size) {
  std::string base = Kestrovane_UID;
  base += UID_Part_Format;
  uint64_t suffix_value = 0;
  switch (kind) {
    case Kest_UID_Instance:
      base = base + UID_Part_Patient + UID_Part_Study + UID_Part_Series + UID_Part_Image;
      suffix_value = Instance_Value;
      break;
    case Kest_UID_Creator:
      break;
    case Kest_UID_Study:
      base = base + UID_Part_Patient + UID_Part_Study;
      suffix_value = Study_Key;
      break;
    case Kest_UID_Series:
      base = base + UID_Part_Patient + UID_Part_Study + UID_Part_Series;
      suffix_value = Series_Key;
      break;
    // Other kinds get the frame of reference: study parts and Study_Key without the series, so
    // series with the same study fields share it.
    default:
      base = base + UID_Part_Patient + UID_Part_Study + UID_Part_Frame;
      suffix_value = Study_Key;
      break;
  }
  // Joined numbers can begin with 0: d = 999 and t = 4 make the image part ".05", which becomes
  // ".5". This precedes the length tests because it can shorten the text.
  base = Normalise(base);
  // An instance suffix shorter than 7 digits could repeat within a series:
  // such a UID counts as too long.
  if (kind == Kest_UID_Instance && base.size() + 8 > DICOM_UID_Max) return base.size() + 8;
  if (kind != Kest_UID_Creator && base.size() < DICOM_UID_Max)
    base += Suffix(suffix_value, DICOM_UID_Max - base.size());
  if (base.size() > DICOM_UID_Max || base.size() >= size || out == nullptr) return base.size();
  std::memcpy(out, base.c_str(), base.size() + 1);
  return base.size();
}
