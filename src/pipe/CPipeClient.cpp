#include "pipe/CPipeClient.h"
#include "transport/ChannelSettings.h"
#include "transport/PipePath.h"
#include "pipe/PipeTransport.h"
#include "win32/PipePeer.h"
#include "win32/ProcessUser.h"

namespace {

// Identify, never impersonate: the server may learn who we are but cannot act as us.
constexpr DWORD kOpenFlags = FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

} // namespace

CPipeClient::CPipeClient() {
    CreatePipeTransport(cipher, sender, receiver);
}

CPipeClient::~CPipeClient() {
    DestroyPipeTransport(cipher, sender, receiver);
}

bool CPipeClient::ServerRunsAsOurUser(HANDLE pipe) {
    const uint32_t pid = PipeServerProcessId(pipe);
    if (!pid)
        return false;
    return ProcessUser::RunsAsCurrentUser(pid);
}

int32_t CPipeClient::Fail(ProcMsgResult code, ProcMsgResult cause) {
    lastCause.store(cause);
    if (eventHandler)
        eventHandler->OnConnectFailed(code);
    return 0;
}

ProcMsgResult CPipeClient::ConnectCode(ProcMsgResult openCause) {
    switch (openCause) {
    case ProcMsgNoSuchPipe:
    case ProcMsgPipeBusy:
        return ProcMsgNoSuchPipe;
    default:
        return ProcMsgOpenPipeFailed;
    }
}

ProcMsgResult CPipeClient::OpenPipe(const char* path) {
    const auto open = [&] {
        pipe.Reset(CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               kOpenFlags, nullptr));
        return pipe.Valid();
    };
    // A free instance, the usual case, opens without a wait for it. Only when the open fails does
    // the wait come, as it would have before the open: a missing pipe still fails with 12.
    if (!open()) {
        const bool busy = GetLastError() == ERROR_PIPE_BUSY;
        if (!WaitNamedPipeA(path, NMPWAIT_USE_DEFAULT_WAIT))
            return busy ? ProcMsgPipeBusy : ProcMsgNoSuchPipe;
    }
    const ULONGLONG deadline = GetTickCount64() + kClientBusyWaitMs;
    while (!pipe.Valid() && !open()) {
        if (GetLastError() != ERROR_PIPE_BUSY)
            return ProcMsgOpenPipeFailed;
        // Another client took the free instance: wait for the next, within the bound.
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline || !WaitNamedPipeA(path, DWORD(deadline - now)))
            return ProcMsgPipeBusy;
    }
    if (!serverCheck || !serverCheck(pipe.Get())) {
        pipe.Reset();
        return ProcMsgServerOtherUser;
    }
    return ProcMsgOk;
}

int32_t CPipeClient::Connect(const char* shortName) {
    if (!shortName)
        return Fail(ProcMsgNullArgument, ProcMsgNullArgument);
    // The connection the controller still holds ends first, with everything it owes the host:
    // its messages and its OnDisconnected come before this attempt's outcome.
    EndConnection();
    Uninit();
    char path[kPipePathSize] = {};
    FormatPipePath(path, sizeof path, shortName);
    if (const ProcMsgResult cause = OpenPipe(path); cause != ProcMsgOk)
        return Fail(ConnectCode(cause), cause);
    if (!sender || !receiver)
        return Fail(ProcMsgTransportMissing, ProcMsgNoMemory);
    ProcMsgResult unbound = ProcMsgOk;
    sender->WhileIdle(
        [&] { unbound = BindPipeTransport(sender, receiver, pipe.Address(), cipher, this); });
    // Without the receiver's window nothing read could be delivered: as good as missing, and
    // the pipe goes, so the server is not left waiting for a greeting.
    if (unbound != ProcMsgOk) {
        pipe.Reset();
        return Fail(ProcMsgTransportMissing, unbound);
    }
    // Without its greeting the server never takes the connection: it goes, unreported, and the
    // attempt failed.
    if (!sender->Send(int32_t(kHandshakeGreetingLen), kHandshakeGreeting)) {
        const ProcMsgResult cause = SendFailureCause(sender->LastFailure());
        Uninit();
        return Fail(ProcMsgOpenPipeFailed, cause);
    }
    if (eventHandler)
        eventHandler->OnConnected();
    return 1;
}

// Any thread: the sender checks, under its own lock, that a connection is bound and its pipe open.
int32_t CPipeClient::SendData(int32_t length, const uint8_t* data) {
    if (!sender || !receiver) {
        lastCause.store(ProcMsgNotConnected);
        return 0;
    }
    return SendOnChannel(
        sender, length, data, thread, [this] { ClosePipe(); }, lastCause);
}

int32_t CPipeClient::IsConnected() {
    return sender && receiver && pipe.Valid() ? 1 : 0;
}

uint32_t CPipeClient::PeerProcessId() {
    return IsConnected() ? PipeServerProcessId(pipe.Get()) : 0;
}

void CPipeClient::ClosePipe() {
    if (!pipe.Valid())
        return;
    const auto close = [this] {
        // The reader ends (and reports the broken pipe) before the handle goes, so it never
        // reads from a reused handle value.
        if (receiver)
            receiver->StopReader();
        DisconnectNamedPipe(pipe.Get());
        pipe.Reset();
    };
    if (sender)
        sender->WhileIdle(close);
    else
        close();
}

void CPipeClient::EndConnection() {
    // An observer may connect again from inside; that connection ends the same way.
    do {
        ClosePipe();
        if (receiver)
            receiver->DeliverQueued();
    } while (pipe.Valid());
}

void CPipeClient::Uninit() {
    const auto release = [this] {
        if (sender)
            sender->Close();
        if (receiver) {
            receiver->ClearEventHandler();
            receiver->StopReader();
        }
        pipe.Reset();
        if (receiver)
            receiver->Close();
    };
    if (sender)
        sender->WhileIdle(release);
    else
        release();
}

void CPipeClient::OnPipeData(int32_t length, const uint8_t* data) {
    if (eventHandler)
        eventHandler->OnReceive(length, data);
}

void CPipeClient::OnPipeBroken() {
    // A frame cut on another thread ended the reader: the channel ends here, on the owner's thread.
    if (sender && sender->Cut())
        ClosePipe();
    if (eventHandler)
        eventHandler->OnDisconnected();
}
