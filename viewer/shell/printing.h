// Printing the current image on the default printer of WIN.INI, with a modeless Cancel
// Printing dialog and an abort procedure that keeps the viewer's messages flowing.
#pragma once

#include "platform/types.h"

// A context for the "device" entry of section "windows" (device,driver,port), or 0.
HDC CreatePrinterDC();
// 1 once the Cancel Printing dialog exists (the job itself may have failed to start).
int BeginPrintJob(HDC printer, HWND owner, HINSTANCE instance, LPCSTR job_name);
// The current image, or its selection, into the page rectangle (x, y, width, height).
void PrintCurrentImage(HWND window, HDC printer, int x, int y, int width, int height);
void EndPrintJob(HDC printer);
BOOL PRINTDLGPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The abort procedure (the platform's name for its type is ABORTPROC).
BOOL VIEWERABORTPROC(HDC printer, int code);

// Whether the user cancelled the job now running or last run.
int PrintAborted();
