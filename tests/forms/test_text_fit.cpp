// Every text of the settings program and of the installer pane reads whole,
// with the fonts as installed. Each window and dialog is opened as the
// programs open it, filled from the printer stand-in with long values of the
// kinds a printer reports (addresses, model, encoders, sensor words, the
// progress and cleaning texts), and every text widget on screen is measured
// (TextFit.h). Each test fails with the list of the texts that are cut.
//
// DV_TEXT_FIT_FONT says which fonts the run is meant to have: "installed"
// (the forms' family "Bitstream Charter" is there) or "absent" (hidden from
// fontconfig: the platform's stand-in font shows instead).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CleaningStatusDlg.h"
#include "DiagnosticsStatusDlg.h"
#include "DvSelectPrinter.h"
#include "HalfPanelDlg.h"
#include "IpPickerPane.h"
#include "KPanelDialog.h"
#include "LPanelDlg.h"
#include "MediaInfoDlg.h"
#include "OvPanelDlg.h"
#include "PPanelDlg.h"
#include "PaneFixture.h"
#include "PropertiesWindowTest.h"
#include "SnmpAgent.h"
#include "SrDPanelDlg.h"
#include "StandInPrinter.h"
#include "TextFit.h"
#include "ToolsDlg.h"
#include "ui_DvPrinterProperties.h"

namespace {

using namespace dvtest;

::testing::Environment* const scratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

// The offscreen platform has no theme, and its default font is 12 points; on
// X the program gets the generic theme's "Sans Serif" at 9 points, which the
// widgets whose forms name no font show. Measured as there.
class DesktopDefaultFont : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    }
};
::testing::Environment* const desktopFont = ::testing::AddGlobalTestEnvironment(new DesktopDefaultFont);

const char kFamily[] = "Bitstream Charter";

std::string CutList(const TextFit& fit)
{
    std::string all;
    for (const std::string& cut : fit.Cuts())
        all += "  " + cut + "\n";
    return all;
}

// Waits (processing events) until `done` holds or `ms` pass.
bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Runs `act` once on the first modal dialog that `match` takes, from inside
// the dialog's own modal loop. `act` must close it.
class WhenModal {
public:
    WhenModal(std::function<bool(QDialog*)> match, std::function<void(QDialog*)> act)
        : m_match(std::move(match)), m_act(std::move(act))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QDialog* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d == nullptr || !d->isVisible() || qobject_cast<QMessageBox*>(d) != nullptr || !m_match(d))
                return;
            m_timer.stop();
            m_seen = true;
            QPointer<QDialog> dialog(d);
            m_act(d);
            if (dialog)
                dialog->done(QDialog::Rejected); // a step that left it open
        });
        m_timer.start();
    }
    bool Seen() const { return m_seen; }

private:
    std::function<bool(QDialog*)> m_match;
    std::function<void(QDialog*)> m_act;
    QTimer m_timer;
    bool m_seen = false;
};

template <class T>
bool Is(QDialog* d)
{
    return qobject_cast<T*>(d) != nullptr;
}

// The stand-in's answers, with the longest values of their kinds: 15-digit
// addresses, both MAC addresses, two contactless encoders, a seven-digit
// card count; sensors in their longer words; cleaning states from start to
// "reload ribbon and cards"; every device operation ends at once.
std::string LongValuesPrinter()
{
    std::vector<std::string> rules = {Rule(SKC_GET_CONFIGURATION, -1, FileAnswer("forms/configuration.xml"))};
    for (const std::vector<std::string>& more : {IdlePrinterRules(), CleaningRunRules()})
        rules.insert(rules.end(), more.begin(), more.end());
    return Script(rules);
}

