// The Bruker study's "acqp" parameters: the acquisition. Its arrays per
// image act only when they hold one entry per record (they never grow the
// list, unlike the same names of "imnd").
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/readers/bruker_parameters.h"
#include "support/dicomlib/values.h"

namespace {

// Applies one acquisition parameter at a time to the records of the study. The keyword function
// looks the name up first in a table of per-image numbers, then in a table of texts, and last in a
// chain of single names; the first match ends the search. Per-image numbers are spread over the
// list one by one, while the other values go to every record alike. A name found nowhere changes
// nothing and still returns true; only the text fills hand back a result of their own.
struct Per_Image {
  const char* name;
  void (*set)(Kest_Image* r, double a);
};
// Shares a value out over the slices of a record: 12 with a res_z of 4 gives 3. A res_z of 0 is
// taken as 1, which avoids a division by zero.
float Per_Slice(const Kest_Image* r, double a) { return static_cast<float>(a / (r->res_z > 0 ? r->res_z : 1)); }
// Serves both the gap and the separation rows. A spacing of 0 counts as not yet given, so the
// first nonzero value stays and a later parameter does not replace it.
void Gap(Kest_Image* r, double a) {
  if (r->g1.dim.z == 0.0f) r->g1.dim.z = Per_Slice(r, a);
}
constexpr Per_Image Per_Image_Rows[] = {
    {"acq_inter_echo_time", [](Kest_Image* r, double a) { r->g4.mr.TE = static_cast<float>(a); }},
    {"acq_echo_time", [](Kest_Image* r, double a) { r->g4.mr.TE = static_cast<float>(a); }},
    {"acq_repetition_time", [](Kest_Image* r, double a) { r->g4.mr.TR = static_cast<float>(a); }},
    {"acq_inversion_time", [](Kest_Image* r, double a) { r->g4.mr.TI = static_cast<float>(a); }},
    {"acq_scan_time", [](Kest_Image* r, double a) { r->g4.scan_time = static_cast<float>(a); }},
    {"acq_slice_thick", [](Kest_Image* r, double a) { r->g1.thick.z = Per_Slice(r, a); }},
    {"acq_slice_gap", &Gap},
    {"acq_slice_sepn", &Gap},
    {"acq_slice_offset", [](Kest_Image* r, double a) { Bruker_Offset_Position(r, a); }},
};

struct Text_Row {
  const char* name;
  Bruker_Text_Field field;
  const char* var;
};
constexpr Text_Row Text_Rows[] = {
    {"acq_scan_name", [](Kest_Image* r) { return &r->g1.series_comment; }, "ima->g1.series_comment"},
    {"acq_transmitter_coil", [](Kest_Image* r) { return &r->g4.mr.transmitting_coil; },
     "ima->g4.mr.transmitting_coil"},
    {"acq_receiver_coil", [](Kest_Image* r) { return &r->g4.mr.receiving_coil; }, "ima->g4.mr.receiving_coil"},
    {"acq_institution", [](Kest_Image* r) { return &r->g3.hospital_name; }, "ima->g3.hospital_name"},
    {"acq_station", [](Kest_Image* r) { return &r->g4.station; }, "ima->g4.station"},
    {"nucleus", [](Kest_Image* r) { return &r->g4.mr.imaging_nucleus; }, "ima->g4.mr.imaging_nucleus"},
    {"gs_image_type", [](Kest_Image* r) { return &r->g1.image_comment; }, "ima->g1.image_comment"},
};

}  // namespace

bool Bruker_Acqp_Keyword(Bruker_Study& s, const Bruker_Parameter& p) {
  const std::string& n = p.name;
  for (const Per_Image& row : Per_Image_Rows) {
    if (n != row.name) continue;
    // Three values for a list of five records are dropped here, with true returned so that a
    // mismatch is not taken for a failure.
    if (p.count != Bruker_Records(s)) return true;
    const std::vector<double> a = Bruker_Numbers(p.value);
    long long i = 0;
    for (Kest_Image** q = s.list; *q != nullptr; ++q, ++i) row.set(*q, Bruker_For_Record(a, p.count, i));
    return true;
  }
  for (const Text_Row& row : Text_Rows)
    if (n == row.name) return Bruker_Fill_Every(s, row.field, Bruker_Text(p.value), row.var);
  if (n == "acq_contrast_agent") {
    // A value starting with "No" or "no" leaves the contrast fields as they were.
    if (p.value.compare(0, 2, "No") == 0 || p.value.compare(0, 2, "no") == 0) return true;
    for (Kest_Image** q = s.list; *q != nullptr; ++q) (*q)->g4.contrast_kind = 1;
    return Bruker_Fill_Every(s, [](Kest_Image* r) { return &r->g4.contrast_str; }, Bruker_Text(p.value),
                             "ima->g4.contrast_str");
  }
  if (n == "acq_abs_time") {
    for (Kest_Image** q = s.list; *q != nullptr; ++q)
      Bruker_Seconds(p.value, &(*q)->g1.series_date, &(*q)->g1.series_time);
  } else if (n == "acq_operator") {
    const std::string text = Bruker_Text(p.value);
    for (Kest_Image** q = s.list; *q != nullptr; ++q)
      (void)Make_Kest_Name_From_Str(&(*q)->g3.radiologist_name, text.c_str(), Name_Mode_Auto);
  } else if (n == "blip_epi") {
    // An order this reader infers, over whatever a parameter stated.
    for (Kest_Image** q = s.list; *q != nullptr; ++q) (*q)->g2.pix_swap = 1;
    // The header read marks the order as stated only when both this flag and sign_stated hold, so
    // clearing it keeps the inferred order from passing as a stated one.
    s.order_stated = false;
  }
  return true;
}
