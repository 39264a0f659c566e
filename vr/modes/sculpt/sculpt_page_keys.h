// The "Keys" page of the sculpting mode's menu (its slots: VR_Page_Keys in
// sculpt_pages.h). What it shows, for tests and checks.
#pragma once

#include <cstdint>

#include "vr/modes/common/vr_key_rows.h"

class VR_Buttons;
class VR_Boxs;
class VR_Labels;

namespace sculpt_keys {

// [drawing thread] The page's widgets; NULL before the layout. Row r shows
// action 14 - r.
struct View {
  const VR_Buttons* restore;
  const VR_Boxs* bindings;
  const VR_Boxs* rows;        // vr_keys::Row_Nb of each
  const VR_Labels* actions;
  const VR_Labels* labels;
};
View Now();

}  // namespace sculpt_keys
