// Compiled as if it were part of core/model: the include below reaches the
// widget kit, which only the view and the services may use, and must stop
// the compile.
#include "widgets/valuators.h"
