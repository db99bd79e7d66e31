// Every text of the settings program and of the installer pane reads whole,
// with the fonts as installed. Each window and dialog is opened as the
// programs open it, filled from the printer stand-in with long values of the
// kinds a printer reports (addresses, model, encoders, sensor words, the
// progress and cleaning texts), and every text widget on screen is measured
// (TextFit.h). Each test fails with the list of the texts that are cut.
//
// DV_TEXT_FIT_FONT says which fonts the run is meant to have: "installed"
// (the forms' family "Bitstream Charter" is there) or "absent" (hidden from
// fontconfig: the platform's stand-in font shows instead);
// DV_TEXT_FIT_DESKTOP_PT the desktop font's point size (9 unless set).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CardSetupTab.h"
#include "CleaningStatusDlg.h"
#include "DesktopTextSize.h"
#include "DiagnosticsStatusDlg.h"
#include "DvCommon.h"
#include "DvPPDStrings.h"
#include "DvSelectPrinter.h"
#include "HalfPanelDlg.h"
#include "IpPickerHost.h"
#include "IpPickerPane.h"
#include "KPanelDialog.h"
#include "LPanelDlg.h"
#include "MediaInfoDlg.h"
#include "OvPanelDlg.h"
#include "PPanelDlg.h"
#include "PaneFixture.h"
#include "PropertiesWindowTest.h"
#include "SKErrorText.h"
#include "SKStatus.h"
#include "SnmpAgent.h"
#include "SrDPanelDlg.h"
#include "StandInPrinter.h"
#include "TextFit.h"
#include "ToolsDlg.h"
#include "ui_DvPrinterProperties.h"

namespace {

using namespace dvtest;

::testing::Environment* const scratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

// The desktop's font size in points the run stands for (DV_TEXT_FIT_DESKTOP_PT):
// the generic theme's 9, KDE's 10, GNOME's 11.
int DesktopPointSize()
{
    const char* pt = std::getenv("DV_TEXT_FIT_DESKTOP_PT");
    return pt != nullptr ? std::atoi(pt) : 9;
}

// The offscreen platform has no theme, and its default font is 12 points; on
// X the program gets the theme's font ("Sans Serif" at 9 points from the
// generic theme), and then takes the forms' size for the widgets whose forms
// name none. Offscreen the desktop's font is given here as a theme would;
// the program's step follows as at its start.
class DesktopDefaultFont : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QApplication::setFont(QFont(QStringLiteral("Sans Serif"), DesktopPointSize()));
        const QFont desktop = TakeFormsFontSize();
        s_family = desktop.family();
        s_points = desktop.pointSizeF();
    }
    // The family and size the desktop gave.
    static QString s_family;
    static qreal s_points;
};
QString DesktopDefaultFont::s_family;
qreal DesktopDefaultFont::s_points = 0;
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

// A printer that takes the connection and drops it at every request: every
// value the windows show is not known.
std::string DropsEveryRead()
{
    return Script({}, "{\"close\":true}");
}

// A printer whose answers come but leave their sections out: a
// configuration without its network, encoder, card and media groups, an
// identity with only its model, empty counters, status and sensors.
std::string LeavesSectionsOut()
{
    return Script({Rule(SKC_GET_CONFIGURATION, -1, FileAnswer("forms/configuration_sections_left_out.xml")),
                   Rule(SKC_GET_CAPABILITIES, -1, TextAnswer("<capabilities></capabilities>")),
                   Rule(SKC_GET_PRINTER_ID, -1,
                        TextAnswer("<printer_id><printer_model>RK760</printer_model></printer_id>")),
                   Rule(SKC_GET_STATUS, SKC_STATUS_MEDIA, TextAnswer("<get_media_status></get_media_status>")),
                   Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, TextAnswer("<get_general_status></get_general_status>")),
                   Rule(SKC_GET_STATUS, SKC_STATUS_COUNTERS, TextAnswer("<get_count></get_count>")),
                   Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, TextAnswer("<get_sensor_status></get_sensor_status>")),
                   Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING,
                        TextAnswer("<get_cleaning_status></get_cleaning_status>"))});
}

