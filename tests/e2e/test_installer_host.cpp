// ipicker-host end to end on an X server of its own at 120 DPI (a desktop's
// 125 % text), under the desktop font the run's theme gives (KDE's, 11
// points, from CTest): its own entry run as its main runs it, with the SNMP stand-in
// answering as a printer at an address of 15 characters. The pane is worked
// as a person would; its texts are measured on screen, and a screenshot of
// the window with the printer chosen goes to
// <build>/e2e-screens/InstallerHost-120dpi/.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "DesktopTextSize.h"
#include "IpPickerHost.h"
#include "IpPickerHostMain.h"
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

// The driver the next QApplication runs once its event loop turns.
std::function<void()>& PendingDriver()
{
    static std::function<void()> driver;
    return driver;
}

void StartPendingDriver()
{
    if (!PendingDriver())
        return;
    QTimer::singleShot(0, [] {
        const std::function<void()> driver = std::move(PendingDriver());
        PendingDriver() = nullptr;
        driver();
    });
}

IpPickerHost* HostWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* host = qobject_cast<IpPickerHost*>(w))
            if (host->isVisible())
                return host;
    return nullptr;
}

// The desktop font size the run stands for (DV_E2E_DESKTOP_PT), 0 for none.
int DesktopPointSize()
{
    const char* pt = std::getenv("DV_E2E_DESKTOP_PT");
    return pt != nullptr ? std::atoi(pt) : 0;
}

// Works the window its main opened: the printer listed and chosen, the
// texts measured, the screenshot taken.
void ChooseTheListedPrinter()
{
    EXPECT_NEAR(qApp->devicePixelRatio(), 1.25, 0.01) << "the server's 120 DPI did not reach the program";
    // The theme's font came, or the run measures nothing of it.
    if (DesktopPointSize() > 0) {
        ASSERT_EQ(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSize(), DesktopPointSize())
            << "the desktop theme's font did not reach the program";
    }
    IpPickerHost* host = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((host = HostWindow()) != nullptr, 10000);
    host->setObjectName("ipicker-host");

    QPushButton* next = ButtonOf(host, "Next");
    ASSERT_NE(next, nullptr);
    next->click();
    QWidget* pane = host->Pane()->widget();
    pane->findChild<QRadioButton*>("radioNetworkPrinter")->click();
    QComboBox* found = pane->findChild<QComboBox*>("PrinterIP");
    QTRY_VERIFY_WITH_TIMEOUT(found->count() == 2 && next->isEnabled(), 15000);
    found->setCurrentIndex(1);
    ASSERT_EQ(found->currentText(), "Halvo RK760 @127.200.200.254");

    // The window grows with its texts, so a larger font cuts none of them:
    // the texts whose forms give no size of their own show at the forms'
    // size, not the desktop's.
    std::string desktopSized;
    for (QWidget* w : host->findChildren<QWidget*>()) {
        if (!w->isVisible() || (qobject_cast<QLabel*>(w) == nullptr && qobject_cast<QAbstractButton*>(w) == nullptr))
            continue;
        bool own = false;
        for (QWidget* up = w; up != nullptr && !own; up = up->parentWidget())
            own = up->testAttribute(Qt::WA_SetFont);
        if (!own && w->font().pointSizeF() != kFormsPointSize)
            desktopSized += "  " + w->objectName().toStdString() + " (" + w->metaObject()->className() + ") at " +
                            std::to_string(w->font().pointSizeF()) + " pt\n";
    }
    EXPECT_EQ(desktopSized, "") << "texts at the desktop's size, not the forms' " << kFormsPointSize << " pt";

    TextFit fit;
    TextFit::Settle(host);
    fit.Look(host);
    std::string cuts;
    for (const std::string& cut : fit.Cuts())
        cuts += "  " + cut + "\n";
    EXPECT_TRUE(fit.Cuts().empty()) << "texts cut:\n" << cuts;

    const QString dir = QStringLiteral(DV_E2E_SHOTS) + "/InstallerHost-120dpi";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString path = dir + "/01-printer-listed.png";
    ASSERT_TRUE(Shoot(host, path)) << "screenshot " << path.toStdString() << " not written";
    std::cout << "Screenshot of ipicker-host:\n  " << path.toStdString() << std::endl;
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
    EnvOverride envCups("CUPS_SERVER", home.File("no-scheduler.sock"));
    EnvOverride display("DISPLAY", x.Display());
    EnvOverride platform("QT_QPA_PLATFORM", "xcb");
    SnmpAgent agent({{"127.200.200.254", 1, std::string("MFG:Halvo;CMD:SKC;MDL:RK760;CLS:PRINTER;DES:x;SERN:1;")}});
    DiscoverySettings settings(agent, "127.0.0.1");

    // ipicker-host's own entry, as its main calls it, worked from its event
    // loop; the window closed ends it.
    static const bool registered = (qAddPreRoutine(StartPendingDriver), true);
    (void)registered;
    bool finished = false;
    PendingDriver() = [&finished] {
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { ADD_FAILURE() << "the run took longer than its bound"; });
        bound.start(60000);
        ChooseTheListedPrinter();
        finished = bound.isActive();
        if (IpPickerHost* host = HostWindow())
            host->close();
        QCoreApplication::exit(0);
    };
    char name[] = "ipicker-host";
    char plugin[] = IPPICKER_PATH;
    char* argv[] = {name, plugin, nullptr};
    EXPECT_EQ(IpPickerHostMain(2, argv), 0);
    EXPECT_TRUE(finished);
}

} // namespace
