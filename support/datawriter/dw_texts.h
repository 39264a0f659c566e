// Message texts of the writer of saved data, in one place.
#pragma once

namespace dw_text {

inline constexpr char Create_Failed[] = "%s: unable to create a file beside \"%s\" (%s)";
inline constexpr char Write_Failed[] = "%s: writing \"%s\" failed (%s); the file was not replaced";
inline constexpr char Rename_Failed[] = "%s: unable to put \"%s\" in place (%s)";
inline constexpr char Bad_Arguments[] = "%s: %s";
inline constexpr char Bad_Mesh[] = "%s: geometry %d (%s) is not a valid mesh and was not written";
inline constexpr char Unknown_Format[] = "%s: unknown geometry format \"%s\" for \"%s\"";
inline constexpr char Bad_Volume[] = "%s: invalid volume %dx%dx%dx%d";

}  // namespace dw_text
