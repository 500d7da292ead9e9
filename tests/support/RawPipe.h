#pragma once
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A channel pipe name no other test process uses: "_t_<pid>_<n>", and its full path.
struct TestPipeName {
    TestPipeName();
    std::string shortName;
    std::string path;
};

// One end of a pipe, driven without the library: the test's stand-in for a peer that writes
// whatever frames it likes. Blocking I/O.
class RawPipe {
  public:
    // The server end of a new single-instance message-mode pipe: duplex, overlapped, 4096-byte
    // buffers, local clients only, as the library makes it; with the given access, if any.
    static RawPipe CreateServer(const std::string& path, SECURITY_ATTRIBUTES* security = nullptr);
    // A client end opened on path (message read mode).
    //
    // flags: FILE_FLAG_OVERLAPPED for the overlapped I/O of Write and ReadFrame, 0 for a handle
    // that the caller reads or writes blocking. ReadMode::kBytes keeps the byte read mode that the
    // library's client keeps.
    enum class ReadMode { kMessage, kBytes };
    static RawPipe Open(const std::string& path, DWORD flags = FILE_FLAG_OVERLAPPED,
                        ReadMode readMode = ReadMode::kMessage);

    RawPipe() = default;

    bool Valid() const { return handle_.Valid(); }
    HANDLE Handle() const { return handle_.Get(); }
    // A field holding the handle, for a library object that binds to its owner's field.
    HANDLE* Field() { return handle_.Address(); }
    void Close() { handle_.Reset(); }

    // One pipe message. True when written in full.
    bool Write(const void* bytes, size_t count);
    bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
    // A frame head announcing bodyLen.
    bool WriteHead(uint32_t bodyLen);
    // The frame of message, encrypted under the channel's key (or another 20-character phrase).
    bool WriteFrame(const std::vector<uint8_t>& message, const char* keyPhrase = nullptr);
    // Reads one frame and decrypts it; false when none arrives or it does not decrypt.
    bool ReadFrame(std::vector<uint8_t>* message);
    // True once the other end has gone (a read or write fails as broken or disconnected).
    bool PeerGone();

  private:
    explicit RawPipe(UniqueFile handle) : handle_(std::move(handle)) {}
    UniqueFile handle_;
};

// Bytes of a recognisable pattern, different for each seed.
std::vector<uint8_t> PatternBytes(size_t length, uint8_t seed = 0);
// The channel's greeting, as a client sends it.
std::vector<uint8_t> GreetingBytes();