struct PrinterState {
    const char* name;
    std::string (*script)();
};

const PrinterState kPrinterStates[] = {
    {"AnswersEverything", LongValuesPrinter},
    {"DropsEveryRead", DropsEveryRead},
    {"LeavesSectionsOut", LeavesSectionsOut},
};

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

// The run has the desktop font it stands for (on X the theme gave it), and
// the program's texts take the forms' size from it.
TEST(TextFit, DesktopFontAsTheRunSays)
{
    EXPECT_EQ(DesktopDefaultFont::s_points, DesktopPointSize()) << DesktopDefaultFont::s_family.toStdString();
    EXPECT_EQ(QApplication::font().family(), DesktopDefaultFont::s_family);
    EXPECT_EQ(QApplication::font().pointSizeF(), kFormsPointSize);
}

// At a desktop's larger text the forms scale with it: the widgets' own
// coordinates keep the text size they were measured for.
TEST(TextFit, FormsScaleWithTheDesktopTextSize)
{
    const char* dpi = std::getenv("QT_FONT_DPI");
    const double expected = dpi != nullptr ? std::atoi(dpi) / 96.0 : 1.0;
    EXPECT_DOUBLE_EQ(qApp->devicePixelRatio(), expected);
    QWidget widget;
    EXPECT_EQ(widget.logicalDpiY(), 96);
}

TEST(TextFit, SelectionWindow)
{
    FakeCups cups;
    cups.ppdSource = ModelPPD("RK760");
    // Long names that differ only at their end must still read apart.
    const std::string longName = "RK760-Reception-Desk-Building-North-Wing-Second-Floor-East-Corridor-AA";
    ASSERT_EQ(longName.size(), 70u);
    std::string otherEnd = longName;
    otherEnd.back() = 'B';
    cups.destinations = {{"RK760-Reception-Desk-Building-North-Wing", "socket://192.168.100.200:9100", "", {}},
                         {"RK460-Lobby", "usb://Halvo/RK460?serial=140793390", "", {}},
                         {longName, "socket://192.168.100.201:9100", "", {}},
                         {otherEnd, "socket://192.168.100.202:9100", "", {}}};
    DvSelectPrinter window(nullptr, &cups);
    window.show();
    TextFit fit;
    fit.LookThroughPages(&window);
    EXPECT_TRUE(fit.Cuts().empty()) << "texts cut:\n" << CutList(fit);
}

// Media Info as the window fills it: every ribbon of the program's list with
// long part numbers and counts, and the printer that did not answer.
TEST(TextFit, MediaInfoForEveryRibbon)
{
    TextFit fit;
    for (const QString& entry : PPDRibbonType) {
        const QString ribbon = entry.section(QRegularExpression("^[0-9]+ ?"), 1);
        for (const char* part : {"800300-350", "800300-3504"}) {
            MediaStatus status{};
            std::snprintf(status.ribbon.description, sizeof status.ribbon.description, "%s", ribbon.toUtf8().constData());
            std::snprintf(status.ribbon.part_number, sizeof status.ribbon.part_number, "%s", part);
            status.ribbon.initial_size = 1000;
            status.ribbon.panels_remaining = 1000;
            MediaInfoDlg dialog(nullptr);
            dialog.SetMediaInfo(&status);
            dialog.show();
            TextFit::Settle(&dialog);
            fit.Look(&dialog);
        }
    }
    MediaInfoDlg silent(nullptr);
    silent.SetNoAnswer();
    silent.show();
    TextFit::Settle(&silent);
    fit.Look(&silent);
    EXPECT_TRUE(fit.Cuts().empty()) << "texts cut:\n" << CutList(fit);
}

