// The end of the session, as the programs' windows hear of it: WM_QUERYENDSESSION to every
// top-level window, then WM_ENDSESSION. The desktop's request (its session manager) may be
// refused; a signal (SIGTERM, SIGHUP) may not: the program ends once its windows were told.
#pragma once

namespace platform::user {

// The desktop asks: the windows may refuse (one refusal is enough); WM_ENDSESSION tells
// them the outcome, and the program quits when all agreed.
void SendEndSession();

// A signal ends the program: both messages go out with ENDSESSION_CRITICAL, answers are
// not waited for, and then the program's end (SetProgramEnd) runs, which does not return;
// without one, WM_QUIT with code 128 + the signal is posted.
void EndSessionForSignal(int signal_number);

// True once such an end has begun: no modal loop waits for the user any more (a dialog or
// message box a window opens while being told returns at once).
bool SessionEndIsForced();

// What ends the program after a signal (the program's start-up sets it).
void SetProgramEnd(void (*end)(int signal_number));

// Forgets a forced end (a new test session).
void ResetSessionEnd();

}  // namespace platform::user
