#ifndef DV_TEST_PRIVATECUPS_H
#define DV_TEST_PRIVATECUPS_H

// A private CUPS scheduler (tests/peers/cupsd.py) for the settings program's
// tests. Header only: it needs DV_PEERS of the test program.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PeerProcess.h"
#include "TempDir.h"

namespace dvtest {

// Runs a program without a shell; its exit status (-1 when it did not run).
// output receives its standard output and error.
inline int RunProgram(std::vector<std::string> args, std::string* output = nullptr)
{
    int pipefd[2];
    if (args.empty() || pipe2(pipefd, O_CLOEXEC) != 0)
        return -1;
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return -1;
    }
    if (child == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        dup2(pipefd[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The scheduler lives in a fresh folder: ServerRoot() holds its configuration
// and queue PPDs, Socket() is its domain socket, Address() its loopback
// address, Work() a folder for the test's own files. Needs root. options:
// further options of cupsd.py (--filter, --shapes, --pdf-filters).
class PrivateCups {
public:
    explicit PrivateCups(const std::vector<std::string>& options = {}) : m_dir("dvcups.")
    {
        if (geteuid() != 0 || m_dir.Path().empty())
            return;
        std::vector<std::string> args = {"python3", std::string(DV_PEERS) + "/cupsd.py", "--dir", m_dir.Path(),
                                         "--lifetime", "600"};
        args.insert(args.end(), options.begin(), options.end());
        m_port = StartPeer(args, m_pid);
    }
    ~PrivateCups()
    {
        StopPeer(m_pid);
    }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool Ok() const { return m_port > 0; }
    std::string Dir() const { return m_dir.Path(); }
    std::string ServerRoot() const { return m_dir.Path() + "/etc"; }
    std::string Socket() const { return m_dir.Path() + "/run/cups.sock"; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Work() const { return m_dir.Path() + "/work"; }

    // Adds an enabled queue with this PPD and device URI; the URI's printer is
    // never reached by these tests.
    bool AddQueue(const std::string& name, const std::string& ppd,
                  const std::string& uri = "socket://127.0.0.1:9/?snmp=false&contimeout=1")
    {
        std::string out;
        const int rc = RunProgram({"lpadmin", "-h", Address(), "-p", name, "-v", uri, "-P", ppd, "-E"}, &out);
        if (rc != 0) {
            ADD_FAILURE() << "lpadmin -p " << name << ": " << out;
            return false;
        }
        m_queues.insert(name);
        return true;
    }

    // Adds a queue without a PPD, which takes a PDF as it is, and stops it:
    // its jobs stay pending and nothing is sent anywhere.
    bool AddStoppedQueue(const std::string& name)
    {
        std::string out;
        int rc = RunProgram({"lpadmin", "-h", Address(), "-p", name, "-v",
                             "socket://127.0.0.1:9/?snmp=false&contimeout=1", "-E"},
                            &out);
        if (rc == 0) {
            m_queues.insert(name);
            rc = RunProgram({"cupsdisable", "-h", Address(), name}, &out);
        }
        if (rc != 0)
            ADD_FAILURE() << "stopped queue " << name << ": " << out;
        return rc == 0;
    }

    bool RemoveQueue(const std::string& name)
    {
        m_queues.erase(name);
        return RunProgram({"lpadmin", "-h", Address(), "-x", name}) == 0;
    }

    void RemoveAllQueues()
    {
        const std::set<std::string> queues = m_queues;
        for (const std::string& q : queues)
            RemoveQueue(q);
    }

    // Submits a raw job held for later: it stays active and nothing prints.
    bool HoldJob(const std::string& queue)
    {
        std::string out;
        const int rc = RunProgram(
            {"lp", "-h", Address(), "-d", queue, "-H", "hold", "-o", "raw", ServerRoot() + "/cupsd.conf"}, &out);
        if (rc != 0)
            ADD_FAILURE() << "lp -H hold: " << out;
        return rc == 0;
    }

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    std::set<std::string> m_queues;
};

// Tests of CUPS clients against one private scheduler per test program.
// libcups reads CUPS_SERVERROOT and TMPDIR once per thread, at its first
// call: the scheduler starts, and both are set, before any test talks to
// CUPS. ServerRoot is the scheduler's, so a client on its domain socket gets
// links to the scheduler's PPDs; TMPDIR is a folder of its own, so whatever
// CUPS leaves there can be seen. Skipped when not root.
class PrivateCupsTest : public testing::Test {
protected:
    static PrivateCups& Cups()
    {
        static std::unique_ptr<PrivateCups> cups;
        if (!cups) {
            cups.reset(new PrivateCups);
            if (cups->Ok()) {
                const std::string tmp = cups->Dir() + "/clienttmp";
                mkdir(tmp.c_str(), 0700);
                setenv("CUPS_SERVERROOT", cups->ServerRoot().c_str(), 1);
                setenv("TMPDIR", tmp.c_str(), 1);
            }
        }
        return *cups;
    }

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "a private CUPS scheduler needs root";
        ASSERT_TRUE(Cups().Ok()) << "the private scheduler did not start";
        UseAddress();
    }
    void TearDown() override
    {
        if (geteuid() == 0 && Cups().Ok())
            Cups().RemoveAllQueues();
    }

    // Talk to the scheduler by its address (CUPS downloads copies of PPDs)
    // or by its domain socket (CUPS links to its own files).
    void UseAddress() { cupsSetServer(Cups().Address().c_str()); }
    void UseSocket() { cupsSetServer(Cups().Socket().c_str()); }

    // What lies in the client's TMPDIR.
    std::vector<std::string> ClientTmpFiles() const
    {
        std::vector<std::string> names;
        const std::string dir = Cups().Dir() + "/clienttmp";
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::string SchedulerPPD(const std::string& queue) const { return Cups().ServerRoot() + "/ppd/" + queue + ".ppd"; }
};

} // namespace dvtest

#endif
