/*
 * Turns the library's observer calls into a blocking receive. ReceiveOne sets the sink and pumps
 * messages until Deliver has used it, the link breaks or a stray message arrives.
 */
#include "ChannelLink.h"
#include "Stopwatch.h"

namespace {
constexpr UINT kTimerPeriodMs = 200;
} // namespace

ChannelLink::ChannelLink() : timer_(SetTimer(nullptr, 0, kTimerPeriodMs, nullptr)) {}

ChannelLink::~ChannelLink() {
    if (timer_) {
        KillTimer(nullptr, timer_);
        timer_ = 0;
    }
}

bool ChannelLink::PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    const Stopwatch watch;
    MSG msg;
    while (!done() && watch.Seconds() * 1000 < timeoutMs) {
        // GetMessage gives 0 for WM_QUIT and -1 for an error. It blocks while the queue is empty,
        // so a deadline may be noticed about one timer period late.
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
            return false;
        DispatchMessageA(&msg);
    }
    return done();
}

void ChannelLink::PumpPending() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

bool ChannelLink::ReceiveOne(const Sink& sink, uint32_t timeoutMs) {
    if (stray_ || broken_)
        return false;
    sink_ = &sink;
    delivered_ = false;
    const bool ok = PumpUntil([this] { return delivered_ || broken_ || stray_; }, timeoutMs);
    sink_ = nullptr;
    return ok && delivered_ && !stray_;
}

void ChannelLink::Deliver(int32_t length, const void* data) {
    if (collector_) {
        collector_(static_cast<const uint8_t*>(data), length);
        return;
    }
    // stray_ is not cleared again, so each later ReceiveOne fails too.
    if (!sink_ || delivered_) {
        stray_ = true;
        return;
    }
    (*sink_)(static_cast<const uint8_t*>(data), length);
    delivered_ = true;
}
