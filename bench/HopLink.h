#pragma once
#include "ChannelLink.h"
#include "RawPipeLink.h"

#include "win32/HiddenWindow.h"
#include "win32/UniqueEvent.h"
#include "win32/WorkerThread.h"

#include <string>
#include <windows.h>

// The least that handing a pipe message to the host's thread costs: the raw pipe with the
// channel's two-write framing, where a reader thread of the link's own reads each frame and posts
// it to a hidden window of the thread that made the link; that thread's message loop
// (ReceiveOne, as the channel's ends run it) hands it on. Sends go out from that thread. With a
// cipher, sends encrypt and the reader decrypts each body where it was read, as the channel's
// sender and reader do.
class HopLink : public ChannelLink {
  public:
    explicit HopLink(CEncryptBase* cipher = nullptr);
    ~HopLink() override;

    // As RawPipeLink's; WaitClient and Open start the reader once the pipe is connected.
    bool Listen(const std::string& path);
    bool WaitClient(uint32_t timeoutMs);
    bool Open(const std::string& path);
    bool Send(const uint8_t* data, int32_t len) override;

  private:
    // What the reader thread works with; the link outlives the reader.
    struct ReaderParams {
        HopLink* link;
        HANDLE stop;
    };

    static DWORD WINAPI ReaderProc(void* param);
    static LRESULT CALLBACK HopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool StartReader();
    void ReadFrames(HANDLE stop);
    void DropQueued();

    CEncryptBase* cipher_;
    RawPipeLink pipe_;
    HiddenWindow window_;
    UniqueEvent readEvent_;
    ReaderParams params_{this, nullptr};
    WorkerThread reader_;
};
