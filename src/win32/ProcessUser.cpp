#include "win32/ProcessUser.h"
#include "win32/UniqueHandle.h"

ProcessUser ProcessUser::OfCurrentProcess() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return ProcessUser();
    const UniqueHandle owned(token);
    return OfToken(token);
}

ProcessUser ProcessUser::OfProcess(DWORD pid) {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    HANDLE token = nullptr;
    if (!process.Valid() || !OpenProcessToken(process.Get(), TOKEN_QUERY, &token))
        return ProcessUser();
    const UniqueHandle owned(token);
    return OfToken(token);
}

ProcessUser ProcessUser::OfToken(HANDLE token) {
    ProcessUser user;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return user;
    user.tokenUser_.reset(LocalAlloc(LPTR, size));
    if (user.tokenUser_ &&
        !GetTokenInformation(token, TokenUser, user.tokenUser_.get(), size, &size))
        user.tokenUser_.reset();
    return user;
}

PSID ProcessUser::Sid() const {
    return tokenUser_ ? static_cast<TOKEN_USER*>(tokenUser_.get())->User.Sid : nullptr;
}

bool ProcessUser::SameAs(const ProcessUser& other) const {
    return Sid() && other.Sid() && EqualSid(Sid(), other.Sid());
}
