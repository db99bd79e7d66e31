#ifndef IPTEXTRULES_H
#define IPTEXTRULES_H

#include <QString>
#include <QValidator>

// True when argument occurs in receiver; an empty argument never does.
bool containsString(const QString& receiver, const QString& argument);

// Dotted IPv4 addresses: four numbers 0..255 of one to three digits.
class IPAddressTextValidator {
public:
    // False for no text, true for the empty text, else whether the whole
    // text is one address.
    bool validate(const QString* text) const;
};

// Keystroke filter of the address field: digits and dots, at most 15
// characters; anything else is refused with a beep. Never changes the text.
class OnlyIntegerValueFormatter : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

#endif
