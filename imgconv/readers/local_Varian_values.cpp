// Value texts that the Varian FDF header and its parameter files share.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/readers/varian.h"

// Small text helpers and two position setters, each working only on its arguments. This one blanks
// every character except letters, digits, '-' and '.', keeping the length, so "{1.5,-2}" becomes "
// 1.5 -2 " and can be split by Varian_Words.
std::string Varian_Clean_Value(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = ' ';
  return out;
}

std::string Varian_Without_Quotes(std::string_view text) {
  // The size test keeps a lone quote from counting as both ends; only one outer pair is removed.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// Quotes do not hold words together here, and the words are copies that may outlive text.
std::vector<std::string> Varian_Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

void Varian_Position_1(Kest_Image* r, std::string_view value) {
  if (value.starts_with("head")) r->g3.patient_entry = 16;
  if (value.starts_with("feet")) r->g3.patient_entry = 32;
}

void Varian_Position_2(Kest_Image* r, std::string_view value) {
  struct Word {
    const char* start;
    uint8_t posture;
  };
  // Four letters decide, so "supine" gives 1; any other beginning leaves the posture unchanged.
  for (const Word w : {Word{"supi", 1}, Word{"pron", 2}, Word{"left", 3}, Word{"righ", 4}})
    if (value.starts_with(w.start)) r->g3.patient_posture = w.posture;
}
