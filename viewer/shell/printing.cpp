/*
 * Prints the current image through a printer DC built from the WIN.INI device entry, while a
 * modeless dialog lets the user cancel. BeginPrintJob fills the single static Job record, which
 * the dialog and abort procedures share until EndPrintJob releases their instance thunks. During
 * output GDI calls the abort procedure, which dispatches waiting messages; a dialog command
 * reaches PRINTDLGPROC that way and sets Job.Abort, which stops the pumping and the job.
 */
#include "viewer/shell/printing.h"

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/dib/dib_gdi.h"
#include "viewer/dib/packed_dib.h"
#include "viewer/shell/display.h"
#include "viewer/shell/viewer_state.h"

namespace {

struct PrintJob {
  int Error;
  int Abort;
  HWND Owner;
  HWND Dialog;
  DLGPROC DialogProc;
  ABORTPROC AbortProc;
};
PrintJob Job;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The next token of the device entry: separators before it skipped, ended by one of `ends`.
char* NextToken(char*& p, const char* ends) {
  while (*p && (IsSpace(*p) || *p == ',')) ++p;
  if (!*p) return nullptr;
  char* start = p;
  while (*p) {
    bool end = false;
    for (const char* e = ends; *e; ++e)
      if (*p == *e) end = true;
    if (end) break;
    ++p;
  }
  // Cuts the token in place and steps past its separator: "My Printer,DRV,LPT1:" ended by ","
  // yields "My Printer" and leaves p at "DRV".
  if (*p) *p++ = 0;
  return start;
}

}  // namespace

int PrintAborted() { return Job.Abort; }

HDC CreatePrinterDC() {
  char entry[80];
  GetProfileString("windows", "device", "", entry, sizeof entry);
  char* p = entry;
  // Only a comma ends the device name, because the name itself may contain spaces.
  char* device = NextToken(p, ",");
  char* driver = NextToken(p, ", ");
  char* port = NextToken(p, ", ");
  if (!device || !driver || !port) return 0;
  return CreateDC(driver, device, port, nullptr);
}

int BeginPrintJob(HDC printer, HWND owner, HINSTANCE instance, LPCSTR job_name) {
  Job.Error = 0;
  Job.Abort = 0;
  Job.Owner = owner;
  Job.DialogProc = MakeProcInstance(PRINTDLGPROC, instance);
  Job.AbortProc = MakeProcInstance(VIEWERABORTPROC, instance);
  Job.Dialog = CreateDialog(instance, "PRTDLG", owner, Job.DialogProc);
  if (!Job.Dialog) {
    FreeProcInstance(Job.DialogProc);
    FreeProcInstance(Job.AbortProc);
    return 0;
  }
  SetWindowText(Job.Dialog, job_name);
  // Disabling the owner makes the modeless dialog act as modal: messages are still pumped, but
  // user input cannot reach the viewer's window.
  EnableWindow(owner, FALSE);
  int a = Escape(printer, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(Job.AbortProc), nullptr);
  int s = Escape(printer, STARTDOC, lstrlen(job_name), job_name, nullptr);
  // A failed start is only recorded here and the function still returns 1, so EndPrintJob must run
  // to remove the dialog and enable the owner.
  Job.Error = (a > 0 && s > 0) ? 0 : 1;
  return 1;
}

void PrintCurrentImage(HWND window, HDC printer, int x, int y, int width, int height) {
  if (!ViewerState.ImageLoaded) return;
  LONG image_width = 0, image_height = 0;  // from either header form
  GetDibExtent(ViewerState.InfoDib, &image_width, &image_height);
  int sx = 0, sy = 0, sw = static_cast<int>(image_width), sh = static_cast<int>(image_height);
  const RECT& s = ViewerState.Selection;
  if (!IsRectEmpty(&s)) {
    sx = s.left;
    // The selection is measured from the top, sy from the bottom: height 200 with top 20 and
    // bottom 50 gives sy 150 and sh 30.
    sy = static_cast<int>(image_height) - s.bottom;
    sw = s.right - s.left;
    sh = s.bottom - s.top;
  }
  if (ViewerState.MemoryDib) {
    StretchBlitDib(printer, x, y, width, height, ViewerState.MemoryDib, sx, sy, sw, sh, SRCCOPY);
  } else if (ViewerState.FileName[0]) {
    SetMapMode(printer, MM_ANISOTROPIC);
    // The image's own size as the window extent makes it fill the rectangle.
    SetWindowExt(printer, static_cast<int>(image_width), static_cast<int>(image_height));
    SetViewportOrg(printer, x, y);
    SetViewportExt(printer, width, height);
    DrawDibFromFile(window, printer);
  }
}

void EndPrintJob(HDC printer) {
  if (!Job.Error) Escape(printer, ENDDOC, 0, nullptr, nullptr);
  if (Job.Abort) {
    Escape(printer, ABORTDOC, 0, nullptr, nullptr);
  } else {
    // Enabled before the dialog goes, or Windows could activate another program's window instead
    // of the owner. After a cancel, both steps have already been done.
    EnableWindow(Job.Owner, TRUE);
    if (Job.Dialog) DestroyWindow(Job.Dialog);
    Job.Dialog = 0;
  }
  FreeProcInstance(Job.DialogProc);
  FreeProcInstance(Job.AbortProc);
}

BOOL PRINTDLGPROC(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      return TRUE;
    case WM_COMMAND:
      Job.Abort = 1;
      EnableWindow(Job.Owner, TRUE);
      DestroyWindow(dialog);
      Job.Dialog = 0;
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL VIEWERABORTPROC(HDC, int) {
  MSG msg;
  while (!Job.Abort && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The program is ending: the job stops, and the quit is left for the main loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      Job.Abort = 1;
      EnableWindow(Job.Owner, TRUE);
      if (Job.Dialog) DestroyWindow(Job.Dialog);
      Job.Dialog = 0;
      break;
    }
    if (!Job.Dialog || !IsDialogMessage(Job.Dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // Zero tells GDI to cancel the job.
  return !Job.Abort;
}
