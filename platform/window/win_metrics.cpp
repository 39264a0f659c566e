/*
 * Answers a metric index from a switch over constants, touching no display or shared state, so it
 * needs no lock and no open layer; the X and Y indices of borders, frames, cursor and edges share
 * one value.
 */
#include "platform/window/win_metrics.h"

int Win_System_Metric(int index) {
  switch (index) {
    case SM_CXSCREEN: return WIN_SCREEN_WIDTH;
    case SM_CYSCREEN: return WIN_SCREEN_HEIGHT;
    case SM_CYCAPTION: return WIN_CAPTION_HEIGHT;
    case SM_CXBORDER: case SM_CYBORDER: return WIN_BORDER;
    case SM_CXFIXEDFRAME: case SM_CYFIXEDFRAME: return WIN_FIXED_FRAME;
    case SM_CXCURSOR: case SM_CYCURSOR: return WIN_CURSOR_SIZE;
    case SM_CXFRAME: case SM_CYFRAME: return WIN_SIZING_FRAME;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return WIN_DOUBLE_CLICK_BOX;
    case SM_CXEDGE: case SM_CYEDGE: return WIN_EDGE;
    case SM_CYSMCAPTION: return WIN_SMALL_CAPTION_HEIGHT;
    case SM_DIGITIZER: return WIN_DIGITIZER;
    default: return 0;
  }
}
