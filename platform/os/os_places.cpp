// Filled in by the OS layer.
#include "platform/os/os_places.h"
