// ipicker-host end to end on an X server of its own at 120 DPI (a desktop's
// 125 % text): started as its main starts it, with the SNMP stand-in
// answering as a printer at an address of 15 characters. The pane is worked
// as a person would; its texts are measured on screen, and a screenshot of
// the window with the printer chosen goes to
// <build>/e2e-screens/InstallerHost-120dpi/.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "DesktopTextSize.h"
#include "IpPickerHost.h"
#include "PeerProcess.h"
#include "SnmpAgent.h"
#include "TempDir.h"
#include "TextFit.h"

using namespace dvtest;

namespace {

// Xvfb at the given DPI on the first free display (it says which), stopped
// by its pid with the test.
class XServer {
public:
    explicit XServer(const char* dpi)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const int fd = dup(fds[1]); // without close-on-exec: the server writes the display here
            const std::string fdText = std::to_string(fd);
            execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1366x768x24", "-dpi", dpi,
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string text;
        for (int waited = 0; m_pid > 0 && text.find('\n') == std::string::npos && waited < 200; ++waited) {
            pollfd p = {fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (text.find('\n') != std::string::npos)
            m_display = ":" + text.substr(0, text.find('\n'));
    }
    ~XServer() { StopPeer(m_pid); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

QPushButton* ButtonOf(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// What the X server shows of the window, once it has painted itself.
bool Shoot(QWidget* window, const QString& path)
{
    if (!QTest::qWaitForWindowExposed(window, 5000))
        return false;
    // Round trips, not sleeps: after the second the server holds the pixels.
    window->raise();
    QGuiApplication::sync();
    window->repaint();
    QGuiApplication::sync();
    const QRect area = window->frameGeometry();
    const QPixmap picture =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return !picture.isNull() && picture.save(path, "PNG");
}

TEST(InstallerHost, ListedPrinterAt120Dpi)
{
    XServer x("120");
    if (x.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    TempDir home("dvhome.");
    ASSERT_EQ(mkdir(home.File("Documents").c_str(), 0700), 0);
    EnvOverride envHome("HOME", home.Path());
    EnvOverride envConfig("XDG_CONFIG_HOME", home.File(".config"));
    EnvOverride envCups("CUPS_SERVER", home.File("no-scheduler.sock"));
    EnvOverride display("DISPLAY", x.Display());
    EnvOverride platform("QT_QPA_PLATFORM", "xcb");
    SnmpAgent agent({{"127.200.200.254", 1, std::string("MFG:Halvo;CMD:SKC;MDL:RK760;CLS:PRINTER;DES:x;SERN:1;")}});
    DiscoverySettings settings(agent, "127.0.0.1");

    // As ipicker-host's main starts.
    FollowDesktopTextSize();
    int argc = 1;
    char name[] = "ipicker-host";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    TakeFormsFontSize();
    EXPECT_NEAR(app.devicePixelRatio(), 1.25, 0.01) << "the server's 120 DPI did not reach the program";
    IpPickerHost host(QStringLiteral(IPPICKER_PATH));
    ASSERT_FALSE(host.Failed()) << host.Error().toStdString();
    host.setObjectName("ipicker-host");
    host.show();

    QPushButton* next = ButtonOf(&host, "Next");
    ASSERT_NE(next, nullptr);
    next->click();
    QWidget* pane = host.Pane()->widget();
    pane->findChild<QRadioButton*>("radioNetworkPrinter")->click();
    QComboBox* found = pane->findChild<QComboBox*>("PrinterIP");
    QTRY_VERIFY_WITH_TIMEOUT(found->count() == 2 && next->isEnabled(), 15000);
    found->setCurrentIndex(1);
    ASSERT_EQ(found->currentText(), "Halvo RK760 @127.200.200.254");

    TextFit fit;
    TextFit::Settle(&host);
    fit.Look(&host);
    std::string cuts;
    for (const std::string& cut : fit.Cuts())
        cuts += "  " + cut + "\n";
    EXPECT_TRUE(fit.Cuts().empty()) << "texts cut:\n" << cuts;

    const QString dir = QStringLiteral(DV_E2E_SHOTS) + "/InstallerHost-120dpi";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString path = dir + "/01-printer-listed.png";
    ASSERT_TRUE(Shoot(&host, path)) << "screenshot " << path.toStdString() << " not written";
    std::cout << "Screenshot of ipicker-host:\n  " << path.toStdString() << std::endl;
}

} // namespace
