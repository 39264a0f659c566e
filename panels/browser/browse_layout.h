// Pane sizes of the browser's main window: the left column (path tree), the
// top right pane (list or script tree), the bottom row (preview and
// information, or the script content) and the menu strip, with the three
// splitter bars between them. Pure arithmetic, [any thread].
#pragma once

struct Browse_Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Browse_Layout {
  bool script = false;
  int N = 0;  // menu height
  int W = 0, H = 0;
  int L = 0, T = 0, M = 0, B = 0, R = 0;

  // Client size W × H at creation, menu height `menu`.
  static Browse_Layout Make(int width, int height, bool script, int menu);
  // A new client size: the columns and the bottom row scale and are clamped.
  void Resize(int width, int height);
  // Dragging with the mouse at (x, y) in y-up client coordinates.
  void Drag_Horizontal(int y);
  void Drag_Left(int x);
  void Drag_Bottom(int x);

  // Panes in client coordinates, y down.
  [[nodiscard]] Browse_Rect Path() const { return {1, 1, L, T + B + 7}; }
  [[nodiscard]] Browse_Rect List() const { return {L + 7, 1, M + R + 9, T + 1}; }
  [[nodiscard]] Browse_Rect Preview() const { return {L + 7, T + 8, M + 2, B}; }
  [[nodiscard]] Browse_Rect Info() const { return {L + M + 15, T + 8, R + 1, B}; }
  [[nodiscard]] Browse_Rect Content() const { return {L + 7, T + 8, R + 9, B}; }
  [[nodiscard]] Browse_Rect Menu() const { return {1, H - N - 1, W - 2, N}; }
  // Bars in y-up coordinates (x, y of the lower left corner); 8 pixels thick.
  [[nodiscard]] Browse_Rect Bar_Horizontal() const { return {L + 5, N + B, M + R + 10, 8}; }
  [[nodiscard]] Browse_Rect Bar_Left() const { return {L, N + 2, 8, T + B + 5}; }
  [[nodiscard]] Browse_Rect Bar_Bottom() const { return {L + M + 8, N + 2, 8, B + 1}; }
};
