#pragma once
#include "RawPipeLink.h"

#include "transport/CEncryptBase.h"
#include "win32/HiddenWindow.h"
#include "win32/LocalMemory.h"
#include "win32/UniqueEvent.h"
#include "win32/WorkerThread.h"

#include <string>
#include <windows.h>

// The least that one channel connection must make, made the plainest way, both ends in this
// process on this thread: the raw pipe with its access list for this process's user (read once
// per process), a server window with a numbered class and a connection thread with its stop and
// I/O events that waits for the client, reads and checks the encrypted greeting and posts the
// outcome to that window; on the client a receiver (numbered window, reader thread with its
// events, a pending read) and the greeting sent as a frame; on the server, once the outcome has
// come through the message loop, the same receiver. Listen, Connect and Complete, in this order,
// are what a connection costs; the teardown, in the destructor, is not.
class MandatedConnection {
  public:
    MandatedConnection(CEncryptBase* cipher, int32_t* windowCounter);
    MandatedConnection(const MandatedConnection&) = delete;
    MandatedConnection& operator=(const MandatedConnection&) = delete;
    ~MandatedConnection() = default;

    // The server's pipe, window and connection thread, which waits up to timeoutMs.
    bool Listen(const std::string& path, uint32_t timeoutMs);
    // The client opens, starts its receiver and greets.
    bool Connect(const std::string& path);
    // True when the greeting arrived whole and its outcome came back to this thread in time; the
    // server's receiver is started then.
    bool Complete(uint32_t timeoutMs);

  private:
    struct ConnectParams {
        MandatedConnection* connection;
        uint32_t timeoutMs;
        HANDLE stop;
    };
    struct ReaderParams {
        HANDLE pipe;
        HANDLE event;
        HANDLE stop;
    };
    // A receiver: a window of its own and a reader with its events, its read pending.
    struct Receiver {
        HiddenWindow window;
        UniqueEvent event;
        ReaderParams params{};
        WorkerThread reader;
    };

    static DWORD WINAPI ConnectProc(void* param);
    static DWORD WINAPI ReaderProc(void* param);
    static LRESULT CALLBACK OutcomeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool MakeAccessList();
    bool StartReceiver(Receiver& receiver, HANDLE pipe);
    bool PumpUntilOutcome(uint32_t timeoutMs);

    int32_t* windowCounter_;
    LocalMemory descriptor_;
    LocalMemory acl_;
    SECURITY_ATTRIBUTES attributes_{};
    RawPipeLink server_;
    RawPipeLink client_;
    HiddenWindow serverWindow_;
    bool greeted_ = false; // written by the connection thread before it posts
    bool outcome_ = false;
    // Threads last, so the destructor ends them before anything they use goes.
    ConnectParams connect_{};
    WorkerThread connectThread_;
    Receiver clientReceiver_;
    Receiver serverReceiver_;
};
