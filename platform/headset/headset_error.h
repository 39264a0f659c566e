// The calling thread's last failure of the headset layer.
#pragma once

namespace headset {

// [any thread] Records `code` and `text` as the calling thread's last
// failure (the text is cut to the record's size); answers `code`.
int Set_Error(int code, const char* text);

// [any thread] The code of the calling thread's last failure (0 when none).
int Last_Code();

}  // namespace headset
