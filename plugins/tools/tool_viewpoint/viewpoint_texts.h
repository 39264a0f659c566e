// Every text the 3D camera tool writes, in one place.
#pragma once

namespace viewpoint_texts {

inline constexpr char Name[] = "3D Camera";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Draw[] = "Tool 3D Camera: Draw(flag:%llx)";

// Where OpenGL errors of the projection are said to come from.
inline constexpr char Gl_Source[] = "camera_draw";
inline constexpr int Gl_Line = 118;
inline constexpr char Gl_Step[] = "Camera";

}  // namespace viewpoint_texts
