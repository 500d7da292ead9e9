#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// One end of a channel pipe, driven byte by byte: it writes exactly what it is told, so it can
// speak the frame format or break it. Blocking calls with bounded waits; no window, no thread.
class RawPeer {
public:
    enum ReadResult { kFrame, kBroken, kTimeout, kBadFrame };

    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Client end: opens the pipe, waiting up to timeoutMs for a free instance. False with the
    // system's error code in LastError() (ERROR_PIPE_BUSY or ERROR_SEM_TIMEOUT when held).
    bool Open(const char* path, DWORD timeoutMs);
    // Server end: creates a single-instance message pipe, then waits for its client.
    bool Listen(const char* path);
    bool Accept(DWORD timeoutMs);

    // One pipe write of exactly these bytes; false when it fails or stays pending past timeoutMs.
    bool Write(const void* bytes, DWORD count, DWORD timeoutMs);
    bool WriteHead(uint32_t bodyLen, DWORD timeoutMs);
    // The message as the channel frames it: the head, then the cipher text, as two writes.
    bool WriteFrame(const uint8_t* msg, size_t len, DWORD timeoutMs);
    static std::vector<uint8_t> EncryptBody(const uint8_t* msg, size_t len);

    // Reads the next frame and decrypts it into *msg.
    ReadResult ReadFrame(std::vector<uint8_t>* msg, DWORD timeoutMs);
    // True while the other end is still there; reads nothing.
    bool Alive();
    void Close();
    DWORD LastError() const { return lastError_; }

private:
    // One pipe read into buf; *got is what arrived. kBadFrame when the message was longer.
    ReadResult Read(void* buf, DWORD count, DWORD* got, DWORD timeoutMs);
    bool Complete(BOOL started, DWORD* done, DWORD timeoutMs);

    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE event_ = nullptr;
    OVERLAPPED overlapped_{};
    DWORD lastError_ = 0;
};
