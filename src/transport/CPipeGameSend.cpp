#include "CPipeGameSend.h"
#include "KeyBlock.h"
#include "PipeMsgHead.h"

#include <memory>
#include <new>

CPipeGameSend::~CPipeGameSend() { Close(); }

void CPipeGameSend::Init(HANDLE* pipeHandle, CEncryptBase* cipher) {
    if (pipeHandle)
        pipeHandle_ = pipeHandle;
    CloseWriteEvent(); // a reconnect binds again; the earlier event must not leak
    overlapped_ = OVERLAPPED{};
    writeEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    overlapped_.hEvent = writeEvent_;
    cipher_ = cipher;
}

void CPipeGameSend::Close() {
    CloseWriteEvent();
    pipeHandle_ = nullptr;
    cipher_ = nullptr;
    overlapped_ = OVERLAPPED{};
}

void CPipeGameSend::CloseWriteEvent() {
    if (writeEvent_) {
        CloseHandle(writeEvent_);
        writeEvent_ = nullptr;
    }
}

int32_t CPipeGameSend::Send(int32_t len, const uint8_t* data) {
    if (!cipher_ || !pipeHandle_ || !writeEvent_)
        return 0;
    // A longer message would be announced but never read: the peer's reader stops at its head.
    if (!data || len < 0 || len > kMaxMessageLen)
        return 0;

    const int32_t encLen = cipher_->GetEncryptLen(len);
    std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[encLen]);
    if (!body)
        return 0;
    int32_t outLen = encLen;
    {
        const KeyBlock key;
        cipher_->Encrypt(data, len, key.Data(), body.get(), &outLen);
    }
    const PipeMsgHead head{outLen, 0, 0};
    if (!Write(&head, sizeof head))
        return 0;
    return Write(body.get(), DWORD(outLen)) ? 1 : 0;
}

bool CPipeGameSend::Write(const void* bytes, DWORD count) {
    const HANDLE pipe = *pipeHandle_;
    DWORD done = 0;
    if (WriteFile(pipe, bytes, count, &done, &overlapped_))
        return done == count;
    if (GetLastError() != ERROR_IO_PENDING)
        return false;
    if (WaitForSingleObject(writeEvent_, kWriteTimeoutMs) != WAIT_OBJECT_0) {
        // The buffer and the overlapped block stay in use until the write has really ended.
        CancelIoEx(pipe, &overlapped_);
        return GetOverlappedResult(pipe, &overlapped_, &done, TRUE) && done == count;
    }
    return GetOverlappedResult(pipe, &overlapped_, &done, FALSE) && done == count;
}
