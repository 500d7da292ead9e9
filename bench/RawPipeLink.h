#pragma once
#include "IBenchLink.h"
#include "RawPipe.h"

#include "transport/CEncryptBase.h"
#include "win32/OverlappedCall.h"
#include "win32/UniqueEvent.h"

#include <string>
#include <vector>
#include <windows.h>

// The channel's irreducible part: an overlapped message-mode pipe carrying the same frames (a
// 12-byte head, then the body, as two writes) with no threads and no windows. Without a cipher
// the body is the message itself; with one, each message is encrypted before its writes and
// decrypted after its reads, on the same thread, as the channel's sender and reader do it.
class RawPipeLink : public IBenchLink {
  public:
    explicit RawPipeLink(CEncryptBase* cipher = nullptr) : cipher_(cipher) {}
    RawPipeLink(const RawPipeLink&) = delete;
    RawPipeLink& operator=(const RawPipeLink&) = delete;

    // Server end, made as the library makes its pipe: duplex, message mode, one instance,
    // 4096-byte buffers; with the given access, if any.
    bool Listen(const std::string& path, SECURITY_ATTRIBUTES* security = nullptr);
    // stop may be null.
    bool WaitClient(uint32_t timeoutMs, HANDLE stop = nullptr);
    // Client end, opened as the library opens it.
    bool Open(const std::string& path);

    bool Send(const uint8_t* data, int32_t len) override;
    bool ReceiveOne(const Sink& sink, uint32_t timeoutMs) override;
    // For a reader of another thread, with an overlapped call of its own.
    HANDLE Handle() const { return pipe_.Handle(); }

  private:
    bool Transfer(bool write, void* bytes, DWORD count, uint32_t timeoutMs);
    bool MakeEvent();
    // A buffer of kMaxBodyLen bytes, made on first use: a link that only connects takes none.
    static uint8_t* Room(std::vector<uint8_t>& buffer);

    RawPipe pipe_;
    UniqueEvent event_;
    OverlappedCall call_;
    CEncryptBase* cipher_;
    std::vector<uint8_t> body_;
    std::vector<uint8_t> sealed_; // cipher text of the message being sent
    std::vector<uint8_t> plain_;  // the message decrypted from body_
};
