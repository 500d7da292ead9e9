/*
 * Turns the outcome of an overlapped read into the three results a frame reader tells apart. One
 * call object serves every read, so reads must follow one another.
 */
#include "transport/PipeMessageSource.h"

PipeMessageSource::PipeMessageSource(HANDLE pipe, HANDLE event, HANDLE stop, DWORD timeoutMs)
    : pipe_(pipe), stop_(stop), timeoutMs_(timeoutMs), read_(event) {}

MessageSource::ReadResult PipeMessageSource::ReadExactly(uint8_t* buffer, uint32_t count) {
    switch (read_.Read(pipe_, buffer, count, timeoutMs_, stop_)) {
    case OverlappedCall::Outcome::kAtOnce:
        // Of 12 bytes asked for, 8 arriving at once give kShortAtOnce; the same 8 after a wait
        // give kFailed.
        return read_.Transferred() == count ? ReadResult::kComplete : ReadResult::kShortAtOnce;
    case OverlappedCall::Outcome::kCompleted:
        return read_.Transferred() == count ? ReadResult::kComplete : ReadResult::kFailed;
    default: // failed, or stopped or timed out: a late completion counts as stopped
        return ReadResult::kFailed;
    }
}
