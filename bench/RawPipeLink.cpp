#include "RawPipeLink.h"

#include "transport/KeyBlock.h"
#include "transport/PipeMsgHead.h"

namespace {
constexpr uint32_t kWriteTimeoutMs = 10000;
constexpr DWORD kPipeBufferSize = 4096;
} // namespace

bool RawPipeLink::MakeEvent() {
    event_ = UniqueEvent::Manual();
    call_.BindEvent(event_.Get());
    body_.resize(kMaxBodyLen);
    sealed_.resize(kMaxBodyLen);
    plain_.resize(kMaxBodyLen);
    return event_.Valid();
}

bool RawPipeLink::Listen(const std::string& path) {
    if (!MakeEvent())
        return false;
    pipe_.Reset(CreateNamedPipeA(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT |
                                     PIPE_REJECT_REMOTE_CLIENTS,
                                 1, kPipeBufferSize, kPipeBufferSize, 0, nullptr));
    return pipe_.Valid();
}

bool RawPipeLink::WaitClient(uint32_t timeoutMs) {
    const OverlappedCall::Outcome outcome = call_.Connect(pipe_.Get(), timeoutMs);
    return outcome == OverlappedCall::Outcome::kAtOnce ||
           outcome == OverlappedCall::Outcome::kCompleted;
}

bool RawPipeLink::Open(const std::string& path) {
    if (!MakeEvent())
        return false;
    pipe_.Reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr));
    return pipe_.Valid();
}

bool RawPipeLink::Transfer(bool write, void* bytes, DWORD count, uint32_t timeoutMs) {
    const OverlappedCall::Outcome outcome = write
                                                ? call_.Write(pipe_.Get(), bytes, count, timeoutMs)
                                                : call_.Read(pipe_.Get(), bytes, count, timeoutMs);
    // A call that ended only as the bound came counts as timed out.
    return (outcome == OverlappedCall::Outcome::kAtOnce ||
            outcome == OverlappedCall::Outcome::kCompleted) &&
           call_.Transferred() == count;
}

bool RawPipeLink::Send(const uint8_t* data, int32_t len) {
    const uint8_t* body = data;
    int32_t bodyLen = len;
    if (cipher_) {
        bodyLen = cipher_->GetEncryptLen(len);
        if (bodyLen <= 0 || uint32_t(bodyLen) > sealed_.size())
            return false;
        const KeyBlock key;
        cipher_->Encrypt(data, len, key.Data(), sealed_.data(), &bodyLen);
        body = sealed_.data();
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
    if (!IsBodyLenAccepted(len) || !Transfer(false, body_.data(), len, timeoutMs))
        return false;
    if (!cipher_) {
        sink(body_.data(), int32_t(len));
        return true;
    }
    const KeyBlock key;
    int32_t plainLen = int32_t(plain_.size());
    if (!cipher_->Decrypt(body_.data(), int32_t(len), key.Data(), plain_.data(), &plainLen))
        return false;
    sink(plain_.data(), plainLen);
    return true;
}
