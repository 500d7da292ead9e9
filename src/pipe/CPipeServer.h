#pragma once
#include "VexlorProcMsgHelper.h"
#include "transport/CPipeGameReceive.h"
#include "transport/CPipeGameReceiveEventHandler.h"
#include "transport/CPipeGameSend.h"
#include "pipe/CServerProcMsgController.h"
#include "transport/CSymmetryCrypt.h"
#include "win32/HiddenWindow.h"
#include "win32/PrivateMessages.h"
#include "win32/UniqueHandle.h"
#include "win32/WorkerThread.h"

#include <windows.h>

#include <cstdint>

// The server pipe between CreatePipe and the completion of its connection attempt: a slot that
// hands the pipe from CreatePipe to the connection thread and on to OnConnectDone, owned by
// whichever of them holds it.
extern HANDLE g_hServerPipe;
// Numbers the server window classes of the process; the first window is number 1.
extern int32_t g_nServerWndCount;

// The server end of the channel: names and creates the pipe, waits for the client on a
// connection thread, checks its greeting and binds the sender and the receiver to the pipe.
// Every callback runs on the thread that called WaitConnect, from its message loop.
class CPipeServer : public CServerProcMsgController, public CPipeGameReceiveEventHandler {
  public:
    // How long the connection thread waits for a client.
    static constexpr DWORD kConnectTimeoutMs = 30000;

    // The call that creates the pipe; a test may put a recorder in front of the system's.
    using CreateNamedPipeFn = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                              LPSECURITY_ATTRIBUTES);
    static CreateNamedPipeFn s_createNamedPipe;

    CPipeServer();
    CPipeServer(const CPipeServer&) = delete;
    CPipeServer& operator=(const CPipeServer&) = delete;
    ~CPipeServer() override;

    int32_t Init() override;
    void Uninit() override;
    int32_t CreatePipe(const char* path) override;
    int32_t MakePipeName(char* shortName, int32_t shortSize, char* path, int32_t pathSize) override;
    int32_t SendData(int32_t length, const uint8_t* data) override;
    int32_t WaitConnect() override;
    void ClosePipe() override;
    int32_t IsConnected() override;

    void OnPipeData(int32_t length, const uint8_t* data) override;
    void OnPipeBroken() override;

    // Completes the attempt on the owner's thread; run by the server window.
    void OnConnectDone();

  private:
    static LRESULT CALLBACK PipeServerWndProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam);
    static DWORD WINAPI ConnectThreadProc(void* param);
    void CreateServerWindow();
    // Stops a connection thread that still runs, releases a pipe whose outcome was posted but not
    // handled, and destroys the server window: no callback comes for the attempt afterwards.
    void EndConnectAttempt();
    void ClosePipeHandle();

    CSymmetryCrypt* cipher = nullptr;
    CPipeGameReceive* receiver = nullptr;
    CPipeGameSend* sender = nullptr;
    UniqueFile pipe;
    int32_t closed = 0;
    HiddenWindow window;
    WorkerThread connectThread;
};
