#pragma once
#include "transport/CSymmetryCrypt.h"
#include "transport/KeyBlock.h"
#include "transport/PipeMsgHead.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

// What a peer writes to the pipe, made from fuzz input: one entry per pipe write. Pieces are
// frames of messages that the input supplies (encrypted under the channel's key block), greetings,
// frames around the body-length bound, heads announcing any length, cut bodies, bodies under
// another key and raw bytes. Random bytes alone would almost never form a frame that decrypts.
class PipeScript {
  public:
    using Bytes = std::vector<uint8_t>;

    struct Frame {
        PipeMsgHead head;
        Bytes message;
    };

    // At most maxPieces pieces. The cipher's draws should come from the input too (InputDraws),
    // so a finding replays.
    PipeScript(FuzzedDataProvider& input, CSymmetryCrypt& cipher, size_t maxPieces);

    const std::vector<Bytes>& Writes() const { return writes_; }
    // The well-formed frames that open the stream, before any other piece: a reader has to
    // deliver exactly these first, in order.
    const std::vector<Frame>& LeadingFrames() const { return leading_; }

  private:
    // Head and body of message under key; the body cut to bodyCut bytes when that is shorter.
    void AddFrame(FuzzedDataProvider& input, const Bytes& message, const uint8_t* key,
                  size_t bodyCut);
    void AddWrite(Bytes bytes);

    CSymmetryCrypt& cipher_;
    const KeyBlock key_;
    std::vector<Bytes> writes_;
    std::vector<Frame> leading_;
    bool damaged_ = false;   // a piece other than a well-formed frame has been written
    bool nearBound_ = false; // one frame of 64 KiB per script keeps the runs fast
};
