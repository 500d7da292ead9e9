#include "pipe/CPipeServer.h"
#include "transport/ChannelSettings.h"
#include "transport/PipePath.h"
#include "pipe/PipeTransport.h"
#include "pipe/VerifyGreeting.h"
#include "win32/DebugText.h"
#include "win32/LocalMemory.h"
#include "win32/OverlappedCall.h"
#include "win32/PipePeer.h"
#include "win32/ProcessUser.h"
#include "win32/UniqueEvent.h"
#include "win32/WindowPost.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

HANDLE g_hServerPipe = INVALID_HANDLE_VALUE;
int32_t g_nServerWndCount = 0;
CPipeServer::CreateNamedPipeFn CPipeServer::s_createNamedPipe = &CreateNamedPipeA;

namespace {

constexpr DWORD kPipeBufferSize = 4096;
// What a client's read-write open needs, for the creating user only.
constexpr DWORD kPipeUserAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE;
// Refuse to join a pipe that someone else created under the name.
constexpr DWORD kPipeOpenMode =
    PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
constexpr DWORD kPipeMode =
    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;

// The latest process-wide pipe number; none before the first name.
std::atomic<uint32_t> lastPipeNumber{0};
std::atomic<bool> anyPipeNumber{false};

// A number from the tick count, past every number this process gave out before (the tick count
// wraps after 49.7 days; "past" is judged on the circle).
uint32_t NextPipeNumber() {
    uint32_t last = lastPipeNumber.load();
    uint32_t next;
    do {
        next = GetTickCount();
        if (anyPipeNumber.load() && int32_t(next - last) <= 0)
            next = last + 1;
    } while (!lastPipeNumber.compare_exchange_weak(last, next));
    anyPipeNumber.store(true);
    return next;
}

// The slot is written by the owner's thread and by connection threads.
void PublishServerPipe(HANDLE pipe) {
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_hServerPipe), pipe);
}

// Clears the slot when it still holds pipe: the pipe of another server stays.
void ForgetServerPipe(HANDLE pipe) {
    if (pipe != INVALID_HANDLE_VALUE)
        InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_hServerPipe),
                                          INVALID_HANDLE_VALUE, pipe);
}

// Hangs up and closes a server pipe that has no other owner; the slot forgets it first, so it
// never holds a closed handle.
void DisconnectAndClose(UniqueFile pipe) {
    ForgetServerPipe(pipe.Get());
    if (pipe.Valid())
        DisconnectNamedPipe(pipe.Get());
}

} // namespace

// One connection attempt. The controller owns it and its pipe; the connection thread only uses
// them, and writes the verdict before it posts the outcome, which orders the hand-over.
struct CPipeServer::ConnectAttempt {
    UniqueFile pipe;
    HWND window = nullptr;
    CPipeServer* server = nullptr;
    CSymmetryCrypt* cipher = nullptr;
    HANDLE stop = nullptr;
    bool accepted = false;
    int32_t cause = ProcMsgOk; // why it was not accepted
    std::atomic<bool> posted{false};
};

CPipeServer::CPipeServer() {
    CreatePipeTransport(cipher, sender, receiver);
}

CPipeServer::~CPipeServer() {
    EndConnectAttempt();
    DisconnectAndClose(std::move(preparedPipe));
    DestroyPipeTransport(cipher, sender, receiver);
}

int32_t CPipeServer::Init() {
    return 1;
}

int32_t CPipeServer::MakePipeName(char* shortName, int32_t shortSize, char* path,
                                  int32_t pathSize) {
    if (!shortName || shortSize < 1)
        return 0;
    // A name cut to fit would name another pipe, one that every such server would share: the
    // whole name and its path fit, or nothing is written.
    char name[16];
    const int length =
        std::snprintf(name, sizeof name, "_p_%lu", static_cast<unsigned long>(NextPipeNumber()));
    if (length < 0 || length >= shortSize ||
        (path && size_t(length) + sizeof kPipePathPrefix > size_t(pathSize)))
        return 0;
    std::memcpy(shortName, name, size_t(length) + 1);
    if (path)
        FormatPipePath(path, size_t(pathSize), shortName);
    return 1;
}

int32_t CPipeServer::CreatePipe(const char* path) {
    DisconnectAndClose(std::move(preparedPipe));
    PublishServerPipe(INVALID_HANDLE_VALUE);
    if (!path)
        return ProcMsgNullPipePath;
    LocalMemory descriptor(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    if (!descriptor)
        return ProcMsgNoSecurityMemory;
    InitializeSecurityDescriptor(descriptor.get(), SECURITY_DESCRIPTOR_REVISION);
    const LocalMemory acl = ProcessUser::OfCurrentProcess().OnlyAccessList(kPipeUserAccess);
    if (!acl ||
        !SetSecurityDescriptorDacl(descriptor.get(), TRUE, static_cast<PACL>(acl.get()), FALSE))
        return ProcMsgAccessListNotSet;
    // Not inheritable: a child's copy would hold the server end open behind the access list.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    preparedPipe.Reset(s_createNamedPipe(path, kPipeOpenMode, kPipeMode, 1, kPipeBufferSize,
                                         kPipeBufferSize, 0, &attributes));
    PublishServerPipe(preparedPipe.Get());
    return preparedPipe.Valid() ? ProcMsgOk : ProcMsgCreatePipeFailed;
}

