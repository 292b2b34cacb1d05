// The editor's one global record of settings, cached system metrics and the shared drawing
// pens and brushes, with the numbers of the frame's child windows and the class names that
// every part of the editor looks windows up by.
#pragma once

#include "platform/types.h"

// Size of CurrentFileName, terminating zero included.
constexpr int FILE_NAME_SIZE = 120;

struct EDITORSTATE {
  HINSTANCE AppInstance;
  short BorderWidth;
  short BorderHeight;
  short CaptionHeight;
  WORD IsModified;
  WORD Tool;
  WORD LeftColor;  // palette slot
  HPEN LeftPen;
  HBRUSH LeftBrush;
  WORD RightColor;  // palette slot
  HPEN RightPen;
  HBRUSH RightBrush;
  WORD PenWidth;
  WORD ShiftCount;
  WORD PressActive;
  WORD ViewChanged;
  WORD ClearColor;    // StandardColors index
  WORD InverseColor;  // StandardColors index
  WORD GlintInverse;
  WORD FileIsNamed;
  char CurrentFileName[FILE_NAME_SIZE];
  UINT AnimationTimer;
  WORD AnimationStep;
};

extern EDITORSTATE EditorState;

// Control numbers of the frame's children.
constexpr int ID_HELPLINE = 700;
constexpr int ID_INFOWINDOW = 710;
constexpr int ID_CANVAS = 720;
constexpr int ID_TITLEBOX = 730;

constexpr const char* FRAME_CLASS = "GlintmarkWClass";
constexpr const char* CANVAS_CLASS = "IconWClass";
constexpr const char* INFO_CLASS = "InfoWClass";
constexpr const char* TOOLBOX_CLASS = "ToolBoxWClass";

// Drawing tools, the values of EditorState.Tool.
constexpr WORD TOOL_PENCIL = 0;
constexpr WORD TOOL_FILL = 1;
constexpr WORD TOOL_LINE = 2;
constexpr WORD TOOL_SNAPSHOT = 3;
constexpr WORD TOOL_RECTANGLE = 4;
constexpr WORD TOOL_BOX = 5;
constexpr WORD TOOL_ELLIPSE = 6;
constexpr WORD TOOL_DISK = 7;
