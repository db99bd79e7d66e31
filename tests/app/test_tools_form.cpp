// The Tools form, built offscreen: its objects, their places and captions,
// the states the form sets, the focus chain, and the logo.
#include <QCommandLinkButton>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QToolBox>

#include <gtest/gtest.h>

#include "ui_ToolsDlg.h"
#include "ComboItems.h"

namespace {

// One object of the form. The class is compared by its exact name, so a subclass would not pass,
// and the parent is the nearest ancestor whose name is in the table or is the dialog's own.
struct Row {
    const char* name;
    const char* cls;
    const char* parent;
};

// Every member of the form with its class and its nearest named parent.
const Row kObjects[] = {
    {"toolBox", "QToolBox", "ToolsDlg"},
    {"page", "QWidget", "toolBox"},
    {"btnSensors", "QCommandLinkButton", "page"},
    {"btnOffsets", "QCommandLinkButton", "page"},
    {"btnDiagnostics", "QCommandLinkButton", "page"},
    {"page_11", "QWidget", "toolBox"},
    {"btnCleaning", "QCommandLinkButton", "page_11"},
    {"page_2", "QWidget", "toolBox"},
    {"btnFirmwareDownload", "QCommandLinkButton", "page_2"},
    {"page_3", "QWidget", "toolBox"},
    {"btnWiredNetwork", "QCommandLinkButton", "page_3"},
    {"frame", "QFrame", "ToolsDlg"},
    {"lblWidgetTitle", "QLabel", "frame"},
    {"CentralWidget", "QStackedWidget", "ToolsDlg"},
    {"page_sensor", "QWidget", "CentralWidget"},
    {"frame_3", "QFrame", "page_sensor"},
    {"frame_13", "QFrame", "frame_3"},
    {"groupBox", "QGroupBox", "frame_13"},
    {"gridLayoutWidget_10", "QWidget", "groupBox"},
    {"gridLayout_10", "QGridLayout", "gridLayoutWidget_10"},
    {"label_36", "QLabel", "gridLayoutWidget_10"},
    {"lblFeederCover", "QLabel", "gridLayoutWidget_10"},
    {"label_45", "QLabel", "gridLayoutWidget_10"},
    {"lblPusherPlate", "QLabel", "gridLayoutWidget_10"},
    {"gridLayoutWidget_11", "QWidget", "groupBox"},
    {"gridLayout_11", "QGridLayout", "gridLayoutWidget_11"},
    {"label_87", "QLabel", "gridLayoutWidget_11"},
    {"lblCardPresent", "QLabel", "gridLayoutWidget_11"},
    {"label_90", "QLabel", "gridLayoutWidget_11"},
    {"lblManualFeed", "QLabel", "gridLayoutWidget_11"},
    {"frame_19", "QFrame", "frame_3"},
    {"groupBox_3", "QGroupBox", "frame_19"},
    {"gridLayoutWidget_12", "QWidget", "groupBox_3"},
    {"gridLayout_12", "QGridLayout", "gridLayoutWidget_12"},
    {"label_99", "QLabel", "gridLayoutWidget_12"},
    {"lblCardSync", "QLabel", "gridLayoutWidget_12"},
    {"label_100", "QLabel", "gridLayoutWidget_12"},
    {"lblPrintCover", "QLabel", "gridLayoutWidget_12"},
    {"label_107", "QLabel", "gridLayoutWidget_12"},
    {"lblRibbonTakeup", "QLabel", "gridLayoutWidget_12"},
    {"gridLayoutWidget_14", "QWidget", "groupBox_3"},
    {"gridLayout_14", "QGridLayout", "gridLayoutWidget_14"},
    {"label_103", "QLabel", "gridLayoutWidget_14"},
    {"lblRibbonColorDetect", "QLabel", "gridLayoutWidget_14"},
    {"label_104", "QLabel", "gridLayoutWidget_14"},
    {"lblPrintheadCam", "QLabel", "gridLayoutWidget_14"},
    {"label_109", "QLabel", "gridLayoutWidget_14"},
    {"lblRibbonPayout", "QLabel", "gridLayoutWidget_14"},
    {"frame_20", "QFrame", "frame_3"},
    {"groupBox_4", "QGroupBox", "frame_20"},
    {"gridLayoutWidget_16", "QWidget", "groupBox_4"},
    {"gridLayout_16", "QGridLayout", "gridLayoutWidget_16"},
    {"label_111", "QLabel", "gridLayoutWidget_16"},
    {"lblFlipper", "QLabel", "gridLayoutWidget_16"},
    {"lblMagCamCaption", "QLabel", "frame_3"},
    {"lblMagSmartCardCam", "QLabel", "frame_3"},
    {"lblMagEncoderCaption", "QLabel", "frame_3"},
    {"lblMagEncoder", "QLabel", "frame_3"},
    {"lblSensorsNote", "QLabel", "frame_3"},
    {"page_diagnostics", "QWidget", "CentralWidget"},
    {"frame_24", "QFrame", "page_diagnostics"},
    {"frame_7", "QFrame", "frame_24"},
    {"label_135", "QLabel", "frame_7"},
    {"gridLayoutWidget_21", "QWidget", "frame_7"},
    {"gridLayout_21", "QGridLayout", "gridLayoutWidget_21"},
    {"label_133", "QLabel", "gridLayoutWidget_21"},
    {"cmboMotor", "QComboBox", "gridLayoutWidget_21"},
    {"label", "QLabel", "gridLayoutWidget_21"},
    {"cmboSpeed", "QComboBox", "gridLayoutWidget_21"},
    {"label_134", "QLabel", "gridLayoutWidget_21"},
    {"cmboDirection", "QComboBox", "gridLayoutWidget_21"},
    {"btnMotorON", "QPushButton", "gridLayoutWidget_21"},
    {"btnMotorOff", "QPushButton", "gridLayoutWidget_21"},
    {"label_136", "QLabel", "frame_7"},
    {"gridLayoutWidget_22", "QWidget", "frame_7"},
    {"gridLayout_22", "QGridLayout", "gridLayoutWidget_22"},
    {"label_137", "QLabel", "gridLayoutWidget_22"},
    {"cmboCamOptions", "QComboBox", "gridLayoutWidget_22"},
    {"label_2", "QLabel", "gridLayoutWidget_22"},
    {"cmboPosition", "QComboBox", "gridLayoutWidget_22"},
    {"btnCamMove", "QPushButton", "gridLayoutWidget_22"},
    {"frame_25", "QFrame", "frame_24"},
    {"groupBox_11", "QGroupBox", "frame_25"},
    {"gridLayoutWidget_27", "QWidget", "groupBox_11"},
    {"gridLayout_27", "QGridLayout", "gridLayoutWidget_27"},
    {"label_145", "QLabel", "gridLayoutWidget_27"},
    {"cmboTransport", "QComboBox", "gridLayoutWidget_27"},
    {"btnTransportRun", "QPushButton", "gridLayoutWidget_27"},
    {"frame_27", "QFrame", "frame_24"},
    {"groupBox_15", "QGroupBox", "frame_27"},
    {"gridLayoutWidget_28", "QWidget", "groupBox_15"},
    {"gridLayout_28", "QGridLayout", "gridLayoutWidget_28"},
    {"label_149", "QLabel", "gridLayoutWidget_28"},
    {"cmboPanel", "QComboBox", "gridLayoutWidget_28"},
    {"btnPanelMove", "QPushButton", "gridLayoutWidget_28"},
    {"frame_28", "QFrame", "frame_24"},
    {"groupBox_13", "QGroupBox", "frame_28"},
    {"gridLayoutWidget_29", "QWidget", "groupBox_13"},
    {"gridLayout_29", "QGridLayout", "gridLayoutWidget_29"},
    {"label_147", "QLabel", "gridLayoutWidget_29"},
    {"cmboRotate", "QComboBox", "gridLayoutWidget_29"},
    {"btnRotate", "QPushButton", "gridLayoutWidget_29"},
    {"frame_26", "QFrame", "frame_24"},
    {"groupBox_12", "QGroupBox", "frame_26"},
    {"gridLayoutWidget_31", "QWidget", "groupBox_12"},
    {"gridLayout_31", "QGridLayout", "gridLayoutWidget_31"},
    {"label_146", "QLabel", "gridLayoutWidget_31"},
    {"cmboSensor", "QComboBox", "gridLayoutWidget_31"},
    {"btnSensorOn", "QPushButton", "gridLayoutWidget_31"},
    {"btnSensorOff", "QPushButton", "gridLayoutWidget_31"},
    {"frame_29", "QFrame", "frame_24"},
    {"groupBox_16", "QGroupBox", "frame_29"},
    {"gridLayoutWidget_32", "QWidget", "groupBox_16"},
    {"gridLayout_32", "QGridLayout", "gridLayoutWidget_32"},
    {"label_150", "QLabel", "gridLayoutWidget_32"},
    {"cmboFan", "QComboBox", "gridLayoutWidget_32"},
    {"btnFanON", "QPushButton", "gridLayoutWidget_32"},
    {"btnFanOff", "QPushButton", "gridLayoutWidget_32"},
    {"page_calibration", "QWidget", "CentralWidget"},
    {"frame_21", "QFrame", "page_calibration"},
    {"groupBox_2", "QGroupBox", "frame_21"},
    {"gridLayoutWidget_17", "QWidget", "groupBox_2"},
    {"gridLayout_17", "QGridLayout", "gridLayoutWidget_17"},
    {"label_125", "QLabel", "gridLayoutWidget_17"},
    {"printheadSerialLineEdit", "QLineEdit", "gridLayoutWidget_17"},
    {"gridLayoutWidget_23", "QWidget", "groupBox_2"},
    {"gridLayout_23", "QGridLayout", "gridLayoutWidget_23"},
    {"label_126", "QLabel", "gridLayoutWidget_23"},
    {"ResistanceLineEdit", "QLineEdit", "gridLayoutWidget_23"},
    {"label_3", "QLabel", "gridLayoutWidget_23"},
    {"frame_22", "QFrame", "page_calibration"},
    {"groupBox_5", "QGroupBox", "frame_22"},
    {"gridLayoutWidget_18", "QWidget", "groupBox_5"},
    {"gridLayout_18", "QGridLayout", "gridLayoutWidget_18"},
    {"label_127", "QLabel", "gridLayoutWidget_18"},
    {"ContactOffsetLineEdit", "QLineEdit", "gridLayoutWidget_18"},
    {"label_4", "QLabel", "gridLayoutWidget_18"},
    {"UHFOffsetLineEdit", "QLineEdit", "gridLayoutWidget_18"},
    {"gridLayoutWidget_19", "QWidget", "groupBox_5"},
    {"gridLayout_19", "QGridLayout", "gridLayoutWidget_19"},
    {"label_129", "QLabel", "gridLayoutWidget_19"},
    {"LFOffsetLineEdit", "QLineEdit", "gridLayoutWidget_19"},
    {"label_5", "QLabel", "gridLayoutWidget_19"},
    {"HFOffsetLineEdit", "QLineEdit", "gridLayoutWidget_19"},
    {"frame_23", "QFrame", "page_calibration"},
    {"groupBox_6", "QGroupBox", "frame_23"},
    {"gridLayoutWidget_20", "QWidget", "groupBox_6"},
    {"gridLayout_20", "QGridLayout", "gridLayoutWidget_20"},
    {"label_132", "QLabel", "gridLayoutWidget_20"},
    {"cboCalibrationCommand", "QComboBox", "gridLayoutWidget_20"},
    {"btnCalibrate", "QPushButton", "gridLayoutWidget_20"},
    {"page_download", "QWidget", "CentralWidget"},
    {"frame_18", "QFrame", "page_download"},
    {"label_66", "QLabel", "frame_18"},
    {"txtFWFileName", "QLineEdit", "page_download"},
    {"btnFWFileBrowse", "QPushButton", "page_download"},
    {"btnDownloadFirmware", "QPushButton", "page_download"},
    {"page_clean", "QWidget", "CentralWidget"},
    {"frame_5", "QFrame", "page_clean"},
    {"gridLayoutWidget", "QWidget", "frame_5"},
    {"gridLayout", "QGridLayout", "gridLayoutWidget"},
    {"label_CleanRemaining", "QLabel", "gridLayoutWidget"},
    {"btnStartClean", "QPushButton", "gridLayoutWidget"},
    {"progressBar_Clean", "QProgressBar", "gridLayoutWidget"},
    {"label_CleanNumber", "QLabel", "gridLayoutWidget"},
    {"label_CleaningInterval", "QLabel", "gridLayoutWidget"},
    {"txtCleanInterval", "QLineEdit", "gridLayoutWidget"},
    {"label_PreCleanCount", "QLabel", "gridLayoutWidget"},
    {"txtPreCleanCount", "QLineEdit", "gridLayoutWidget"},
    {"label_CleanError", "QLabel", "gridLayoutWidget"},
    {"cmboCleanErrorMode", "QComboBox", "gridLayoutWidget"},
    {"page_4", "QWidget", "CentralWidget"},
    {"frame_2", "QFrame", "page_4"},
    {"label_8", "QLabel", "frame_2"},
    {"lblWiredIPAddress", "QLabel", "frame_2"},
    {"label_13", "QLabel", "frame_2"},
    {"lblWiredMacAddress", "QLabel", "frame_2"},
    {"frmWiredNetworkSetting", "QFrame", "page_4"},
    {"formLayoutWidget", "QWidget", "frmWiredNetworkSetting"},
    {"formLayout", "QFormLayout", "formLayoutWidget"},
    {"label_6", "QLabel", "formLayoutWidget"},
    {"cmboWiredDHCP", "QComboBox", "formLayoutWidget"},
    {"label_7", "QLabel", "formLayoutWidget"},
    {"cmboWiredSNMP", "QComboBox", "formLayoutWidget"},
    {"label_9", "QLabel", "formLayoutWidget"},
    {"txtWiredIP", "QLineEdit", "formLayoutWidget"},
    {"label_10", "QLabel", "formLayoutWidget"},
    {"txtWiredSubnetMask", "QLineEdit", "formLayoutWidget"},
    {"label_12", "QLabel", "formLayoutWidget"},
    {"txtWiredGateway", "QLineEdit", "formLayoutWidget"},
    {"btnRestoreDefaults", "QPushButton", "ToolsDlg"},
    {"btnCancel", "QPushButton", "ToolsDlg"},
    {"btnOk", "QPushButton", "ToolsDlg"},
    {"imgHalvoLogo", "QLabel", "ToolsDlg"},
};

// Builds the form alone, without the program's dialog class, so the tests see just what setupUi
// makes. The widgets belong to the dialog, and ui only points to them, so its pointers are good as
// long as the Form lives.
struct Form {
    Form() { ui.setupUi(&dialog); }
    QDialog dialog;
    Ui::ToolsDlg ui;
    // Gives null when no child has both this name and this type, so callers check the result
    // before using it.
    template <class T>
    T* Get(const char* name) { return dialog.findChild<T*>(QString::fromLatin1(name)); }
};

TEST(ToolsForm, ObjectsClassesAndParents)
{
    Form form;
    // The loop below checks only the rows that are there. The count catches a row lost from the
    // table, which would otherwise pass unnoticed.
    EXPECT_EQ(sizeof kObjects / sizeof kObjects[0], 194u);
    QSet<QString> names;
    for (const Row& row : kObjects)
        names.insert(QString::fromLatin1(row.name));
    // The dialog has no row of its own, but it is the parent of the outermost objects, so the
    // climb below has to recognise its name.
    names.insert(QStringLiteral("ToolsDlg"));
    for (const Row& row : kObjects) {
        SCOPED_TRACE(row.name);
        // The search goes through the whole tree, and exactly one hit is required, so a name used
        // twice fails as well as a missing one.
        QList<QObject*> found = form.dialog.findChildren<QObject*>(QString::fromLatin1(row.name));
        ASSERT_EQ(found.size(), 1);
        QObject* object = found.front();
        EXPECT_STREQ(object->metaObject()->className(), row.cls);
        // Tool-box pages sit inside the tool box's own scroll areas.
        QObject* parent = object->parent();
        // Climbs until it meets a known name. For "page" this steps over the viewport and the
        // scroll area that Qt puts in between and ends at "toolBox".
        while (parent && !names.contains(parent->objectName()))
            parent = parent->parent();
        // Null means that the climb left the tree without meeting a known object.
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->objectName(), QString::fromLatin1(row.parent));
    }
    // The loop finds objects by name only. These two samples check that the members of ui point to
    // the objects of those names.
    EXPECT_EQ(form.ui.toolBox->objectName(), QStringLiteral("toolBox"));
    EXPECT_EQ(form.ui.btnMotorOff->objectName(), QStringLiteral("btnMotorOff"));
}

