#include "PipeMessageSource.h"

PipeMessageSource::PipeMessageSource(HANDLE pipe, HANDLE event, HANDLE stop, DWORD timeoutMs)
    : pipe_(pipe), stop_(stop), timeoutMs_(timeoutMs) {
    overlapped_.hEvent = event;
}

MessageSource::ReadResult PipeMessageSource::ReadExactly(uint8_t* buffer, uint32_t count) {
    DWORD done = 0;
    if (ReadFile(pipe_, buffer, count, &done, &overlapped_))
        return done == count ? ReadResult::kComplete : ReadResult::kShortAtOnce;
    if (GetLastError() != ERROR_IO_PENDING)
        return ReadResult::kFailed;
    const HANDLE waits[2] = {overlapped_.hEvent, stop_};
    const DWORD waited = WaitForMultipleObjects(stop_ ? 2 : 1, waits, FALSE, timeoutMs_);
    if (waited != WAIT_OBJECT_0) {
        CancelIoEx(pipe_, &overlapped_);
        GetOverlappedResult(pipe_, &overlapped_, &done, TRUE);
        return ReadResult::kFailed;
    }
    if (!GetOverlappedResult(pipe_, &overlapped_, &done, FALSE))
        return ReadResult::kFailed;
    return done == count ? ReadResult::kComplete : ReadResult::kFailed;
}
