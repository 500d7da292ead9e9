#include "transport/CPipeGameSend.h"
#include "transport/ChannelSettings.h"
#include "transport/KeyBlock.h"
#include "transport/PipeMsgHead.h"

#include <memory>
#include <new>

// The write event belongs to the sender, like the halt: no connection makes one.
CPipeGameSend::CPipeGameSend() : writeEvent_(UniqueEvent::Manual()), halt_(UniqueEvent::Manual()) {
    overlapped_.BindEvent(writeEvent_.Get());
}

CPipeGameSend::~CPipeGameSend() {
    Close();
}

void CPipeGameSend::Init(HANDLE* pipeHandle, CEncryptBase* cipher) {
    if (pipeHandle)
        pipeHandle_ = pipeHandle;
    // Made with the sender and kept for every binding; made here only if that failed. Each write
    // resets it as it begins.
    if (!writeEvent_.Valid()) {
        writeEvent_ = UniqueEvent::Manual();
        overlapped_.BindEvent(writeEvent_.Get());
    }
    cipher_ = cipher;
    cut_ = false;
    cutSignal_ = nullptr;
}

void CPipeGameSend::Close() {
    pipeHandle_ = nullptr;
    cipher_ = nullptr;
    cut_ = false;
    cutSignal_ = nullptr;
}

void CPipeGameSend::SignalCutTo(EndSignal* signal) {
    cutSignal_ = signal;
}

int32_t CPipeGameSend::Fail(Failure failure) {
    failure_.store(failure);
    return 0;
}

int32_t CPipeGameSend::Send(int32_t len, const uint8_t* data) {
    const SlimLock::Exclusive hold(lock_);
    if (!cipher_ || !pipeHandle_ || *pipeHandle_ == INVALID_HANDLE_VALUE || !writeEvent_.Valid() ||
        cut_)
        return Fail(Failure::kNotBound);
    // A longer message would be announced but never read: the peer's reader stops at its head.
    if (!data || len < 0 || len > kMaxMessageLen)
        return Fail(Failure::kTooLong);

    const int32_t encLen = cipher_->GetEncryptLen(len);
    // Exactly the cipher text's length, and this send's own: freed on every way out.
    const std::unique_ptr<uint8_t[]> owned(new (std::nothrow) uint8_t[encLen]);
    uint8_t* const body = owned.get();
    if (!body)
        return Fail(Failure::kNoMemory);
    int32_t outLen = encLen;
    {
        const KeyBlock key;
        cipher_->Encrypt(data, len, key.Data(), body, &outLen);
    }
    const PipeMsgHead head{outLen, 0, 0};
    // A head that went nowhere leaves the stream as it was; any part of one does not.
    if (!Write(&head, sizeof head)) {
        if (overlapped_.Transferred() > 0)
            MarkCut();
        return 0;
    }
    if (!Write(body, DWORD(outLen))) {
        MarkCut();
        return 0;
    }
    return 1;
}

bool CPipeGameSend::Write(const void* bytes, DWORD count) {
    const OverlappedCall::Outcome outcome =
        overlapped_.Write(*pipeHandle_, bytes, count, kSendBoundMs, halt_.Get());
    if (OverlappedCall::Finished(outcome) && overlapped_.Transferred() == count)
        return true;
    if (outcome == OverlappedCall::Outcome::kCancelled) {
        // Ended by the owner's WhileIdle (it closes or rebinds), or by the bound.
        Fail(halt_.Wait(0) ? Failure::kNotBound : Failure::kTimedOut);
    } else {
        const DWORD error = GetLastError();
        const bool gone = outcome == OverlappedCall::Outcome::kFailed &&
                          (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
                           error == ERROR_PIPE_NOT_CONNECTED);
        Fail(gone ? Failure::kPeerGone : Failure::kWriteFailed);
    }
    return false;
}

void CPipeGameSend::MarkCut() {
    cut_ = true;
    if (cutSignal_)
        cutSignal_->Set();
}
