// Texts the TIFF family writes about the pages of a file, shared by the
// libtiff readers and the uncompressed reader.
#pragma once

#include "support/utilcore/messages.h"

namespace tiff_text {

// A page that is not read while others are: its number, the page count and
// why (the read goes on with the others).
inline constexpr char Page_Left_Out[] =
    "    " STYLE_WARNING " TIFF page " STYLE_BLUE "%d" STYLE_BLACK " of " STYLE_BLUE "%d" STYLE_BLACK
    " left out: " STYLE_BLUE "%s";
// A page none of whose samples can be read: the read fails.
inline constexpr char Page_Refused[] =
    "    " STYLE_ERROR " TIFF page " STYLE_BLUE "%d" STYLE_BLACK " not read: " STYLE_BLUE "%s";
// Samples decoded through a colour model give 8 bits a sample.
inline constexpr char Precision_Dropped[] =
    "    " STYLE_WARNING " TIFF samples of " STYLE_BLUE "%d" STYLE_BLACK " bits read as 8-bit colour";

}  // namespace tiff_text
