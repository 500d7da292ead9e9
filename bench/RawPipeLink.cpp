#include "RawPipeLink.h"

#include <KeyBlock.h>
#include <PipeMsgHead.h>

namespace {
constexpr uint32_t kWriteTimeoutMs = 10000;
constexpr DWORD kPipeBufferSize = 4096;
} // namespace

RawPipeLink::~RawPipeLink() {
    if (pipe_ != INVALID_HANDLE_VALUE) {
        CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }
    if (event_) {
        CloseHandle(event_);
        event_ = nullptr;
    }
}

bool RawPipeLink::MakeEvent() {
    event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event_ != nullptr;
}

uint8_t* RawPipeLink::Room(std::vector<uint8_t>& buffer) {
    if (buffer.size() < kMaxBodyLen)
        buffer.resize(kMaxBodyLen);
    return buffer.data();
}

bool RawPipeLink::Listen(const std::string& path) {
    if (!MakeEvent())
        return false;
    pipe_ = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                             PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT |
                                 PIPE_REJECT_REMOTE_CLIENTS,
                             1, kPipeBufferSize, kPipeBufferSize, 0, nullptr);
    return pipe_ != INVALID_HANDLE_VALUE;
}

bool RawPipeLink::WaitClient(uint32_t timeoutMs) {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    if (ConnectNamedPipe(pipe_, &overlapped_))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED)
        return true;
    if (error != ERROR_IO_PENDING)
        return false;
    DWORD unused = 0;
    if (WaitForSingleObject(event_, timeoutMs) != WAIT_OBJECT_0) {
        CancelIoEx(pipe_, &overlapped_);
        GetOverlappedResult(pipe_, &overlapped_, &unused, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe_, &overlapped_, &unused, FALSE) != FALSE;
}

bool RawPipeLink::Open(const std::string& path) {
    if (!MakeEvent())
        return false;
    pipe_ =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    return pipe_ != INVALID_HANDLE_VALUE;
}

bool RawPipeLink::Transfer(bool write, void* bytes, DWORD count, uint32_t timeoutMs) {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    DWORD done = 0;
    const BOOL now = write ? WriteFile(pipe_, bytes, count, &done, &overlapped_)
                           : ReadFile(pipe_, bytes, count, &done, &overlapped_);
    if (now)
        return done == count;
    if (GetLastError() != ERROR_IO_PENDING)
        return false;
    if (WaitForSingleObject(event_, timeoutMs) != WAIT_OBJECT_0) {
        // The buffer stays in use until the operation has really ended.
        CancelIoEx(pipe_, &overlapped_);
        GetOverlappedResult(pipe_, &overlapped_, &done, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe_, &overlapped_, &done, FALSE) && done == count;
}

bool RawPipeLink::Send(const uint8_t* data, int32_t len) {
    const uint8_t* body = data;
    int32_t bodyLen = len;
    if (cipher_) {
        bodyLen = cipher_->GetEncryptLen(len);
        if (bodyLen <= 0 || uint32_t(bodyLen) > kMaxBodyLen)
            return false;
        const KeyBlock key;
        uint8_t* sealed = Room(sealed_);
        cipher_->Encrypt(data, len, key.Data(), sealed, &bodyLen);
        body = sealed;
    }
    PipeMsgHead head{bodyLen, 0, 0};
    return Transfer(true, &head, sizeof head, kWriteTimeoutMs) &&
           Transfer(true, const_cast<uint8_t*>(body), DWORD(bodyLen), kWriteTimeoutMs);
}

bool RawPipeLink::ReceiveOne(const Sink& sink, uint32_t timeoutMs) {
    PipeMsgHead head{};
    if (!Transfer(false, &head, sizeof head, timeoutMs))
        return false;
    const uint32_t len = uint32_t(head.bodyLen);
    if (!IsBodyLenAccepted(len) || !Transfer(false, Room(body_), len, timeoutMs))
        return false;
    if (!cipher_) {
        sink(body_.data(), int32_t(len));
        return true;
    }
    const KeyBlock key;
    int32_t plainLen = int32_t(kMaxBodyLen);
    if (!cipher_->Decrypt(body_.data(), int32_t(len), key.Data(), Room(plain_), &plainLen))
        return false;
    sink(plain_.data(), plainLen);
    return true;
}