// Any thread: the sender checks, under its own lock, that a connection is bound and its pipe open.
int32_t CPipeServer::SendData(int32_t length, const uint8_t* data) {
    if (!data || !sender || !receiver) {
        lastCause.store(data ? ProcMsgNotConnected : ProcMsgNullArgument);
        return 0;
    }
    return SendOnChannel(
        sender, length, data, thread, [this] { ClosePipeHandle(); }, lastCause);
}

int32_t CPipeServer::IsConnected() {
    return sender && receiver && pipe.Valid() ? 1 : 0;
}

uint32_t CPipeServer::PeerProcessId() {
    return IsConnected() ? PipeClientProcessId(pipe.Get()) : 0;
}

void CPipeServer::ClosePipeHandle() {
    if (!sender) {
        pipe.Reset();
        return;
    }
    sender->WhileIdle([this] {
        // The reader ends before the handle goes, so it never reads from a reused handle value.
        if (receiver)
            receiver->StopReader();
        ForgetServerPipe(pipe.Get());
        // Closed, not disconnected: DisconnectNamedPipe would throw away what the client has not
        // read yet, messages that SendData already reported as written. The client reads them,
        // then finds the pipe broken.
        pipe.Reset();
    });
}

void CPipeServer::ClosePipe() {
    if (pipe.Valid())
        ClosePipeHandle();
}

void CPipeServer::EndConnection() {
    // An observer may bring in another connection meanwhile (a nested message loop that completes
    // an attempt); that one ends the same way.
    do {
        if (pipe.Valid())
            ClosePipeHandle();
        if (receiver)
            receiver->DeliverQueued();
    } while (pipe.Valid());
}

void CPipeServer::Uninit() {
    EndConnectAttempt();
    ReleaseConnection();
}

void CPipeServer::ReleaseConnection() {
    if (receiver)
        receiver->ClearEventHandler();
    if (pipe.Valid())
        ClosePipeHandle();
    if (!sender) {
        if (receiver)
            receiver->Close();
        return;
    }
    sender->WhileIdle([this] {
        sender->Close();
        if (receiver)
            receiver->Close();
    });
}

void CPipeServer::OnPipeData(int32_t length, const uint8_t* data) {
    if (eventHandler)
        eventHandler->OnReceive(length, data);
}

void CPipeServer::OnPipeBroken() {
    // A frame cut on another thread ended the reader: the channel ends here, on the owner's thread.
    if (sender && sender->Cut() && pipe.Valid())
        ClosePipeHandle();
    if (eventHandler)
        eventHandler->OnDisconnected();
}

int32_t CPipeServer::WaitConnect() {
    EndConnectAttempt(); // one attempt at a time
    std::unique_ptr<ConnectAttempt> next(new (std::nothrow) ConnectAttempt);
    if (!next)
        return WaitNotStarted(ProcMsgNoMemory);
    if (!CreateServerWindow())
        return WaitNotStarted(ProcMsgNoWindow);
    next->pipe = std::move(preparedPipe);
    next->window = window.Get();
    next->server = this;
    next->cipher = cipher;
    if (!connectThread.Start(&ConnectThreadProc, next.get(), &next->stop)) {
        preparedPipe = std::move(next->pipe); // still there for another WaitConnect
        window.Destroy();
        return WaitNotStarted(ProcMsgNoThread);
    }
    attempt = std::move(next);
    return 1;
}

int32_t CPipeServer::WaitNotStarted(int32_t cause) {
    lastCause.store(cause);
    return 0;
}

bool CPipeServer::CreateServerWindow() {
    return window.CreateNumbered("VexlorProcPipeServer%d", &g_nServerWndCount, &PipeServerWndProc,
                                 this, HiddenWindow::Earlier::kKeep);
}

void CPipeServer::EndConnectAttempt() {
    connectThread.Join();
    // An outcome still queued would name this controller after the window's handle is reused.
    window.DropQueued(WM_PIPE_CONNECT_DONE, WM_PIPE_CONNECT_DONE, [](const MSG&) {});
    window.Destroy();
    if (attempt) {
        DisconnectAndClose(std::move(attempt->pipe));
        attempt.reset();
    }
}

