/*
 * Records debug output by watching for the exception OutputDebugStringA raises. The constructor
 * adds a vectored handler and empties the list, and the destructor removes the handler. The
 * handler gets no context pointer, so the texts are in globals, guarded by g_lock because any
 * thread may raise it.
 */
#include "DebugTextCapture.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_lock;
std::vector<std::string> g_texts;

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* rec = info->ExceptionRecord;
    // OutputDebugStringA raises this with the text's length and address; its own handler
    // catches it after us.
    if (rec->ExceptionCode == DBG_PRINTEXCEPTION_C && rec->NumberParameters >= 2) {
        const char* text = reinterpret_cast<const char*>(rec->ExceptionInformation[1]);
        const size_t len = static_cast<size_t>(rec->ExceptionInformation[0]);
        std::string s(text, len);
        // The reported length includes the terminator: "hi" arrives as 3 characters and is stored
        // as 2, so Count can match it against plain text.
        while (!s.empty() && s.back() == '\0')
            s.pop_back();
        std::lock_guard<std::mutex> hold(g_lock);
        g_texts.push_back(s);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

// The 1 puts this handler at the front of the chain, ahead of handlers already registered.
DebugTextCapture::DebugTextCapture() : handler_(AddVectoredExceptionHandler(1, OnException)) {
    Clear();
}

DebugTextCapture::~DebugTextCapture() {
    RemoveVectoredExceptionHandler(handler_);
}

std::vector<std::string> DebugTextCapture::Texts() const {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_texts;
}

int DebugTextCapture::Count(const std::string& text) const {
    std::lock_guard<std::mutex> hold(g_lock);
    return static_cast<int>(std::count(g_texts.begin(), g_texts.end(), text));
}

void DebugTextCapture::Clear() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_texts.clear();
}
