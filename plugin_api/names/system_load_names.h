// Names of the variables the module in plugins/system/system_load registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char DEFAULT_EXEC_MODE[] = "$DEFAULT_EXEC_MODE";
inline constexpr char DEFAULT_FILE_PATH[] = "$DEFAULT_FILE_PATH";
inline constexpr char DEFAULT_ICON_PATH[] = "$DEFAULT_ICON_PATH";
inline constexpr char DEFAULT_INSTALL_PATH[] = "$DEFAULT_INSTALL_PATH";
inline constexpr char DEFAULT_PIPE_NAME[] = "$DEFAULT_PIPE_NAME";
inline constexpr char DEFAULT_USER_PATH[] = "$DEFAULT_USER_PATH";
inline constexpr char FILE_EXTENSION_ALL[] = "$FILE_EXTENSION_ALL";
inline constexpr char FILE_EXTENSION_AUTOCAD[] = "$FILE_EXTENSION_AUTOCAD";
inline constexpr char FILE_EXTENSION_DICOM[] = "$FILE_EXTENSION_DICOM";
inline constexpr char FILE_EXTENSION_EXCEL[] = "$FILE_EXTENSION_EXCEL";
inline constexpr char FILE_EXTENSION_MOVIE[] = "$FILE_EXTENSION_MOVIE";
inline constexpr char FILE_EXTENSION_OBJ[] = "$FILE_EXTENSION_OBJ";
inline constexpr char FILE_EXTENSION_SCRIPT[] = "$FILE_EXTENSION_SCRIPT";
inline constexpr char FILE_EXTENSION_STL[] = "$FILE_EXTENSION_STL";
inline constexpr char FILE_EXTENSION_TAG[] = "$FILE_EXTENSION_TAG";
inline constexpr char FILE_EXTENSION_TEXT[] = "$FILE_EXTENSION_TEXT";
inline constexpr char FILE_EXTENSION_VRML[] = "$FILE_EXTENSION_VRML";
inline constexpr char FILE_TAG_DIR_FLAG[] = "$FILE_TAG_DIR_FLAG";
inline constexpr char FILE_TAG_DIR_NAME[] = "$FILE_TAG_DIR_NAME";
inline constexpr char FILE_TAG_SUFFIX_FLAG[] = "$FILE_TAG_SUFFIX_FLAG";
inline constexpr char FILE_TAG_SUFFIX_NAME[] = "$FILE_TAG_SUFFIX_NAME";
inline constexpr char READ_PATH[] = "$READ_PATH";
inline constexpr char READ_PATIENT[] = "$READ_PATIENT";
inline constexpr char STARTUP_SCRIPT[] = "$STARTUP_SCRIPT";

}  // namespace var_names