TEST(ToolsForm, DialogLevelGeometryAndCaptions)
{
    Form form;
    auto& ui = form.ui;
    EXPECT_EQ(form.dialog.objectName(), QStringLiteral("ToolsDlg"));
    EXPECT_EQ(form.dialog.windowTitle(), QStringLiteral("Tools"));
    // 22 pixels wider than first drawn, for the page entry "Calibration and
    // Offsets" in its bold title font beside the entry's arrow.
    EXPECT_EQ(form.dialog.size(), QSize(763, 608));
    struct Geo {
        QWidget* widget;
        QRect rect;
    };
    // Each rectangle is x, y, width and height within the widget's own parent, so the title's 7, 1
    // counts from the frame and not from the dialog. The tool box ends at 7 + 223 = 230, four
    // pixels before the frame at 234, and the logo at 558 + 50 = 608, the dialog's full height.
    for (const Geo& g : {Geo{ui.toolBox, {7, 7, 223, 551}}, Geo{ui.frame, {234, 7, 521, 40}},
             Geo{ui.lblWidgetTitle, {7, 1, 441, 31}}, Geo{ui.CentralWidget, {234, 50, 521, 509}},
             Geo{ui.btnRestoreDefaults, {410, 568, 131, 27}}, Geo{ui.btnCancel, {548, 568, 99, 27}},
             Geo{ui.btnOk, {651, 568, 99, 27}}, Geo{ui.imgHalvoLogo, {20, 558, 170, 50}},
             Geo{ui.frame_18, {4, 21, 511, 111}}, Geo{ui.txtFWFileName, {13, 57, 421, 27}},
             Geo{ui.btnFWFileBrowse, {446, 57, 61, 27}}, Geo{ui.btnDownloadFirmware, {186, 93, 141, 27}}})
        EXPECT_EQ(g.widget->geometry(), g.rect) << g.widget->objectName().toStdString();
    // A placeholder: the dialog puts the name of the open page here, such as "FIRMWARE UPDATE".
    EXPECT_EQ(ui.lblWidgetTitle->text(), QStringLiteral("Widget Title"));
    EXPECT_EQ(ui.lblWidgetTitle->font().pointSize(), 15);
    EXPECT_TRUE(ui.lblWidgetTitle->font().bold());
    EXPECT_EQ(ui.btnRestoreDefaults->text(), QStringLiteral("Restore Defaults"));
    EXPECT_EQ(ui.btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(ui.btnOk->text(), QStringLiteral("Apply"));
    EXPECT_EQ(ui.toolBox->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(ui.toolBox->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(ui.CentralWidget->frameShadow(), QFrame::Plain);
    // The label carries a picture and no text. Scaled contents fit that picture to the label's 170
    // by 50 whatever its own size.
    EXPECT_EQ(ui.imgHalvoLogo->text(), QString());
    EXPECT_TRUE(ui.imgHalvoLogo->hasScaledContents());
    EXPECT_FALSE(ui.imgHalvoLogo->autoFillBackground());
}

TEST(ToolsForm, LogoLoads)
{
    // The picture is a compiled-in resource. In a build without it the pixmap would be null
    // through no fault of the form, so the test is skipped and does not fail.
    if (!QFile::exists(QStringLiteral(":/Images/images/Halvo_Logo_K.png")))
        GTEST_SKIP() << "the program's pictures are not in this build yet";
    Form form;
    // A path that cannot be loaded gives a null pixmap and no error, so this is where a wrong name
    // in the form would show.
    EXPECT_FALSE(form.ui.imgHalvoLogo->pixmap(Qt::ReturnByValue).isNull());
}

TEST(ToolsForm, SectionsPagesAndCurrentIndexes)
{
    Form form;
    auto& ui = form.ui;
    // An ASSERT, because the loop below asks for each of the four sections by index.
    ASSERT_EQ(ui.toolBox->count(), 4);
    // "&&" is one ampersand on screen.
    const QStringList titles = {"Sensors && Calibration", "Cleaning", "Firmware", "Printer Settings"};
    // Listed in the order on screen, which the names do not follow: page_11 is the second section.
    // Comparing pointers ties each caption to its own content.
    QWidget* const sections[] = {ui.page, ui.page_11, ui.page_2, ui.page_3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ui.toolBox->itemText(i), titles[i]);
        EXPECT_EQ(ui.toolBox->widget(i), sections[i]);
    }
    EXPECT_EQ(ui.toolBox->currentIndex(), 0);
    // The order of the stacked pages fixes their index, so a page inserted in the middle would
    // move those after it.
    QWidget* const pages[] = {ui.page_sensor, ui.page_diagnostics, ui.page_calibration, ui.page_download, ui.page_clean, ui.page_4};
    ASSERT_EQ(ui.CentralWidget->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ui.CentralWidget->widget(i), pages[i]) << i;
    // Index 4 is page_clean, so the bare form starts on the cleaning page although the tool box
    // starts on its first section. The two indexes are independent of each other.
    EXPECT_EQ(ui.CentralWidget->currentIndex(), 4);
    struct Link {
        QCommandLinkButton* button;
        const char* text;
        bool bold;
    };
    // Boldness is checked for both values, so a link that turned bold by mistake fails just as one
    // that lost its bold font.
    for (const Link& l : {Link{ui.btnSensors, "Sensors", true}, Link{ui.btnOffsets, "Calibration and Offsets", true},
             Link{ui.btnDiagnostics, "Diagnostics", false}, Link{ui.btnCleaning, "Cleaning", false},
             Link{ui.btnFirmwareDownload, "Firmware Update", false}, Link{ui.btnWiredNetwork, "Wired Network", false}}) {
        EXPECT_EQ(l.button->text(), QString::fromLatin1(l.text));
        EXPECT_EQ(l.button->font().bold(), l.bold) << l.text;
    }
}

TEST(ToolsForm, CaptionsAndPlaceholders)
{
    Form form;
    // The name is a string and not a member, so that labels, buttons and line edits fit in one
    // table.
    struct Text {
        const char* name;
        const char* text;
    };
    // The sensor states, addresses and "NA" are what the form shows before the program fills it.
    // Spaces at the end, as in the DHCP caption, are part of the expected text.
    const Text texts[] = {
        {"label_36", "Feeder Cover"}, {"lblFeederCover", "NA"}, {"lblPusherPlate", "Down"}, {"lblCardPresent", "No"},
        {"lblManualFeed", "Activated"}, {"lblCardSync", "Not Blocked"}, {"lblPrintCover", "Open"},
        {"lblRibbonTakeup", "Not Moving"}, {"label_103", "Ribbon Color Detect"}, {"lblRibbonColorDetect", "No"},
        {"lblPrintheadCam", "Activated"}, {"lblRibbonPayout", "Not Moving"}, {"label_111", "Flipper"},
        {"lblFlipper", "Not Blocked"}, {"lblMagCamCaption", "Mag/Smart Card Cam"}, {"lblMagSmartCardCam", "Not Blocked"},
        {"lblMagEncoderCaption", "Mag Encoder"}, {"lblMagEncoder", "Not Blocked"},
        {"label_135", "Motor"}, {"label", "Speed"}, {"label_134", "Directions"}, {"btnMotorON", "On"},
        {"btnMotorOff", "Off"}, {"label_136", "Cam"}, {"label_2", "Position"}, {"btnCamMove", "Move"},
        {"btnTransportRun", "Run"}, {"btnPanelMove", "Move"}, {"btnRotate", "Rotate"}, {"btnSensorOn", "On"},
        {"btnFanOff", "Off"}, {"label_150", "Command"},
        {"label_125", "Serial Number"}, {"label_3", "ohms"}, {"label_4", "UHF Contactless"}, {"label_5", "HF Contactless"},
        {"btnCalibrate", "Calibrate"}, {"label_66", "Select Firmware File"}, {"btnFWFileBrowse", "Browse"},
        {"btnDownloadFirmware", "Update"}, {"btnStartClean", "Clean Now"},
        {"label_CleanRemaining", "<html><head/><body><p>Images Remaining until Next Cleaning:</p></body></html>"},
        {"label_CleanNumber", "<html><head/><body><p><span style=\" font-size:12pt;\">NA out of NA</span></p></body></html>"},
        {"txtCleanInterval", "NA"}, {"txtPreCleanCount", "NA"},
        {"label_8", "IP Address"}, {"lblWiredIPAddress", "0.0.0.0"}, {"label_13", "Mac Address"},
        {"lblWiredMacAddress", "0.0.0.0"}, {"label_6", "DHCP      "}, {"label_9", "IP Address "}, {"label_12", "Gateway"},
    };
    for (const Text& t : texts) {
        // The text is read as a property, which works for every widget class in the table. A class
        // without it would give an empty string and fail, since no expected text is empty.
        QObject* object = form.dialog.findChild<QObject*>(QString::fromLatin1(t.name));
        ASSERT_NE(object, nullptr) << t.name;
        EXPECT_EQ(object->property("text").toString(), QString::fromLatin1(t.text)) << t.name;
    }
    struct Title {
        QGroupBox* box;
        const char* title;
    };
    auto& ui = form.ui;
    // Titles, weight and size are checked together because all group boxes share one heading
    // style, bold at 10 points.
    for (const Title& t : {Title{ui.groupBox, "FEEDER"}, Title{ui.groupBox_3, "ENGINE"}, Title{ui.groupBox_4, "OPTIONS"},
             Title{ui.groupBox_11, "Transport"}, Title{ui.groupBox_15, "Panel"}, Title{ui.groupBox_13, "Rotate"},
             Title{ui.groupBox_12, "Sensor"}, Title{ui.groupBox_16, "Fan"}, Title{ui.groupBox_2, "PRINT HEAD"},
             Title{ui.groupBox_5, "SMARTCARD OFFSETS"}, Title{ui.groupBox_6, "CALIBRATION"}}) {
        EXPECT_EQ(t.box->title(), QString::fromLatin1(t.title));
        EXPECT_TRUE(t.box->font().bold()) << t.title;
        EXPECT_EQ(t.box->font().pointSize(), 10);
    }
    // Bold group boxes leave their contents in normal weight.
    EXPECT_FALSE(ui.label_36->font().bold());
    // Same size as the group box but not bold: a child inherits its parent's font unless it sets
    // its own, so the normal weight has to be set on the contents.
    EXPECT_EQ(ui.label_36->font().pointSize(), 10);
    for (QLabel* label : {ui.label_8, ui.lblWiredIPAddress, ui.label_13, ui.lblWiredMacAddress}) {
        EXPECT_EQ(label->font().pointSize(), 12);
        EXPECT_TRUE(label->font().bold());
    }
    EXPECT_TRUE(ui.label_135->font().bold());
    // family() returns the family that was asked for and not the one the system found, so this
    // passes on machines where the font is not installed.
    EXPECT_EQ(ui.cmboCleanErrorMode->font().family(), QStringLiteral("Bitstream Charter"));
}

TEST(ToolsForm, ListsAndStates)
{
    Form form;
    auto& ui = form.ui;
    // Items are compared as a list, so their order counts too. Code that works with indexes relies
    // on it, as with the cleaning error mode, where 1 is "Allow Printing".
    struct List {
        QComboBox* box;
        QStringList items;
    };
    const List lists[] = {
        {ui.cmboMotor, {"Card Feed", "Card X", "Ribbon", "Head Lift", "Options", "Flipper"}},
        {ui.cmboSpeed, {}},
        {ui.cmboDirection, {"Forward", "Reverse"}},
        {ui.cmboCamOptions, {"Options", "Print Head"}},
        {ui.cmboPosition, {"Contact", "Mag", "Home"}},
        {ui.cmboTransport, {"Feeder to Card Sync", "Card Sync to Options", "Engine to Flipper Hold", "Engine to Flipper Flip",
                               "Engine to Flipper Eject", "Engine to Flipper Reject", "Flipper to Reject", "Flipper to Engine",
                               "Options to Card Sync", "Engine to Exit"}},
        {ui.cmboPanel, {"Yellow", "Magenta", "Cyan", "Black", "Overlay", "UV", "Helper", "X"}},
        {ui.cmboRotate, {"Accept", "Eject", "Reject", "Flipper Init", "Flipper Rotate to Home"}},
        {ui.cmboSensor, {"Card Out", "Lid", "Printer Lock", "Card Feed"}},
        {ui.cmboFan, {"Printhead"}},
        {ui.cboCalibrationCommand, {"Ribbon"}},
        {ui.cmboCleanErrorMode, {"Stop Printing", "Allow Printing"}},
        {ui.cmboWiredDHCP, {"Off", "On"}},
        {ui.cmboWiredSNMP, {"Off", "On"}},
    };
    for (const List& l : lists) {
        EXPECT_EQ(ComboItems(l.box), l.items) << l.box->objectName().toStdString();
        // A combo box selects its first item as soon as it gets one, so only the empty speed list
        // has no selection and stands at -1.
        EXPECT_EQ(l.box->currentIndex(), l.items.isEmpty() ? -1 : 0);
    }
    // On and Off start as opposites, so one of each pair can be pressed. Motor and fan start with
    // On available, while the sensor pair starts the other way round, with Off available.
    EXPECT_FALSE(ui.btnMotorOff->isEnabled());
    EXPECT_FALSE(ui.btnSensorOn->isEnabled());
    EXPECT_TRUE(ui.btnSensorOff->isEnabled());
    EXPECT_FALSE(ui.btnFanOff->isEnabled());
    EXPECT_TRUE(ui.btnMotorON->isEnabled());
    EXPECT_TRUE(ui.btnFanON->isEnabled());
    // A widget without a set maximum allows a width in the millions, so this also fails when the
    // limit is missing altogether.
    for (QPushButton* button : {ui.btnTransportRun, ui.btnPanelMove, ui.btnRotate, ui.btnFanON, ui.btnSensorOn})
        EXPECT_LE(button->maximumWidth(), 123) << button->objectName().toStdString();
    // The file name can be filled by the chooser but not typed, and it starts empty, which is the
    // state in which Update asks for a file.
    EXPECT_TRUE(ui.txtFWFileName->isReadOnly());
    EXPECT_TRUE(ui.txtFWFileName->text().isEmpty());
    EXPECT_FALSE(ui.txtCleanInterval->isReadOnly());
    // No validator and no input mask, so the form itself lets any text through. Values such as a
    // short serial number are turned down only when Apply is pressed.
    for (QLineEdit* edit : {ui.printheadSerialLineEdit, ui.ResistanceLineEdit, ui.ContactOffsetLineEdit,
             ui.UHFOffsetLineEdit, ui.LFOffsetLineEdit, ui.HFOffsetLineEdit}) {
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_EQ(edit->validator(), nullptr);
        EXPECT_TRUE(edit->inputMask().isEmpty());
    }
    EXPECT_EQ(ui.progressBar_Clean->minimum(), 0);
    EXPECT_EQ(ui.progressBar_Clean->maximum(), 100);
    // A value drawn into the form, not a measurement. It stands there until the program sets the
    // real one.
    EXPECT_EQ(ui.progressBar_Clean->value(), 24);
    EXPECT_EQ(ui.gridLayout->spacing(), 6);
    // The pattern picks the form's own layouts by the start of their names, numbered ones
    // included. Layouts that Qt's widgets make for themselves do not match and may have other
    // margins.
    for (QLayout* layout : form.dialog.findChildren<QLayout*>(QRegularExpression("^(gridLayout|formLayout)")))
        EXPECT_EQ(layout->contentsMargins(), QMargins()) << layout->objectName().toStdString();
}

TEST(ToolsForm, RetranslateRestoresListsButLeavesSpeed)
{
    Form form;
    auto& ui = form.ui;
    // The form leaves the speed list empty, so items are added first. Otherwise a retranslation
    // that cleared the list could not be noticed.
    ui.cmboSpeed->addItems({"0", "100"});
    // One change of each kind is made before the call: a list item, a field's text and a button's
    // caption. Each has to be something other than the form's own text for the checks to mean
    // anything.
    ui.cmboMotor->setItemText(0, QStringLiteral("changed"));
    ui.txtCleanInterval->setText(QStringLiteral("0100"));
    ui.btnOk->setText(QStringLiteral("Close"));
    ui.retranslateUi(&form.dialog);
    EXPECT_EQ(ui.cmboMotor->itemText(0), QStringLiteral("Card Feed"));
    // Still 6 and not 12, so the call puts the texts back without adding the items a second time.
    EXPECT_EQ(ui.cmboMotor->count(), 6);
    EXPECT_EQ(ComboItems(ui.cmboSpeed), QStringList({"0", "100"}));
    // Retranslating also overwrites what was typed or read: "0100" becomes "NA" again, and a
    // caption set by the program goes back to "Apply". Whoever calls it later has to fill such
    // fields anew.
    EXPECT_EQ(ui.txtCleanInterval->text(), QStringLiteral("NA"));
    EXPECT_EQ(ui.btnOk->text(), QStringLiteral("Apply"));
}

TEST(ToolsForm, FocusChain)
{
    // The order in which the Tab key is meant to move. It does not follow the places on screen
    // everywhere: the UHF and HF offsets come near the end, far from the contact and LF offsets
    // beside them.
    const char* const chain[] = {"cmboWiredDHCP", "cmboWiredSNMP", "txtWiredIP", "txtWiredSubnetMask", "txtWiredGateway",
        "cmboCamOptions", "cmboPosition", "btnCamMove", "cmboTransport", "btnTransportRun", "cmboSensor", "btnSensorOn",
        "btnSensorOff", "cmboRotate", "btnRotate", "cmboPanel", "btnPanelMove", "cmboFan", "btnFanON", "btnFanOff",
        "printheadSerialLineEdit", "ResistanceLineEdit", "ContactOffsetLineEdit", "LFOffsetLineEdit",
        "cboCalibrationCommand", "btnCalibrate", "btnCancel", "btnOk", "btnFWFileBrowse", "btnSensors",
        "btnDownloadFirmware", "txtFWFileName", "btnFirmwareDownload", "btnOffsets", "btnCleaning", "txtCleanInterval",
        "btnStartClean", "txtPreCleanCount", "btnRestoreDefaults", "btnDiagnostics", "btnWiredNetwork",
        "UHFOffsetLineEdit", "HFOffsetLineEdit", "cmboCleanErrorMode", "cmboMotor", "cmboSpeed", "cmboDirection",
        "btnMotorON", "btnMotorOff"};
    // Guards the table against a lost entry. A name missing here would be skipped in the walk and
    // left out of the expected list, and so go unnoticed.
    ASSERT_EQ(sizeof chain / sizeof chain[0], 49u);
    Form form;
    // A filter for the walk, since Qt's chain also runs through labels, frames and the inner parts
    // of widgets.
    QSet<QString> inChain;
    for (const char* name : chain)
        inChain.insert(QString::fromLatin1(name));
    // Walk the dialog's focus chain once around, from the first member.
    QWidget* start = form.Get<QWidget>(chain[0]);
    // The walk below calls a method on this widget at once, so a missing one has to stop the test
    // here.
    ASSERT_NE(start, nullptr);
    QStringList walked;
    QWidget* w = start;
    // The chain is a ring, so the walk ends when it is back at the start. The test stands at the
    // end of the loop because w equals start at the beginning too, and a plain while loop would
    // not run at all.
    do {
        // Names outside the table are passed over, and each name counts once, at its first place.
        if (inChain.contains(w->objectName()) && !walked.contains(w->objectName()))
            walked << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != start);
    QStringList expected;
    for (const char* name : chain)
        expected << QString::fromLatin1(name);
    // Comparing whole lists covers both order and presence: a widget missing from the ring makes
    // the walked list shorter, and a swapped pair shows at its position. Starting from the first
    // entry gives the ring a fixed beginning.
    EXPECT_EQ(walked, expected);
}

} // namespace
