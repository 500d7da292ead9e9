/*
 * Drives one end of a pipe with overlapped transfers whose wait is bounded. WriteFrame encrypts a
 * message and sends head and body as two separate pipe messages. ReadFrame takes them in the same
 * order, checks the announced length before it allocates, and decrypts with a default KeyBlock, so
 * it reads back what WriteFrame sends without a phrase.
 */
#include "RawPipe.h"
#include "transport/CSymmetryCrypt.h"
#include "transport/ChannelSettings.h"
#include "transport/KeyBlock.h"
#include "transport/PipeMsgHead.h"
#include "win32/OverlappedCall.h"
#include "win32/UniqueEvent.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kIoTimeoutMs = 10000;
constexpr DWORD kPipeBufferSize = 4096;

// One overlapped transfer, waited for (bounded, so no test can hang on it).
bool Transfer(HANDLE handle, bool write, void* bytes, DWORD count, DWORD* done) {
    const UniqueEvent event = UniqueEvent::Manual();
    OverlappedCall call(event.Get());
    const OverlappedCall::Outcome outcome = write ? call.Write(handle, bytes, count, kIoTimeoutMs)
                                                  : call.Read(handle, bytes, count, kIoTimeoutMs);
    *done = call.Transferred();
    return OverlappedCall::Finished(outcome);
}

} // namespace

TestPipeName::TestPipeName() {
    static int serial = 0;
    char name[64];
    std::snprintf(name, sizeof name, "_t_%lu_%d", GetCurrentProcessId(), ++serial);
    shortName = name;
    path = std::string("\\\\.\\PIPE\\VEXLOR") + name;
}

RawPipe RawPipe::CreateServer(const std::string& path, SECURITY_ATTRIBUTES* security) {
    return RawPipe(UniqueFile(CreateNamedPipeA(
        path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        kPipeBufferSize, kPipeBufferSize, 0, security)));
}

RawPipe RawPipe::Open(const std::string& path, DWORD flags, ReadMode readMode) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           flags, nullptr);
    // A client handle starts in byte read mode even on a message-type pipe, so message mode has to
    // be set here.
    if (h != INVALID_HANDLE_VALUE && readMode == ReadMode::kMessage) {
        DWORD mode = PIPE_READMODE_MESSAGE;
        SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
    }
    return RawPipe(UniqueFile(h));
}

bool RawPipe::Write(const void* bytes, size_t count) {
    DWORD done = 0;
    // Transfer has one non-const pointer for both directions; a write only reads from it. A short
    // count is a failure.
    return Transfer(handle_.Get(), true, const_cast<void*>(bytes), DWORD(count), &done) &&
           done == count;
}

bool RawPipe::WriteHead(uint32_t bodyLen) {
    // WriteHead(5) sends {5, 0, 0}, 12 bytes. Nothing ties the length to a body, so a test can
    // announce one that never follows.
    const uint32_t head[3] = {bodyLen, 0, 0};
    return Write(head, sizeof head);
}

bool RawPipe::WriteFrame(const std::vector<uint8_t>& message, const char* keyPhrase) {
    CSymmetryCrypt cipher;
    const int32_t len = int32_t(message.size());
    // Encrypted data can be longer than the message, so GetEncryptLen sizes the buffer and the
    // head later announces outLen, not len.
    std::vector<uint8_t> body(size_t(cipher.GetEncryptLen(len)));
    std::vector<uint8_t> plain(message);
    plain.push_back(0); // a valid pointer for the empty message
    int32_t outLen = 0;
    if (keyPhrase) {
        // The phrase must fit in kSize bytes, as the copy has no limit of its own. Its terminator
        // is left out and the rest of the key stays zero.
        uint8_t key[KeyBlock::kSize] = {};
        std::memcpy(key, keyPhrase, std::strlen(keyPhrase));
        cipher.Encrypt(plain.data(), len, key, body.data(), &outLen);
    } else {
        const KeyBlock key;
        cipher.Encrypt(plain.data(), len, key.Data(), body.data(), &outLen);
    }
    return WriteHead(uint32_t(outLen)) && Write(body);
}

bool RawPipe::ReadFrame(std::vector<uint8_t>* message) {
    PipeMsgHead head{};
    DWORD done = 0;
    // The cast turns a bodyLen of -1 into 4294967295, so the one upper limit also stops negative
    // lengths.
    if (!Transfer(handle_.Get(), false, &head, sizeof head, &done) || done != sizeof head ||
        uint32_t(head.bodyLen) > kMaxBodyLen)
        return false;
    // The extra byte keeps data() usable when bodyLen is 0, in which case the second read is
    // skipped.
    std::vector<uint8_t> body(size_t(head.bodyLen) + 1);
    if (head.bodyLen > 0 &&
        (!Transfer(handle_.Get(), false, body.data(), DWORD(head.bodyLen), &done) ||
         done != DWORD(head.bodyLen)))
        return false;
    CSymmetryCrypt cipher;
    // From here the caller's vector is overwritten, even if decryption then fails.
    message->assign(body.size(), 0);
    // Goes in as the body length and comes back as the length to which the message is cut.
    int32_t outLen = head.bodyLen;
    const KeyBlock key;
    if (!cipher.Decrypt(body.data(), head.bodyLen, key.Data(), message->data(), &outLen))
        return false;
    message->resize(size_t(outLen));
    return true;
}

bool RawPipe::PeerGone() {
    DWORD avail = 0;
    if (PeekNamedPipe(handle_.Get(), nullptr, 0, nullptr, &avail, nullptr))
        return false;
    const DWORD error = GetLastError();
    // An invalid handle also counts as gone; other errors do not.
    return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ||
           error == ERROR_NO_DATA || error == ERROR_INVALID_HANDLE;
}

std::vector<uint8_t> PatternBytes(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    // Seed 0 gives 3, 10, 17 and so on; the sequence repeats after 256 bytes.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(seed + i * 7 + 3);
    return bytes;
}

std::vector<uint8_t> GreetingBytes() {
    return std::vector<uint8_t>(kHandshakeGreeting, kHandshakeGreeting + kHandshakeGreetingLen);
}
