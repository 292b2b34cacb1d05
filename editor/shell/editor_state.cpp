/*
 * Holds the one zero-initialised settings record that the editor's parts share.
 */
#include "editor/shell/editor_state.h"

EDITORSTATE EditorState;
