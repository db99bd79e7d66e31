// The address rules of the pane: the validator, the keystroke filter and the
// substring test.
#include "IpSystem.h"
#include "IpTextRules.h"

#include <gtest/gtest.h>

TEST(AddressValidator, WholeTextIsOneDottedAddress)
{
    struct Case {
        const char* text; // null: no text at all
        bool valid;
    };
    // Leading zeros pass up to three digits a part: 010 is accepted, while 0001 fails on its
    // length although its value is 1. An empty text is valid, but a null pointer is not.
    const Case table[] = {
        {nullptr, false},
        {"", true},
        {"192.168.0.20", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"010.000.000.001", true},
        {"256.1.1.1", false},
        {"1.2.3", false},
        {"1.2.3.4.", false},
        {"1.2.3.4.5", false},
        {" 1.2.3.4", false},
        {"1..3.4", false},
        {"0001.2.3.4", false},
        {"1.2.3.249", true},
        {"1.2.3.260", false},
    };
    const IPAddressTextValidator validator;
    for (const Case& c : table) {
        const QString text = c.text ? QString::fromLatin1(c.text) : QString();
        EXPECT_EQ(validator.validate(c.text ? &text : nullptr), c.valid) << (c.text ? c.text : "(none)");
    }
}

TEST(KeystrokeFilter, DigitsAndDotsUpTo15CharactersNeverConverted)
{
    struct Case {
        const char* text;
        QValidator::State state;
        int beeps;
    };
    // The filter judges characters and length, not the address as a whole: "1." is acceptable as
    // it stands, and the row of sixteen digits fails for being one over the limit.
    const Case table[] = {
        {"", QValidator::Acceptable, 0},
        {"010.000.000.001", QValidator::Acceptable, 0},
        {"1.", QValidator::Acceptable, 0},
        {"1234567890123456", QValidator::Invalid, 1},
        {"1.2.3.a", QValidator::Invalid, 1},
        {"1,2", QValidator::Invalid, 1},
        {"-1", QValidator::Invalid, 1},
        {"1e3", QValidator::Invalid, 1},
    };
    OnlyIntegerValueFormatter filter;
    for (const Case& c : table) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromLatin1(c.text);
        int pos = text.size();
        // The beep count runs on from case to case, so each case measures the difference from its
        // own start.
        const int before = IpSystem::BeepCount();
        EXPECT_EQ(filter.validate(text, pos), c.state);
        // validate takes the text by reference, so this checks that refused input comes back as it
        // was typed.
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_EQ(IpSystem::BeepCount() - before, c.beeps);
    }
}

TEST(ContainsString, EmptyArgumentNeverOccurs)
{
    EXPECT_TRUE(containsString(QStringLiteral("Halvo RK460 @1.2.3.4"), QStringLiteral("RK460")));
    EXPECT_FALSE(containsString(QStringLiteral("Halvo RK460 @1.2.3.4"), QStringLiteral("RK410")));
    // QString::contains finds an empty string in any text, so containsString has to rule that case
    // out, even when both strings are empty.
    EXPECT_FALSE(containsString(QStringLiteral("Halvo"), QString()));
    EXPECT_FALSE(containsString(QString(), QString()));
}
