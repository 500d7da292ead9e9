#include "pipe/CPipeServer.h"
#include "transport/PipePath.h"
#include "pipe/PipeTransport.h"
#include "pipe/VerifyGreeting.h"
#include "win32/DebugText.h"
#include "win32/LocalMemory.h"
#include "win32/OverlappedCall.h"
#include "win32/ProcessUser.h"
#include "win32/UniqueEvent.h"

#include <cstdio>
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

// What the connection thread takes with it; it frees the block first.
struct ConnectParams {
    HWND window;
    CPipeServer* server;
    CSymmetryCrypt* cipher;
    HANDLE stop;
};

// An access list that lets the given account read and write, and nobody else anything.
LocalMemory MakeUserOnlyAcl(PSID user) {
    const DWORD size =
        sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(user);
    LocalMemory acl(LocalAlloc(LPTR, size));
    if (!acl || !InitializeAcl(static_cast<PACL>(acl.get()), size, ACL_REVISION) ||
        !AddAccessAllowedAce(static_cast<PACL>(acl.get()), ACL_REVISION, kPipeUserAccess, user))
        return nullptr;
    return acl;
}

// Hangs up and closes a server pipe that has no other owner.
void DisconnectAndClose(UniqueFile pipe) {
    if (pipe.Valid())
        DisconnectNamedPipe(pipe.Get());
}

} // namespace

CPipeServer::CPipeServer() {
    CreatePipeTransport(cipher, sender, receiver);
}

CPipeServer::~CPipeServer() {
    EndConnectAttempt();
    DestroyPipeTransport(cipher, sender, receiver);
}

int32_t CPipeServer::Init() {
    closed = 0;
    return 1;
}

int32_t CPipeServer::MakePipeName(char* shortName, int32_t shortSize, char* path,
                                  int32_t pathSize) {
    if (!shortName || shortSize < 1)
        return 0;
    std::snprintf(shortName, size_t(shortSize), "_p_%lu", GetTickCount());
    if (path && pathSize >= 1)
        FormatPipePath(path, size_t(pathSize), shortName);
    return 1;
}

int32_t CPipeServer::CreatePipe(const char* path) {
    g_hServerPipe = INVALID_HANDLE_VALUE;
    if (!path)
        return ProcMsgNullPipePath;
    LocalMemory descriptor(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    if (!descriptor)
        return ProcMsgNoSecurityMemory;
    InitializeSecurityDescriptor(descriptor.get(), SECURITY_DESCRIPTOR_REVISION);
    const ProcessUser user = ProcessUser::OfCurrentProcess();
    if (!user.Sid())
        return ProcMsgAccessListNotSet;
    const LocalMemory acl = MakeUserOnlyAcl(user.Sid());
    if (!acl ||
        !SetSecurityDescriptorDacl(descriptor.get(), TRUE, static_cast<PACL>(acl.get()), FALSE))
        return ProcMsgAccessListNotSet;
    // Not inheritable: a child's copy would hold the server end open behind the access list.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    g_hServerPipe = s_createNamedPipe(path, kPipeOpenMode, kPipeMode, 1, kPipeBufferSize,
                                      kPipeBufferSize, 0, &attributes);
    return g_hServerPipe != INVALID_HANDLE_VALUE ? ProcMsgOk : ProcMsgCreatePipeFailed;
}

int32_t CPipeServer::SendData(int32_t length, const uint8_t* data) {
    if (!data || !IsConnected())
        return 0;
    return SendOnChannel(sender, length, data, [this] { ClosePipeHandle(); });
}

int32_t CPipeServer::IsConnected() {
    return sender && receiver && closed == 0 && pipe.Valid() ? 1 : 0;
}

void CPipeServer::ClosePipeHandle() {
    // The reader ends before the handle goes, so it never reads from a reused handle value.
    if (receiver)
        receiver->StopReader();
    // Closed, not disconnected: DisconnectNamedPipe would throw away what the client has not read
    // yet, messages that SendData already reported as written. The client reads them, then finds
    // the pipe broken.
    pipe.Reset();
}

void CPipeServer::ClosePipe() {
    if (pipe.Valid()) {
        ClosePipeHandle();
        g_hServerPipe = INVALID_HANDLE_VALUE;
    }
    closed = 1;
}

