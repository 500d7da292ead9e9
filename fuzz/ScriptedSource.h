#pragma once
#include "transport/MessageSource.h"
#include "PipeScript.h"

#include <cstddef>
#include <cstdint>

// Serves a PipeScript's writes the way a message-mode pipe does once they are all in it: a read
// of a whole message completes; a shorter message finishes the read at once with fewer bytes; a
// longer one fills the buffer and fails (more data), leaving the rest for the next read; with no
// message left the peer is gone and the read fails.
class ScriptedSource final : public MessageSource {
  public:
    explicit ScriptedSource(const PipeScript& script) : writes_(script.Writes()) {}

    ReadResult ReadExactly(uint8_t* buffer, uint32_t count) override;

    // Whole messages taken so far; a message a read has only started on does not count.
    size_t MessagesTaken() const { return next_; }
    ReadResult LastResult() const { return last_; }

  private:
    const std::vector<PipeScript::Bytes>& writes_;
    size_t next_ = 0;   // the message the next read starts on
    size_t offset_ = 0; // bytes of it already read
    ReadResult last_ = ReadResult::kFailed;
};
