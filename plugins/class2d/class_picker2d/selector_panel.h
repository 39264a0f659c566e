// The control panel "DICOM Tree Controls": which attribute one level of the
// selector class groups by, and the button that rebuilds the tree. The
// entry points Ctrl_* are the plug-in's; this header is for the rest of it.
#pragma once

namespace selector {

// [gui thread] Frees the panel's widgets (also when the plug-in ends).
void Panel_Free();

}  // namespace selector
