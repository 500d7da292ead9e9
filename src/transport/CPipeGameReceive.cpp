#include "transport/CPipeGameReceive.h"
#include "transport/FrameReader.h"
#include "transport/PipeDelivery.h"
#include "transport/PipeMessageSource.h"
#include "win32/DebugText.h"
#include "win32/WindowPost.h"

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
    DeliveryQueue* deliveries;
    const EndSignal* endReads;
    HANDLE stop;
};

// The timer that carries an end the reader could not post.
constexpr UINT_PTR kBrokenTimerId = 1;

// Posts to the owner's window, waiting while its queue is full. False when the window is gone,
// or when the reader is stopped before there is room.
bool PostWhenRoom(const ReceiveThreadParams& p, UINT message, LPARAM lParam) {
    return WindowPost::WhenRoom(p.window, message, reinterpret_cast<WPARAM>(p.receiver), lParam,
                                p.stop);
}

// The end of the stream is never lost: it is marked before it is posted, and one the reader
// could not post before it was stopped is delivered by the owner once the reader has ended
// (StopReader).
void PostBroken(const ReceiveThreadParams& p, const char* text) {
    if (IsWindow(p.window)) {
        p.deliveries->MarkEnd();
        PostWhenRoom(p, WM_PIPE_BROKEN, 0);
    }
    DebugText(text);
}

} // namespace

// The end signal's event belongs to the receiver: no connection makes one.
CPipeGameReceive::CPipeGameReceive() {
    endReads_.Prepare();
}

CPipeGameReceive::~CPipeGameReceive() {
    Close();
}

bool CPipeGameReceive::Start(HANDLE* pipeHandle, CEncryptBase* cipher) {
    if (!pipeHandle || *pipeHandle == INVALID_HANDLE_VALUE) {
        startFailure_ = StartFailure::kNoReader;
        return false;
    }
    if (pipeHandle_)
        Close(); // still started: release the earlier binding first
    pipeHandle_ = pipeHandle;
    cipher_ = cipher;
    event_ = UniqueEvent::Manual();
    budget_.Open();
    // Cleared for this reader; its event is made here only if the constructor could not.
    const bool endReadsMade = endReads_.Prepare();
    ReceiveThreadParams* params = nullptr;
    const bool windowMade =
        window_.CreateNumbered("VexlorProcPipeGameReceive%d", &g_nReceiveWndCount, &ReceiveWndProc,
                               this, HiddenWindow::Earlier::kUnregister);
    // Without the end event no reader could be told to end: as if it could not start.
    if (windowMade && endReadsMade)
        params = new (std::nothrow)
            ReceiveThreadParams{event_.Get(), *pipeHandle_, window_.Get(), this,   cipher_,
                                &budget_,     &deliveries_, &endReads_,    nullptr};
    if (params && reader_.Start(&ReceiveThreadProc, params, &params->stop)) {
        startFailure_ = StartFailure::kNone;
        return true;
    }
    delete params;
    Close();
    startFailure_ = windowMade ? StartFailure::kNoReader : StartFailure::kNoWindow;
    return false;
}

DWORD WINAPI CPipeGameReceive::ReceiveThreadProc(void* param) {
    if (!param)
        return 0;
    std::unique_ptr<ReceiveThreadParams> taken(static_cast<ReceiveThreadParams*>(param));
    const ReceiveThreadParams p = *taken;
    taken.reset();

    PipeMessageSource source(p.pipe, p.event, p.endReads->Event(), INFINITE);
    FrameReader reader(source);
    for (;;) {
        // Reads that complete at once never wait: a peer that keeps sending must not keep the
        // reader from an end it was asked for. The flag is read without a system call.
        if (p.endReads->IsSet()) {
            PostBroken(p, kHeadText);
            return 0;
        }
        switch (reader.ReadFrame()) {
        case FrameReader::Result::kFrame:
            break;
        case FrameReader::Result::kShortHead:
            PostBroken(p, kBreakText);
            return 0;
        case FrameReader::Result::kHeadFailed:
        case FrameReader::Result::kOversize: // nothing more will be read: the owner must know
            PostBroken(p, kHeadText);
            return 0;
        case FrameReader::Result::kBodyFailed:
            PostBroken(p, kDataText);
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
            PostBroken(p, kHeadText); // stopped while the owner was busy
            return 0;
        }
        // Queued before it is posted: the window procedure takes only what is queued.
        const uint8_t* queued = record.get();
        if (!p.deliveries->Push(std::move(record))) {
            p.budget->Give(units);
            PostBroken(p, kDataText); // no memory to hand the message over
            return 0;
        }
        if (!PostWhenRoom(p, WM_PIPE_DATA, reinterpret_cast<LPARAM>(queued))) {
            p.deliveries->Withdraw(queued);
            p.budget->Give(units);
            PostBroken(p, kDataText); // stopped, or the window went, while the queue was full
            return 0;
        }
    }
}

