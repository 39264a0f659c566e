// Message texts of meshlib, in one place.
#pragma once

namespace movie_text {

// Arguments are matched by position: the reporting function's name comes first, then the values in
// the order and type of the conversions. Changing a text here means changing its calls too.
inline constexpr char Bad_Counts[] = "%s: invalid mesh (%d nodes, %d polygons)";
inline constexpr char Too_Large[] = "%s: %d nodes and %d polygons are more than a mesh may hold";
inline constexpr char No_Memory[] = "%s: out of memory for %d nodes and %d polygons";
inline constexpr char Bad_Polygon[] = "%s: polygon %d has %u vertices or a vertex outside the %d nodes";
inline constexpr char Open_Failed[] = "%s: unable to open \"%s\" (%s)";
inline constexpr char Read_Failed[] = "%s: unable to read \"%s\"";
inline constexpr char File_Too_Large[] = "%s: \"%s\" is too large to be a mesh file";
inline constexpr char Path_Too_Long[] = "%s: path too long";
inline constexpr char Bad_File[] = "%s: \"%s\": %s";
// Bad_File in movie_source.cpp picks this one when the line number is above 0.
inline constexpr char Bad_File_At[] = "%s: \"%s\" line %d: %s";

}  // namespace movie_text
