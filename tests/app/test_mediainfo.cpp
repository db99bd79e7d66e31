// The Media Info dialog: its form, and what a media-status record shows.
#include "ui_MediaInfoDlg.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

#include "MediaInfoDlg.h"

namespace {

// The whole record is zeroed first, so fields the caller doesn't name read as 0 or as empty text.
// Each copy stops one byte short of its array, which leaves that last zero as terminator; a longer
// text is cut, not run over.
MediaStatus Record(int remaining, int initial, const char* part = "800300-350", const char* type = "YMCKO")
{
    MediaStatus status;
    std::memset(&status, 0, sizeof status);
    status.ribbon.panels_remaining = remaining;
    status.ribbon.initial_size = initial;
    std::strncpy(status.ribbon.part_number, part, sizeof status.ribbon.part_number - 1);
    std::strncpy(status.ribbon.description, type, sizeof status.ribbon.description - 1);
    return status;
}

// A missing child is recorded as a failure, but the null pointer still comes back, because EXPECT
// does not stop the test. Callers that go on to use the pointer after a doubtful lookup need their
// own ASSERT.
template <typename T>
T* Child(QDialog& d, const char* name)
{
    T* w = d.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(MediaInfoDlg, FormAsBuilt)
{
    MediaInfoDlg d;
    EXPECT_EQ(d.objectName(), "MediaInfoDlg");
    EXPECT_EQ(d.windowTitle(), "Media Info");
    EXPECT_FALSE(d.isModal());
    // Equal minimum and maximum sizes are what keep the dialog from being resized, so all three
    // have to agree.
    EXPECT_EQ(d.size(), QSize(570, 136));
    EXPECT_EQ(d.minimumSize(), QSize(570, 136));
    EXPECT_EQ(d.maximumSize(), QSize(570, 136));
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::CustomizeWindowHint));

    struct Place {
        const char* name;
        const char* parent;
        QRect geometry;
        const char* text; // null: not a label or button
    };
    const Place places[] = {
        {"frame", "MediaInfoDlg", QRect(10, 10, 550, 81), nullptr},
        {"progressBarRibbon", "frame", QRect(207, 24, 331, 23), nullptr},
        {"lblImgCount", "frame", QRect(267, 5, 235, 17), "Images Remaining:"},
        {"label_3", "frame", QRect(210, 49, 51, 17), "Empty"},
        {"label_4", "frame", QRect(510, 50, 31, 17), "Full"},
        {"formLayoutWidget", "frame", QRect(6, 17, 201, 52), nullptr},
        {"btnOK", "MediaInfoDlg", QRect(460, 100, 91, 27), "OK"},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        QWidget* w = Child<QWidget>(d, p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parent()->objectName(), p.parent);
        EXPECT_EQ(w->geometry(), p.geometry);
        EXPECT_EQ(w->font().pointSize(), 10);
        // The casts pick the check by the widget's real class. Rows with a null text are frames,
        // bars or containers, so neither branch reaches a comparison with null.
        if (QLabel* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), p.text);
        }
        if (QPushButton* b = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(b->text(), p.text);
        }
    }
    QFrame* frame = Child<QFrame>(d, "frame");
    EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(frame->frameShadow(), QFrame::Raised);
    QProgressBar* bar = Child<QProgressBar>(d, "progressBarRibbon");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    // This is the value the form itself carries, read before SetMediaInfo has run.
    EXPECT_EQ(bar->value(), 24);

    QFormLayout* form = Child<QFormLayout>(d, "formLayout");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
    EXPECT_EQ(form->labelAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(form->contentsMargins(), QMargins(0, 0, 0, 0));
    struct Cell {
        int row;
        QFormLayout::ItemRole role;
        const char* name;
        const char* text;
    };
    // Rows count from 1 because the form leaves row 0 without items, which the two null checks
    // after the loop pin down.
    const Cell cells[] = {
        {1, QFormLayout::LabelRole, "label_13", "Ribbon Type :"},
        {1, QFormLayout::FieldRole, "lblRibbonType", ""},
        {2, QFormLayout::LabelRole, "label_14", "Ribbon Part # :"},
        {2, QFormLayout::FieldRole, "lblRibbonPartNo", "654321"},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.name);
        QLayoutItem* item = form->itemAt(c.row, c.role);
        ASSERT_NE(item, nullptr);
        QLabel* label = qobject_cast<QLabel*>(item->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->objectName(), c.name);
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(label->font().pointSize(), 10);
    }
    EXPECT_EQ(form->itemAt(0, QFormLayout::LabelRole), nullptr);
    EXPECT_EQ(form->itemAt(0, QFormLayout::FieldRole), nullptr);
    EXPECT_FALSE(Child<QLabel>(d, "lblRibbonType")->wordWrap());
}

