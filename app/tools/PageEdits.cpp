/*
 * Keeps what the user changed on a page apart from what the page itself filled in. Changes of
 * watched fields reach m_edits through Note, except while a Filling object holds m_filling above
 * zero. Show and ShowUnknown fill under that guard and drop an earlier edit, while Set records
 * one. For a write, ReadFresh comes first, the caller lays the edits over the record, and Send
 * passes on one section; both answer with an empty string on success.
 */
#include "PageEdits.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstring>

#include "DvCommon.h"
#include "SKCProtocol.h"
#include "SKDSetConfig.h"

// Scope guard around a fill. It counts instead of setting a flag, so an inner fill that ends does
// not switch recording back on for the outer one.
class PageEdits::Filling {
public:
    explicit Filling(PageEdits& edits)
        : m_edits(edits)
    {
        ++m_edits.m_filling;
    }
    ~Filling() { --m_edits.m_filling; }

private:
    PageEdits& m_edits;
};

PageEdits::~PageEdits()
{
    // The handlers capture `this` but are tied to the widget's lifetime, so a widget that outlives
    // this object would otherwise call into freed memory.
    for (const QMetaObject::Connection& watch : m_watches)
        QObject::disconnect(watch);
}

void PageEdits::Watch(QLineEdit* edit)
{
    m_watches << QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit](const QString& text) {
        if (m_filling == 0)
            Note(edit, text);
    });
}

void PageEdits::Watch(QComboBox* box)
{
    m_watches << QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), box, [this, box](int index) {
        if (m_filling == 0)
            Note(box, index);
    });
}

void PageEdits::Note(const QObject* field, const QVariant& value)
{
    // Typed back to what the page shows is still an edit: the printer may
    // hold another value by now, and the write weighs it against a fresh read.
    m_edits[field] = value;
}

void PageEdits::Show(QLineEdit* edit, const QString& text)
{
    // setText emits textChanged before it returns, so the guard must already stand here.
    const Filling filling(*this);
    edit->setText(text);
    edit->setEnabled(true);
    m_edits.remove(edit);
    m_shown[edit] = text;
}

void PageEdits::Show(QComboBox* box, int index)
{
    const Filling filling(*this);
    box->setCurrentIndex(index);
    box->setEnabled(true);
    m_edits.remove(box);
    m_shown[box] = index;
}

void PageEdits::ShowUnknown(QLineEdit* edit, const QString& text)
{
    const Filling filling(*this);
    edit->setText(text);
    edit->setEnabled(false);
    m_edits.remove(edit);
    m_shown.remove(edit);
}

void PageEdits::ShowUnknown(QComboBox* box)
{
    const Filling filling(*this);
    box->setCurrentIndex(-1);
    box->setEnabled(false);
    m_edits.remove(box);
    m_shown.remove(box);
}

void PageEdits::Set(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setEnabled(true);
    // Written directly because setText emits nothing when the text is unchanged, and the value
    // must still count as an edit.
    m_edits[edit] = text;
}

void PageEdits::Set(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    box->setEnabled(true);
    m_edits[box] = index;
}

void PageEdits::SetShown(QLineEdit* edit)
{
    if (m_shown.contains(edit))
        Set(edit, m_shown.value(edit).toString());
}

QString PageEdits::Text(const QLineEdit* edit) const
{
    return m_edits.value(edit).toString();
}

int PageEdits::Index(const QComboBox* box) const
{
    // Gives 0 for a box without an edit, which is also a real index, so ask Edited() first.
    return m_edits.value(box).toInt();
}

bool PageEdits::Number(const QLineEdit* edit, int& value) const
{
    bool ok = false;
    const int number = Text(edit).trimmed().toInt(&ok, 10);
    if (ok)
        value = number;
    // On false `value` keeps what the caller put in it.
    return ok;
}

bool PageEdits::Differs(const QLineEdit* edit, int now) const
{
    if (!Edited(edit))
        return false;
    int value = 0;
    // Compared as numbers: with `now` at 5, "05" is no difference, while "-" is one.
    return !Number(edit, value) || value != now;
}

bool PageEdits::Differs(const QComboBox* box, int now) const
{
    return Edited(box) && Index(box) != now;
}

QString PageEdits::ReadFresh(SKCProtocol* link, long sections, Serak::_SKConfiguration& record)
{
    std::memset(&record, 0, sizeof record);
    link->PxGetConfig(record);
    // The record's own `given` mask decides, not the result of the call; zeroing beforehand keeps
    // stale bits out of it.
    const long unread = Serak::SKConfigUngiven(record.given, sections);
    return unread != 0 ? DvNotReportedText(unread) : QString();
}

QString PageEdits::Send(SKCProtocol* link, const Serak::_SKConfiguration& record, long section)
{
    if (link->SKWSetConfig(record, section))
        return QString();
    return link->UnsentSections() != 0 ? DvNotReportedText(link->UnsentSections()) : QString::fromLatin1(kSaveFailed);
}
