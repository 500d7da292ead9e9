#include "StdinReader.h"

#include <thread>

namespace {

void ReadLines(HANDLE input, const std::shared_ptr<LineQueue>& queue) {
    std::string line;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        for (DWORD i = 0; i < count; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            queue->Push(std::move(line));
            line.clear();
        }
    }
    if (!line.empty())
        queue->Push(std::move(line)); // a last line without its line end
    queue->End();
}

} // namespace

void StartStdinReader(std::shared_ptr<LineQueue> queue) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // The thread may outlive everything else at exit; it keeps its queue alive.
    std::thread([input, queue] { ReadLines(input, queue); }).detach();
}