LRESULT CALLBACK CPipeGameReceive::ReceiveWndProc(HWND hwnd, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    // Anyone can post here with any parameters: the receiver is the window's own, and only what
    // its reader queued is delivered. wParam names nobody that is trusted.
    CPipeGameReceive* receiver = static_cast<CPipeGameReceive*>(HiddenWindow::OwnerOf(hwnd));
    if (!receiver)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_TIMER && wParam == kBrokenTimerId) {
        // Only a timer that StopReader set, and only once every queued message has been taken.
        if (receiver->brokenTimer_ && !receiver->deliveries_.EndMarked()) {
            KillTimer(hwnd, kBrokenTimerId);
            receiver->brokenTimer_ = false;
        } else if (receiver->brokenTimer_ && receiver->deliveries_.TakeEnd()) {
            KillTimer(hwnd, kBrokenTimerId);
            receiver->brokenTimer_ = false;
            receiver->FireBroken();
        }
        return 0;
    }
    if (message == WM_PIPE_DATA) {
        if (!lParam)
            return 1;
        const std::unique_ptr<uint8_t[]> record =
            receiver->deliveries_.TakeIf(reinterpret_cast<const void*>(lParam));
        if (!record)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        // Given back first: the handler may close the receiver.
        receiver->budget_.Give(QueueUnits(PipeDeliveryLength(record.get())));
        receiver->FireData(PipeDeliveryLength(record.get()), PipeDeliveryData(record.get()));
    } else if (message == WM_PIPE_BROKEN) {
        if (receiver->deliveries_.TakeEnd())
            receiver->FireBroken();
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void CPipeGameReceive::StopReader() {
    endReads_.Set();
    reader_.Join();
    // A timer message comes only once no posted message waits in the queue: an end that was not
    // taken yet (its post still queued, or never made) arrives after every message that the
    // reader posted before it.
    if (deliveries_.EndMarked() && window_.Exists() && !brokenTimer_)
        brokenTimer_ = SetTimer(window_.Get(), kBrokenTimerId, 0, nullptr) != 0;
}

void CPipeGameReceive::DeliverQueued() {
    // Through the window procedure, as the message loop would: the same checks, the same order.
    // The handler may close this receiver, or start it again, meanwhile.
    MSG msg;
    while (window_.Exists() &&
           PeekMessageA(&msg, window_.Get(), WM_PIPE_DATA, WM_PIPE_BROKEN, PM_REMOVE))
        DispatchMessageA(&msg);
    if (brokenTimer_ && window_.Exists()) {
        KillTimer(window_.Get(), kBrokenTimerId);
        brokenTimer_ = false;
        if (deliveries_.TakeEnd())
            FireBroken();
    }
}

void CPipeGameReceive::DropQueuedDeliveries() {
    window_.DropQueued(WM_PIPE_DATA, WM_PIPE_BROKEN, [](const MSG&) {});
    deliveries_.Clear();
}

void CPipeGameReceive::Close() {
    StopReader();
    DropQueuedDeliveries();
    window_.Destroy();
    brokenTimer_ = false; // went with the window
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
