// Format, image-type and modality ids and their texts, and the patient-age
// parser shared by the readers. Pure lookups that never fail.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"

// Image_Type_Id bits (`image_type`).
enum Image_Type_Id : uint16_t {
  Image_Type_Axial = 1,
  Image_Type_Sagittal = 2,
  Image_Type_Coronal = 4,
  Image_Type_Oblique = 8,
  Image_Type_Scout = 16,
  Image_Type_Derived = 32,
  Image_Type_Screen_Save = 64,
};

// [any thread] The name of a format id ("?" for ids without one). A constant
// text; never freed.
[[nodiscard]] const char* Kest_Image_Get_Str_Format(Image_Format_Id format);
[[nodiscard]] const char* Kest_Image_Get_Str_Format(uint16_t format);

// [any thread] The format id of a keyword text (blanks around it ignored,
// blanks and hyphens read as underscores, case-sensitive; texts longer than
// 255 characters are cut there); None when no keyword matches. `text` is not
// changed.
[[nodiscard]] Image_Format_Id Kest_Image_From_Format_Str(const char* text);

// [any thread] The image-type bit whose word begins like `text` (the first
// four characters, case-sensitive); 0 when none.
[[nodiscard]] uint16_t Kest_Image_From_Image_Type_Str(const char* text);

// [any thread] The words of the set bits joined by blanks ("?" when none). A
// text of the calling thread, overwritten by its next call; never freed.
[[nodiscard]] const char* Kest_Image_Get_Str_Image_Type(uint16_t image_type);

// [any thread] The modality id of a DICOM code (case-sensitive, whole text).
// Retired codes are replaced by their successors after a warning through
// Error_Fct to the main window; an unknown code gives "OT" (0x4F54). Never 0.
[[nodiscard]] uint16_t Kest_Image_From_Modality_Str(const char* code);

// [any thread] The long name of a modality id ("Unknown" for ids without
// one). A constant text; never freed.
[[nodiscard]] const char* Kest_Image_Get_Str_Modality(uint16_t modality);

// [any thread] The DICOM code of a modality id ("OT" for ids without one). A
// constant text; never freed.
[[nodiscard]] const char* Kest_Image_To_Modality_Str(uint16_t modality);

// [any thread, one thread per record] Reads a patient age ("45Y", "6M",
// "12d", "45") into g3.patient_age_years, _months or _days by its unit letter
// (days, months, otherwise years) and answers the number read. `text` is
// lowered and loses its unit letter in place. An empty or NULL text stores
// nothing and answers 0.
int Image_Header_Patient_Age(Kest_Image* record, char* text);
