#pragma once
#include "VexlorProcMsgHelper.h"
#include "pipe/CClientProcMsgController.h"
#include "transport/CPipeGameReceive.h"
#include "transport/CPipeGameReceiveEventHandler.h"
#include "transport/CPipeGameSend.h"
#include "transport/CSymmetryCrypt.h"
#include "win32/OwningThread.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <cstdint>

// The client end of the channel: opens the server's pipe by its short name, makes sure the
// server runs as our own user, sends the greeting and carries messages both ways. Connect
// reports its outcome before it returns; received messages and the broken pipe arrive from
// the message loop of the thread that called Connect.
class CPipeClient : public CClientProcMsgController, public CPipeGameReceiveEventHandler {
  public:
    // Decides whether the server end of an opened pipe may hear from us.
    using ServerCheck = bool (*)(HANDLE pipe);
    // True when the pipe's server process runs under this process's user account.
    static bool ServerRunsAsOurUser(HANDLE pipe);

    CPipeClient();
    CPipeClient(const CPipeClient&) = delete;
    CPipeClient& operator=(const CPipeClient&) = delete;
    ~CPipeClient() override;

    void Uninit() override;
    int32_t SendData(int32_t length, const uint8_t* data) override;
    int32_t Connect(const char* shortName) override;
    void ClosePipe() override;
    int32_t IsConnected() override;
    uint32_t PeerProcessId() override;

    void OnPipeData(int32_t length, const uint8_t* data) override;
    void OnPipeBroken() override;

    // Replaces the server check (ServerRunsAsOurUser unless set).
    void SetServerCheck(ServerCheck check) { serverCheck = check; }

  private:
    // Reports code with its finer cause; Connect then returns 0.
    int32_t Fail(ProcMsgResult code, ProcMsgResult cause);
    // Closes the connection the controller holds and delivers, before returning, what its
    // receiver still owes the host: the messages already read and the end.
    void EndConnection();
    // Opens the pipe into `pipe`; ProcMsgOk, or the cause of the failure, whose code is
    // ConnectCode(cause).
    ProcMsgResult OpenPipe(const char* path);
    static ProcMsgResult ConnectCode(ProcMsgResult openCause);

    OwningThread thread;
    CSymmetryCrypt* cipher = nullptr;
    CPipeGameReceive* receiver = nullptr;
    CPipeGameSend* sender = nullptr;
    UniqueFile pipe;
    ServerCheck serverCheck = &ServerRunsAsOurUser;
};
