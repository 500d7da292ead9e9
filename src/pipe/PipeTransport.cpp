/*
 * Makes, binds and destroys the cipher, sender and receiver that a controller holds, and turns
 * send failures into the causes it reports. Creation comes first; binding needs a non-null sender
 * and receiver, while destruction accepts nulls and so can follow a creation that partly failed.
 */
#include "pipe/PipeTransport.h"

#include <new>

void CreatePipeTransport(CSymmetryCrypt*& cipher, CPipeGameSend*& sender,
                         CPipeGameReceive*& receiver) {
    cipher = new (std::nothrow) CSymmetryCrypt;
    sender = new (std::nothrow) CPipeGameSend;
    receiver = new (std::nothrow) CPipeGameReceive;
}

ProcMsgResult BindPipeTransport(CPipeGameSend* sender, CPipeGameReceive* receiver,
                                HANDLE* pipeField, CSymmetryCrypt* cipher,
                                CPipeGameReceiveEventHandler* handler) {
    sender->Init(pipeField, cipher);
    if (!receiver->Start(pipeField, cipher)) {
        // The sender was bound first, so a receiver that cannot start has to undo that here.
        sender->Close();
        return receiver->LastStartFailure() == CPipeGameReceive::StartFailure::kNoWindow
                   ? ProcMsgNoWindow
                   : ProcMsgNoThread;
    }
    receiver->SetEventHandler(handler);
    sender->SignalCutTo(receiver->EndReads());
    return ProcMsgOk;
}

ProcMsgResult SendFailureCause(CPipeGameSend::Failure failure) {
    switch (failure) {
    // kNone has no cause of its own and shares the general write failure.
    case CPipeGameSend::Failure::kNone:
    case CPipeGameSend::Failure::kWriteFailed:
        break;
    case CPipeGameSend::Failure::kNotBound:
        return ProcMsgNotConnected;
    case CPipeGameSend::Failure::kTooLong:
        return ProcMsgTooLong;
    case CPipeGameSend::Failure::kNoMemory:
        return ProcMsgNoMemory;
    case CPipeGameSend::Failure::kTimedOut:
        return ProcMsgSendTimedOut;
    case CPipeGameSend::Failure::kPeerGone:
        return ProcMsgPeerGone;
    }
    return ProcMsgWriteFailed;
}

void DestroyPipeTransport(CSymmetryCrypt*& cipher, CPipeGameSend*& sender,
                          CPipeGameReceive*& receiver) {
    if (sender) {
        sender->Close();
        delete sender;
        sender = nullptr;
    }
    if (receiver) {
        // Cleared before Close, so the shutdown does not report to a controller that is being
        // destroyed.
        receiver->ClearEventHandler();
        receiver->Close();
        delete receiver;
        receiver = nullptr;
    }
    // Goes last because the sender and the receiver were bound to it.
    delete cipher;
    cipher = nullptr;
}
