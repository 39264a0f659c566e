// Class magics and class ids of the data model.
//
// Code that receives an object through an untyped pointer (script variables,
// user-buffer slots, iterator results, plug-ins) tells its kind from the
// magic and Class_A alone; these values are fixed and tested all over.
#pragma once

#include <cstdint>

// Family magics (Vorlan::Class_Magic).
inline constexpr std::uint16_t MAGIC_2D = 0xAABA;       // 2D objects, frames, GPU volume
inline constexpr std::uint16_t MAGIC_1D = 0xAFBF;       // 1D objects
inline constexpr std::uint16_t MAGIC_BUFFER = 0xAFBF;   // buffers share the 1D magic
inline constexpr std::uint16_t MAGIC_3D = 0xAEBD;       // 3D objects
inline constexpr std::uint16_t MAGIC_WINDOW = 0xACBC;   // data-model windows
inline constexpr std::uint16_t MAGIC_POINT = 0xADBD;    // user points
inline constexpr std::uint16_t MAGIC_FILE_2D = 0xABBB;  // 2D files
inline constexpr std::uint16_t MAGIC_FILE_3D = 0xABBC;  // 3D files
inline constexpr std::uint16_t MAGIC_FILE_1D = 0xABBA;  // 1D files

// Class ids (Vorlan::Class_A).
inline constexpr std::uint16_t CLASS_1D_ROOT = 0x1001;
inline constexpr std::uint16_t CLASS_1D_DATA = 0x1FFF;     // also a 1D file
inline constexpr std::uint16_t CLASS_2D_ROOT = 0x2001;
inline constexpr std::uint16_t CLASS_2D_STUDY = 0x2002;
inline constexpr std::uint16_t CLASS_2D_SERIES = 0x2003;
inline constexpr std::uint16_t CLASS_2D_ACQUISITION = 0x2004;
inline constexpr std::uint16_t CLASS_2D_SELECTOR = 0x2009;
inline constexpr std::uint16_t CLASS_2D_VOLUME = 0x2FFD;   // GPU volume object
inline constexpr std::uint16_t CLASS_2D_FRAME = 0x2FFF;
inline constexpr std::uint16_t CLASS_3D_ROOT = 0x3001;
inline constexpr std::uint16_t CLASS_3D_GEOM = 0x3FFF;

// Class_B of a 3D geometry.
inline constexpr std::uint16_t CLASS_B_3D_GEOM = 2;

// Class_A of a 2D file whose records hold more than one slice in all.
inline constexpr std::uint16_t FILE_2D_MULTI_SLICE = 0x80;

// Class_A bit 0 of a buffer: locked.
inline constexpr std::uint16_t BUFFER_LOCKED = 0x1;

// Display modes of a window (its Class_A).
inline constexpr std::uint16_t WINDOW_MODE_ALL = 1;
inline constexpr std::uint16_t WINDOW_MODE_ONE = 2;
inline constexpr std::uint16_t WINDOW_MODE_3D = 4;

// Titles and names the model classes give themselves.
inline constexpr char TITLE_ROOT[] = "Root";
inline constexpr char NAME_1D_ROOT[] = "Root 1D";
inline constexpr char NAME_2D_ROOT[] = "Root 2D";
inline constexpr char NAME_3D_ROOT[] = "Root 3D";
inline constexpr char TITLE_1D_DATA[] = "data";
inline constexpr char TITLE_STUDY[] = "Study";
inline constexpr char TITLE_SERIES[] = "Series";
inline constexpr char TITLE_ACQUISITION[] = "Acquisition";
inline constexpr char TITLE_SELECTOR[] = "DICOM Tree";
inline constexpr char TITLE_VOLUME[] = "Cuda_Volume";
inline constexpr char NAME_VOLUME_XY[] = "dir X-Y";
inline constexpr char NAME_VOLUME_XZ[] = "dir X-Z";
inline constexpr char NAME_VOLUME_ZY[] = "dir Z-Y";
inline constexpr char TITLE_FRAME[] = "Frame";
inline constexpr char TITLE_FRAME_CUDA[] = "Frame CUDA";
inline constexpr char TITLE_GEOM[] = "geom";
inline constexpr char NAME_POINT_FORMAT[] = "Point_%d";
