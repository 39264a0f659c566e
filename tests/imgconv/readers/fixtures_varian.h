// The Varian FDF rows of the fixture table, and the file writers the
// reader's own tests share.
#pragma once

#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// An FDF file: its magic line, the statements (a comment line after them
// makes the header 600 bytes at least), a form feed, `after` (the
// bytes up to and with the NUL that ends the header), then `pixels`.
std::string Varian_Fdf(const std::string& statements, const std::string& after, const std::string& pixels);
// The statements of a 2D image of 4 x 3 big-endian floats (cm units, a
// location and a plane orientation), and those pixels: i / 2 - 1.
std::string Varian_2D_Statements();
std::string Varian_2D_Pixels();
// A parameter file of the entries given as (definition, values, enumeration).
struct Procpar_Entry {
  std::string definition, values, enumeration;
};
std::string Varian_Procpar(const std::vector<Procpar_Entry>& entries);
// The "procpar" of the table's rows.
std::string Varian_Table_Procpar();
void Varian_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