void CPipeServer::Uninit() {
    EndConnectAttempt();
    if (receiver)
        receiver->ClearEventHandler();
    if (pipe.Valid())
        ClosePipeHandle();
    closed = 0;
    if (sender)
        sender->Close();
    if (receiver)
        receiver->Close();
}

void CPipeServer::OnPipeData(int32_t length, const uint8_t* data) {
    if (eventHandler)
        eventHandler->OnReceive(length, data);
}

void CPipeServer::OnPipeBroken() {
    if (eventHandler)
        eventHandler->OnDisconnected();
}

int32_t CPipeServer::WaitConnect() {
    EndConnectAttempt(); // one attempt at a time
    CreateServerWindow();
    ConnectParams* params = new (std::nothrow) ConnectParams{window.Get(), this, cipher, nullptr};
    if (params && !connectThread.Start(&ConnectThreadProc, params, &params->stop))
        delete params;
    return 1;
}

void CPipeServer::CreateServerWindow() {
    window.CreateNumbered("VexlorProcPipeServer%d", &g_nServerWndCount, &PipeServerWndProc, this,
                          HiddenWindow::Earlier::kKeep);
}

void CPipeServer::EndConnectAttempt() {
    connectThread.Join();
    // An outcome posted but never handled: its pipe has no other owner.
    window.DropQueued(WM_PIPE_CONNECT_DONE, WM_PIPE_CONNECT_DONE, [](const MSG&) {
        DisconnectAndClose(UniqueFile(std::exchange(g_hServerPipe, INVALID_HANDLE_VALUE)));
    });
    window.Destroy();
}

DWORD WINAPI CPipeServer::ConnectThreadProc(void* param) {
    std::unique_ptr<ConnectParams> taken(static_cast<ConnectParams*>(param));
    const ConnectParams p = *taken;
    taken.reset();

    const HANDLE pipe = g_hServerPipe;
    bool connected = false;
    const UniqueEvent event = UniqueEvent::Manual();
    if (event.Valid() && pipe != INVALID_HANDLE_VALUE) {
        OverlappedCall connect(event.Get());
        const OverlappedCall::Outcome outcome = connect.Connect(pipe, kConnectTimeoutMs, p.stop);
        // A connect that ended as the bound or the stop came is not taken.
        connected = outcome == OverlappedCall::Outcome::kAtOnce ||
                    outcome == OverlappedCall::Outcome::kCompleted;
    }
    const bool greeted = connected && VerifyGreeting(p.cipher, p.stop);
    // An ended attempt reports nothing, and its pipe has no other owner.
    const bool ended = WaitForSingleObject(p.stop, 0) == WAIT_OBJECT_0;
    if (connected && !ended)
        DebugText(greeted ? "tormek ShakeHand Succ!" : "tormek ShakeHand failed!");
    if (!greeted || ended) {
        DisconnectAndClose(UniqueFile(pipe));
        g_hServerPipe = INVALID_HANDLE_VALUE;
    }
    if (!ended)
        PostMessageA(p.window, WM_PIPE_CONNECT_DONE, reinterpret_cast<WPARAM>(p.server), 0);
    return 1;
}

LRESULT CALLBACK CPipeServer::PipeServerWndProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    // Only this window's own controller: another process may post anything here.
    if (message == WM_PIPE_CONNECT_DONE && wParam &&
        reinterpret_cast<void*>(wParam) == HiddenWindow::OwnerOf(hwnd))
        reinterpret_cast<CPipeServer*>(wParam)->OnConnectDone();
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void CPipeServer::OnConnectDone() {
    connectThread.WaitEnded(); // it has posted: nothing is left for it but to return
    ProcMsgResult code = ProcMsgConnectFailed;
    if (g_hServerPipe != INVALID_HANDLE_VALUE) {
        // The pipe has its owner now; the slot is free for the next CreatePipe.
        pipe.Reset(std::exchange(g_hServerPipe, INVALID_HANDLE_VALUE));
        code = ProcMsgTransportMissing;
        if (sender && receiver) {
            BindPipeTransport(sender, receiver, pipe.Address(), cipher, this);
            if (eventHandler)
                eventHandler->OnConnected();
            return;
        }
    }
    if (eventHandler)
        eventHandler->OnConnectFailed(code);
    Uninit();
}
