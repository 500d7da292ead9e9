#include "win32/ProcessUser.h"
#include "win32/UniqueHandle.h"

const ProcessUser& ProcessUser::OfCurrentProcess() {
    static const ProcessUser own = ReadCurrentProcess();
    return own;
}

ProcessUser ProcessUser::ReadCurrentProcess() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return ProcessUser();
    const UniqueHandle owned(token);
    return OfToken(token);
}

bool ProcessUser::RunsAsCurrentUser(DWORD pid) {
    // One per thread, so threads never share it.
    struct Known {
        DWORD pid;
        ULONGLONG started;
    };
    thread_local Known known{0, 0};
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process.Valid())
        return false;
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool timed = GetProcessTimes(process.Get(), &created, &exited, &kernel, &user) != 0;
    const ULONGLONG started = ULONGLONG(created.dwHighDateTime) << 32 | created.dwLowDateTime;
    if (timed && known.pid == pid && known.started == started)
        return true;
    HANDLE token = nullptr;
    if (!OpenProcessToken(process.Get(), TOKEN_QUERY, &token))
        return false;
    const UniqueHandle owned(token);
    const bool same = OfToken(token).SameAs(OfCurrentProcess());
    if (same && timed)
        known = Known{pid, started};
    return same;
}

ProcessUser ProcessUser::OfToken(HANDLE token) {
    // Room for any account in one call; the size is asked for only if that was not enough.
    DWORD size = sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ProcessUser user;
        user.tokenUser_.reset(LocalAlloc(LPTR, size));
        if (!user.tokenUser_)
            break;
        if (GetTokenInformation(token, TokenUser, user.tokenUser_.get(), size, &size))
            return user;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
    }
    return ProcessUser();
}

PSID ProcessUser::Sid() const {
    return tokenUser_ ? static_cast<TOKEN_USER*>(tokenUser_.get())->User.Sid : nullptr;
}

bool ProcessUser::SameAs(const ProcessUser& other) const {
    return Sid() && other.Sid() && EqualSid(Sid(), other.Sid());
}

LocalMemory ProcessUser::OnlyAccessList(DWORD access) const {
    if (!Sid())
        return nullptr;
    const DWORD size =
        sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(Sid());
    LocalMemory acl(LocalAlloc(LPTR, size));
    if (!acl || !InitializeAcl(static_cast<PACL>(acl.get()), size, ACL_REVISION) ||
        !AddAccessAllowedAce(static_cast<PACL>(acl.get()), ACL_REVISION, access, Sid()))
        return nullptr;
    return acl;
}
