/*
 * Checks the user a process runs as: read for the current process, turned into an access list, and
 * compared with the user of other processes. The results are held against what Windows itself says
 * of the SID and the list. A child started from this same program supplies a second process of the
 * same user.
 */
#include "win32/ProcessUser.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessUserTest, ThisProcessesUserIsReadOnceAndKept) {
    const ProcessUser& first = ProcessUser::OfCurrentProcess();
    ASSERT_NE(first.Sid(), nullptr);
    EXPECT_TRUE(IsValidSid(first.Sid()));
    // Compares addresses, not SIDs: both calls must return the same object.
    EXPECT_EQ(&ProcessUser::OfCurrentProcess(), &first);
    EXPECT_TRUE(first.SameAs(ProcessUser::OfCurrentProcess()));
}

// One entry, for this user, with just the access asked for.
TEST(ProcessUserTest, TheAccessListGrantsThisUserAloneWhatWasAskedFor) {
    constexpr DWORD kAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE;
    const ProcessUser& me = ProcessUser::OfCurrentProcess();
    const LocalMemory list = me.OnlyAccessList(kAccess);
    ASSERT_TRUE(list);
    const PACL acl = static_cast<PACL>(list.get());
    EXPECT_TRUE(IsValidAcl(acl));
    ASSERT_EQ(acl->AceCount, 1);
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(acl, 0, &entry));
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, kAccess);
    // The entry holds its SID inline, starting at SidStart, so the address of that field is the
    // SID. EqualSid takes pointers to non-const, hence the cast.
    EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart), me.Sid()));
}

TEST(ProcessUserTest, AnEmptyUserGivesNoAccessListAndIsNobodysSame) {
    const ProcessUser nobody;
    EXPECT_EQ(nobody.Sid(), nullptr);
    EXPECT_FALSE(nobody.OnlyAccessList(GENERIC_READ));
    EXPECT_FALSE(nobody.SameAs(ProcessUser::OfCurrentProcess()));
    EXPECT_FALSE(ProcessUser::OfCurrentProcess().SameAs(nobody));
}

// Each process asked twice, from memory the second time, and another process between them: the
// memory of one never answers for another. No process, no answer.
TEST(ProcessUserTest, ProcessesOfThisUserAreRecognisedAgainAndNoneIsNot) {
    ChildProcess child;
    // The child lists its tests without running them, so it does not start a further child from
    // this test.
    ASSERT_TRUE(child.StartSelf("--gtest_list_tests"));
    const DWORD pid = child.Id();
    ASSERT_NE(pid, 0u);
    for (const DWORD asked :
         {GetCurrentProcessId(), GetCurrentProcessId(), pid, pid, GetCurrentProcessId()})
        EXPECT_TRUE(ProcessUser::RunsAsCurrentUser(asked)) << asked;
    EXPECT_FALSE(ProcessUser::RunsAsCurrentUser(0));
    EXPECT_EQ(child.Wait(10000), 0);
}

} // namespace
