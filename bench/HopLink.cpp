#include "HopLink.h"

#include <PipeMsgHead.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr UINT kHopData = WM_APP + 1;   // lParam: a record, the length then the message
constexpr UINT kHopBroken = WM_APP + 2; // the reader has ended
constexpr char kClassName[] = "VexlorBenchHop";
constexpr size_t kLengthBytes = sizeof(int32_t);

} // namespace

HopLink::HopLink() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &HopWndProc;
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc); // fails harmlessly when an earlier link registered it
    window_ = CreateWindowExA(0, kClassName, kClassName, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    readEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

HopLink::~HopLink() {
    if (reader_) {
        SetEvent(stop_);
        WaitForSingleObject(reader_, INFINITE);
        CloseHandle(reader_);
        reader_ = nullptr;
    }
    if (window_) {
        DropQueued();
        DestroyWindow(window_);
        window_ = nullptr;
    }
    for (HANDLE* h : {&readEvent_, &stop_}) {
        if (*h) {
            CloseHandle(*h);
            *h = nullptr;
        }
    }
}

bool HopLink::Listen(const std::string& path) {
    return pipe_.Listen(path);
}

bool HopLink::WaitClient(uint32_t timeoutMs) {
    return pipe_.WaitClient(timeoutMs) && StartReader();
}

bool HopLink::Open(const std::string& path) {
    return pipe_.Open(path) && StartReader();
}

bool HopLink::Send(const uint8_t* data, int32_t len) {
    return pipe_.Send(data, len);
}

bool HopLink::StartReader() {
    if (!window_ || !readEvent_ || !stop_ || reader_)
        return false;
    reader_ = CreateThread(nullptr, 0, &ReaderProc, this, 0, nullptr);
    return reader_ != nullptr;
}

DWORD WINAPI HopLink::ReaderProc(void* param) {
    static_cast<HopLink*>(param)->ReadFrames();
    return 0;
}

// Reader thread: one heap record per message, posted as it is; the host thread frees it.
void HopLink::ReadFrames() {
    for (;;) {
        PipeMsgHead head{};
        if (!Read(&head, sizeof head))
            break;
        const uint32_t len = uint32_t(head.bodyLen);
        if (!IsBodyLenAccepted(len))
            break;
        std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[kLengthBytes + len + 1]);
        if (!record || !Read(record.get() + kLengthBytes, len))
            break;
        std::memcpy(record.get(), &len, kLengthBytes);
        if (!PostMessageA(window_, kHopData, reinterpret_cast<WPARAM>(this),
                          reinterpret_cast<LPARAM>(record.get())))
            break;
        record.release();
    }
    PostMessageA(window_, kHopBroken, reinterpret_cast<WPARAM>(this), 0);
}

bool HopLink::Read(void* bytes, DWORD count) {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = readEvent_;
    const HANDLE pipe = pipe_.Handle();
    DWORD done = 0;
    if (ReadFile(pipe, bytes, count, &done, &overlapped_))
        return done == count;
    if (GetLastError() != ERROR_IO_PENDING)
        return false;
    const HANDLE waits[2] = {readEvent_, stop_};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        // The buffer stays in use until the read has really ended.
        CancelIoEx(pipe, &overlapped_);
        GetOverlappedResult(pipe, &overlapped_, &done, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped_, &done, FALSE) && done == count;
}

LRESULT CALLBACK HopLink::HopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HopLink* link = reinterpret_cast<HopLink*>(wParam);
    if (message == kHopData) {
        std::unique_ptr<uint8_t[]> record(reinterpret_cast<uint8_t*>(lParam));
        int32_t len = 0;
        std::memcpy(&len, record.get(), kLengthBytes);
        link->Deliver(len, record.get() + kLengthBytes);
        return 0;
    }
    if (message == kHopBroken) {
        link->MarkBroken();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Records still queued when the link goes are freed here; nobody else would.
void HopLink::DropQueued() {
    MSG msg;
    while (PeekMessageA(&msg, window_, kHopData, kHopBroken, PM_REMOVE)) {
        if (msg.message == kHopData)
            delete[] reinterpret_cast<uint8_t*>(msg.lParam);
    }
}
