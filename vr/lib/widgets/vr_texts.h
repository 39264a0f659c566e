// Every text the headset widgets write, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace vr_texts {

inline constexpr char Version[] = "1.0";
inline constexpr char Revision[] = "a";
inline constexpr char Banner[] = "vrkit.dll %s (rev-%s)";

// Use before Init: three trace lines, once per widget.
inline constexpr char Usage_Head[] = "Tools: WARNING ! ";
inline constexpr char Usage_Bad_Data[] = "   bad data in device's structure";
inline constexpr char Usage_No_Init[] = "   you must call *_Init() first";
inline constexpr char Usage_Where[] = "   type: %s   name: %s\n";
inline constexpr char No_Name[] = "no name";

// Init without a window: the class's line, then this one.
inline constexpr char No_Window[] = "   you must provide a window in Init()";
inline constexpr char Warn_Boxs[] = "Tools: WARNING! (VR_Boxs:%s)";
inline constexpr char Warn_Frames[] = "Tools: WARNING! (VR_Frames:%s)";
inline constexpr char Warn_Labels[] = "Tools: WARNING! (VR_Labels:%s)";
inline constexpr char Warn_Buttons[] = "Tools: WARNING! (VR_Buttons:%s)";
inline constexpr char Warn_Tabs[] = "Tools: WARNING! (VR_Tabs:%s)";
inline constexpr char Warn_Valuators[] = "Tools: WARNING! (VR_Valuators:%s)";
inline constexpr char Warn_Colors[] = "Tools: WARNING! (VR_Colors:%s)";
inline constexpr char Warn_Hues[] = "Tools: WARNING! (VR_Hues:%s)";

// A title that does not fit: the class's line, then these two.
inline constexpr char Room_Box[] = "Tools: WARNING! (Button:%s)";
inline constexpr char Room_Valuator[] = "Tools: WARNING! (Valuator:%s)";
inline constexpr char Room_Small[] = "   Tool is to small for its text!";
inline constexpr char Room_Size[] = "   text width:%d height:%d";

// The name texture.
inline constexpr char File_Line[] = "file:%s line:%d";
inline constexpr char No_Bitmap[] = STYLE_ERROR " Unable to Create Compatible Bitmap";
inline constexpr char Text_Unit[] = "tools";

// A value text whose format is not one number conversion.
inline constexpr char Bad_Format[] =
    "VR_Valuators: the format \"%s\" is not one number conversion; \"%%g\" is used";

// Steps named in OpenGL error traces.
inline constexpr char Step_Frame[] = "VR_Frames::Draw: glDrawArrays";
inline constexpr char Step_Label[] = "VR_Labels::Draw: glDrawArrays";
inline constexpr char Step_Button[] = "VR_Buttons::Draw: glDrawArrays";

// Slider names of the colour pickers, by model.
inline constexpr const char* Names_Rgb[3] = {"Red", "Green", "Blue"};
inline constexpr const char* Names_Hls[3] = {"Hue", "Light", "Saturation"};

}  // namespace vr_texts
