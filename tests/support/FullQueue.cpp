/*
 * Replaces the library's post function with one that fails a set number of posts and hands the
 * rest to PostMessageA, until the destructor puts PostMessageA back.
 */
#include "FullQueue.h"
#include "win32/WindowPost.h"

#include <atomic>

namespace {

std::atomic<int> refusals{0};
std::atomic<int> refused{0};

BOOL WINAPI PostIntoFullQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    int left = refusals.load();
    // A failed exchange reloads left, so threads posting at once never use up more refusals than
    // were set.
    while (left > 0 && !refusals.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0) {
        ++refused;
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return PostMessageA(window, message, wParam, lParam);
}

} // namespace

FullQueue::FullQueue(int n) {
    refusals = n;
    refused = 0;
    WindowPost::s_postMessage = &PostIntoFullQueue;
}

FullQueue::~FullQueue() {
    WindowPost::s_postMessage = &PostMessageA;
}

void FullQueue::Refuse(int n) {
    refusals = n;
}

int FullQueue::Refused() const {
    return refused;
}
