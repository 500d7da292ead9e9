#pragma once
#include "transport/MessageSource.h"
#include "win32/OverlappedCall.h"

#include <windows.h>

// Reads pipe messages with overlapped I/O. A wait ends on completion, on the stop event or after
// the time-out; a read that did not complete is cancelled and has ended before the call returns,
// so the buffer and the record are free again.
class PipeMessageSource : public MessageSource {
  public:
    // event: manual-reset, for the reads; stop: may be null; timeoutMs: INFINITE for none.
    PipeMessageSource(HANDLE pipe, HANDLE event, HANDLE stop, DWORD timeoutMs);
    virtual ~PipeMessageSource() = default;

    ReadResult ReadExactly(uint8_t* buffer, uint32_t count) override;

  private:
    HANDLE pipe_;
    HANDLE stop_;
    DWORD timeoutMs_;
    OverlappedCall read_;
};