// The cleaning dialog through every state a printer's run can bring: all
// the steps to "reload ribbon and cards", a printer not ready, a jammed
// cleaning card, a cancelled run, reads that fail.
TEST(TextFit, CleaningDialogInEveryState)
{
    const auto cleaning = CleaningStateRule;
    const std::string jammedStatus = Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL,
                                   TextAnswer("<get_general_status><printer_state>idle</printer_state><error>4003"
                                              "</error></get_general_status>"));
    struct Run {
        const char* name;
        std::vector<std::string> rules;
        const char* until; // the title the run ends at
    } runs[] = {
        {"every step",
         {cleaning("start_cleaning", 1), cleaning("remove_ribbon", 1), cleaning("remove_cards", 1),
          cleaning("remove_ribbon_and_cards", 1), cleaning("insert_cleaning_card", 1), cleaning("cleaning", 1),
          cleaning("reload_ribbon", 1), cleaning("reload_ribbon_and_cards", 0)},
         "Cleaning completed"},
        {"not ready", {cleaning("cleaning_not_in_progress", 0)}, "Preparing to clean."},
        {"jammed", {cleaning("cleaning", 1), cleaning("cleaning_not_in_progress", 0), jammedStatus}, "Cleaning failed."},
        {"cancelled", {cleaning("cleaning_aborted", 0)}, "Cleaning cancelled"},
        // Reads that fail: the words, and "Close".
        {"no answer", {Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING, "\"close\":true")}, kDvNoAnswerText},
    };
    TextFit fit;
    for (const Run& run : runs) {
        StandIn printer(Script(run.rules));
        ASSERT_TRUE(printer.Started());
        auto link = printer.Connect();
        CleaningStatusDlg dialog(nullptr, std::move(link));
        dialog.show();
        QLabel* title = dialog.findChild<QLabel*>("lblTitle");
        QLabel* status = dialog.findChild<QLabel*>("lblStatus");
        const bool reached = WaitUntil(
            [&] {
                TextFit::Settle(&dialog);
                fit.Look(&dialog);
                return title->text() == run.until || status->text() == run.until;
            },
            20000);
        EXPECT_TRUE(reached) << run.name << ": ended at \"" << title->text().toStdString() << "\"";
        fit.Look(&dialog);
        dialog.done(QDialog::Rejected);
    }
    EXPECT_TRUE(fit.Cuts().empty()) << "texts cut:\n" << CutList(fit);
}

class PropertiesFit : public WindowTest, public testing::WithParamInterface<PrinterState> {
protected:
    void SetUp() override
    {
        m_cups.ppdSource = ModelPPD("RK760");
        ASSERT_TRUE(m_links.Started());
    }
    PrinterLinks m_links{GetParam().script()};
    TextFit m_fit;
};

// Every text the Device Info status can carry: the printer's states and
// every error and warning it may report.
QStringList PrinterStatusTexts()
{
    QStringList texts;
    for (int code = 0; code < 10000; ++code) {
        const QString text = QString::fromLatin1(Serak::PrinterErrorText(code));
        if (!texts.contains(text))
            texts << text;
    }
    // The last is the paused refresh's.
    return texts << "Diagnostic progress" << "Temp Out Of Range" << "Contactless OPS" << kDvNoAnswerText;
}

// Chooses each entry of `choice` in turn and measures `window` at each.
void EveryEntry(TextFit& fit, QWidget* window, QComboBox* choice)
{
    if (!choice->isVisible() || !choice->isEnabled())
        return;
    const int was = choice->currentIndex();
    for (int i = 0; i < choice->count(); ++i) {
        choice->setCurrentIndex(i);
        TextFit::Settle(window);
        fit.Look(window);
    }
    choice->setCurrentIndex(was);
}

