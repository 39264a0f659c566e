// Compiled as if it were part of core/model: the include below reaches up to
// the view and must stop the compile.
#include "core/view/frame_draw.h"
