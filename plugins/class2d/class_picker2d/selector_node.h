// Vorlan_2D_Selector: the tree level that groups slices by the text of one
// DICOM attribute of their image records (the choice of the level's
// instance). Its sort key is that text, so every distinct text makes one
// node; records without the attribute share the node "----".
#pragma once

#include <cstdint>

#include "core/model/tree_2d.h"

class Vorlan_2D_File;
struct Kest_Image;

class Vorlan_2D_Selector : public Vorlan_2D {
 public:
  // [gui thread] A node for slice `slice` of record `bunch` of `file`,
  // linked to `parent` (not added to it). `choice` is the level's instance
  // number, which picks the attribute (0 to 7; higher ones use choice 7).
  Vorlan_2D_Selector(Vorlan_2D* parent, unsigned short choice, Vorlan_2D_File* file, int bunch, int slice);
  ~Vorlan_2D_Selector() override;

  // [gui thread] The picture of the node in the database view (see the
  // rules in the source).
  const char* Icon_Name() override;

  std::uint16_t Group = 0;
  std::uint16_t Element = 0;
  char Patient_Sex = 0;
  std::uint16_t Modality = 0;
  std::uint16_t Image_Type = 0;
};

namespace selector {

// [any thread] The attribute text a record gives for (group, element) into
// `buffer` (at least 5 bytes), or NULL when the record's attribute list
// lacks the attribute. A present attribute without a value gives "----".
const char* Attribute_Text(const Kest_Image* record, std::uint16_t group, std::uint16_t element, char* buffer,
                           unsigned size);

// [gui thread] Forgets that the warning about levels beyond the eighth was
// given (a new run of the table).
void Node_Warnings_Reset();

}  // namespace selector
