// Saving the shown image: the dialog that chooses the file and its form, and the writing of
// the image in that form (a DIB file at the depth and compression chosen, or a GIF file),
// converted from the image's own pixels.
#pragma once

#include "platform/types.h"

// The form the image is written in. The file is ViewerState.FileName, which the dialog sets.
struct SaveForm {
  bool gif = false;
  DWORD compression = 0;  // of a DIB file
  WORD bit_count = 0;     // of a DIB file
};

// Runs the save dialog, offering the form the image was loaded with. False when the user
// cancels it.
bool ChooseSaveForm(HWND window, SaveForm* form);

// Writes the shown image in `form`, saying so when the file cannot be written. 1, or 0 when
// the image for a DIB file cannot be prepared (after saying so).
int WriteShownImage(const SaveForm& form);
