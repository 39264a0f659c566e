// The grammar of one line: comments, normalising, splitting, joined signs.
#include "core/services/script_line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services/script_args.h"
#include "core/services/script_internal.h"
#include "support/utilcore/bounded_text.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/strings.h"

namespace {

constexpr bool Is_Alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// What each byte is to the normaliser, looked up once per byte: every read
// line passes through it, a long series' lines one after the other.
enum : unsigned char { Kind_Other = 0, Kind_Word = 1, Kind_Operator = 2 };

struct Char_Kinds {
  unsigned char kind[256] = {};
  constexpr Char_Kinds() {
    for (int c = 0; c < 256; ++c)
      if (Is_Alnum(static_cast<char>(c))) kind[c] = Kind_Word;
    for (const char* p = "$&,.<>?@[\\]_~|"; *p != '\0'; ++p) kind[static_cast<unsigned char>(*p)] = Kind_Word;
    for (const char* p = "%()*+-/="; *p != '\0'; ++p) kind[static_cast<unsigned char>(*p)] = Kind_Operator;
  }
};

constexpr Char_Kinds Kinds;

bool Is_Word(char c) { return Kinds.kind[static_cast<unsigned char>(c)] == Kind_Word; }

bool Is_Operator(char c) { return Kinds.kind[static_cast<unsigned char>(c)] == Kind_Operator; }

// "==", "!=", "<=" and ">=" stay one token each, so that a test compares
// where a split "=" would make it an assignment.
bool Is_Comparison(const char* p) { return (p[0] == '=' || p[0] == '!' || p[0] == '<' || p[0] == '>') && p[1] == '='; }

}  // namespace

void Script_Cut_Comment(char* text) {
  if (text == nullptr) return;
  bool quoted = false;
  for (char* p = std::strpbrk(text, "\"#;"); p != nullptr; p = std::strpbrk(p + 1, quoted ? "\"" : "\"#;")) {
    if (*p == '"') {
      quoted = !quoted;
    } else {
      *p = '\0';
      return;
    }
  }
}

int Str_Strip_Special_To(const char* text, char* out, std::size_t size) {
  if (text == nullptr || out == nullptr || size == 0) return 0;
  const std::size_t length = strnlen(text, size);
  Bounded_Text put(out, size);
  bool separator = true;  // a separator was just written (or nothing yet)
  bool quoted = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '"') {
      put.Char(c);
      quoted = !quoted;
      separator = false;
    } else if (quoted) {
      // The whole quoted run up to its closing quote (or the end) at once.
      const void* close = std::memchr(text + i, '"', length - i);
      const std::size_t run = (close != nullptr ? static_cast<const char*>(close) - text : length) - i;
      put.Text(text + i, run);
      i += run - 1;
    } else if (Is_Comparison(text + i)) {
      if (!separator) put.Char(' ');
      put.Char(c);
      put.Text("= ", 2);
      separator = true;
      ++i;
    } else if (Is_Word(c)) {
      // The whole run of word characters at once.
      std::size_t run = 1;
      while (i + run < length && Is_Word(text[i + run]) && !Is_Comparison(text + i + run)) ++run;
      put.Text(text + i, run);
      i += run - 1;
      separator = false;
    } else if (c == ':') {
      // "read:file" becomes "read: file"; a drive name "D:" keeps its colon.
      if (i >= 2 && Is_Alnum(text[i - 2])) {
        put.Text(": ", 2);
        separator = true;
      } else {
        put.Char(c);
        separator = false;
      }
    } else if (c == '{' || c == '}') {
      put.Char('\n');
      put.Char(c);
      put.Char('\n');
      separator = true;
    } else if (c == ';') {
      put.Char('\n');
      separator = true;
    } else if (Is_Operator(c)) {
      if (!separator) put.Char(' ');
      put.Char(c);
      put.Char(' ');
      separator = true;
    } else {
      if (!separator) put.Char(' ');
      separator = true;
    }
  }
  return put.Cut() ? 0 : 1;
}

int Str_Strip_Special(char* text, std::size_t size) {
  if (text == nullptr || size == 0) return 0;
  std::string out(size, '\0');
  if (Str_Strip_Special_To(text, out.data(), size) == 0) return 0;
  std::memcpy(text, out.data(), std::strlen(out.data()) + 1);
  return 1;
}

int Script_Split_Line(char* piece, char** key, int* argc, char*** argv) {
  if (key == nullptr || argc == nullptr || argv == nullptr) return 0;
  *key = nullptr;
  *argc = 0;
  *argv = nullptr;
  if (piece == nullptr) return 1;
  // The arguments are added a few at a time (one growth of the list for a
  // whole line); a batch that would pass the limit goes one by one, so the
  // refusal names the count it always named.
  constexpr int Batch_Max = 16;
  char* batch[Batch_Max];
  int batched = 0;
  auto add = [&]() {
    const bool whole = *argc + batched <= Script_Arg_Max;
    for (int i = 0; i < batched; i += whole ? batched : 1)
      if (Arg_Insert_Copy(argc, argv, *argc, whole ? batched : 1, batch + i) == 0) return false;
    batched = 0;
    return true;
  };
  auto fail = [&]() {
    (void)Str_Strtok(nullptr, nullptr);
    Arg_Free(argc, argv);
    std::free(*key);
    *key = nullptr;
    return 0;
  };
  for (char* token = Str_Strtok(piece, " \t"); token != nullptr; token = Str_Strtok(nullptr, " \t")) {
    const std::size_t length = std::strlen(token);
    if (*key == nullptr && length > 0 && token[length - 1] == ':') {
      *key = Script_Copy(token, "key");
      if (*key == nullptr) return fail();
      continue;
    }
    batch[batched++] = token;
    if (batched == Batch_Max && !add()) return fail();
  }
  if (batched > 0 && !add()) return fail();
  return 1;
}

int Script_Join_Signs(int* argc, char*** argv) {
  if (argc == nullptr || argv == nullptr || *argv == nullptr) return 1;
  for (int i = 0; i + 1 < *argc; ++i) {
    const char* sign = (*argv)[i];
    const char* number = (*argv)[i + 1];
    if (sign == nullptr || number == nullptr) continue;
    if ((std::strcmp(sign, "+") != 0 && std::strcmp(sign, "-") != 0) || number[0] < '0' || number[0] > '9') continue;
    const std::size_t length = std::strlen(number) + 2;
    char* joined = static_cast<char*>(std::malloc(length));
    if (joined == nullptr) {
      MEMORY_ERROR_MALLOC("pt_arg[j]", length, 1);
      return 0;
    }
    joined[0] = sign[0];
    std::memcpy(joined + 1, number, length - 1);
    std::free((*argv)[i]);
    (*argv)[i] = joined;
    (void)Arg_Remove(argc, argv, i + 1, 1);
  }
  return 1;
}

