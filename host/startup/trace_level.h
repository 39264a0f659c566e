// Switching the trace level at run time (Ctrl with a digit in any of the
// host's windows).
#pragma once

#include "host/input/input_routing.h"  // Trace_Key_First, Trace_Key_Last

// Traces the OpenGL vendor, renderer and version of a context made current
// on the main window; 0 when no context could be made (nothing traced).
// Installed by the drawing services; NULL skips that part of the report.
using Main_GL_Report_Fct = int (*)();
extern Main_GL_Report_Fct Main_GL_Report;

// [gui thread] Sets the trace level to the key's digit (keys 560-569; other
// codes are ignored). Switching on from 0 or below also writes the whole
// report: system information, OpenGL strings, library banners and the
// version listing of every loaded module.
void Main_Trace_Level(int key);
