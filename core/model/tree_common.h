// Pieces the 1D, 2D and 3D trees share: sort keys, their comparison, the
// exchange sort of a child array and the indentation of the trace dumps.
#pragma once

#include <cstdarg>
#include <cstddef>

// Longest sort key kept, in characters.
inline constexpr int TREE_KEY_MAX = 1023;
// Room of a dump indentation: eight spaces and four per depth step, at most
// 16 steps, and the terminator.
inline constexpr std::size_t TREE_INDENT_SIZE = 8 + 4 * 16 + 1;

// [owner's thread] Frees *key and stores the formatted text (cut to
// TREE_KEY_MAX characters). 1; 0 and no key when formatting or the copy
// fails (the latter reported).
int Tree_Key_Set(char** key, const char* format, va_list args);

// [any thread] −1, 0 or 1: the two texts compared byte by byte as unsigned
// characters.
int Tree_Key_Compare(const char* a, const char* b);

// [any thread] The indentation of a dump line at `depth` into `out`
// (TREE_INDENT_SIZE bytes).
void Tree_Indent(char* out, int depth);

// [owner's thread] Exchange sort of a child array by the children's virtual
// Compare: for each i, every later j whose child sorts before i's is swapped
// in. Not stable (keys b, b, a end as a, b(2nd), b(1st)).
template <class Node>
void Tree_Exchange_Sort(Node** children, int count) {
  for (int i = 0; i + 1 < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (children[i]->Compare(children[j]) > 0) {
        Node* swap = children[i];
        children[i] = children[j];
        children[j] = swap;
      }
    }
  }
}
