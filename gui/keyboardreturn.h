#pragma once

#include <QPointer>
#include <QWindow>

// Gives the keyboard back, once the modal window it is made for has gone, to
// the window and the control that had it (a modal window that closes leaves
// the keyboard where the window manager puts it: on its parent, or nowhere
// without one). Windows that follow one another make one chain: one opened
// while the keyboard is on its way back from the last, or back in its window
// with no key or button pressed since, belongs to the chain of the last, so
// that the keyboard goes where it was before the first of them. That is once
// the last has gone, on the event loop's next turn, and only if the user has
// not pressed a key or a button since: to the window, and to the control
// again if the program disabled or hid it meanwhile (which moves the keyboard
// on to the next control) and it is shown and enabled again; otherwise a
// control the program gave the keyboard to meanwhile keeps it. One made while
// another is open gives the keyboard back to that one.
//
// One record, shared by all of them, holds the chain's home (the window and
// the control that had the keyboard) and where the chain stands:
//   none       no chain: no box yet, or the boxes of a chain with no home
//              have all closed
//   open       one box or more open; the chain has no home when its first
//              opened with no window of the program having the keyboard
//   returning  the last has closed; its window has not had the keyboard since
//   back       the window has had it again, or the return did not ask for it
//   left       a key or button was pressed in the program since the last closed
//
//                    none        open          returning     back          left
//   a box opens      new chain   nested (1)    goes on       goes on or    new chain
//                    -> open     -> open       -> open       new (2)       -> open
//                                                            -> open
//   a box closes     .           nested: (3)   .             .             .
//                                else: (4)
//   the next turn    .           .             (5)           (5)           .
//   the window back  .           .             -> back       .             .
//   a key or click   .           not counted   -> left       -> left       .
//   the home's       .           displaced     displaced     displaced     displaced
//   control disabled,
//   enabled or hidden
//
//   .   nothing (a box closes only while one is open)
//   (1) notes the modal window open (else the focus window), to ask for it
//       again when this one closes; the home stays as it is
//   (2) goes on while the focus window is the home's window; else a new chain
//   (3) asks for the noted window if it is shown and not the focus window
//   (4) the one not nested (the first, closed last) plans the return for the
//       event loop's next turn -> returning (with no home -> none); were others
//       still open: nothing
//   (5) the return: a displaced control shown, enabled and in the window
//       takes the keyboard again, from whichever control has it then; the
//       window is asked for if it is shown and not the focus window, and the
//       state stays as it is (returning or back), else -> back
// Every box that opens or closes voids a return planned before it; a new
// chain takes the focus window and its focus control as home and forgets
// displaced. Where a box that opens takes the focus window (a new chain, (1),
// (2)), a menu's popup, gone by the time the box is, stands for the window
// the menu was opened from. Keys and clicks count only where the program gets
// them: a window of another program that the user chooses meanwhile is not
// seen.
class CL_KeyboardReturn
{
public:
    CL_KeyboardReturn();
    ~CL_KeyboardReturn();
    CL_KeyboardReturn(const CL_KeyboardReturn &) = delete;
    CL_KeyboardReturn &operator=(const CL_KeyboardReturn &) = delete;

private:
    bool counted = false; // made with widgets, so among the open ones
    bool nested = false;
    QPointer<QWindow> outer; // the open modal window, when nested
};