// The window's five tabs (and the pages inside them), Media Info, the Card
// Setup tab with every ribbon of the program's list and every combination
// of each (the panel buttons each shows), and the six panel dialogs with
// every entry of their choices.
TEST_P(PropertiesFit, PropertiesWindowMediaInfoAndPanelDialogs)
{
    PropertiesView* window = Open("RK760-Reception-Desk");
    ASSERT_FALSE(window->m_bOffline);
    window->show();
    m_fit.LookThroughPages(window);
    Ui::DvPrinterProperties& form = window->Form();

    form.tabWidget->setCurrentIndex(0);
    const QString status = form.PrinterStatusLabel->text();
    for (const QString& text : PrinterStatusTexts()) {
        form.PrinterStatusLabel->setText(text);
        TextFit::Settle(window);
        m_fit.Look(window);
    }
    form.PrinterStatusLabel->setText(status);

    // A one-colour ribbon (what an unreported one counts as) has no Media Info.
    if (form.btnMediaInfo->isEnabled()) {
        MessageBoxCatcher boxes;
        WhenModal media(Is<MediaInfoDlg>, [this](QDialog* d) {
            TextFit::Settle(d);
            m_fit.Look(d);
        });
        // A status refresh under way answers "busy"; the next click opens it.
        WaitUntil(
            [&] {
                form.btnMediaInfo->click();
                return media.Seen();
            },
            10000);
        EXPECT_TRUE(media.Seen()) << "Media Info did not open";
    }

    form.tabWidget->setCurrentIndex(1);
    for (const QString& entry : PPDRibbonType) {
        Serak::_SKConfiguration config{};
        const QByteArray ribbon = entry.section(QRegularExpression("^[0-9]+ ?"), 1).toLatin1();
        std::snprintf(config.ribbon.description, sizeof config.ribbon.description, "%s", ribbon.constData());
        CardSetupTab::FillRibbonInfo(config);
        for (QComboBox* sides : {form.cmboPrintOnBothSide, form.cmboPrintnEncodeSameSide})
            for (int side = 0; side < sides->count(); ++side) {
                if (!sides->isEnabled())
                    continue;
                sides->setCurrentIndex(side);
                CardSetupTab::ChangeRibbonCombination();
                EveryEntry(m_fit, window, form.cmboRibbonCombination);
                sides->setCurrentIndex(0);
            }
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
        for (QComboBox* choice : dialog->findChildren<QComboBox*>())
            EveryEntry(m_fit, dialog.get(), choice);
        dialog->hide();
    }
    EXPECT_TRUE(m_fit.Cuts().empty()) << "texts cut:\n" << CutList(m_fit);
}

// Clicks the page entries of the Tools dialog until `target` shows.
bool ShowToolsPageOf(QDialog* d, QWidget* target)
{
    QToolBox* sections = d->findChild<QToolBox*>("toolBox");
    for (int s = 0; s < sections->count(); ++s) {
        sections->setCurrentIndex(s);
        for (QCommandLinkButton* entry : sections->widget(s)->findChildren<QCommandLinkButton*>()) {
            entry->click();
            if (target->isVisible())
                return true;
        }
    }
    return false;
}

