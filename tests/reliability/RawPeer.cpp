/*
 * Drives one end of a pipe with overlapped calls that are waited for on the spot. Open makes the
 * client end, Listen followed by Accept the server end, and both leave the handle in pipe_.
 * Accept, Write and Read each reset the shared overlapped_, start their operation and hand it to
 * Complete, so one object can have only one operation in flight. WriteFrame and ReadFrame build on
 * these and treat head and encrypted body as two separate pipe messages.
 */
#include "RawPeer.h"
#include "CSymmetryCrypt.h"
#include "KeyBlock.h"
#include "PipeMsgHead.h"

namespace {

constexpr DWORD kPipeBufferSize = 4096;

} // namespace

// Manual-reset, as overlapped I/O expects: the signal stays set after a wait, and the next
// operation clears it when it starts.
RawPeer::RawPeer() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

RawPeer::~RawPeer() {
    Close();
    if (event_) {
        CloseHandle(event_);
        event_ = nullptr;
    }
}

// Can be called repeatedly: the handle is reset to INVALID_HANDLE_VALUE, so the destructor doesn't
// close it twice.
void RawPeer::Close() {
    if (pipe_ != INVALID_HANDLE_VALUE) {
        CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }
}

bool RawPeer::Open(const char* path, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        pipe_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
        if (pipe_ != INVALID_HANDLE_VALUE)
            break;
        lastError_ = GetLastError();
        const ULONGLONG now = GetTickCount64();
        // Only a busy pipe is worth another try. Stopping at the deadline also keeps the wait
        // below from being 0, which WaitNamedPipe takes as the server's default timeout.
        if (lastError_ != ERROR_PIPE_BUSY || now >= deadline)
            return false;
        // Success only means an instance became free; another client may take it first, so the
        // loop opens again with the time that is left.
        if (!WaitNamedPipeA(path, DWORD(deadline - now))) {
            lastError_ = GetLastError();
            if (lastError_ != ERROR_PIPE_BUSY)
                return false;
        }
    }
    // A client handle starts in byte mode. Message mode makes a read stop at a message's end and
    // report ERROR_MORE_DATA when the buffer is too small.
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe_, &mode, nullptr, nullptr);
    return true;
}

bool RawPeer::Listen(const char* path) {
    // The first-instance flag makes creation fail when the name already exists, instead of joining
    // another server's pipe.
    pipe_ = CreateNamedPipeA(path,
                             PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                             PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT |
                                 PIPE_REJECT_REMOTE_CLIENTS,
                             1, kPipeBufferSize, kPipeBufferSize, 0, nullptr);
    lastError_ = pipe_ == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return pipe_ != INVALID_HANDLE_VALUE;
}

bool RawPeer::Accept(DWORD timeoutMs) {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    if (ConnectNamedPipe(pipe_, &overlapped_))
        return true;
    lastError_ = GetLastError();
    // The client connected between Listen and this call, which counts as success and leaves
    // nothing to wait for.
    if (lastError_ == ERROR_PIPE_CONNECTED)
        return true;
    DWORD unused = 0;
    return lastError_ == ERROR_IO_PENDING && Complete(FALSE, &unused, timeoutMs);
}

// Waits for the operation on overlapped_ that the caller has just started; on a timeout it
// cancels it and waits for the end, so the buffer is free when this returns.
bool RawPeer::Complete(BOOL started, DWORD* done, DWORD timeoutMs) {
    if (!started) {
        if (WaitForSingleObject(event_, timeoutMs) != WAIT_OBJECT_0) {
            CancelIoEx(pipe_, &overlapped_);
            GetOverlappedResult(pipe_, &overlapped_, done, TRUE);
            lastError_ = WAIT_TIMEOUT;
            return false;
        }
    }
    if (!GetOverlappedResult(pipe_, &overlapped_, done, FALSE)) {
        lastError_ = GetLastError();
        return false;
    }
    return true;
}

