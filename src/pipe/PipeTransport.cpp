#include "pipe/PipeTransport.h"

#include <new>

void CreatePipeTransport(CSymmetryCrypt*& cipher, CPipeGameSend*& sender,
                         CPipeGameReceive*& receiver) {
    cipher = new (std::nothrow) CSymmetryCrypt;
    sender = new (std::nothrow) CPipeGameSend;
    receiver = new (std::nothrow) CPipeGameReceive;
}

bool BindPipeTransport(CPipeGameSend* sender, CPipeGameReceive* receiver, HANDLE* pipeField,
                       CSymmetryCrypt* cipher, CPipeGameReceiveEventHandler* handler) {
    sender->Init(pipeField, cipher);
    if (!receiver->Start(pipeField, cipher)) {
        sender->Close();
        return false;
    }
    receiver->SetEventHandler(handler);
    sender->SignalCutTo(receiver->EndReadsEvent());
    return true;
}

void DestroyPipeTransport(CSymmetryCrypt*& cipher, CPipeGameSend*& sender,
                          CPipeGameReceive*& receiver) {
    if (sender) {
        sender->Close();
        delete sender;
        sender = nullptr;
    }
    if (receiver) {
        receiver->ClearEventHandler();
        receiver->Close();
        delete receiver;
        receiver = nullptr;
    }
    delete cipher;
    cipher = nullptr;
}
