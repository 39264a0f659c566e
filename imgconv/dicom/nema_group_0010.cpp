// Group 0010: the patient.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/nema_group_util.h"
#include "support/dicomlib/element.h"

namespace {

using namespace nema_group;

// Stores one patient element in the image record that NEMA_Target_Record answers. Each case leaves
// a Take and a mark: the mark is applied on Take_Done, and Take_Memory makes the parser return
// null. The mark varies by element, and for the age it also tells whether there was a value.
constexpr char Source[] = "NEMA_Parse_Group_0010";

// SPI, NEMA 1 and NEMA 2 files keep the name in their own layout: the raw
// bytes are read as a free-form name.
bool Raw_Name_Format(Image_Format_Id format) {
  using F = Image_Format_Id;
  return Image_Format_In(format, {F::Spi, F::Nema_1, F::Nema_2});
}

Take Patient_Name(Kest_Image* t, const DICOM_List* e) {
  if (!Raw_Name_Format(t->format)) return Set_Name(&t->g3.patient_name, e, Source, "ima->g3.patient_name");
  if (e->data == nullptr || e->length <= 0) return Take_None;
  // The length goes along because raw element bytes need not end with a null.
  Make_Kest_Name_From_Str_Len(&t->g3.patient_name, reinterpret_cast<const char*>(e->data),
                              static_cast<std::size_t>(e->length), Name_Mode_Auto);
  return Take_Done;
}

// Patient's Age "nnnU": the number goes to the field of its unit (weeks as
// days); 0 stores nothing. Answers the mark, 0 when there is no value.
uint16_t Patient_Age(Kest_Image* t, const DICOM_List* e) {
  const char* v = First_Str(e, 0);
  if (v == nullptr) return 0;
  char text[64];
  std::strncpy(text, v, sizeof text - 1);
  // strncpy writes no end mark when the value fills the buffer, so it is set by hand.
  text[sizeof text - 1] = '\0';
  std::size_t n = std::strlen(text);
  while (n > 1 && text[n - 1] == ' ') text[--n] = '\0';
  if (n == 0) return DICOM_Flag_Unknown;
  // The last character is the unit and is cut off before the number is read: "045Y" gives 45
  // years, "012W" gives 84 days.
  const char unit = text[n - 1];
  text[n - 1] = '\0';
  const long number = std::strtol(text, nullptr, 10);
  // strtol also answers 0 for a text without digits, such as a lone "Y".
  if (number == 0) return DICOM_Flag_Unknown;
  const auto value = static_cast<int16_t>(number);
  switch (unit) {
    case 'D': t->g3.patient_age_days = value; break;
    case 'W': t->g3.patient_age_days = static_cast<int16_t>(7 * number); break;
    case 'M': t->g3.patient_age_months = value; break;
    case 'Y': t->g3.patient_age_years = value; break;
    // Another unit letter stores nothing, though the age is still marked as taken.
    default: break;
  }
  return DICOM_Flag_Taken;
}

}  // namespace

Kest_Image** NEMA_Parse_0010(Message_Owner, DICOM_Root* root, DICOM_List* e, Kest_Image** list) {
  Kest_Image* t = NEMA_Target_Record(root, list, nullptr);
  if (t == nullptr || e == nullptr) return list;
  Take r = Take_None;
  uint16_t mark = DICOM_Flag_Taken;
  switch (e->element) {
    case 0x0010:
      r = Patient_Name(t, e);
      // A stored name or ID is marked DICOM_Flag_Unknown in place of the usual taken mark.
      mark = DICOM_Flag_Unknown;
      break;
    case 0x0020:
      r = Set_Text(&t->g3.patient_ID, e, Source, "ima->g3.patient_ID");
      mark = DICOM_Flag_Unknown;
      break;
    case 0x0030: r = Set_Date(&t->g3.patient_birth_date, e); break;
    case 0x0040: {
      const char* v = First_Str(e, 0);
      if (v == nullptr) break;
      // The first character is the whole answer, so padding as in "M " does no harm.
      t->g3.patient_sex = v[0];
      r = Take_Done;
      break;
    }
    case 0x1010:
      mark = Patient_Age(t, e);
      r = mark ? Take_Done : Take_None;
      break;
    case 0x1030: {
      float w = 0;
      if (!First_Float(e, 0, &w)) break;
      t->g3.patient_weight = w;
      r = Take_Done;
      break;
    }
    // The study description (0008,1030) fills the same slot earlier; its own field study_comment
    // is not affected.
    case 0x4000: r = Set_Text(&t->g3.comments[0], e, Source, "ima->g3.comments[0]"); break;
    default: return list;
  }
  if (r == Take_Memory) return nullptr;
  if (r == Take_Done) Mark(e, mark);
  return list;
}
