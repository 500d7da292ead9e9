/*
 * Carries messages over one overlapped pipe as a head with the body's length, then the body, each
 * moved by a Transfer that waits for its end. Listen or Open makes the event and the pipe, and a
 * server calls WaitClient before its first transfer. With a cipher, Send encrypts into sealed_ and
 * ReceiveOne decrypts from body_ into plain_. All calls on a link share call_ and its one event,
 * so only one may be under way at a time.
 */
#include "RawPipeLink.h"

#include "transport/KeyBlock.h"
#include "transport/PipeMsgHead.h"

namespace {
constexpr uint32_t kWriteTimeoutMs = 10000;
} // namespace

bool RawPipeLink::MakeEvent() {
    event_ = UniqueEvent::Manual();
    call_.BindEvent(event_.Get());
    return event_.Valid();
}

// Grows the buffer once to the limit, so later messages allocate nothing and pointers into it stay
// valid.
uint8_t* RawPipeLink::Room(std::vector<uint8_t>& buffer) {
    if (buffer.size() < kMaxBodyLen)
        buffer.resize(kMaxBodyLen);
    return buffer.data();
}

bool RawPipeLink::Listen(const std::string& path, SECURITY_ATTRIBUTES* security) {
    if (!MakeEvent())
        return false;
    pipe_ = RawPipe::CreateServer(path, security);
    return pipe_.Valid();
}

bool RawPipeLink::WaitClient(uint32_t timeoutMs, HANDLE stop) {
    const OverlappedCall::Outcome outcome = call_.Connect(pipe_.Handle(), timeoutMs, stop);
    return outcome == OverlappedCall::Outcome::kAtOnce ||
           outcome == OverlappedCall::Outcome::kCompleted;
}

bool RawPipeLink::Open(const std::string& path) {
    if (!MakeEvent())
        return false;
    pipe_ = RawPipe::Open(path, FILE_FLAG_OVERLAPPED, RawPipe::ReadMode::kBytes);
    return pipe_.Valid();
}

// Success needs the whole count: a 12-byte head of which 8 bytes came is a failure.
bool RawPipeLink::Transfer(bool write, void* bytes, DWORD count, uint32_t timeoutMs) {
    const OverlappedCall::Outcome outcome =
        write ? call_.Write(pipe_.Handle(), bytes, count, timeoutMs)
              : call_.Read(pipe_.Handle(), bytes, count, timeoutMs);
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
        // Checked before Encrypt writes, as the buffer holds kMaxBodyLen bytes.
        if (bodyLen <= 0 || uint32_t(bodyLen) > kMaxBodyLen)
            return false;
        const KeyBlock key;
        uint8_t* sealed = Room(sealed_);
        cipher_->Encrypt(data, len, key.Data(), sealed, &bodyLen);
        body = sealed;
    }
    // Built after Encrypt, which gets bodyLen by address. If the body's write then fails, the peer
    // has a head without its body and the two ends no longer agree on where a frame starts.
    PipeMsgHead head{bodyLen, 0, 0};
    return Transfer(true, &head, sizeof head, kWriteTimeoutMs) &&
           Transfer(true, const_cast<uint8_t*>(body), DWORD(bodyLen), kWriteTimeoutMs);
}

bool RawPipeLink::ReceiveOne(const Sink& sink, uint32_t timeoutMs) {
    PipeMsgHead head{};
    if (!Transfer(false, &head, sizeof head, timeoutMs))
        return false;
    // A negative length turns into a large one here, -1 into 4294967295, and is judged before
    // anything is read into body_.
    const uint32_t len = uint32_t(head.bodyLen);
    // The bound applies to head and body separately, so one call can last almost twice timeoutMs.
    if (!IsBodyLenAccepted(len) || !Transfer(false, Room(body_), len, timeoutMs))
        return false;
    if (!cipher_) {
        sink(body_.data(), int32_t(len));
        return true;
    }
    const KeyBlock key;
    // Goes in as the room in plain_ and is taken as the message's length afterwards.
    int32_t plainLen = int32_t(kMaxBodyLen);
    if (!cipher_->Decrypt(body_.data(), int32_t(len), key.Data(), Room(plain_), &plainLen))
        return false;
    // The sink sees the link's own buffer, which the next receive overwrites.
    sink(plain_.data(), plainLen);
    return true;
}