TEST(MediaInfoDlg, ShowsTheRibbonGroup)
{
    struct Case {
        int remaining;
        int initial;
        const char* part;
        const char* type;
        const char* count;
    };
    // The text repeats both numbers unchanged, even where they make no sense together: 250 of 200
    // and -3 of 100 are shown as such.
    const Case cases[] = {
        {180, 200, "800300-350", "YMCKO", "Images Remaining: 180 of 200"},
        {0, 0, "", "", "Images Remaining: 0 of 0"},
        {250, 200, "P", "1/2 YMCKO", "Images Remaining: 250 of 200"}, // given as they are
        {-3, 100, "P", "KdO", "Images Remaining: -3 of 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        MediaInfoDlg d;
        MediaStatus status = Record(c.remaining, c.initial, c.part, c.type);
        d.SetMediaInfo(&status);
        EXPECT_EQ(Child<QLabel>(d, "lblImgCount")->text(), c.count);
        EXPECT_EQ(Child<QLabel>(d, "lblRibbonPartNo")->text(), c.part);
        EXPECT_EQ(Child<QLabel>(d, "lblRibbonType")->text(), c.type);
        QProgressBar* bar = Child<QProgressBar>(d, "progressBarRibbon");
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), c.initial);
        EXPECT_TRUE(bar->isEnabled());
        EXPECT_EQ(bar->format(), "");
        // QProgressBar ignores a value outside its range, so for 250 of 200 or -3 of 100 the bar's
        // position says nothing about the record and just the text is compared.
        if (c.remaining >= 0 && c.remaining <= c.initial) {
            EXPECT_EQ(bar->value(), c.remaining);
        }
    }
}

TEST(MediaInfoDlg, TextsFillingTheirFieldAreReadWithinIt)
{
    MediaStatus status = Record(1, 2);
    // 32 bytes each, no NUL: the neighbouring field must not run in.
    std::memset(status.ribbon.description, 'D', sizeof status.ribbon.description);
    std::memset(status.ribbon.part_number, 'P', sizeof status.ribbon.part_number);
    // Filling the third text as well gives an overrun something visible to pick up: reading past a
    // 32-byte field would add further letters to the label instead of ending at a lucky zero.
    std::memset(status.ribbon.oem_country, 'C', sizeof status.ribbon.oem_country);
    MediaInfoDlg d;
    d.SetMediaInfo(&status);
    EXPECT_EQ(Child<QLabel>(d, "lblRibbonType")->text(), QString(32, 'D'));
    EXPECT_EQ(Child<QLabel>(d, "lblRibbonPartNo")->text(), QString(32, 'P'));
}

TEST(MediaInfoDlg, OkClosesTheDialog)
{
    MediaInfoDlg d;
    // exec() blocks, so the click is queued beforehand and runs once the dialog's own event loop
    // starts.
    QTimer::singleShot(0, [&d] { Child<QPushButton>(d, "btnOK")->click(); });
    // If the click does not close the dialog, this timer ends it after 10 seconds with result 99.
    // The test then fails on the comparison with Rejected instead of hanging.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&d] { d.done(99); });
    guard.start(10000);
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
}

} // namespace
