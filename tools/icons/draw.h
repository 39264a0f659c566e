// The pictures: each drawer paints one picture on a transparent surface;
// `arg` picks the variant where one drawer makes several.
#pragma once

#include <string>

#include "tools/icons/picture.h"

namespace icons {

using Draw_Fn = void (*)(Picture& picture, const char* arg);

// Splash pictures (wide, about 4:1), on a transparent background.
void Draw_Title(Picture& picture, const char* arg);
void Draw_Maker_Logo(Picture& picture, const char* arg);

// 16 × 16 glyphs of the database trees, hard-edged.
void Draw_Folder(Picture& picture, const char* arg);
void Draw_Page(Picture& picture, const char* arg);
void Draw_Image(Picture& picture, const char* arg);
void Draw_Scout(Picture& picture, const char* arg);
// arg: "axial", "sagittal", "coronal" or "oblique".
void Draw_Slice(Picture& picture, const char* arg);
void Draw_Spectrum(Picture& picture, const char* arg);
// arg: "female" or "male".
void Draw_Sex(Picture& picture, const char* arg);
void Draw_Volume(Picture& picture, const char* arg);
void Draw_Cine(Picture& picture, const char* arg);
void Draw_Sphere(Picture& picture, const char* arg);
void Draw_Cylinder(Picture& picture, const char* arg);
// arg: the two capitals of the modality ("CT", "MR", ...).
void Draw_Modality(Picture& picture, const char* arg);

// arg: "yellow" (partly chosen) or "green" (chosen).
void Draw_Check(Picture& picture, const char* arg);
void Draw_Anchor(Picture& picture, const char* arg);

// 16 × 16 drive glyphs of the folder trees. arg: "computer", "floppy",
// "fixed", "cdrom" or "remote".
void Draw_Drive(Picture& picture, const char* arg);

// 24 × 24 window-split pictures of the window layout tool. arg: the layout
// "1" (one window), "2" (side by side), "3" (one above the other) or "4".
void Draw_Window_Split(Picture& picture, const char* arg);
void Draw_Corner(Picture& picture, const char* arg);

// 32 × 32 class pictures of the database graph's boxes. arg: the class
// title ("Root", "Study", "Series", "Acquisition", "Frame", "Frame CUDA",
// "DICOM Tree", "Cuda_Volume", "geom", "data").
void Draw_Class(Picture& picture, const char* arg);

// Gizmo pictures, upright, the shape filling the square as the outlines
// span [-1, 1]. arg: "arrow", "bump" or "target".
void Draw_Gizmo(Picture& picture, const char* arg);

// 512 × 64 scales of the headset protractor's arc, a quarter turn each.
// arg: the quarter, "1" (0 to 90 degrees) to "4" (270 to 360).
void Draw_Protractor_Scale(Picture& picture, const char* arg);

// 64 × 64 skins of the hand controllers. arg: "dark" or "orange".
void Draw_Controller_Skin(Picture& picture, const char* arg);
// Writes the two hand controller models (Oculus_Touch_Left.obj,
// Oculus_Touch_Right.obj: seven objects each) into `folder`, each written
// aside and renamed. 1, or 0 after a report through Error_Fct.
int Controller_Models_Write(const std::string& folder);

// 1024 × 512 pictures of the headset room's instruction panels: a hand
// controller from above on a light board. arg: "left" or "right".
void Draw_Instruction_Panel(Picture& picture, const char* arg);

}  // namespace icons
