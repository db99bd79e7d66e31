// Running a forked child as another user: the scheduler runs the filter as
// its own user, and the stripe-data writer is a program of yet another one.
// Only root can switch; tests skip where it cannot.
#ifndef SWITCHUSER_H
#define SWITCHUSER_H

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace switch_user {

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Looked up before any fork: the child only switches.
inline bool Find(const std::string& name, Account& account)
{
    struct passwd* pw = getpwnam(name.c_str());
    if (pw == nullptr)
        return false;
    account.name = name;
    account.uid = pw->pw_uid;
    account.gid = pw->pw_gid;
    return true;
}

// Why this machine cannot switch users; empty when it can.
inline std::string CannotSwitch()
{
    return geteuid() == 0 ? std::string() : std::string("switching users needs root");
}

// Skips the test where this machine cannot switch users.
#define SKIP_UNLESS_USERS_CAN_SWITCH()                                 \
    do {                                                               \
        const std::string why_ = switch_user::CannotSwitch();          \
        if (!why_.empty())                                             \
            GTEST_SKIP() << why_;                                      \
    } while (0)

// In the child: the account's user and group, no other groups. False when
// any step fails; the child must not go on then.
inline bool Become(const Account& account)
{
    return setgroups(0, nullptr) == 0 && setgid(account.gid) == 0 && setuid(account.uid) == 0 &&
           geteuid() == account.uid;
}

} // namespace switch_user

#endif
