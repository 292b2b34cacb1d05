/*
 * Holds the single global record and resets it by zeroing its bytes, then setting the few nonzero
 * defaults.
 */
#include "viewer/shell/viewer_state.h"

#include <cstring>

ViewerStateRecord ViewerState;

void ResetViewerState() {
  std::memset(&ViewerState, 0, sizeof ViewerState);
  ViewerState.UseUpdateColors = 1;
  ViewerState.DefaultSpec = "*.BMP; *.DIB; *.RLE; *.GIF";
  ViewerState.BackgroundMode = TRANSPARENT;
  ViewerState.ClassName = ViewerClassName;
  ViewerState.WindowStyle = WS_OVERLAPPEDWINDOW;
}