TEST(TextFit, FontsAsTheRunExpects)
{
    const char* expect = std::getenv("DV_TEXT_FIT_FONT");
    if (expect == nullptr)
        GTEST_SKIP() << "DV_TEXT_FIT_FONT not set";
    const QString shown = QFontInfo(QFont(QString::fromLatin1(kFamily), 10)).family();
    if (std::string(expect) == "installed")
        EXPECT_EQ(shown.toStdString(), kFamily) << "install the package that holds it (scripts/setup)";
    else
        EXPECT_NE(shown.toStdString(), kFamily) << "the family should be hidden in this run";
}

TEST(TextFit, SelectionWindow)
{
    FakeCups cups;
    cups.ppdSource = ModelPPD("RK760");
    cups.destinations = {{"RK760-Reception-Desk", "socket://192.168.100.200:9100", "", {}},
                         {"RK460-Lobby", "usb://Halvo/RK460?serial=140793390", "", {}}};
    DvSelectPrinter window(nullptr, &cups);
    window.show();
    TextFit fit;
    fit.LookThroughPages(&window);
    EXPECT_TRUE(fit.Cuts().empty()) << "texts cut:\n" << CutList(fit);
}

class PropertiesFit : public WindowTest {
protected:
    void SetUp() override
    {
        m_cups.ppdSource = ModelPPD("RK760");
        ASSERT_TRUE(m_links.Started());
    }
    PrinterLinks m_links{LongValuesPrinter()};
    TextFit m_fit;
};

// The window's five tabs (and the pages inside them), Media Info and the six
// panel dialogs with every entry of their choices.
TEST_F(PropertiesFit, PropertiesWindowMediaInfoAndPanelDialogs)
{
    PropertiesView* window = Open("RK760-Reception-Desk");
    ASSERT_FALSE(window->m_bOffline);
    window->show();
    m_fit.LookThroughPages(window);
    window->Form().tabWidget->setCurrentIndex(0);

    {
        MessageBoxCatcher boxes;
        WhenModal media(Is<MediaInfoDlg>, [this](QDialog* d) {
            TextFit::Settle(d);
            m_fit.Look(d);
        });
        window->Form().btnMediaInfo->click();
        EXPECT_TRUE(media.Seen()) << "Media Info did not open";
    }

    std::vector<std::unique_ptr<QDialog>> panels;
    auto load = [&](auto* dialog) {
        dialog->LoadSettings(window->m_workingCardSetup);
        panels.emplace_back(dialog);
    };
    load(new OvPanelDlg(window));
    load(new LPanelDlg(window));
    load(new SrDPanelDlg(window));
    load(new PPanelDlg(window));
    load(new KPanelDialog(window));
    load(new HalfPanelDlg(window));
    for (const std::unique_ptr<QDialog>& dialog : panels) {
        MessageBoxCatcher boxes;
        dialog->show();
        m_fit.LookThroughPages(dialog.get());
        // Each choice shows its own part of the dialog.
        for (QComboBox* choice : dialog->findChildren<QComboBox*>()) {
            if (!choice->isVisible() || !choice->isEnabled())
                continue;
            const int was = choice->currentIndex();
            for (int i = 0; i < choice->count(); ++i) {
                choice->setCurrentIndex(i);
                TextFit::Settle(dialog.get());
                m_fit.Look(dialog.get());
            }
            choice->setCurrentIndex(was);
        }
        dialog->hide();
    }
    EXPECT_TRUE(m_fit.Cuts().empty()) << "texts cut:\n" << CutList(m_fit);
}

