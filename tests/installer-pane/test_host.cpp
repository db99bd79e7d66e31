// ipicker-host with the built plug-in: through the intro, the pane and the
// last step, and back into the pane.
#include "IpPickerHost.h"
#include "SnmpAgent.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace dvtest;

namespace {

// Gives the host a private home and a CUPS_SERVER path inside it where no scheduler listens. home
// is declared before the overrides because their values are built from its path; members are
// destroyed in reverse, so the folder outlives them.
class Host : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mkdir(home.File("Documents").c_str(), 0700), 0); }

    // "Next" also accepts a button labelled "Close", so a test can press its way through the last
    // step with the same call. The failure is added by hand because an ASSERT cannot be used in a
    // function that returns a value.
    QPushButton* Button(IpPickerHost& host, const char* text)
    {
        for (QPushButton* b : host.findChildren<QPushButton*>()) {
            if (b->text() == QLatin1String(text) || (std::string(text) == "Next" && b->text() == "Close"))
                return b;
        }
        ADD_FAILURE() << text;
        return nullptr;
    }
    template <typename T>
    T* Pane(IpPickerHost& host, const char* name)
    {
        T* found = host.Pane()->widget()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TempDir home{"dvhome."};
    EnvOverride envHome{"HOME", home.Path()};
    EnvOverride envConfig{"XDG_CONFIG_HOME", home.File(".config")};
    EnvOverride envCups{"CUPS_SERVER", home.File("no-scheduler.sock")};
};

} // namespace

TEST_F(Host, NextAfterTheLocalChoiceFinishesWithZero)
{
    IpPickerHost host(QStringLiteral(IPPICKER_PATH));
    ASSERT_FALSE(host.Failed()) << host.Error().toStdString();
    host.show();
    QSignalSpy finished(&host, &IpPickerHost::finished);

    // Three presses: from the intro to the pane, from the pane to the last step, and from there to
    // the end.
    Button(host, "Next")->click();
    EXPECT_TRUE(Pane<QRadioButton>(host, "radioLocalPrinter")->isChecked());
    Button(host, "Next")->click();
    Button(host, "Next")->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 0);
    EXPECT_TRUE(home.Files().size() == 1); // Documents only: no RK.txt beside it
}

TEST_F(Host, PreviousThenNextKeepsTheChoice)
{
    SnmpAgent agent({{"127.0.0.7", 1, std::string("MFG:Halvo;CMD:SKC;MDL:RK710N;CLS:PRINTER;DES:x;SERN:1;")}});
    DiscoverySettings settings(agent);
    IpPickerHost host(QStringLiteral(IPPICKER_PATH));
    ASSERT_FALSE(host.Failed()) << host.Error().toStdString();
    host.show();
    QSignalSpy finished(&host, &IpPickerHost::finished);

    Button(host, "Next")->click();
    Pane<QRadioButton>(host, "radioNetworkPrinter")->click();
    QComboBox* list = Pane<QComboBox>(host, "PrinterIP");
    // Row 0 is the manual entry and row 1 the printer found, so a count of 2 means the agent's
    // answer has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 2, 15000);
    // Waited for separately, since clicking a disabled button does nothing and the test would stay
    // on the pane.
    QTRY_VERIFY_WITH_TIMEOUT(Button(host, "Next")->isEnabled(), 5000);
    list->setCurrentIndex(1);
    Button(host, "Next")->click();
    // The device reports RK710N; the file carries the model without its N.
    EXPECT_EQ(ReadFile(home.File("Documents/RK.txt")), "RK710 127.0.0.7");

    // The list pointer from before is used again below, so going back must show the same pane
    // object with its state, not a newly built one.
    Button(host, "Previous")->click();
    EXPECT_TRUE(Pane<QRadioButton>(host, "radioNetworkPrinter")->isChecked());
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(Pane<QLineEdit>(host, "IPAddressText")->text(), "127.0.0.7");
    EXPECT_TRUE(Pane<QRadioButton>(host, "radioRK710")->isChecked());

    Button(host, "Next")->click();
    // Leaving a second time must give the same single line, neither appended to nor lost.
    EXPECT_EQ(ReadFile(home.File("Documents/RK.txt")), "RK710 127.0.0.7");
    Button(host, "Next")->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 0);
}
