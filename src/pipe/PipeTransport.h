#pragma once
#include "VexlorProcMsgHelper.h"
#include "transport/CPipeGameReceive.h"
#include "transport/CPipeGameSend.h"
#include "transport/CSymmetryCrypt.h"

#include <atomic>

// Each controller owns a cipher, a sender and a receiver, made with it and released with it.
// A part that cannot be made stays null; the controller then reports 11 on connecting.
void CreatePipeTransport(CSymmetryCrypt*& cipher, CPipeGameSend*& sender,
                         CPipeGameReceive*& receiver);
// Binds the sender and the receiver to the owner's pipe field itself, not to the handle in it:
// this shape is deliberate, closing the field stops sends at once. The receiver reports to handler.
// ProcMsgOk, or the cause why the receiver could not start (ProcMsgNoWindow, ProcMsgNoThread);
// nothing is left bound then.
ProcMsgResult BindPipeTransport(CPipeGameSend* sender, CPipeGameReceive* receiver,
                                HANDLE* pipeField, CSymmetryCrypt* cipher,
                                CPipeGameReceiveEventHandler* handler);
// The cause, as the public header names it, of the sender's latest failure.
ProcMsgResult SendFailureCause(CPipeGameSend::Failure failure);
// Sends one message on a bound sender. A frame cut short leaves the peer's reader out of step, so
// the channel ends there: closePipe stops the receiver's reader, which reports the break as for
// any other, once, and closes the pipe; the peer reads the whole frames before it and then the end.
// A failure's cause goes to cause.
template <class ClosePipe>
int32_t SendOnChannel(CPipeGameSend* sender, int32_t length, const uint8_t* data,
                      ClosePipe closePipe, std::atomic<int32_t>& cause) {
    if (sender->Send(length, data))
        return 1;
    cause.store(SendFailureCause(sender->LastFailure()));
    if (sender->Cut())
        closePipe();
    return 0;
}
// Unbinds and destroys the sender, then the receiver (its reader ends first), then the cipher.
void DestroyPipeTransport(CSymmetryCrypt*& cipher, CPipeGameSend*& sender,
                          CPipeGameReceive*& receiver);
