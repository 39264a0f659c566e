#include "plugins/class2d/class_studygroup/study_node.h"

#include <cstdio>

#include "core/model/class_ids.h"
#include "imgconv/core/kest_image.h"
#include "plugins/class2d/common/class_level.h"
#include "plugins/class2d/common/level_texts.h"
#include "plugins/class2d/common/modality_icons.h"

namespace {

// The modality code as two key characters. A zero byte would end the key
// there, and records of every patient and study would then share one node:
// it is written as '-', which still sorts before the letters of the codes.
void Modality_Key(std::uint16_t code, char out[3]) {
  const char high = static_cast<char>(code >> 8);
  const char low = static_cast<char>(code & 0xFF);
  out[0] = high != '\0' ? high : '-';
  out[1] = low != '\0' ? low : '-';
  out[2] = '\0';
}

const char* Study_Text(const Kest_Image* record) { return level_texts::Or(record->g1.study_ID, "---"); }

const char* Patient_Text(const Kest_Image* record) {
  if (level_texts::Anonymous()) return "Anonymous";
  return level_texts::Or(Name_2_Str(&record->g3.patient_name), "no name");
}

}  // namespace

Vorlan_2D_Study::Vorlan_2D_Study(Vorlan_2D* parent, unsigned short instance, Vorlan_2D_File* file, int bunch,
                                 int /*slice*/) {
  class_level::Setup(this, parent, CLASS_2D_STUDY, instance, TITLE_STUDY);
  const Kest_Image* record = level_texts::Record_Of(file, bunch);
  if (record == nullptr) return;
  Modality = record->modality;

  (void)Name_Set("%s (%s)", Study_Text(record), Patient_Text(record));
  char key[TREE_KEY_MAX + 1];
  Sort_Key(record, key, sizeof key);
  (void)Sort_Set("%s", key);
}

void Vorlan_2D_Study::Sort_Key(const Kest_Image* record, char* out, std::size_t size) {
  char modality[3];
  Modality_Key(record->modality, modality);
  level_texts::Key_Text(out, size)
      .Char(modality[0])
      .Char(modality[1])
      .Char(' ')
      .Text(Study_Text(record))
      .Text(" (")
      .Text(level_texts::Date_Text(record->g1.study_date, record->g1.study_time))
      .Text(") ")
      .Text(level_texts::Or(record->g3.patient_ID, "---"))
      .Text(" (")
      .Text(Patient_Text(record))
      .Char(')');
}

Vorlan_2D_Study::~Vorlan_2D_Study() = default;

const char* Vorlan_2D_Study::Icon_Name() {
  const char* icon = class2d_icons::Modality_Icon(Modality);
  return icon != nullptr ? icon : "icon folder.tga";
}
