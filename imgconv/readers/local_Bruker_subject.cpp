// The Bruker study's "subject" parameters: the patient and the study.
#include <cstdint>
#include <cstring>
#include <string>

#include "imgconv/readers/bruker_parameters.h"
#include "support/dicomlib/values.h"

namespace {

// Copies the patient and study details into every record, since the whole list belongs to one
// subject. Parameters are matched by name; the identifier and study name return the result of
// their fill, the rest return true whatever was stored. Short or unknown values mostly leave the
// fields untouched.
struct Prefix_Code {
  const char* word;
  uint8_t code;
};
constexpr Prefix_Code Entries[] = {{"SUBJ_ENTRY_FeetFirst", 32}, {"SUBJ_ENTRY_HeadFirst", 16}};
constexpr Prefix_Code Postures[] = {{"SUBJ_POS_Prone", 2}, {"SUBJ_POS_Supine", 1}};

}  // namespace

bool Bruker_Subject_Keyword(Bruker_Study& s, const Bruker_Parameter& p) {
  const std::string& n = p.name;
  // Taken once, as none of the branches below resizes the list.
  Kest_Image** list = s.list;
  if (n == "subject_id")
    return Bruker_Fill_Every(s, [](Kest_Image* r) { return &r->g3.patient_ID; }, Bruker_Text(p.value),
                             "ima->g3.patient_ID");
  if (n == "subject_study_name")
    return Bruker_Fill_Every(s, [](Kest_Image* r) { return &r->g1.study_comment; }, Bruker_Text(p.value),
                             "ima->g1.study_comment");
  if (n == "subject_name_string") {
    const std::string text = Bruker_Text(p.value);
    // A name already set is kept, and an empty text is not stored.
    for (Kest_Image** q = list; *q != nullptr; ++q)
      if (!Name_Is_Set(&(*q)->g3.patient_name) && !text.empty())
        (void)Make_Kest_Name(&(*q)->g3.patient_name, text.c_str(), nullptr, nullptr, nullptr, nullptr);
  } else if (n == "subject_dbirth") {
    const std::string text = Bruker_Text(p.value);
    // A date as "dd/mm/yyyy" takes 10 characters, so shorter texts are left out.
    if (text.size() > 9)
      for (Kest_Image** q = list; *q != nullptr; ++q)
        (void)Make_Kest_Date(&(*q)->g3.patient_birth_date, text.c_str(), "dd/mm/yyyy");
  } else if (n == "subject_sex") {
    const std::string text = Bruker_Text(p.value);
    // Only the first character is stored, "MALE" giving 'M'; the empty test guards the access to
    // text[0].
    if (!text.empty())
      for (Kest_Image** q = list; *q != nullptr; ++q) (*q)->g3.patient_sex = text[0];
  } else if (n == "subject_entry" || n == "subject_position") {
    // The words are told apart by their first 18 (entry) or 12 (position)
    // characters.
    const bool entry = n == "subject_entry";
    const Prefix_Code* codes = entry ? Entries : Postures;
    for (int k = 0; k < 2; ++k) {
      // "SUBJ_POS_Prone" is compared as "SUBJ_POS_Pro" and gives 2. A value shorter than the
      // compared length does not match.
      if (p.value.compare(0, entry ? 18 : 12, codes[k].word, entry ? 18 : 12) != 0) continue;
      for (Kest_Image** q = list; *q != nullptr; ++q)
        (entry ? (*q)->g3.patient_entry : (*q)->g3.patient_posture) = codes[k].code;
    }
  } else if (n == "subject_abs_date") {
    for (Kest_Image** q = list; *q != nullptr; ++q) Bruker_Seconds(p.value, &(*q)->g1.study_date, &(*q)->g1.study_time);
  }
  return true;
}
