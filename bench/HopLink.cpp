/*
 * Carries messages from a pipe to the thread that made the link, through a reader thread and a
 * hidden window. The reader turns each frame into a heap record and posts it; the window procedure
 * delivers the record on the host thread and frees it. Sends bypass all this and go straight to
 * the pipe. Any failure in the reader ends it, and a last message marks the link broken.
 */
#include "HopLink.h"

#include "transport/KeyBlock.h"
#include "transport/PipeMsgHead.h"
#include "win32/OverlappedCall.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr UINT kHopData = WM_APP + 1;   // lParam: a record, the length then the message
constexpr UINT kHopBroken = WM_APP + 2; // the reader has ended
constexpr char kClassName[] = "VexlorBenchHop";
constexpr size_t kLengthBytes = sizeof(int32_t);

} // namespace

// The window belongs to the constructing thread, so that thread must run the message loop. A
// failed window or event shows up later, when StartReader returns false.
HopLink::HopLink(CEncryptBase* cipher)
    : cipher_(cipher), pipe_(cipher), readEvent_(UniqueEvent::Manual()) {
    window_.Create(kClassName, &HopWndProc, this, HiddenWindow::Earlier::kKeep);
}

// The order matters: once the reader has ended nothing more is posted, and the queue must be
// emptied while the window still exists.
HopLink::~HopLink() {
    reader_.Join();
    DropQueued();
    window_.Destroy();
}

bool HopLink::Listen(const std::string& path) {
    return pipe_.Listen(path);
}

bool HopLink::WaitClient(uint32_t timeoutMs) {
    return pipe_.WaitClient(timeoutMs) && StartReader();
}

bool HopLink::Open(const std::string& path) {
    return pipe_.Open(path) && StartReader();
}

bool HopLink::Send(const uint8_t* data, int32_t len) {
    return pipe_.Send(data, len);
}

// Refuses a second reader, which would share the event and split the frames with the first.
bool HopLink::StartReader() {
    if (!window_.Exists() || !readEvent_.Valid() || reader_.Running())
        return false;
    return reader_.Start(&ReaderProc, &params_, &params_.stop);
}

DWORD WINAPI HopLink::ReaderProc(void* param) {
    const ReaderParams* params = static_cast<ReaderParams*>(param);
    params->link->ReadFrames(params->stop);
    return 0;
}

// Reader thread: one heap record per message, posted as it is; the host thread frees it.
void HopLink::ReadFrames(HANDLE stop) {
    OverlappedCall call(readEvent_.Get());
    const HANDLE pipe = pipe_.Handle();
    // A short transfer counts as failure, so a partial header or body is not passed on.
    const auto read = [&](void* bytes, DWORD count) {
        return OverlappedCall::Finished(call.Read(pipe, bytes, count, INFINITE, stop)) &&
               call.Transferred() == count;
    };
    for (;;) {
        PipeMsgHead head{};
        if (!read(&head, sizeof head))
            break;
        const uint32_t len = uint32_t(head.bodyLen);
        // Checked before the length sizes the allocation. A negative bodyLen has become a very
        // large unsigned value by here.
        if (!IsBodyLenAccepted(len))
            break;
        std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[kLengthBytes + len + 1]);
        uint8_t* const body = record ? record.get() + kLengthBytes : nullptr;
        // An empty body is not read at all; its record still goes out with length 0.
        if (!record || (len > 0 && !read(body, len)))
            break;
        // Without a cipher this is the final length. Otherwise Decrypt works in place and replaces
        // it with the plain length.
        int32_t plainLen = int32_t(len);
        if (cipher_) {
            const KeyBlock key;
            if (!cipher_->Decrypt(body, int32_t(len), key.Data(), body, &plainLen))
                break;
        }
        std::memcpy(record.get(), &plainLen, kLengthBytes);
        if (!PostMessageA(window_.Get(), kHopData, reinterpret_cast<WPARAM>(this),
                          reinterpret_cast<LPARAM>(record.get())))
            break;
        // A successful post hands the record to the window procedure; on the failure path above
        // the unique_ptr still frees it.
        record.release();
    }
    // Posted on every way out of the loop, behind the records already queued, so those are
    // delivered first.
    PostMessageA(window_.Get(), kHopBroken, reinterpret_cast<WPARAM>(this), 0);
}

LRESULT CALLBACK HopLink::HopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Meaningful only for the two hop messages; other messages carry something else in wParam.
    HopLink* link = reinterpret_cast<HopLink*>(wParam);
    if (message == kHopData) {
        std::unique_ptr<uint8_t[]> record(reinterpret_cast<uint8_t*>(lParam));
        int32_t len = 0;
        std::memcpy(&len, record.get(), kLengthBytes);
        link->Deliver(len, record.get() + kLengthBytes);
        return 0;
    }
    if (message == kHopBroken) {
        link->MarkBroken();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Records still queued when the link goes are freed here; nobody else would.
void HopLink::DropQueued() {
    // Both kinds are removed because both carry a pointer to this link, but only data messages own
    // a record.
    window_.DropQueued(kHopData, kHopBroken, [](const MSG& msg) {
        if (msg.message == kHopData)
            delete[] reinterpret_cast<uint8_t*>(msg.lParam);
    });
}
