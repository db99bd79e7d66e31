// The message boxes every window shares, and the model check of a PPD.
#include <QMainWindow>

#include <gtest/gtest.h>

#include "DvCommon.h"
#include "MessageBoxCatcher.h"
#include "ModelPPDs.h"
#include "TempDir.h"

namespace {

using Buttons = QMessageBox::StandardButtons;

// Checks the shared message box helpers from a table: a row names the helper to call and the kind
// to pass, then the icon, buttons and return value expected. A catcher, told beforehand which
// button to press, records the box that opens, so title, text and parent can be compared without a
// user. The second test writes small PPDs and checks the number the model lookup gives for them,
// with -1 for a name it does not accept.
enum class Form { WithTitle, AppTitle, WithWindow, OkCancel };

struct BoxCase {
    Form form;
    // An int rather than the icon enum, so that a row can hold 5, which is no QMessageBox icon;
    // the test casts it just before the call.
    int kind;
    QMessageBox::Icon icon;
    Buttons buttons;
    // Also the expected return value. It varies among rows with the same buttons, so a helper that
    // returned a fixed button would fail.
    QMessageBox::StandardButton press;
};

const Buttons kOk = QMessageBox::Ok;
const Buttons kYesNo = QMessageBox::Yes | QMessageBox::No;
const Buttons kOkCancel = QMessageBox::Ok | QMessageBox::Cancel;

// NoIcon and the unknown 5 fall back to an Information box. Question swaps Ok for Yes and No,
// except in the OkCancel form, whose buttons stay the same for all kinds.
const BoxCase kBoxCases[] = {
    {Form::WithTitle, QMessageBox::NoIcon, QMessageBox::Information, kOk, QMessageBox::Ok},
    {Form::WithTitle, QMessageBox::Information, QMessageBox::Information, kOk, QMessageBox::Ok},
    {Form::WithTitle, QMessageBox::Warning, QMessageBox::Warning, kOk, QMessageBox::Ok},
    {Form::WithTitle, QMessageBox::Critical, QMessageBox::Critical, kOk, QMessageBox::Ok},
    {Form::WithTitle, QMessageBox::Question, QMessageBox::Question, kYesNo, QMessageBox::No},
    {Form::WithTitle, 5, QMessageBox::Information, kOk, QMessageBox::Ok},
    {Form::AppTitle, QMessageBox::Warning, QMessageBox::Warning, kOk, QMessageBox::Ok},
    {Form::AppTitle, QMessageBox::Question, QMessageBox::Question, kYesNo, QMessageBox::Yes},
    {Form::WithWindow, QMessageBox::Critical, QMessageBox::Critical, kOk, QMessageBox::Ok},
    {Form::WithWindow, QMessageBox::NoIcon, QMessageBox::Information, kOk, QMessageBox::Ok},
    {Form::OkCancel, QMessageBox::Information, QMessageBox::Information, kOkCancel, QMessageBox::Cancel},
    {Form::OkCancel, QMessageBox::Warning, QMessageBox::Warning, kOkCancel, QMessageBox::Ok},
    {Form::OkCancel, QMessageBox::Critical, QMessageBox::Critical, kOkCancel, QMessageBox::Cancel},
    {Form::OkCancel, QMessageBox::Question, QMessageBox::Question, kOkCancel, QMessageBox::Cancel},
    {Form::OkCancel, QMessageBox::NoIcon, QMessageBox::Information, kOkCancel, QMessageBox::Ok},
};

TEST(MessageBoxes, KindChoosesBoxAndButtonsAndTheBoxReturnsThePressedButton)
{
    const QString appTitle = "Halvo RK Card Printer Properties";
    const QString title = "Halvo Dorvel Printer Properties";
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(c.form) << " kind " << c.kind);
        QMainWindow window;
        // Has to exist before the helper is called, as the box is answered during that call. A new
        // one per row keeps the count of seen boxes at one.
        dvtest::MessageBoxCatcher catcher(c.press);
        const auto kind = static_cast<QMessageBox::Icon>(c.kind);
        QMessageBox::StandardButton got = QMessageBox::NoButton;
        QString wantTitle = title;
        QWidget* wantParent = nullptr;
        switch (c.form) {
        case Form::WithTitle:
            got = ShowMessageBox("text one", title, kind);
            break;
        case Form::AppTitle:
            got = ShowMessageBox("text one", kind);
            wantTitle = appTitle;
            break;
        case Form::WithWindow:
            got = ShowMessageBox(&window, "text one", kind);
            wantTitle = appTitle;
            wantParent = &window;
            break;
        case Form::OkCancel:
            got = ShowMessageBoxWithOKCancel("text one", title, kind);
            break;
        }
        // Fatal, because the next line indexes the first box.
        ASSERT_EQ(catcher.Seen().size(), 1u);
        const dvtest::SeenBox& box = catcher.Seen()[0];
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.buttons, c.buttons);
        EXPECT_EQ(box.title, wantTitle);
        EXPECT_EQ(box.text, "text one");
        EXPECT_EQ(box.parent, wantParent);
        EXPECT_EQ(got, c.press);
    }
}

TEST(ModelFromPPD, OnlyTheFourExactPCFileNamesAreModels)
{
    dvtest::TempDir dir;
    const struct {
        std::string pcFileName;
        int model;
    } cases[] = {
        {"RK410.PPD", 1}, {"RK460.PPD", 2}, {"RK710.PPD", 3}, {"RK760.PPD", 4},
        {"rk410.ppd", -1}, {"RK410.ppd", -1}, {"RK999.PPD", -1}, {"RK410.PPD ", -1},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The files are called m0.ppd to m7.ppd, so a match can only come from the name written
        // inside the PPD.
        const std::string path = dvtest::WritePPDNamed(dir.Path(), "m" + std::to_string(n++) + ".ppd", c.pcFileName);
        EXPECT_EQ(GetModelNameFromPPD(QString::fromStdString(path)), c.model) << c.pcFileName;
    }
    for (const char* model : {"RK410", "RK460", "RK710", "RK760"})
        EXPECT_GT(GetModelNameFromPPD(QString::fromStdString(dvtest::ModelPPD(model))), 0) << model;
    // A missing file and a null path give the same -1 as an unknown name, so a caller cannot tell
    // these cases apart.
    EXPECT_EQ(GetModelNameFromPPD(QString::fromStdString(dir.File("missing.ppd"))), -1);
    EXPECT_EQ(GetModelNameFromPPD(QString()), -1);
}

} // namespace
