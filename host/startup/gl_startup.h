// The OpenGL steps of start-up and shutdown: the pixel format of the main
// window and the test of the first image window's context, and the deletion
// of every context before the display goes. [gui thread]
#pragma once

// Start-up: 1 when the program can draw; 0 (reported) when it cannot.
int Main_GL_Check();
// Shutdown: deletes every context the drawing passes made. 1, or 0 when a
// deletion failed (reported).
int Main_GL_Delete_Contexts();