bool RawPeer::Write(const void* bytes, DWORD count, DWORD timeoutMs) {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    DWORD done = 0;
    const BOOL now = WriteFile(pipe_, bytes, count, &done, &overlapped_);
    if (!now && GetLastError() != ERROR_IO_PENDING) {
        lastError_ = GetLastError();
        return false;
    }
    return Complete(now, &done, timeoutMs) && done == count;
}

// The length isn't checked, so a head can announce a body that never follows; 0xFFFFFFFF goes out
// as -1.
bool RawPeer::WriteHead(uint32_t bodyLen, DWORD timeoutMs) {
    const PipeMsgHead head{int32_t(bodyLen), 0, 0};
    return Write(&head, sizeof head, timeoutMs);
}

std::vector<uint8_t> RawPeer::EncryptBody(const uint8_t* msg, size_t len) {
    CSymmetryCrypt cipher;
    std::vector<uint8_t> body(cipher.GetEncryptLen(int32_t(len)));
    int32_t outLen = int32_t(body.size());
    const uint8_t none = 0;
    const KeyBlock key;
    // An empty message may come with a null pointer, so the cipher is given the address of a real
    // byte with length 0.
    cipher.Encrypt(len ? msg : &none, int32_t(len), key.Data(), body.data(), &outLen);
    return body;
}

bool RawPeer::WriteFrame(const uint8_t* msg, size_t len, DWORD timeoutMs) {
    const std::vector<uint8_t> body = EncryptBody(msg, len);
    return WriteHead(uint32_t(body.size()), timeoutMs) &&
           Write(body.data(), DWORD(body.size()), timeoutMs);
}

RawPeer::ReadResult RawPeer::Read(void* buf, DWORD count, DWORD* got, DWORD timeoutMs) {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    *got = 0;
    const BOOL now = ReadFile(pipe_, buf, count, got, &overlapped_);
    if (!now && GetLastError() != ERROR_IO_PENDING) {
        lastError_ = GetLastError();
        // The message was longer than count: the pipe still works, but the frame is wrong.
        return lastError_ == ERROR_MORE_DATA ? kBadFrame : kBroken;
    }
    if (Complete(now, got, timeoutMs))
        return kFrame;
    if (lastError_ == WAIT_TIMEOUT)
        return kTimeout;
    return lastError_ == ERROR_MORE_DATA ? kBadFrame : kBroken;
}

// Each of the two reads gets the full timeoutMs, so a frame may take up to twice that. *msg is
// meaningful only when kFrame is returned.
RawPeer::ReadResult RawPeer::ReadFrame(std::vector<uint8_t>* msg, DWORD timeoutMs) {
    PipeMsgHead head{};
    DWORD got = 0;
    ReadResult r = Read(&head, sizeof head, &got, timeoutMs);
    if (r != kFrame)
        return r;
    // Checked before the body is allocated, so a bad length never sizes the buffer; a negative one
    // is tested as a large unsigned number.
    if (got != sizeof head || !IsBodyLenAccepted(uint32_t(head.bodyLen)))
        return kBadFrame;
    std::vector<uint8_t> body(head.bodyLen);
    r = Read(body.data(), DWORD(body.size()), &got, timeoutMs);
    if (r != kFrame)
        return r;
    if (got != body.size())
        return kBadFrame;
    CSymmetryCrypt cipher;
    msg->assign(body.size(), 0);
    int32_t outLen = int32_t(msg->size());
    const KeyBlock key;
    if (!cipher.Decrypt(body.data(), int32_t(body.size()), key.Data(), msg->data(), &outLen))
        return kBadFrame;
    // The buffer was sized for the cipher text; this cuts it to the length Decrypt reported.
    msg->resize(outLen);
    return kFrame;
}

bool RawPeer::Alive() {
    DWORD avail = 0;
    return pipe_ != INVALID_HANDLE_VALUE && PeekNamedPipe(pipe_, nullptr, 0, nullptr, &avail, nullptr);
}
