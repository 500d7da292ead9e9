#pragma once
#include <windows.h>

#include <utility>

// Owns one kernel handle and closes it when the owner goes or takes another. Movable, not
// copyable. Traits::Invalid() is the value that means "none": the value the call that makes the
// handle returns on failure.
template <class Traits> class BasicUniqueHandle {
  public:
    BasicUniqueHandle() = default;
    explicit BasicUniqueHandle(HANDLE handle) : handle_(handle) {}
    ~BasicUniqueHandle() { Reset(); }
    BasicUniqueHandle(const BasicUniqueHandle&) = delete;
    BasicUniqueHandle& operator=(const BasicUniqueHandle&) = delete;
    BasicUniqueHandle(BasicUniqueHandle&& other) noexcept : handle_(other.Release()) {}
    BasicUniqueHandle& operator=(BasicUniqueHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != Traits::Invalid(); }
    // Gives the handle up without closing it.
    HANDLE Release() { return std::exchange(handle_, Traits::Invalid()); }
    // Closes the handle held, if any, and holds handle instead.
    void Reset(HANDLE handle = Traits::Invalid()) {
        const HANDLE old = std::exchange(handle_, handle);
        if (old != Traits::Invalid())
            CloseHandle(old);
    }
    // The field itself, for a part that reads the current handle through its owner's field.
    HANDLE* Address() { return &handle_; }

  private:
    HANDLE handle_ = Traits::Invalid();
};

struct NullIsInvalid {
    static HANDLE Invalid() { return nullptr; }
};
struct InvalidValueIsInvalid {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
};

// Events, threads, processes, tokens: the calls that make them return null on failure.
using UniqueHandle = BasicUniqueHandle<NullIsInvalid>;
// Pipes and files: CreateNamedPipeA and CreateFileA return INVALID_HANDLE_VALUE on failure.
using UniqueFile = BasicUniqueHandle<InvalidValueIsInvalid>;
