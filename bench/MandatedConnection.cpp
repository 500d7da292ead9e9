/*
 * Builds one connection between two pipe ends in this process and brings its outcome back through
 * a window message. Listen starts a thread that waits for the client and compares the greeting,
 * Connect opens the client end and sends that greeting, and Complete pumps messages until the
 * thread's post has set outcome_. The calls must come in that order and on one thread, because a
 * posted message is dispatched on the thread that made the window. The server's reader starts only
 * after the connection thread has posted, so the two do not read the pipe at the same time.
 */
#include "MandatedConnection.h"

#include "transport/ChannelSettings.h"
#include "win32/OverlappedCall.h"
#include "win32/ProcessUser.h"

#include <cstring>

namespace {

constexpr UINT kOutcome = WM_APP + 3;
constexpr DWORD kPipeUserAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE;
constexpr uint32_t kGreetingReadTimeoutMs = 5000;
// As long as a frame's head, so the pending read is like the one a reader has between frames.
constexpr DWORD kReadLen = 12;

} // namespace

// Both ends keep the same cipher pointer, and the numbered windows share the caller's counter, so
// both must outlive their use here.
MandatedConnection::MandatedConnection(CEncryptBase* cipher, int32_t* windowCounter)
    : windowCounter_(windowCounter), server_(cipher), client_(cipher) {}

// The descriptor only points to the access list, and attributes_ to the descriptor. All three are
// members so that they stay valid after this call, when the pipe is made.
bool MandatedConnection::MakeAccessList() {
    descriptor_.reset(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    acl_ = ProcessUser::OfCurrentProcess().OnlyAccessList(kPipeUserAccess);
    if (!descriptor_ || !acl_ ||
        !InitializeSecurityDescriptor(descriptor_.get(), SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(descriptor_.get(), TRUE, static_cast<PACL>(acl_.get()), FALSE))
        return false;
    attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, descriptor_.get(), FALSE};
    return true;
}

bool MandatedConnection::Listen(const std::string& path, uint32_t timeoutMs) {
    // Filled before the thread starts, as the thread reads it through the pointer given to Start.
    // The window likewise exists before the thread that posts to it.
    connect_ = ConnectParams{this, timeoutMs, nullptr};
    return MakeAccessList() && server_.Listen(path, &attributes_) &&
           serverWindow_.CreateNumbered("VexlorBenchServer%d", windowCounter_, &OutcomeProc, this,
                                        HiddenWindow::Earlier::kKeep) &&
           connectThread_.Start(&ConnectProc, &connect_, &connect_.stop);
}

bool MandatedConnection::Connect(const std::string& path) {
    // The reader waits on the receiver's event and Send on the link's own, so a read and a write
    // can be under way on the same pipe.
    return client_.Open(path) && StartReceiver(clientReceiver_, client_.Handle()) &&
           client_.Send(kHandshakeGreeting, int32_t(kHandshakeGreetingLen));
}

bool MandatedConnection::Complete(uint32_t timeoutMs) {
    return PumpUntilOutcome(timeoutMs) && greeted_ &&
           StartReceiver(serverReceiver_, server_.Handle());
}

// Posts on every path, also after a timeout or a wrong greeting, so the pumping thread learns of a
// failure without waiting for its own deadline.
DWORD WINAPI MandatedConnection::ConnectProc(void* param) {
    const ConnectParams& p = *static_cast<ConnectParams*>(param);
    MandatedConnection& c = *p.connection;
    bool greeted = false;
    if (c.server_.WaitClient(p.timeoutMs, p.stop))
        c.server_.ReceiveOne(
            [&](const uint8_t* data, int32_t len) {
                greeted = len == int32_t(kHandshakeGreetingLen) &&
                          std::memcmp(data, kHandshakeGreeting, kHandshakeGreetingLen) == 0;
            },
            kGreetingReadTimeoutMs);
    // Must be stored before the post: Complete reads greeted_ only once the message has come
    // through.
    c.greeted_ = greeted;
    PostMessageA(c.serverWindow_.Get(), kOutcome, 0, 0);
    return 0;
}

bool MandatedConnection::StartReceiver(Receiver& receiver, HANDLE pipe) {
    receiver.event = UniqueEvent::Manual();
    // The thread takes its pipe and event from params, so they are set before Start, and the
    // receiver must stay in place while the thread runs.
    receiver.params = ReaderParams{pipe, receiver.event.Get(), nullptr};
    return receiver.event.Valid() &&
           receiver.window.CreateNumbered("VexlorBenchReceive%d", windowCounter_, &DefWindowProcA,
                                          nullptr, HiddenWindow::Earlier::kUnregister) &&
           receiver.reader.Start(&ReaderProc, &receiver.params, &receiver.params.stop);
}

// A read that waits until the teardown stops it, as a reader waits for the next frame.
DWORD WINAPI MandatedConnection::ReaderProc(void* param) {
    const ReaderParams& p = *static_cast<ReaderParams*>(param);
    uint8_t head[kReadLen];
    OverlappedCall read(p.event);
    read.Read(p.pipe, head, kReadLen, INFINITE, p.stop);
    return 0;
}

LRESULT CALLBACK MandatedConnection::OutcomeProc(HWND hwnd, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    // Runs inside DispatchMessageA on the pumping thread, so outcome_ is written and read by one
    // thread and needs no lock.
    if (message == kOutcome)
        if (auto* connection = static_cast<MandatedConnection*>(HiddenWindow::OwnerOf(hwnd)))
            connection->outcome_ = true;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool MandatedConnection::PumpUntilOutcome(uint32_t timeoutMs) {
    // A fixed deadline keeps unrelated messages from stretching the wait: with a bound of 5000 ms
    // and 1200 ms gone, the next wait lasts at most 3800 ms.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    MSG msg;
    while (!outcome_) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline || MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(deadline - now),
                                                         QS_ALLINPUT) == WAIT_TIMEOUT)
            return false;
        // The queue is emptied before the next wait, because MsgWaitForMultipleObjects does not
        // wake for messages that an earlier peek has already seen and left there.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    return true;
}
