/*
 * Serves scripted writes to a reader, at most one message per read, with next_ and offset_ marking
 * the position.
 */
#include "ScriptedSource.h"
#include "FuzzCheck.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>

MessageSource::ReadResult ScriptedSource::ReadExactly(uint8_t* buffer, uint32_t count) {
    Require(count > 0, "a read of no bytes");
    // The pipe may fill all of count, so all of it must be the caller's.
    Require(__asan_region_is_poisoned(buffer, count) == nullptr, "read buffer smaller than asked");
    if (next_ == writes_.size())
        return last_ = ReadResult::kFailed;
    const PipeScript::Bytes& message = writes_[next_];
    const size_t left = message.size() - offset_;
    const size_t taken = std::min<size_t>(left, count);
    // An empty message's data() may be null, which memcpy must not be given.
    if (taken > 0)
        std::memcpy(buffer, message.data() + offset_, taken);
    // With 10 bytes left and count 4, offset_ grows by 4 and next_ stays, so the message is not
    // yet taken.
    if (left > count) {
        offset_ += count;
        return last_ = ReadResult::kFailed;
    }
    ++next_;
    offset_ = 0;
    return last_ = left == count ? ReadResult::kComplete : ReadResult::kShortAtOnce;
}
