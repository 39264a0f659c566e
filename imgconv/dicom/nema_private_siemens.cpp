// The Siemens private creators: the binary MR parameter header, spectroscopy
// samples, NM frames stored one per private element, image labels, and the
// SIENET archive marks.
#include "imgconv/dicom/nema_private_siemens.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/core/image_record_internal.h"
#include "imgconv/dicom/nema_csa.h"
#include "imgconv/dicom/nema_group_util.h"
#include "imgconv/readers/siemens_raw.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

using namespace nema_group;

// These names are handed to the memory reports as the place of the failure; the NM, label type and
// SIEMENS_MED code all share Source_MED.
constexpr char Source_CSA[] = "NEMA_Private_SIEMENS_CSA_HEADER";
constexpr char Source_N_IMA[] = "NEMA_Private_SIEMENS_CSA_N_IMA";
constexpr char Source_MED[] = "NEMA_Private_SIEMENS_MED";

// The texts of this module.
constexpr char Msg_CSA_Damaged[] =
    "    " NEMA_WARNING " (" STYLE_BLUE "%04x" STYLE_BLACK "," STYLE_BLUE "%04x" STYLE_BLACK
    ") parameter header: item length %d at byte %u; the rest of the header is not read";
// The old raw header kept in (7003,1010) (its name), shorter than its block.
constexpr char Msg_Old_Header_Short[] =
    "    " NEMA_WARNING " (7003,1010) %s header of " STYLE_BLUE "%d" STYLE_BLACK " bytes (" STYLE_BLUE
    "%d" STYLE_BLACK " expected): not read";
constexpr char Msg_ISI[] = "    " NEMA_WARNING " At this time, the SIENET images can not be read!";

// Where the pixels of a file with a NUMARIS 2 header block start.
constexpr uint32_t NUMARIS_2_Pixels = 8192;

// A spectroscopy data record: one record with no image (format 0x1103).
constexpr uint16_t Spectro_Data_Format = 0x1103;

