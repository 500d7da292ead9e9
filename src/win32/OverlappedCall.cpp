/*
 * Issues a read, write or connect and reduces its end to one outcome. Each call clears the shared
 * record, starts the operation and leaves the waiting to Await. The record and the caller's buffer
 * stay in use by the system until Await has seen the operation end, so calls must not overlap.
 */
#include "win32/OverlappedCall.h"

void OverlappedCall::Prepare() {
    const HANDLE event = record_.hEvent;
    record_ = OVERLAPPED{};
    record_.hEvent = event;
    transferred_ = 0;
}

OverlappedCall::Outcome OverlappedCall::Read(HANDLE file, void* buffer, DWORD count,
                                             DWORD timeoutMs, HANDLE stop) {
    Prepare();
    const BOOL issued = ReadFile(file, buffer, count, &transferred_, &record_);
    return Await(file, issued, timeoutMs, stop);
}

OverlappedCall::Outcome OverlappedCall::Write(HANDLE file, const void* bytes, DWORD count,
                                              DWORD timeoutMs, HANDLE stop) {
    Prepare();
    const BOOL issued = WriteFile(file, bytes, count, &transferred_, &record_);
    return Await(file, issued, timeoutMs, stop);
}

OverlappedCall::Outcome OverlappedCall::Connect(HANDLE pipe, DWORD timeoutMs, HANDLE stop) {
    Prepare();
    const BOOL issued = ConnectNamedPipe(pipe, &record_);
    // The client came before the call: nothing is pending and the event would not be signalled, so
    // waiting would be wrong.
    if (!issued && GetLastError() == ERROR_PIPE_CONNECTED)
        return Outcome::kAtOnce;
    return Await(pipe, issued, timeoutMs, stop);
}

OverlappedCall::Outcome OverlappedCall::Await(HANDLE file, BOOL issued, DWORD timeoutMs,
                                              HANDLE stop) {
    if (issued)
        return Outcome::kAtOnce;
    if (GetLastError() != ERROR_IO_PENDING)
        return Outcome::kFailed;
    // Completion stands first, so it wins when both are signalled; without a stop event only this
    // first entry is waited on.
    const HANDLE waits[2] = {record_.hEvent, stop};
    if (WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, timeoutMs) == WAIT_OBJECT_0)
        return GetOverlappedResult(file, &record_, &transferred_, FALSE) ? Outcome::kCompleted
                                                                         : Outcome::kFailed;
    CancelIoEx(file, &record_);
    // TRUE waits for the operation to end, as CancelIoEx only requests it; a success here means
    // the cancel came too late.
    return GetOverlappedResult(file, &record_, &transferred_, TRUE) ? Outcome::kLate
                                                                    : Outcome::kCancelled;
}
