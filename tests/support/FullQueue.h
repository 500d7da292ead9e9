#pragma once

// While it lives, the library's workers find the host thread's queue full, as Windows does at
// 10000 posted messages (Wine never refuses a post): the posts that Refuse counts fail with
// ERROR_NOT_ENOUGH_QUOTA, the rest go through. One at a time.
class FullQueue {
  public:
    explicit FullQueue(int refusals = 0);
    ~FullQueue();
    FullQueue(const FullQueue&) = delete;
    FullQueue& operator=(const FullQueue&) = delete;

    // The next n posts are refused.
    void Refuse(int n);
    // How many posts were refused.
    int Refused() const;
};