// Every Tools page, opened from its page entry; with a printer that answers,
// the progress dialog of every card route, flipper rotation, ribbon advance
// and the ribbon calibration from its prompt to its end; the cleaning
// dialog through every state of a run.
TEST_P(PropertiesFit, ToolsProgressAndCleaning)
{
    const bool answers = std::string(GetParam().name) == "AnswersEverything";
    PropertiesView* window = Open("RK760-Reception-Desk");
    ASSERT_FALSE(window->m_bOffline);
    window->show();
    int operations = 0;
    bool cleaned = false;
    auto progress = [&](QComboBox* choice, QPushButton* run) {
        for (int i = 0; i < std::max(1, choice != nullptr ? choice->count() : 1); ++i) {
            if (choice != nullptr)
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
        // The sensors page while its refresh is paused.
        d->findChild<QCommandLinkButton*>("btnSensors")->click();
        d->findChild<QLabel*>("lblSensorsNote")->setText(QString::fromUtf8(kDvNoAnswerText));
        TextFit::Settle(d);
        m_fit.Look(d);
        if (!answers) {
            d->findChild<QPushButton*>("btnCancel")->click();
            return;
        }

        d->findChild<QCommandLinkButton*>("btnDiagnostics")->click();
        progress(d->findChild<QComboBox*>("cmboTransport"), d->findChild<QPushButton*>("btnTransportRun"));
        progress(d->findChild<QComboBox*>("cmboRotate"), d->findChild<QPushButton*>("btnRotate"));
        progress(d->findChild<QComboBox*>("cmboPanel"), d->findChild<QPushButton*>("btnPanelMove"));
        QPushButton* calibrate = d->findChild<QPushButton*>("btnCalibrate");
        EXPECT_TRUE(ShowToolsPageOf(d, calibrate)) << "no page shows the calibration";
        progress(nullptr, calibrate);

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
    if (answers) {
        EXPECT_GT(operations, 12) << "the progress dialogs did not open";
        EXPECT_TRUE(cleaned) << "the cleaning did not complete";
    }
    EXPECT_TRUE(m_fit.Cuts().empty()) << "texts cut:\n" << CutList(m_fit);
}

INSTANTIATE_TEST_SUITE_P(EveryPrinterState, PropertiesFit, testing::ValuesIn(kPrinterStates),
                         [](const testing::TestParamInfo<PrinterState>& p) { return std::string(p.param.name); });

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

// The pane in ipicker-host, as the installer shows it: the intro, the pane
// fresh, while discovery runs ("Enter IP Address Manually" beside the
// progress bar), with each model discovery can list at an address of 15
// characters chosen in turn, and the last step.
TEST_F(PaneFit, PaneInTheHost)
{
    std::vector<Agent> printers;
    for (const char* model : {"RK410", "RK460", "RK710", "RK760"})
        printers.push_back({"127.200.200." + std::to_string(251 + printers.size()), 1,
                            std::string("MFG:Halvo;CMD:SKC;MDL:") + model + ";CLS:PRINTER;DES:x;SERN:1;"});
    SnmpAgent agent(printers);
    DiscoverySettings settings(agent, "127.0.0.1");
    IpPickerHost host(QStringLiteral(IPPICKER_PATH));
    ASSERT_FALSE(host.Failed()) << host.Error().toStdString();
    host.setObjectName("ipicker-host");
    host.show();
    TextFit fit;
    auto look = [&] {
        TextFit::Settle(&host);
        fit.Look(&host);
    };
    look();
    QPushButton* next = nullptr;
    for (QPushButton* b : host.findChildren<QPushButton*>())
        if (b->text() == "Next")
            next = b;
    ASSERT_NE(next, nullptr);
    next->click();
    look();

    QWidget* pane = host.Pane()->widget();
    QWidget* progress = pane->findChild<QWidget*>("Progress");
    QComboBox* found = pane->findChild<QComboBox*>("PrinterIP");
    bool sawDiscovering = false;
    pane->findChild<QRadioButton*>("radioNetworkPrinter")->click();
    const bool ended = WaitUntil(
        [&] {
            if (progress->isVisible() && found->currentText() == "Enter IP Address Manually") {
                look();
                sawDiscovering = true;
            }
            return next->isEnabled() && !progress->isVisible() && found->count() > 1;
        },
        15000);
    ASSERT_TRUE(ended) << "discovery did not end";
    EXPECT_TRUE(sawDiscovering) << "discovery was not seen running";
    EXPECT_EQ(found->count(), 5) << "not every printer was found";
    for (int i = 0; i < found->count(); ++i) {
        found->setCurrentIndex(i);
        look();
    }
    found->setCurrentIndex(found->count() - 1);
    next->click();
    look();
    EXPECT_TRUE(fit.Cuts().empty()) << "texts cut:\n" << CutList(fit);
}

} // namespace
