// The state-script lines of the label table: only what differs from the
// start (current label, names, materials). Colours, opacity, enable,
// select, $TAG_NB, $TAG_MIX and $TAG_AUTOSAVE belong to the configuration
// pages' scripts.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "plugins/system/system_label/label_script.h"
#include "plugins/system/system_label/label_table.h"
#include "plugins/system/system_label/label_texts.h"
#include "support/utilcore/strings.h"

namespace label_script {

namespace {

using label_table::V;

int Used() { return V.nb < label_table::Tag_Max ? int(V.nb) : int(label_table::Tag_Max); }

// Writes the lines of one material array that differ from the start, under
// their two comment lines and followed by a blank line; true when any did.
template <typename Differs, typename Write>
bool Group(std::FILE* file, const char* head, const char* comment, Differs differs, Write write) {
  bool any = false;
  for (int i = 0; i < Used(); ++i) {
    if (!differs(i)) continue;
    if (file == nullptr) return true;
    if (!any) {
      std::fputs(head, file);
      std::fputs(comment, file);
    }
    any = true;
    write(i);
  }
  if (any) std::fputs("\n", file);
  return any;
}

// A name is written as it is when it reads back as one plain word; any
// other name is quoted so that running the script restores it whole.
std::string Name_Argument(const char* text) {
  bool plain = *text != '\0';
  for (const char* p = text; *p != '\0' && plain; ++p)
    plain = std::isalnum(static_cast<unsigned char>(*p)) != 0 || *p == '_' || *p == '.';
  std::string quoted;
  if (!plain && Script_Quote_Argument(text, &quoted)) return quoted;
  return text;
}

void Colour_Line(std::FILE* file, const char* format, int tag, std::uint32_t word) {
  std::fprintf(file, format, tag, int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF));
}

}  // namespace

int Save(std::FILE* file) {
  if (V.label == nullptr || V.ambient == nullptr) return -1;
  bool any = false;
  if (V.cur != 0) {
    if (file == nullptr) return 1;
    std::fputs(label_texts::Save_Current_Head, file);
    std::fputs(label_texts::Save_Current_Comment, file);
    std::fprintf(file, label_texts::Save_Current, int(V.cur));
    std::fputs("\n", file);
    any = true;
  }
  bool named = false;
  for (int i = 1; i < Used(); ++i) {
    if (V.label[i] == nullptr) continue;
    if (file == nullptr) return 1;
    if (!named) {
      std::fputs(label_texts::Save_Label_Head, file);
      std::fputs(label_texts::Save_Label_Comment, file);
    }
    named = true;
    std::fprintf(file, label_texts::Save_Label, i, Name_Argument(V.label[i]).c_str());
  }
  if (named) std::fputs("\n", file);
  any = any || named;

  using label_table::Default_Material;
  any = Group(
            file, label_texts::Save_Ambient_Head, label_texts::Save_Ambient_Comment,
            [](int i) { return V.ambient[i] != Default_Material(i).ambient; },
            [&](int i) { Colour_Line(file, label_texts::Save_Ambient, i, V.ambient[i]); }) ||
        any;
  any = Group(
            file, label_texts::Save_Diffuse_Head, label_texts::Save_Diffuse_Comment,
            [](int i) { return V.diffuse[i] != Default_Material(i).diffuse; },
            [&](int i) { Colour_Line(file, label_texts::Save_Diffuse, i, V.diffuse[i]); }) ||
        any;
  any = Group(
            file, label_texts::Save_Specular_Head, label_texts::Save_Specular_Comment,
            [](int i) { return V.specular[i] != Default_Material(i).specular; },
            [&](int i) { Colour_Line(file, label_texts::Save_Specular, i, V.specular[i]); }) ||
        any;
  any = Group(
            file, label_texts::Save_Shininess_Head, label_texts::Save_Shininess_Comment,
            [](int i) { return V.shininess[i] != Default_Material(i).shininess; },
            [&](int i) { std::fprintf(file, label_texts::Save_Shininess, i, int(V.shininess[i])); }) ||
        any;
  if (!any) return -1;
  if (file != nullptr && std::ferror(file) != 0) return 0;
  return 1;
}

}  // namespace label_script
