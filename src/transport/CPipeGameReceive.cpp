#include "transport/CPipeGameReceive.h"
#include "transport/FrameReader.h"
#include "transport/PipeDelivery.h"
#include "transport/PipeMessageSource.h"
#include "win32/DebugText.h"

#include <memory>
#include <new>

int32_t g_nReceiveWndCount = 0;

namespace {

constexpr char kBreakText[] = "Exception Break the Thread";
constexpr char kHeadText[] = "Exception log out the Thread Read the HeadData";
constexpr char kDataText[] = "Exception log out the Thread Read the Data";

// What the reader thread takes with it; it frees the block before its first read.
struct ReceiveThreadParams {
    HANDLE event;
    HANDLE pipe;
    HWND window;
    CPipeGameReceive* receiver;
    CEncryptBase* cipher;
    QueueBudget* budget;
    HANDLE stop;
};

void PostBroken(HWND window, CPipeGameReceive* receiver, const char* text) {
    if (IsWindow(window))
        PostMessageA(window, WM_PIPE_BROKEN, reinterpret_cast<WPARAM>(receiver), 0);
    DebugText(text);
}

} // namespace

CPipeGameReceive::~CPipeGameReceive() {
    Close();
}

void CPipeGameReceive::Start(HANDLE* pipeHandle, CEncryptBase* cipher) {
    if (!pipeHandle || *pipeHandle == INVALID_HANDLE_VALUE)
        return;
    if (pipeHandle_)
        Close(); // still started: release the earlier binding first
    pipeHandle_ = pipeHandle;
    cipher_ = cipher;
    event_ = UniqueEvent::Manual();
    window_.CreateNumbered("VexlorProcPipeGameReceive%d", &g_nReceiveWndCount, &ReceiveWndProc,
                           this, HiddenWindow::Earlier::kUnregister);
    if (!budget_.Open())
        return;

    ReceiveThreadParams* params = new (std::nothrow) ReceiveThreadParams{
        event_.Get(), *pipeHandle_, window_.Get(), this, cipher_, &budget_, nullptr};
    if (!params)
        return;
    if (!reader_.Start(&ReceiveThreadProc, params, &params->stop))
        delete params;
}

DWORD WINAPI CPipeGameReceive::ReceiveThreadProc(void* param) {
    if (!param)
        return 0;
    std::unique_ptr<ReceiveThreadParams> taken(static_cast<ReceiveThreadParams*>(param));
    const ReceiveThreadParams p = *taken;
    taken.reset();

    PipeMessageSource source(p.pipe, p.event, p.stop, INFINITE);
    FrameReader reader(source);
    for (;;) {
        switch (reader.ReadFrame()) {
        case FrameReader::Result::kFrame:
            break;
        case FrameReader::Result::kShortHead:
            PostBroken(p.window, p.receiver, kBreakText);
            return 0;
        case FrameReader::Result::kHeadFailed:
        case FrameReader::Result::kOversize: // nothing more will be read: the owner must know
            PostBroken(p.window, p.receiver, kHeadText);
            return 0;
        case FrameReader::Result::kBodyFailed:
            PostBroken(p.window, p.receiver, kDataText);
            DebugText(kDataText);
            return 0;
        }
        if (!IsWindow(p.window)) {
            DebugText(kDataText);
            return 0;
        }
        std::unique_ptr<uint8_t[]> record = reader.Decode(p.cipher);
        if (!record)
            continue;
        const LONG units = QueueUnits(PipeDeliveryLength(record.get()));
        if (!p.budget->Take(units, p.stop)) {
            PostBroken(p.window, p.receiver, kHeadText); // stopped while the owner was busy
            return 0;
        }
        if (PostMessageA(p.window, WM_PIPE_DATA, reinterpret_cast<WPARAM>(p.receiver),
                         reinterpret_cast<LPARAM>(record.get())))
            record.release(); // the window procedure frees it now
        else
            p.budget->Give(units);
    }
}

LRESULT CALLBACK CPipeGameReceive::ReceiveWndProc(HWND hwnd, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    CPipeGameReceive* receiver = reinterpret_cast<CPipeGameReceive*>(wParam);
    if (message == WM_PIPE_DATA) {
        if (!lParam)
            return 1;
        std::unique_ptr<uint8_t[]> record(reinterpret_cast<uint8_t*>(lParam));
        if (receiver) {
            // Given back first: the handler may close the receiver.
            receiver->budget_.Give(QueueUnits(PipeDeliveryLength(record.get())));
            receiver->FireData(PipeDeliveryLength(record.get()), PipeDeliveryData(record.get()));
        }
    } else if (message == WM_PIPE_BROKEN) {
        if (receiver)
            receiver->FireBroken();
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void CPipeGameReceive::StopReader() {
    reader_.Join();
}

void CPipeGameReceive::DropQueuedDeliveries() {
    window_.DropQueued(WM_PIPE_DATA, WM_PIPE_BROKEN, [](const MSG& msg) {
        if (msg.message == WM_PIPE_DATA)
            delete[] reinterpret_cast<uint8_t*>(msg.lParam);
    });
}

void CPipeGameReceive::Close() {
    StopReader();
    DropQueuedDeliveries();
    window_.Destroy();
    budget_.Close();
    CloseEvent();
    pipeHandle_ = nullptr;
    cipher_ = nullptr;
    eventHandler_ = nullptr;
}

HWND CPipeGameReceive::GetWindow() {
    return window_.Get();
}

int32_t CPipeGameReceive::CloseEvent() {
    event_.Close();
    return 1;
}

void CPipeGameReceive::FireData(int32_t length, const uint8_t* data) {
    if (eventHandler_)
        eventHandler_->OnPipeData(length, data);
}

void CPipeGameReceive::FireBroken() {
    if (eventHandler_)
        eventHandler_->OnPipeBroken();
}

void CPipeGameReceive::SetEventHandler(CPipeGameReceiveEventHandler* handler) {
    eventHandler_ = handler;
}

void CPipeGameReceive::ClearEventHandler() {
    eventHandler_ = nullptr;
}
