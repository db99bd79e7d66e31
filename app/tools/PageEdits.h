#ifndef PAGEEDITS_H
#define PAGEEDITS_H

#include <QHash>
#include <QMetaObject>
#include <QVector>
#include <QString>
#include <QVariant>

#include "SKConfiguration.h"

class QComboBox;
class QLineEdit;
class QObject;
class SKCProtocol;

// What the user typed on a Tools page that writes the printer, and to what.
// A field filled from a printer record is shown, not edited; a field whose
// value the printer did not give is shown as not known and cannot be edited.
// A write reads the configuration afresh and lays only the edits over that
// answer, so every field nobody touched goes back as the printer just said it.
// An edit is weighed against that fresh read, never against what the page
// showed: a value typed back to the shown one still goes out when the printer
// holds another by now.
class PageEdits {
public:
    PageEdits() = default;
    ~PageEdits();
    PageEdits(const PageEdits&) = delete;
    PageEdits& operator=(const PageEdits&) = delete;

    // The page's fields: each change of one that is not a Show counts as an
    // edit, until the next Show of the field.
    void Watch(QLineEdit* edit);
    void Watch(QComboBox* box);

    // A printer value into the field, which is enabled; not an edit.
    void Show(QLineEdit* edit, const QString& text);
    void Show(QComboBox* box, int index);
    // No printer value: `text` (the page's not-known text, or nothing) into
    // the field, which is disabled; not an edit.
    void ShowUnknown(QLineEdit* edit, const QString& text = QString());
    void ShowUnknown(QComboBox* box);
    // A value set for the user (Restore Defaults): an edit, even where the
    // field already shows it.
    void Set(QLineEdit* edit, const QString& text);
    void Set(QComboBox* box, int index);
    // The printer value the field shows taken again, as an edit; a field
    // not known stays so.
    void SetShown(QLineEdit* edit);

    bool Edited(const QObject* field) const { return m_edits.contains(field); }
    bool Any() const { return !m_edits.isEmpty(); }
    bool Known(const QObject* field) const { return m_shown.contains(field); }
    // The user's value of an edited field.
    QString Text(const QLineEdit* edit) const;
    int Index(const QComboBox* box) const;
    // An edited field's text as a whole decimal number; false for one that
    // holds none ("-", empty), which must never go out as 0.
    bool Number(const QLineEdit* edit, int& value) const;
    // The field was edited to something other than `now`, the printer's
    // value in the read made for this write. An edit that is no number
    // differs from every value.
    bool Differs(const QLineEdit* edit, int now) const;
    bool Differs(const QComboBox* box, int now) const;

    // The configuration read afresh on `link` into `record` (zeroed first).
    // "" when the read gave every section of `sections` whole, else the
    // message naming those it did not: nothing may then be sent.
    static QString ReadFresh(SKCProtocol* link, long sections, Serak::_SKConfiguration& record);
    // One section of a fresh record with the edits laid over it, through the
    // gate of every configuration write. "" when the printer took it, else
    // the message for the user.
    static QString Send(SKCProtocol* link, const Serak::_SKConfiguration& record, long section);

    static constexpr char kSaveFailed[] = "Failed to save settings to printer.";

private:
    // A field filled by the page, which no edit is.
    class Filling;
    void Note(const QObject* field, const QVariant& value);
    int m_filling = 0;
    QVector<QMetaObject::Connection> m_watches;
    QHash<const QObject*, QVariant> m_edits;
    QHash<const QObject*, QVariant> m_shown;
};

#endif
