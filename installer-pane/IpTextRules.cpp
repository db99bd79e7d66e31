/*
 * Text checks for an IPv4 address: the formatter judges an edit by length and characters only, so
 * an unfinished "192.168." passes, while the address validator wants all four numbers.
 */
#include "IpTextRules.h"
#include "IpSystem.h"

#include <QRegularExpression>

bool containsString(const QString& receiver, const QString& argument)
{
    // QString::contains is true for an empty argument, hence the test before it.
    return !argument.isEmpty() && receiver.contains(argument);
}

bool IPAddressTextValidator::validate(const QString* text) const
{
    if (text == nullptr)
        return false;
    if (text->isEmpty())
        return true;
    static const QRegularExpression address(QStringLiteral(
        "^(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$"));
    int matches = 0;
    for (QRegularExpressionMatchIterator it = address.globalMatch(*text); it.hasNext(); it.next())
        ++matches;
    return matches == 1;
}

QValidator::State OnlyIntegerValueFormatter::validate(QString& input, int& pos) const
{
    (void)pos;
    if (input.isEmpty())
        return Acceptable;
    static const QString decimalCharacters = QStringLiteral("0123456789.");
    if (input.size() >= 16) {
        IpSystem::Beep();
        return Invalid;
    }
    for (const QChar c : input) {
        if (!decimalCharacters.contains(c)) {
            IpSystem::Beep();
            return Invalid;
        }
    }
    return Acceptable;
}
