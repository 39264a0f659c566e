// Geometry side of the read module: the check of an image file's geometry
// (pixel size, thickness, orientation matrix) before the file is listed, and
// the reading of geometry files (movie, STL, OBJ meshes) into the 3D list.
#pragma once

class Vorlan_2D_File;
class Vorlan_3D_File;

// [gui thread, outside "Critical_Region": it may show a modal pop-up] Fills
// in what an image file's records leave unset (thickness, pixel size from the
// source/detector distances or 1 × aspect ratio, the index-to-patient matrix
// and its inverse), marks the doubtful values in the file's Class_A, warns
// once per kind of fault for the life of the module, and applies
// `offset_text` (the read line's "t=" value; NULL or empty: none) to every
// record's shift. An offset text that is not a finite number is reported and
// leaves the shifts as they are. 1; 0 only for a NULL file.
int Read_Check_Geometry(Vorlan_2D_File* file, const char* offset_text);

// [gui thread] Reads the geometry file `path` with the mesh reader its
// extension names and inserts it into $DB_3D_FILE_PT / $DB_3D_FILE_NB.
// Returns the new file, owned by that list, or NULL (not a geometry file,
// unreadable, too long a path, or the list cannot grow).
Vorlan_3D_File* Read_File_Geom(const char* path);

// [gui thread, outside "Critical_Region"] The "Read: geom" sub-command once
// its argument is checked: reads `name`, adds the file to the 3D database
// under the critical region and centres each window on it. 1 read, 0 not.
int Read_Geom_Command(const char* name);

// ---- test support -----------------------------------------------------------

// The pop-up of the geometry warnings (PopUp_Message's shape); tests replace
// it to see what would be shown. NULL restores the real one.
using Read_Geometry_Popup_Fct = int (*)(const char* title, const char* caption, const char* text, short width,
                                        short height);
void Read_Geometry_Popup_Set(Read_Geometry_Popup_Fct popup);
// Forgets which warnings were shown, as a fresh load of the module would.
void Read_Geometry_Reported_Reset();