// Sizes in the memory reports are the int the report shows.
int Dim(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// Decimal and integer conversions of a header text, with out-of-range values
// held at the type's limits rather than undefined.
float To_Float(const char* text) { return static_cast<float>(std::strtod(text, nullptr)); }
// Leading blanks are skipped and reading stops at the first character that is not a digit, so
// "12abc" gives 12. A text without digits gives 0, which callers cannot tell from a real 0.
long To_Long(const char* text) { return std::strtol(text, nullptr, 10); }
int16_t To_Short(const char* text) {
  // The clamp is done on the long, before the cast, so "40000" is stored as 32767 instead of
  // wrapping to a negative matrix size.
  const long v = To_Long(text);
  return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// A copy of `text` into *field (the old text freed); false after a memory report.
bool Replace_Text(char** field, const char* text, const char* source, const char* var) {
  // Only a memory failure counts as an error; any other result of Copy_Text lets the parse go on.
  return Copy_Text(field, text, source, var) != Take_Memory;
}

// --- binary parameter header --------------------------------------------------

struct CSA_Reader {
  // The window and the record are borrowed: the reader changes the record but frees neither. One
  // reader serves one walk of one header.
  Message_Owner window;
  Kest_Image* record;
  // The readable text of the header, one line or more per tag, built up by Visit and written out
  // by Read_CSA_Header once the walk is over.
  std::string listing;
  // Set on the first memory failure and never cleared. From then on Visit still lists the tags but
  // stores nothing more in the record.
  bool failed = false;

  // Replaces the record's list with the instance UIDs of this tag. The values come as class,
  // instance, class, instance, so the wanted ones stand at the odd indexes: 6 items give 3
  // entries, taken from values 1, 3 and 5.
  void Associated_UIDs(const Csa_Tag& tag) {
    auto& s = record->g4.spectro;
    // The old list is freed and its pointer and count cleared before anything can return early, so
    // a tag without pairs or a failed allocation leaves an empty list, not a count over freed
    // texts.
    for (int32_t k = 0; k < s.nb_associated_UID; ++k) std::free(s.associated_UID[k]);
    std::free(s.associated_UID);
    s.associated_UID = nullptr;
    s.nb_associated_UID = 0;
    // Pairs of class and instance UIDs; only items that lie inside the value count.
    const int32_t n = tag.walked / 2;
    if (n <= 0) return;
    s.associated_UID = static_cast<char**>(std::calloc(static_cast<std::size_t>(n), sizeof(char*)));
    if (s.associated_UID == nullptr) {
      Error_Memory(Memory_Call::Calloc, __LINE__, Source_CSA, "ima->g4.spectro.associated_UID", n,
                   sizeof(char*));
      failed = true;
      return;
    }
    // The count is set before the texts are copied. Since calloc left every entry NULL, a strdup
    // failure halfway still leaves a list whose count and entries agree.
    s.nb_associated_UID = n;
    // The count comes from `walked`, but the texts at hand are bounded by `values`, so both limits
    // are tested. Pairs beyond `values` and empty UIDs stay NULL inside the counted list; code
    // that reads it must accept NULL entries.
    for (int32_t k = 0; k < n && 2 * k + 1 < tag.values; ++k) {
      const char* uid = tag.value[2 * k + 1];
      if (uid[0] == '\0') continue;
      s.associated_UID[k] = strdup(uid);
      if (s.associated_UID[k] == nullptr) {
        Error_Memory(Memory_Call::Strdup, __LINE__, Source_CSA, "ima->g4.spectro.associated_UID[k]", 0, 0);
        failed = true;
        return;
      }
    }
  }

  // Stores the tags known by name in the record's spectroscopy fields; names are matched exactly,
  // case included, and others are ignored. It needs value[0] to be a readable text whatever the
  // number of items. An empty text turns a numeric field into 0, while the nucleus and sequence
  // names keep their old text.
  void Interpret(const Csa_Tag& tag) {
    auto& s = record->g4.spectro;
    const char* v0 = tag.value[0];
    const auto is = [&tag](const char* name) { return std::strcmp(tag.name, name) == 0; };
    char line[160];
    if (is("ReferencedImageSequence")) {
      Associated_UIDs(tag);
    } else if (is("ReadoutOS")) {
      Error_Fct(window, Level_Trace, "*********** ReadoutOS = %d **************", s.values[0]);
      std::snprintf(line, sizeof line, " *********** ReadoutOS = %d \n", s.values[0]);
      listing += line;
    } else if (is("ResonantNucleus")) {
      if (v0[0] != '\0' && !Replace_Text(&s.nucleus, v0, Source_CSA, "ima->g4.spectro.nucleus")) failed = true;
    } else if (is("MagneticFieldStrength")) {
      s.field_strength = To_Float(v0);
    } else if (is("ImagingFrequency")) {
      s.frequency = To_Float(v0);
      Error_Fct(window, Level_Trace, "*********** ImagingFrequency = %.4f **************", s.frequency);
    } else if (is("RealDwellTime")) {
      // The scaling is done in double and narrowed once at the end: a text of "2500" is stored as
      // 0.0025.
      s.dwell_time = static_cast<float>(std::strtod(v0, nullptr) * 1e-6);
      Error_Fct(window, Level_Trace, "*********** RealDwellTime = %.4f **************", s.dwell_time);
      std::snprintf(line, sizeof line, "  *********** RealDwellTime = %.4f \n", s.dwell_time);
      listing += line;
    } else if (is("VoiPosition")) {
      // All three slots are read without looking at tag.values, so the walker has to supply a text
      // for each; an empty one sets that coordinate to 0.
      for (int k = 0; k < 3; ++k) s.voi_pos[k] = To_Float(tag.value[k]);
    } else if (is("VoiThickness")) {
      s.thickness = To_Float(v0);
    } else if (is("VoiReadoutFoV")) {
      // The header gives a single field of view, used for both in-plane spacings.
      s.spacing[0] = s.spacing[1] = To_Float(v0);
    } else if (is("Rows")) {
      s.matrix[2] = To_Short(v0);
    } else if (is("Columns")) {
      s.matrix[3] = To_Short(v0);
    } else if (is("DataPointRows")) {
      s.matrix[4] = To_Short(v0);
    } else if (is("DataPointColumns")) {
      s.matrix[5] = To_Short(v0);
      // The column count in units of 1024, rounded down: 2048 gives 2, 1024 gives 1 and 512 gives
      // 0. It is taken from the clamped value, so it never exceeds 31.
      s.values[0] = s.matrix[5] >> 10;
    } else if (is("DataRepresentation")) {
      if (std::strcmp(v0, "COMPLEX") == 0) s.matrix[6] = 3;
      else if (std::strcmp(v0, "REAL") == 0) s.matrix[6] = 1;
      else if (std::strcmp(v0, "IMAGINARY") == 0) s.matrix[6] = 2;
      else if (std::strcmp(v0, "MAGNITUDE") == 0) s.matrix[6] = 4;
    } else if (is("SignalDomainColumns")) {
      s.matrix[6] = std::strcmp(v0, "TIME") == 0 ? 16 : 32;
    } else if (is("RepetitionTime")) {
      s.TR = To_Float(v0);
    } else if (is("EchoTime")) {
      s.TE = To_Float(v0);
    } else if (is("InversionTime")) {
      s.TI = To_Float(v0);
    } else if (is("NumberOfAverages")) {
      s.averages = To_Float(v0);
    } else if (is("SequenceName")) {
      if (v0[0] != '\0' && !Replace_Text(&s.pulse_seq, v0, Source_CSA, "ima->g4.spectro.pulse_seq")) failed = true;
    }
  }

  // Called by the walk for each tag, in header order. It writes the tag's name and values to the
  // listing, then lets Interpret store them. Interpret may append lines of its own, which is why
  // the closing line break comes last.
  void Visit(int index, const Csa_Tag& tag) {
    char head[96];
    // The precisions bound how much of the name and VR is read and printed, so the line needs at
    // most 82 characters and fits the buffer.
    std::snprintf(head, sizeof head, "%64.64s %2.2s (%d) ", tag.name, tag.vr, tag.vm);
    listing += head;
    Error_Fct(window, Level_Trace_1, "tag[%d]: name=%64.64s, vr=%2.2s, vm=%d", index, tag.name, tag.vr,
              tag.vm);
    for (int k = 0; k < tag.values; ++k) {
      // Empty items are left out of the listing only; Interpret still sees them at their own
      // index.
      if (tag.value[k][0] == '\0') continue;
      if (k > 0) listing += ", ";
      listing += tag.value[k];
    }
    if (!failed) Interpret(tag);
    listing += "\n";
  }
};

// --- NM frames ----------------------------------------------------------------

// Every entry of a per-image vector of `n` entries set by `value(k)`.
template <typename F>
bool Fill_Vector(uint16_t** vector, std::size_t n, std::size_t had, const char* var, F value) {
  // The vector is grown first, then every entry is rewritten, not just the new one, so the values
  // of earlier frames always follow the same rule as the latest.
  if (!Grow(vector, n, had, Source_MED, var)) return false;
  for (std::size_t k = 0; k < n; ++k) (*vector)[k] = static_cast<uint16_t>(value(k));
  return true;
}

// A field that was never set (NULL) matches no word. The comparison is exact, case included.
bool Type_Is(const char* type, const char* word) { return type != nullptr && std::strcmp(type, word) == 0; }

// One frame's pixel data (7FE3,xx3F). A further frame is one more slice,
// except in dynamic studies where it is one more frame, so that every frame
// keeps its own offset (whatever the acquisition kind).
bool NM_Frame(Kest_Image* t, const DICOM_List* e) {
  auto& nm = t->g4.nm;
  const char* type = nm.image_type_3;
  // The number of images before this frame is taken now, because the growing calls below need the
  // old size after res_t or res_z has been raised.
  const std::size_t had = Kest_Per_Image(*t);
  // The offset vector also tells whether a frame came before. On the first frame it is still NULL
  // and the dimensions stay as the header gave them; each later frame adds one. The tests against
  // UINT16_MAX keep the dimension from wrapping to 0.
  if (t->ima_offset_vect != nullptr) {
    if (Type_Is(type, "DYNAMIC")) {
      if (t->res_t < UINT16_MAX) ++t->res_t;
    } else if (t->res_z < UINT16_MAX) {
      ++t->res_z;
    }
    if (!Fit_Per_Image(t, had, Source_MED)) return false;
  }
  const std::size_t n = Kest_Per_Image(*t);
  const auto one = [](std::size_t) { return 1; };
  // A static study counts each image as one more detector under a single energy window: with three
  // frames the window vector is 1, 1, 1, the detector vector 1, 2, 3, and nb_detectors is 3.
  if (Type_Is(type, "STATIC")) {
    if (!Fill_Vector(&nm.energy_window_vector, n, had, "ima->g4.nm.energy_window_vector", one) ||
        !Fill_Vector(&nm.detector_vector, n, had, "ima->g4.nm.detector_vector",
                     [](std::size_t k) { return k + 1; })) {
      return false;
    }
    // The old count is kept before it is overwritten, since Fit_Count is given the previous count
    // to adapt what depends on it.
    const std::size_t windows = nm.nb_energy_windows;
    nm.nb_energy_windows = 1;
    nm.nb_detectors = static_cast<uint16_t>(n);
    // A dynamic study numbers its images along time instead: with three frames the time slices are
    // 1, 2, 3, while window, detector and phase stay 1.
    if (!Fit_Count(t, Count::Energy_Windows, windows, Source_MED)) return false;
  } else if (Type_Is(type, "DYNAMIC")) {
    if (!Fill_Vector(&nm.energy_window_vector, n, had, "ima->g4.nm.energy_window_vector", one) ||
        !Fill_Vector(&nm.detector_vector, n, had, "ima->g4.nm.detector_vector", one) ||
        !Fill_Vector(&nm.phase_vector, n, had, "ima->g4.nm.phase_vector", one) ||
        !Fill_Vector(&nm.time_slice_vector, n, had, "ima->g4.nm.time_slice_vector",
                     [](std::size_t k) { return k + 1; })) {
      return false;
    }
    const std::size_t windows = nm.nb_energy_windows;
    const std::size_t phases = nm.nb_phases;
    nm.nb_energy_windows = 1;
    nm.nb_detectors = 1;
    nm.nb_phases = t->res_z;
    nm.nb_time_slices = t->res_t;
    if (!Fit_Count(t, Count::Energy_Windows, windows, Source_MED) ||
        !Fit_Count(t, Count::Phases, phases, Source_MED)) {
      return false;
    }
  }
  // Without any image there is no entry to fill, which is not an error, so true is returned. With
  // n above 0 this return is reached only when the vector could not grow, and gives false.
  if (n == 0 || !Grow(&t->ima_offset_vect, n, had, Source_MED, "ima->ima_offset_vect")) return n == 0;
  // Only the position of the pixel data is kept, in the last entry; the pixels themselves are not
  // read here.
  t->ima_offset_vect[n - 1] = static_cast<int32_t>(e->value_pos);
  t->g2.compression = 0;
  return true;
}

// One more frame time (7FE3,xx1E); the vector never shorter than the frames.
bool Frame_Time(Kest_Image* t, int32_t value) {
  auto& g1 = t->g1;
  // A negative count is taken as none, so the first time then goes to entry 0.
  const std::size_t had = g1.nb_temporal_pos > 0 ? static_cast<std::size_t>(g1.nb_temporal_pos) : 0;
  // The count is an int16_t. Once it is full, further times are dropped and the parse goes on, as
  // true is returned.
  if (g1.nb_temporal_pos >= INT16_MAX) return true;
  const std::size_t n = had + 1;
  // Room is made for whichever is larger, the times or the frames. With res_t at 4 and no time
  // yet, the vector gets 4 entries, entry 0 is written and the count becomes 1; a fifth time makes
  // it 5 long.
  const std::size_t room = n > t->res_t ? n : t->res_t;
  if (!Grow(&g1.frame_time_vector, room, had > t->res_t ? had : t->res_t, Source_MED,
            "ima->g1.frame_time_vector")) {
    return false;
  }
  g1.frame_time_vector[had] = static_cast<float>(value);
  g1.nb_temporal_pos = static_cast<int16_t>(n);
  return true;
}

// --- image labels ---------------------------------------------------------------

// The integer that starts at character `at` of `text` (0 when the text is shorter).
long Int_At(const char* text, std::size_t at) {
  // The length is tested before the offset is added, so a short label never leads to a read past
  // its end.
  return std::strlen(text) > at ? To_Long(text + at) : 0;
}
// Has an effect only where long is wider than 32 bits: there 3000000000 becomes 2147483647.
int32_t Clamp32(long v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// Takes study, series, image and acquisition numbers from one label, chosen by its prefix; other
// labels change nothing. It works on a copy, cut at 255 characters, because the separators are
// overwritten to split the text and the element's own value must stay whole.
void Label(Kest_Image* t, const char* value) {
  auto& g1 = t->g1;
  char text[256];
  std::snprintf(text, sizeof text, "%s", value);
  if (std::strncmp(text, "IMAGE", 5) == 0) {
    if (std::strlen(text) <= 6) return;
    const int32_t n = Clamp32(Int_At(text, 6));
    // The highest image number wins, and the one it replaces becomes the acquisition number: with
    // image 3 stored, "IMAGE 7" gives acquisition 3 and image 7. An equal or lower number changes
    // neither.
    if (g1.image_num < n) {
      g1.acquisition_num = g1.image_num;
      g1.image_num = n;
    }
  } else if (std::strncmp(text, "SCAN", 4) == 0) {
    // Study and series numbers are filled only while they are 0, so a value from elsewhere in the
    // header or from an earlier label is kept.
    if (g1.study_num == 0) g1.study_num = Clamp32(Int_At(text, 5));
  } else if (std::strncmp(text, "SER", 3) == 0) {
    char* dash = std::strlen(text) > 3 ? std::strchr(text + 3, '-') : nullptr;
    // Cutting at the dash keeps the second number out of the first: "SER 3-5" gives study 3 and
    // series 5. For "SER -5" the study text is then empty and reads as 0; uncut, it would read as
    // -5.
    if (dash != nullptr) *dash = '\0';
    if (g1.study_num == 0) g1.study_num = Clamp32(Int_At(text, 4));
    if (g1.series_num == 0 && dash != nullptr) g1.series_num = Clamp32(To_Long(dash + 1));
  } else if (std::strncmp(text, "STU/IMA", 7) == 0) {
    char* slash = std::strlen(text) > 7 ? std::strchr(text + 7, '/') : nullptr;
    if (slash != nullptr) *slash = '\0';
    if (g1.series_num == 0) g1.series_num = Clamp32(Int_At(text, 4));
    if (g1.image_num == 0 && slash != nullptr) g1.image_num = Clamp32(To_Long(slash + 1));
  }
}

}  // namespace

// Walks the binary header, storing known tags in the record through CSA_Reader, and dumps the
// listing. Returns 1 when the header was read, and 0 for a missing record or element, data that is
// not such a header, or a memory failure.
int Read_CSA_Header(Message_Owner window, Kest_Image* record, const DICOM_List* element,
                    uint32_t size, const uint8_t* data) {
  Error_Fct(window, Level_Trace, "in Read_CSA_Header(size=%d)", Dim(size));
  if (record == nullptr || element == nullptr) return 0;
  CSA_Reader reader{window, record, {}};
  int index = 0;
  Csa_Damage damage;
  const Csa_Walk_Result walked = Csa_Header_Walk(
      data, size, [&](const Csa_Tag& tag) { reader.Visit(index++, tag); }, &damage);
  if (walked == Csa_Not_Header) return 0;
  // Damage ends the walk but is not a failure: tags visited before it stay in the record, the
  // listing is still dumped, and the result can still be 1.
  if (walked == Csa_Damaged) {
    Error_Fct(window, Flag_Error_Warning, Msg_CSA_Damaged, element->group, element->element,
              damage.length, damage.offset);
  }
  char name[16];
  // Only the low byte names the file, so the private block number does not matter: elements 1010
  // and 1110 both give CSA_0010.txt.
  std::snprintf(name, sizeof name, "CSA_%04X.txt", element->element & 0xFF);
  (void)Nema_Private_Dump(window, name, reader.listing.data(), reader.listing.size());
  return reader.failed ? 0 : 1;
}

NEMA_PRIVATE_HANDLER(Private_Parse_SIEMENS_CSA_HEADER) {
  (void)root, (void)context;
  DICOM_List* const e = element;
  if (e->group != 0x0029 || list == nullptr || list[0] == nullptr) return list;
  const int low = e->element & 0xFF;
  if (low == 0x08) {
    const char* text = First_Str(e, 0);
    if (text != nullptr) Error_Fct(window, Level_Trace_1, "(0029,xx08) = %s", text);
  } else if (low == 0x10 || low == 0x20) {
    uint32_t n = 0;
    const uint8_t* bytes = NEMA_Value_Hex(e, 0, &n);
    if (bytes == nullptr) return list;
    Error_Fct(window, Level_Trace_1, low == 0x10 ? "(0029,xx10) -> %d bytes" : "(0029,xx20) -> %d bytes",
              e->length);
    (void)Read_CSA_Header(window, list[0], e, n, bytes);
  }
  return list;
}

// Stores the spectroscopy name from (0029,xx09) and the samples from (7FE1,xx10). The samples
// become the record's single data set, replacing an earlier one. NULL is returned only after a
// memory failure; a missing value just returns the list.
NEMA_PRIVATE_HANDLER(Private_Parse_SIEMENS_CSA_N_IMA) {
  (void)root, (void)context;
  DICOM_List* const e = element;
  if (list == nullptr || list[0] == nullptr) return list;
  Kest_Image* t = list[0];
  const int low = e->element & 0xFF;
  if (e->group == 0x0029 && low == 0x08) {
    const char* text = First_Str(e, 0);
    if (text != nullptr) Error_Fct(window, Level_Trace_1, "(0029,xx08) = %s", text);
  } else if (e->group == 0x0029 && low == 0x09) {
    const char* text = First_Str(e, 0);
    if (text == nullptr) return list;
    Error_Fct(window, Level_Trace_1, "(0029,xx09) = %s", text);
    if (Copy_Text(&t->g4.spectro.name, text, Source_N_IMA, "spectro->name") == Take_Memory) return nullptr;
  } else if (e->group == 0x7FE1 && low == 0x10) {
    uint32_t length = 0;
    const uint8_t* bytes = NEMA_Value_Hex(e, 0, &length);
    if (bytes == nullptr) return list;
    Error_Fct(window, Level_Trace_1, "(7FE1,xx10) -> %d bytes", Dim(length));
    auto& s = t->g4.spectro;
    // The old samples are released and the fields cleared before the allocation, so a failure
    // below cannot leave the record pointing at freed data.
    Kest_Release_Spectro_Data(s.data, s.nb_data);
    s.data = nullptr;
    s.nb_data = 0;
    t->format = Image_Format_Of(Spectro_Data_Format);
    auto* d = static_cast<Spectro_Data*>(std::calloc(1, sizeof(Spectro_Data)));
    if (d == nullptr) {
      Error_Memory(Memory_Call::Calloc, __LINE__, Source_N_IMA, "spectro->data", 1, sizeof(Spectro_Data));
      return nullptr;
    }
    // The new data set is attached to the record before its titles and axes are allocated. If one
    // of those fails, the early return leaks nothing, as the record already holds the half-filled
    // set, with NULL in what is missing.
    s.data = d;
    s.nb_data = 1;
    // A point is two 4-byte floats, and an incomplete point at the end is dropped: 20 bytes give 2
    // points.
    const uint32_t points = length / 8;
    d->kind = 256;
    d->nb_points = points;
    struct Title { char** field; const char* text; const char* var; };
    for (const Title& title : {Title{&d->title_x, "Time", "spectro->data[0].title_x"},
                               Title{&d->title_y, "Amplitude", "spectro->data[0].title_y"},
                               Title{&d->title_i, "Phase", "spectro->data[0].title_i"}}) {
      *title.field = strdup(title.text);
      if (*title.field == nullptr) {
        Error_Memory(Memory_Call::Strdup, __LINE__, Source_N_IMA, title.var, 0, 0);
        return nullptr;
      }
    }
    // At least one entry is allocated, because calloc of 0 entries may return NULL and would be
    // taken for a memory failure.
    const std::size_t room = points > 0 ? points : 1;
    struct Axis { float** field; const char* var; };
    for (const Axis& axis : {Axis{&d->x, "spectro->data[0].x"}, Axis{&d->y, "spectro->data[0].y"},
                             Axis{&d->i, "spectro->data[0].i"}}) {
      *axis.field = static_cast<float*>(std::calloc(room, sizeof(float)));
      if (*axis.field == nullptr) {
        Error_Memory(Memory_Call::Calloc, __LINE__, Source_N_IMA, axis.var, Dim(room), 4);
        return nullptr;
      }
    }
    for (uint32_t k = 0; k < points; ++k) {
      // The x axis is just the sample index. The first float of each pair goes to y and the second
      // to i, so point 2 is read from bytes 16 and 20.
      d->x[k] = static_cast<float>(k);
      d->y[k] = Get_Float(0, bytes + 8 * static_cast<std::size_t>(k));
      d->i[k] = Get_Float(0, bytes + 8 * static_cast<std::size_t>(k) + 4);
    }
  }
  return list;
}

namespace {

// The NUMARIS 2 raw header an MR scanner of that software kept whole in
// (7003,1010): decoded over the DICOM header's values (the fields the
// decoder fills only while empty keep them), the pixels then at 8192. A
// value shorter than the block is not decoded: the decoder reads the whole
// block. A SOMATOM PLUS header in the same element is another decoder's.
void NUMARIS_2_Block(Message_Owner window, Kest_Image* t, DICOM_List* e) {
  if (Type_Is(t->g4.model, "SOMATOM PLUS") || !Type_Is(t->g4.station, "MAGNETOM")) return;
  uint32_t n = 0;
  const uint8_t* bytes = NEMA_Value_Hex(e, 0, &n);
  // The element is marked before its content is checked, so it counts as taken even when it is
  // then not decoded.
  Mark(e, DICOM_Flag_Taken);
  // The length test comes first so that both bytes exist when they are looked at. These cases
  // return without a warning, unlike a value that is merely too short.
  if (bytes == nullptr || n < 2 || bytes[0] == 8 || bytes[1] == 0) return;
  if (n < Siemens_NUMARIS_2_Block) {
    Error_Fct(window, Flag_Error_Warning, Msg_Old_Header_Short, "NUMARIS-2", Dim(n),
              Dim(Siemens_NUMARIS_2_Block));
    return;
  }
  (void)Siemens_NUMARIS_2_Read_Header_2(window, bytes, t);
  // Set after the decoder has run, so these values hold whatever it stored in the same fields.
  t->pixel_offset = NUMARIS_2_Pixels;
  t->g2.compression = 0;
}

// The SOMATOM PLUS raw header a CT scanner of that kind (or a SOMATOM HIQ
// station) kept whole in (7003,1010), decoded over the DICOM header's
// values. A value shorter than the block is not decoded: the decoder reads
// the whole block. A MAGNETOM file's NUMARIS 2 header is another decoder's.
void Somatom_Plus_Block_Value(Message_Owner window, Kest_Image* t, DICOM_List* e) {
  if (!Type_Is(t->g4.model, "SOMATOM PLUS") && !Type_Is(t->g4.station, "SOMATOM HIQ")) return;
  uint32_t n = 0;
  const uint8_t* bytes = NEMA_Value_Hex(e, 0, &n);
  Mark(e, DICOM_Flag_Taken);
  // A missing value is reported too, with a length of 0.
  if (bytes == nullptr || n < Somatom_Plus_Block) {
    Error_Fct(window, Flag_Error_Warning, Msg_Old_Header_Short, "SOMATOM PLUS", bytes != nullptr ? Dim(n) : 0,
              Dim(Somatom_Plus_Block));
    return;
  }
  (void)Siemens_SomatomPlus_Read_Header_2(window, bytes, t);
}

}  // namespace

NEMA_PRIVATE_HANDLER(Private_Parse_SIEMENS_MED) {
  (void)root, (void)context;
  DICOM_List* const e = element;
  if (list == nullptr || list[0] == nullptr) return list;
  Kest_Image* t = list[0];
  if (e->group == 0x0031 && e->element == 0x1020) {
    const char* text = First_Str(e, 0);
    if (text == nullptr) return list;
    // The text is matched without regard to case and stored in capitals. Any other word leaves
    // image_type_4 as it was.
    const char* kind = strcasecmp(text, "emission") == 0       ? "EMISSION"
                       : strcasecmp(text, "transmission") == 0 ? "TRANSMISSION"
                                                               : nullptr;
    if (kind != nullptr &&
        Copy_Text(&t->g4.nm.image_type_4, kind, Source_MED, "ima->g4.nm.image_type_4") == Take_Memory) {
      return nullptr;
    }
  } else if (e->group == 0x0041 && (e->element & 0xFF) == 0x70) {
    int32_t v = 0;
    if (First_Int(e, DICOM_VR_SL, &v)) Error_Fct(window, Flag_Error_Report, "(%04x,%04x): %d ", e->group, e->element, v);
  } else if (e->group == 0x7003 && e->element == 0x1010) {
    // Both are called for each such element and pick by model and station; for the same two texts
    // their conditions cannot both hold.
    NUMARIS_2_Block(window, t, e);
    Somatom_Plus_Block_Value(window, t, e);
  } else if (e->group == 0x7FE3) {
    int32_t v = 0;
    // Only the low six bits select the case, so the same kind of element is recognised at four
    // places in a block: 1E, 5E, 9E and DE all bring a frame time.
    switch (e->element & 0x3F) {
      case 0x17:
        // The values add up over all such elements, so the field ends as their sum added to what
        // it held before.
        if (First_Int(e, DICOM_VR_SL, &v)) t->g1.temporal_resolution += static_cast<float>(v);
        break;
      case 0x1E:
        // An element without a readable integer is passed over; only a memory failure in
        // Frame_Time ends with NULL.
        if (First_Int(e, DICOM_VR_SL, &v) && !Frame_Time(t, v)) return nullptr;
        break;
      case 0x3F:
        if (!NM_Frame(t, e)) return nullptr;
        break;
      default:
        break;
    }
  }
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_SIEMENS_CM_VA0) {
  (void)window, (void)root, (void)context;
  DICOM_List* const e = element;
  if (e->group != 0x0051 || e->element != 0x1010 || list == nullptr || list[0] == nullptr) return list;
  char** values = NEMA_Value_Str(e, DICOM_VR_LO);
  if (values == nullptr) return list;
  // The labels are applied in their stored order up to the NULL that ends the array. The order
  // matters, since some numbers keep the first value found and the image number keeps the highest.
  for (char** v = values; *v != nullptr; ++v) Label(list[0], *v);
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_SIENET) {
  (void)root, (void)context;
  DICOM_List* const e = element;
  if (e->group != 0x0099 || list == nullptr || list[0] == nullptr) return list;
  Kest_Image* t = list[0];
  int32_t v = 0;
  switch (e->element & 0xFF) {
    case 0x01: {
      // These settings depend on the element's presence alone; they apply even when its text is
      // missing.
      t->g2.compression = 1;
      t->g2.pix_signed = 0;
      t->format = Image_Format_Id::Sienet;
      t->g2.pix_size = 16;
      // The VR is replaced before the value is fetched, so that it is read as text; the two cases
      // below do the same for integers, passing 0 where other handlers name a VR.
      e->vr = DICOM_VR_ST;
      const char* text = First_Str(e, 0);
      if (text != nullptr) Error_Fct(window, Flag_Error_Report, "(%04x,%04x): %s ", e->group, e->element, text);
      break;
    }
    case 0x03:
      e->vr = DICOM_VR_SL;
      if (First_Int(e, 0, &v)) Error_Fct(window, Flag_Error_Report, "(%04x,%04x): %d", e->group, e->element, v);
      break;
    case 0x05:
      e->vr = DICOM_VR_SL;
      if (First_Int(e, 0, &v)) {
        Error_Fct(window, Flag_Error_Report, "(%04x,%04x): %d ", e->group, e->element, v);
        Mark(e, DICOM_Flag_Taken);
      }
      break;
    default:
      break;
  }
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_ISI) {
  (void)root, (void)context;
  DICOM_List* const e = element;
  if (e->group != 0x0009 || (e->element & 0xFF) != 0x01 || list == nullptr || list[0] == nullptr) return list;
  Error_Fct(window, Flag_Error_Warning, Msg_ISI);
  list[0]->g2.compression = 1;
  Mark(e, DICOM_Flag_Taken);
  return list;
}
