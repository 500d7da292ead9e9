#include "pipe/PipeTransport.h"

#include <new>

void CreatePipeTransport(CSymmetryCrypt*& cipher, CPipeGameSend*& sender,
                         CPipeGameReceive*& receiver) {
    cipher = new (std::nothrow) CSymmetryCrypt;
    sender = new (std::nothrow) CPipeGameSend;
    receiver = new (std::nothrow) CPipeGameReceive;
}

void BindPipeTransport(CPipeGameSend* sender, CPipeGameReceive* receiver, HANDLE* pipeField,
                       CSymmetryCrypt* cipher, CPipeGameReceiveEventHandler* handler) {
    sender->Init(pipeField, cipher);
    receiver->Start(pipeField, cipher);
    receiver->SetEventHandler(handler);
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