// Every Tools page, opened from its page entry; the progress dialog of every
// card route and flipper rotation from its prompt to its end; the cleaning
// dialog through every state.
TEST_F(PropertiesFit, ToolsProgressAndCleaning)
{
    PropertiesView* window = Open("RK760-Reception-Desk");
    ASSERT_FALSE(window->m_bOffline);
    window->show();
    int operations = 0;
    bool cleaned = false;
    auto progress = [&](QComboBox* choice, QPushButton* run) {
        for (int i = 0; i < choice->count(); ++i) {
            choice->setCurrentIndex(i);
            WhenModal step(Is<DiagnosticsStatusDlg>, [&](QDialog* d) {
                QPushButton* ok = d->findChild<QPushButton*>("btnOK");
                QPushButton* close = d->findChild<QPushButton*>("btnCancel");
                TextFit::Settle(d);
                m_fit.Look(d);
                if (ok->isVisible() && ok->isEnabled())
                    ok->click();
                WaitUntil([&] { return close->isEnabled(); }, 10000);
                m_fit.Look(d);
                ++operations;
                close->click();
            });
            run->click();
        }
    };
    WhenModal tools(Is<ToolsDlg>, [&](QDialog* d) {
        MessageBoxCatcher boxes(QMessageBox::Ok);
        QToolBox* sections = d->findChild<QToolBox*>("toolBox");
        for (int s = 0; s < sections->count(); ++s) {
            sections->setCurrentIndex(s);
            for (QCommandLinkButton* entry : sections->widget(s)->findChildren<QCommandLinkButton*>()) {
                entry->click();
                TextFit::Settle(d);
                m_fit.Look(d);
            }
            if (sections->widget(s)->findChildren<QCommandLinkButton*>().isEmpty()) {
                TextFit::Settle(d);
                m_fit.Look(d);
            }
        }
        m_fit.LookThroughPages(d);

        d->findChild<QCommandLinkButton*>("btnDiagnostics")->click();
        progress(d->findChild<QComboBox*>("cmboTransport"), d->findChild<QPushButton*>("btnTransportRun"));
        progress(d->findChild<QComboBox*>("cmboRotate"), d->findChild<QPushButton*>("btnRotate"));

        sections->setCurrentIndex(1);
        d->findChild<QCommandLinkButton*>("btnCleaning")->click();
        WhenModal cleaning(Is<CleaningStatusDlg>, [&](QDialog* c) {
            QLabel* title = c->findChild<QLabel*>("lblTitle");
            QPushButton* close = c->findChild<QPushButton*>("btnCancel");
            // Measured at every state it passes through.
            cleaned = WaitUntil(
                [&] {
                    m_fit.Look(c);
                    return title->text() == "Cleaning completed" && close->isEnabled();
                },
                20000);
            m_fit.Look(c);
            close->click();
        });
        d->findChild<QPushButton*>("btnStartClean")->click();
        EXPECT_TRUE(cleaning.Seen()) << "the cleaning dialog did not open";
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    window->Form().btnTools->click();
    EXPECT_TRUE(tools.Seen()) << "the Tools dialog did not open";
    EXPECT_GT(operations, 10) << "the progress dialogs did not open";
    EXPECT_TRUE(cleaned) << "the cleaning did not complete";
    EXPECT_TRUE(m_fit.Cuts().empty()) << "texts cut:\n" << CutList(m_fit);
}

// The installer pane, fresh and with a discovered printer of the longest
// address form.
class PaneFit : public PaneFixture {};

TEST_F(PaneFit, InstallerPane)
{
    SnmpAgent agent({{"127.200.200.254", 1, std::string("MFG:Halvo;CMD:SKC;MDL:RK760;CLS:PRINTER;DES:x;SERN:1;")}});
    DiscoverySettings settings(agent, "127.0.0.1");
    IpPickerPane pane(&host);
    pane.awakeFromNib();
    pane.widget()->show();
    pane.didEnterPane(InstallerDirectionForward);
    TextFit fit;
    TextFit::Settle(pane.widget());
    fit.Look(pane.widget());
    QSignalSpy done(&pane, &IpPickerPane::discoveryFinished);
    pane.widget()->findChild<QRadioButton*>("radioNetworkPrinter")->click();
    ASSERT_TRUE(done.wait(15000));
    TextFit::Settle(pane.widget());
    fit.Look(pane.widget());
    QComboBox* found = pane.widget()->findChild<QComboBox*>("PrinterIP");
    EXPECT_GE(found->count(), 1) << "no printer found";
    EXPECT_TRUE(fit.Cuts().empty()) << "texts cut:\n" << CutList(fit);
}

} // namespace
