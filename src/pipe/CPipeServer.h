#pragma once
#include "VexlorProcMsgHelper.h"
#include "transport/CPipeGameReceive.h"
#include "transport/CPipeGameReceiveEventHandler.h"
#include "transport/CPipeGameSend.h"
#include "pipe/CServerProcMsgController.h"
#include "transport/CSymmetryCrypt.h"
#include "win32/HiddenWindow.h"
#include "win32/OwningThread.h"
#include "win32/PrivateMessages.h"
#include "win32/UniqueHandle.h"
#include "win32/WorkerThread.h"

#include <windows.h>

#include <cstdint>
#include <memory>

// The pipe the latest CreatePipe of the process made, for those who look. Nothing reads it: each
// controller keeps the pipe it made, and an attempt works on its own. A controller clears the slot
// when it lets go of the pipe the slot still holds, so it never names a closed handle.
extern HANDLE g_hServerPipe;
// Numbers the server window classes of the process; the first window is number 1.
extern int32_t g_nServerWndCount;

// The server end of the channel: names and creates the pipe, waits for the client on a
// connection thread, checks its greeting and binds the sender and the receiver to the pipe.
// Every callback runs on the thread that called WaitConnect, from its message loop. Any number of
// controllers of one process may be between CreatePipe and their outcome at once.
class CPipeServer : public CServerProcMsgController, public CPipeGameReceiveEventHandler {
  public:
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
    // Creates the pipe at path and keeps it for the next WaitConnect; a pipe made earlier and
    // never waited on is closed.
    int32_t CreatePipe(const char* path) override;
    // A name of the "_p_%u" form from the tick count, never one this process made before: two
    // servers prepared within one step of the clock get consecutive numbers. 0, and nothing
    // written, when the whole name (or its path) does not fit its buffer.
    int32_t MakePipeName(char* shortName, int32_t shortSize, char* path, int32_t pathSize) override;
    int32_t SendData(int32_t length, const uint8_t* data) override;
    // Starts an attempt on the pipe of the latest CreatePipe, ending an earlier attempt first.
    // 0, and nothing started, when the server window or the thread cannot be made: the outcome
    // could never arrive. The pipe is then kept for another try.
    int32_t WaitConnect() override;
    void ClosePipe() override;
    int32_t IsConnected() override;
    uint32_t PeerProcessId() override;

    void OnPipeData(int32_t length, const uint8_t* data) override;
    void OnPipeBroken() override;

    // Completes the attempt on the owner's thread; run by the server window.
    void OnConnectDone();

  private:
    struct ConnectAttempt;

    static LRESULT CALLBACK PipeServerWndProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam);
    static DWORD WINAPI ConnectThreadProc(void* param);
    bool CreateServerWindow();
    // Stops a connection thread that still runs, drops an outcome posted but not handled, closes
    // the attempt's pipe and destroys the server window: no callback comes for it afterwards.
    void EndConnectAttempt();
    // Reports a failed attempt with its cause, whose own parts are gone by then. The connection
    // the controller holds, if any, is left as it is; an attempt that the handler started from
    // inside the callback goes on.
    void FailAttempt(int32_t code, int32_t cause);
    // Sets the cause of a WaitConnect that starts nothing, and returns its 0.
    int32_t WaitNotStarted(int32_t cause);
    // Everything Uninit does apart from ending the attempt.
    void ReleaseConnection();
    void ClosePipeHandle();
    // Closes the connection the controller holds and delivers, before returning, what its
    // receiver still owes the host: the messages already read and the end.
    void EndConnection();

    OwningThread thread;
    CSymmetryCrypt* cipher = nullptr;
    CPipeGameReceive* receiver = nullptr;
    CPipeGameSend* sender = nullptr;
    UniqueFile pipe;
    HiddenWindow window;
    WorkerThread connectThread;
    // The pipe of the latest CreatePipe, until WaitConnect hands it to its attempt.
    UniqueFile preparedPipe;
    // The running attempt, with its pipe; null when none runs.
    std::unique_ptr<ConnectAttempt> attempt;
};
