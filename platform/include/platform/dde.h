// Dynamic data exchange between windows: the message numbers of a conversation and the bits
// of an acknowledgement's status word.
//
// A client starts a conversation by sending WM_DDE_INITIATE to every window (or to one it
// found) with itself as the first parameter and the application and topic atoms in the low
// and high words of the second (0 matches any). A server that takes it answers with
// WM_DDE_ACK: its own window first, its application and topic atoms in the second
// parameter. WM_DDE_EXECUTE carries the client window first and a global block holding the
// command text in the high word of the second; the server answers with WM_DDE_ACK, the
// status word in the low word and the same block in the high word. Either side ends the
// conversation with WM_DDE_TERMINATE, which the other side answers in kind.
#pragma once

#include "platform/types.h"

constexpr UINT WM_DDE_FIRST = 0x03E0;
constexpr UINT WM_DDE_INITIATE = WM_DDE_FIRST;
constexpr UINT WM_DDE_TERMINATE = WM_DDE_FIRST + 1;
constexpr UINT WM_DDE_ADVISE = WM_DDE_FIRST + 2;
constexpr UINT WM_DDE_UNADVISE = WM_DDE_FIRST + 3;
constexpr UINT WM_DDE_ACK = WM_DDE_FIRST + 4;
constexpr UINT WM_DDE_DATA = WM_DDE_FIRST + 5;
constexpr UINT WM_DDE_REQUEST = WM_DDE_FIRST + 6;
constexpr UINT WM_DDE_POKE = WM_DDE_FIRST + 7;
constexpr UINT WM_DDE_EXECUTE = WM_DDE_FIRST + 8;
constexpr UINT WM_DDE_LAST = WM_DDE_EXECUTE;

// The status word of WM_DDE_ACK: the request was carried out, or the server was too busy to
// look at it; neither bit set is a refusal. The low byte is the server's own reply code.
constexpr WORD DDE_FACK = 0x8000;
constexpr WORD DDE_FBUSY = 0x4000;
constexpr WORD DDE_APPSTATUS = 0x00FF;
