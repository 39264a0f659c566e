#include "plugins/class2d/class_acqgroup/acquisition_node.h"

#include <cstdio>

#include "core/model/class_ids.h"
#include "imgconv/core/kest_image.h"
#include "plugins/class2d/common/class_level.h"
#include "plugins/class2d/common/level_texts.h"

Vorlan_2D_Acquisition::Vorlan_2D_Acquisition(Vorlan_2D* parent, unsigned short instance, Vorlan_2D_File* file,
                                             int bunch, int /*slice*/) {
  class_level::Setup(this, parent, CLASS_2D_ACQUISITION, instance, TITLE_ACQUISITION);
  Record = level_texts::Record_Of(file, bunch);
  if (Record == nullptr) return;

  // The time point of a split image, only when it had several slices and
  // several time points: the slices of one time point then share a node.
  char time[16] = "";
  if (Record->slice_index != 0 && Record->time_index != 0)
    std::snprintf(time, sizeof time, "%03u", static_cast<unsigned>(Record->time_index));

  const char* comment = level_texts::Or(Record->g1.image_comment, "");
  const bool has_comment = comment[0] != '\0';
  (void)Sort_Set("%04d (%s) %s %s", Record->g1.acquisition_num,
                 level_texts::Date_Text(Record->g1.acquisition_date, Record->g1.acquisition_time), comment, time);
  (void)Name_Set("%d%s%s%s%s%s", Record->g1.acquisition_num, has_comment ? " (" : "", comment,
                 has_comment ? ")" : "", time[0] != '\0' ? " t=" : "", time);
}

Vorlan_2D_Acquisition::~Vorlan_2D_Acquisition() = default;
