// The path comparison shared by the file classes of the three databases: the
// read modules use it to refuse a file that is already open.
#pragma once

// [any thread] Compares two paths byte by byte as unsigned characters: 0 when
// equal, -1 when `stored` sorts first, 1 otherwise (letter case counts). A
// NULL path sorts before any text.
int File_Path_Compare(const char* stored, const char* path);
