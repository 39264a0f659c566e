// The Bruker study's "imnd" parameters: the imaging method, its arrays per
// image (which grow the list) and the slice geometry.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/bruker_parameters.h"
#include "imgconv/readers/reader_fields.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/matrix4x4.h"

namespace {

// Applies one imaging-method parameter at a time to the record list: first through a table of
// per-image arrays, which may resize the list, then through a chain of single names. Matrix sizes
// and fields of view are filled only where they are still 0, so values from files parsed earlier
// stand. The slice geometry depends on order: a read vector is turned by the angle held in the
// study, about the normal held in each record, so both must already be there when it arrives. A
// parameter whose resize is refused is skipped, and parsing goes on.
constexpr double Degree = 0.017453292;

int16_t Whole(double v) { return Held_Integer<int16_t>(v, 0); }

// Hours, minutes and seconds of "1h2m3s": each number read from where the
// previous part ended, one that is not there counting 0.
float Total_Time(const std::string& text) {
  // "1h2m3s" gives the parts 1, 2 and 3, hence 3600 + 120 + 3 = 3723 seconds. "2h" leaves the
  // other two parts at 0 and gives 7200.
  const char* at = text.c_str();
  long parts[3] = {0, 0, 0};
  const char letters[] = "hms";
  for (int k = 0; k < 3; ++k) {
    char* end = nullptr;
    const long v = std::strtol(at, &end, 10);
    // When strtol finds no digits it sets end to its starting point, and the part keeps its 0.
    if (end != at) parts[k] = v;
    at = end;
    // Steps over the unit letter only when it is the expected one. At the end of the text the
    // terminator matches no letter, so the pointer does not run past it.
    if (*at == letters[k]) ++at;
  }
  return static_cast<float>(parts[0] * 3600.0 + parts[1] * 60.0 + parts[2]);
}

// The per-image arrays: grown to the element count, then a for record i.
struct Per_Image {
  const char* name;
  void (*set)(Kest_Image* r, double a);
};
// Divides by the slices in the record, with a res_z of 0 counted as 1: 6 over 3 slices gives 2.
float Per_Slice(const Kest_Image* r, double a) { return static_cast<float>(a / (r->res_z > 0 ? r->res_z : 1)); }
// The two rows whose setter is empty store no value, yet their element count still goes through
// the resize like that of the other rows.
constexpr Per_Image Per_Image_Rows[] = {
    {"imnd_echo_time", [](Kest_Image* r, double a) { r->g4.mr.TE = static_cast<float>(a); }},
    {"imnd_pulse_length", [](Kest_Image* r, double a) { r->g4.mr.echo_train = Whole(a); }},
    {"imndq_recov_time", [](Kest_Image* r, double a) { r->g4.mr.TR = static_cast<float>(a); }},
    {"acq_inversion_time", [](Kest_Image* r, double a) { r->g4.mr.TI = static_cast<float>(a); }},
    {"imnd_n_averages", [](Kest_Image* r, double a) { r->g4.mr.nex = static_cast<float>(a); }},
    {"imnd_n_echo_images", [](Kest_Image* r, double a) { r->g4.mr.nb_phase_steps = Whole(a); }},
    {"imnd_n_echoes", [](Kest_Image* r, double a) { r->g4.mr.echo_num = Whole(a); }},
    {"imnd_slice_thick", [](Kest_Image* r, double a) { r->g1.thick.z = Per_Slice(r, a); }},
    {"imnd_slice_gap",
     [](Kest_Image* r, double a) {
       // Fills the spacing only while it is 0, so one already derived from "procs" is kept.
       if (r->g1.dim.z == 0.0f) r->g1.dim.z = Per_Slice(r, a);
     }},
    {"imnd_slice_offset", [](Kest_Image* r, double a) { Bruker_Offset_Position(r, a); }},
    {"imnd_slice_sepn", [](Kest_Image*, double) {}},
    {"imnd_slicepack_gap", [](Kest_Image*, double) {}},
};

struct Word_Code {
  const char* word;
  int code;
};
constexpr Word_Code Orientations[] = {
    {"Transverse", Image_Type_Axial}, {"Coronal", Image_Type_Coronal}, {"Sagital", Image_Type_Sagittal}};
constexpr Word_Code Directions[] = {{"Posterior", 3}, {"Anterior", 4}, {"Head", 5},
                                    {"Foot", 6},      {"Left", 1},     {"Right", 2}};

// Splits the value at its underscores: "Transverse_Left_Right" gives the word "Transverse" and the
// direction "Left", so the records become axial with orient_col 1. Both words must be in the
// tables, otherwise nothing is written; a value without an underscore has an empty direction and
// matches none.
void Slice_Orient(Bruker_Study& s, const std::string& value) {
  const std::size_t cut = value.find('_');
  const std::string word = value.substr(0, cut);
  std::string direction;
  if (cut != std::string::npos) direction = value.substr(cut + 1, value.find('_', cut + 1) - cut - 1);
  if (word == "Arbitrary") {
    // An arbitrary orientation sets the type alone and leaves orient_col as it was.
    for (Kest_Image** q = s.list; *q != nullptr; ++q) (*q)->image_type = Image_Type_Oblique;
    return;
  }
  for (const Word_Code& o : Orientations) {
    if (word != o.word) continue;
    for (const Word_Code& d : Directions) {
      if (direction != d.word) continue;
      for (Kest_Image** q = s.list; *q != nullptr; ++q) {
        (*q)->image_type = static_cast<uint16_t>(o.code);
        (*q)->g1.orient_col = static_cast<uint8_t>(d.code);
      }
    }
  }
}

// Record m takes the vector (a[3m], a[3m + 1], a[3m + 2]), indices modulo
// the count.
Vector_4 Vector_Of(const std::vector<double>& a, long long count, long long m) {
  // With a count of 3, record 1 asks for elements 3, 4 and 5, which wrap to 0, 1 and 2: a single
  // vector serves all the records.
  return Vector_4(static_cast<float>(Bruker_For_Record(a, count, 3 * m)),
                  static_cast<float>(Bruker_For_Record(a, count, 3 * m + 1)),
                  static_cast<float>(Bruker_For_Record(a, count, 3 * m + 2)));
}

}  // namespace

