// The Bruker study rows of the fixture table, and the study tree its own
// tests write: a reconstruction folder "<study>/3/pdata/1/" with "d3proc"
// and "2dseq", "imnd" and "acqp" two folders up, "subject" three up.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// Where each file of a study named `study` lies (relative names).
std::string Bruker_Reco_Folder(const std::string& study);  // "<study>/3/pdata/1/"
std::string Bruker_Scan_Folder(const std::string& study);  // "<study>/3/"

// A parameter file: the JCAMP-DX title lines, then `body`, then "##END=".
std::string Bruker_Parameters(const std::string& body);
// "d3proc" of `planes` planes of 4 x 3 signed 16-bit pixels, big-endian,
// 2 mm apart (a field of 4.8 cm over 24 planes, whatever their count).
std::string Bruker_D3proc(int planes);
// The "imnd" of the tree: echo times of two entries (5, 10), the slice
// normal (0, 0, 1), the read direction (1, 0, 0), transverse slices.
std::string Bruker_Imnd();
// Big-endian 16-bit pixels 0, 1, 2 ...
std::string Bruker_Pixels(int count);

// The files of the whole study but the one opened ("d3proc").
// `pixels` 16-bit pixels in "2dseq".
std::vector<std::pair<std::string, std::string>> Bruker_Companions(const std::string& study, int pixels);

void Bruker_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
