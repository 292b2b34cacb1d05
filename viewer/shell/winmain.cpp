// The viewer's entry, called by the platform with the whole command line as the image to open.
#include "viewer/shell/startup.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  if (!StartViewer(instance, previous, command_line, show)) return 0;
  return RunViewerMessageLoop();
}
