// The header listing of a TIFF file libtiff opened: one line per tag of the
// current directory that libtiff gives back, in tag order, at the dump level.
#pragma once

#include "platform/os/os_handle.h"

struct tiff;

// [any thread] Writes the listing when the dump level is on.
void Tiff_List_Header(Message_Owner window, tiff* t);
