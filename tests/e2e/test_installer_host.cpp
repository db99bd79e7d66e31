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

#include <sys/stat.h>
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
#include "Xvfb.h"

using namespace dvtest;

namespace {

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
    TempDir logs("dvxvfb.");
    e2e::Xvfb x(logs.File("xvfb.log"), "1366x768x24", "120", "");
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
