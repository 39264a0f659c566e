// Every text the measuring tools write or show, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace measure_texts {

inline constexpr char Version[] = "1.0";
inline constexpr char Revision[] = "a";
inline constexpr char Banner[] = "vrmeasure.dll %s (rev-%s)";

inline constexpr char Trace_Constructor[] = "    in VR_Measures::VR_Measures()";
inline constexpr char Trace_Destructor[] = "    in VR_Measures::~VR_Measures(%s)";
// Printed for a title that was never set.
inline constexpr char Null_Text[] = "(null)";
inline constexpr char No_Name[] = "no name";
inline constexpr char No_Title[] = "no title";

inline constexpr char Title_Distance[] = "Distance";
inline constexpr char Title_Ruler[] = "Ruler";
inline constexpr char Title_Caliper[] = "Caliper";
inline constexpr char Title_Protractor[] = "Protractors";

inline constexpr char Value_Off[] = "Off";
inline constexpr char No_Value[] = "No Value";

// Source names and steps of the OpenGL error traces.
inline constexpr char Unit_Caliper[] = "measure_class_caliper";
inline constexpr char Unit_Distance[] = "measure_class_dist";
inline constexpr char Unit_Protractor[] = "measure_class_protractor";
inline constexpr char Unit_Display[] = "measure_geom_display";
inline constexpr char Unit_Graduation[] = "measure_draw_graduation";
inline constexpr char Step_Matrix[] = "glMatrix";
inline constexpr char Step_Bind[] = "glBindTexture";
inline constexpr char Step_Pixel_Store[] = "glPixelStore";
inline constexpr char Step_Parameter[] = "glTexParameter";
inline constexpr char Step_Upload[] = "glTexImage2D";
inline constexpr char Step_Begin_End[] = "glBegin/End";
inline constexpr char Step_Env[] = "glTexEnv";

inline constexpr char File_Line[] = "file:%s line:%d";
inline constexpr char No_Bitmap[] = STYLE_ERROR " Unable to Create Compatible Bitmap";

// The arc pictures of the protractor, in the icon folder.
inline constexpr char Arc_File[] = "%s%s %d.tga";
inline constexpr char Arc_Stem[] = "measure angle";
inline constexpr char Arc_Unreadable[] = STYLE_WARNING " Unable to open " STYLE_BLUE "%s";
inline constexpr char Arc_Failed[] = "failed in Measure_Gizmo_Angles(%d)";

// The value-text font and the label and tick font.
inline constexpr char Value_Face[] = "Arial";
inline constexpr char Value_Weight[] = "bold";
inline constexpr char Label_Face[] = "helvetica";

}  // namespace measure_texts