DWORD WINAPI CPipeServer::ConnectThreadProc(void* param) {
    ConnectAttempt& a = *static_cast<ConnectAttempt*>(param);
    const HANDLE pipe = a.pipe.Get();
    bool connected = false;
    int32_t cause = ProcMsgConnectError;
    const UniqueEvent event = UniqueEvent::Manual();
    if (event.Valid() && pipe != INVALID_HANDLE_VALUE) {
        OverlappedCall connect(event.Get());
        const OverlappedCall::Outcome outcome = connect.Connect(pipe, kConnectWaitMs, a.stop);
        // A connect that ended as the bound or the stop came is not taken.
        connected = outcome == OverlappedCall::Outcome::kAtOnce ||
                    outcome == OverlappedCall::Outcome::kCompleted;
        if (outcome == OverlappedCall::Outcome::kLate ||
            outcome == OverlappedCall::Outcome::kCancelled)
            cause = ProcMsgConnectTimedOut;
    }
    bool greeted = false;
    if (connected) {
        // The connect has ended: its event serves the greeting's reads.
        const GreetingCheck::Verdict verdict = VerifyGreeting(pipe, event.Get(), a.cipher, a.stop);
        greeted = verdict == GreetingCheck::Verdict::kGreeted;
        cause = verdict == GreetingCheck::Verdict::kWrongGreeting ? ProcMsgGreetingRefused
                                                                  : ProcMsgGreetingMissing;
    }
    // An ended attempt reports nothing; whoever ended it releases its pipe.
    if (WaitForSingleObject(a.stop, 0) == WAIT_OBJECT_0)
        return 1;
    if (connected)
        DebugText(greeted ? "tormek ShakeHand Succ!" : "tormek ShakeHand failed!");
    if (!greeted) {
        ForgetServerPipe(pipe);
        if (connected)
            DisconnectNamedPipe(pipe); // the refused client sees the break now
    }
    // Once posted is set the host may complete the attempt and free the record (a message that
    // anybody posted to the window can come before this one's): what the post needs is taken
    // first.
    const HWND window = a.window;
    const WPARAM server = reinterpret_cast<WPARAM>(a.server);
    const HANDLE stop = a.stop;
    a.accepted = greeted;
    a.cause = greeted ? ProcMsgOk : cause;
    a.posted.store(true);
    // Waits for room in a full queue: the attempt's outcome must reach the host. Stopped while
    // waiting, the attempt was ended by the host and reports nothing.
    WindowPost::WhenRoom(window, WM_PIPE_CONNECT_DONE, server, 0, stop);
    return 1;
}

LRESULT CALLBACK CPipeServer::PipeServerWndProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    // Another process may post anything here: the controller is the window's own, whatever
    // wParam says, and it completes only an attempt whose thread has posted its outcome.
    if (message == WM_PIPE_CONNECT_DONE) {
        if (CPipeServer* server = static_cast<CPipeServer*>(HiddenWindow::OwnerOf(hwnd)))
            server->OnConnectDone();
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void CPipeServer::OnConnectDone() {
    // Only the outcome of the running attempt completes anything.
    if (!attempt || !attempt->posted.load())
        return;
    // It has posted: nothing is left for it but to return, touching nothing of the attempt. Its
    // handle goes when the next attempt starts or the controller ends, so the connection does
    // not wait here for a thread's exit.
    UniqueFile taken = std::move(attempt->pipe);
    const bool accepted = attempt->accepted;
    const int32_t refusal = attempt->cause;
    attempt.reset();
    if (!accepted || !sender || !receiver) {
        DisconnectAndClose(std::move(taken));
        if (accepted)
            FailAttempt(ProcMsgTransportMissing, ProcMsgNoMemory);
        else
            FailAttempt(ProcMsgConnectFailed, refusal);
        return;
    }
    // The earlier connection goes first, with everything it still owes the host: its messages
    // and its OnDisconnected come before this one's OnConnected. Its peer finds the pipe broken.
    EndConnection();
    ProcMsgResult unbound = ProcMsgOk;
    sender->WhileIdle([&] {
        pipe = std::move(taken);
        unbound = BindPipeTransport(sender, receiver, pipe.Address(), cipher, this);
        if (unbound != ProcMsgOk)
            DisconnectAndClose(std::move(pipe));
    });
    // Without the receiver's window nothing read could be delivered: as good as missing.
    if (unbound != ProcMsgOk) {
        FailAttempt(ProcMsgTransportMissing, unbound);
        return;
    }
    if (eventHandler)
        eventHandler->OnConnected();
}

void CPipeServer::FailAttempt(int32_t code, int32_t cause) {
    lastCause.store(cause);
    EndConnectAttempt();
    if (eventHandler)
        eventHandler->OnConnectFailed(code);
}