bool Bruker_Imnd_Keyword(Bruker_Study& s, const Bruker_Parameter& p) {
  const std::string& n = p.name;
  for (const Per_Image& row : Per_Image_Rows) {
    if (n != row.name) continue;
    // The resize comes before the loop because it may change s.list, and the loop must reach the
    // records added by it.
    if (!Bruker_Resize(s, p.count, row.name)) return true;
    const std::vector<double> a = Bruker_Numbers(p.value);
    long long i = 0;
    for (Kest_Image** q = s.list; *q != nullptr; ++q, ++i) row.set(*q, Bruker_For_Record(a, p.count, i));
    return true;
  }
  if (n == "owner") {
    const std::string text = Bruker_Text(p.value);
    for (Kest_Image** q = s.list; *q != nullptr; ++q)
      (void)Make_Kest_Name_From_Str(&(*q)->g3.physician_name, text.c_str(), Name_Mode_Auto);
  } else if (n == "imnd_method_display_name") {
    return Bruker_Fill_Every(s, [](Kest_Image* r) { return &r->g1.study_comment; }, Bruker_Text(p.value),
                             "ima->g1.study_comment");
  } else if (n == "imnd_nucleus" || n == "imnd_nuc1") {
    return Bruker_Fill_Every(s, [](Kest_Image* r) { return &r->g4.mr.imaging_nucleus; }, Bruker_Text(p.value),
                             "ima->g4.mr.imaging_nucleus");
  } else if (n == "imnd_matrix_eq") {
    const uint16_t size = Reader_Count(p.value);
    for (Kest_Image** q = s.list; *q != nullptr; ++q)
      if ((*q)->res_x == 0) (*q)->res_x = (*q)->res_y = size;
  } else if (n == "imnd_matrix") {
    const std::vector<double> a = Bruker_Numbers(p.value);
    for (Kest_Image** q = s.list; *q != nullptr; ++q) {
      // Each side is tested by itself, so a width already known does not stop a missing height
      // from being filled.
      if ((*q)->res_x == 0) (*q)->res_x = Reader_Count_Real(Bruker_At(a, 0));
      if (p.count > 1 && (*q)->res_y == 0) (*q)->res_y = Reader_Count_Real(Bruker_At(a, 1));
    }
    // The third size becomes a number of records and is not stored in res_z. Only the first record
    // is asked whether a depth is already known.
    if (p.count > 2 && s.list[0]->res_z == 0)
      (void)Bruker_Resize(s, static_cast<long long>(Reader_Count_Real(Bruker_At(a, 2))), "imnd_matrix");
  } else if (n == "imnd_total_time") {
    const float seconds = Total_Time(Bruker_Text(p.value));
    for (Kest_Image** q = s.list; *q != nullptr; ++q) (*q)->g4.scan_time = seconds;
  } else if (n == "imnd_contrast_agent") {
    // Only the kind is set here; the text of the agent comes from "acq_contrast_agent".
    if (p.value.compare(0, 2, "No") != 0)
      for (Kest_Image** q = s.list; *q != nullptr; ++q) (*q)->g4.contrast_kind = 1;
  } else if (n == "imnd_bf1") {
    const float f = static_cast<float>(std::atof(p.value.c_str()));
    for (Kest_Image** q = s.list; *q != nullptr; ++q) (*q)->g4.mr.frequency = f;
  } else if (n == "imnd_fov_eq") {
    const std::vector<double> a = Bruker_Numbers(p.value);
    // Scaled by ten like the other fields of view of this reader: 3.2 is stored as 32, on both
    // axes.
    const float fov = static_cast<float>(Bruker_At(a, 0) * 10.0);
    for (Kest_Image** q = s.list; *q != nullptr; ++q)
      if ((*q)->g1.fov.x == 0.0f) (*q)->g1.fov.x = (*q)->g1.fov.y = fov;
  } else if (n == "imnd_fov") {
    const std::vector<double> a = Bruker_Numbers(p.value);
    for (Kest_Image** q = s.list; *q != nullptr; ++q) {
      Vector_4& fov = (*q)->g1.fov;
      if (fov.x == 0.0f) fov.x = static_cast<float>(Bruker_At(a, 0) * 10.0);
      if (p.count > 1 && fov.y == 0.0f) fov.y = static_cast<float>(Bruker_At(a, 1) * 10.0);
      if (p.count > 2 && fov.z == 0.0f) fov.z = static_cast<float>(Bruker_At(a, 2) * 10.0);
    }
  } else if (n == "imnd_slice_angle_eq") {
    // Kept in degrees in the study until a read vector uses it; a later change does not turn
    // vectors already stored.
    s.slice_angle = static_cast<double>(std::atoi(p.value.c_str()));
  } else if (n == "imnd_slicepack_vector" || n == "imnd_read_vector") {
    // Three numbers make one vector, so 6 elements ask for 2 records.
    if (!Bruker_Resize(s, p.count / 3, n.c_str())) return true;
    const std::vector<double> a = Bruker_Numbers(p.value);
    const bool normal = n == "imnd_slicepack_vector";
    long long m = 0;
    for (Kest_Image** q = s.list; *q != nullptr; ++q, ++m) {
      Kest_Image* r = *q;
      const Vector_4 v = Vector_Of(a, p.count, m);
      if (normal) {
        r->g1.normal = v;
        continue;
      }
      // The read direction turned about the slice normal by the slice angle.
      Matrix_4x4 turn;
      // The matrix is built anew for each record because the axis is that record's own normal.
      // Degree converts the angle to the radians passed to the pivot.
      turn.init();
      (void)turn.pivot(-s.slice_angle * Degree, r->g1.normal, COMBINE_REPLACE);
      r->g1.orient_h = (-v) * turn;
      // The turned vector is a direction, so its fourth component is cleared before orient_v is
      // formed from it.
      r->g1.orient_h.w = 0.0f;
      // Needs the final orient_h and the normal, so it must stay the last step.
      r->g1.orient_v = r->g1.normal ^ r->g1.orient_h;
    }
  } else if (n == "imnd_slice_orient") {
    Slice_Orient(s, p.value);
  }
  return true;
}
