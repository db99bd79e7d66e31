/*
 * Turns a media record into a "media" XML document and delivers it as wide characters in a
 * caller's buffer or as a file. SetMedia runs the whole path: it starts the document, adds the
 * chosen cards, then hands the text over. The card writers share m_root and m_direct, which
 * SetMedia sets, so it has to run before addMedia has a root to write under. Both saveJob forms
 * deliver whatever m_doc holds at that moment.
 */
#include "SKDSetMedia.h"

#include <cstring>
#include <string>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

namespace {

using FieldReaders::FieldText;

} // namespace

SKDSetMedia::SKDSetMedia() : m_doc(), m_root(nullptr), m_direct(false) {}

SKDSetMedia::~SKDSetMedia() {}

bool SKDSetMedia::SetMedia(_SKMediaInfo& media, wchar_t* out, int outLength, char selector,
                           bool direct)
{
    // Must be set before addMedia runs, because addCardInfo reads it for each card.
    m_direct = direct;
    m_root = StartDocument(m_doc, "media");
    // The result is dropped: a record without cards still goes out, and the return value reports
    // only the hand-over.
    addMedia(media, selector);
    return saveJob(out, outLength);
}

bool SKDSetMedia::addMedia(_SKMediaInfo& media, char selector)
{
    TiXmlElement* cards = SKDHelper::AddTag(m_root, "cards");
    // By now "cards" has been requested, so a null list does not take that element back out of the
    // document.
    if (cards == nullptr || media.cards == nullptr)
        return false;
    bool result = false;
    // Selector 1 skips the type test and writes each non-null card, whatever its type. With
    // another selector only types 0 and 1 pass: 2 fails, and -1 becomes 4294967295 and fails too.
    for (const _CardInfo* card : *media.cards) {
        if (card == nullptr)
            continue;
        // Types are compared unsigned: negative types are never written.
        if (selector == 1 || static_cast<unsigned>(card->type) <= 1u)
            result = addCardInfo(cards, *card);
    }
    // Holds the outcome of the last card written, not of all of them; false if none was selected.
    return result;
}

bool SKDSetMedia::addCardInfo(TiXmlElement* parent, _CardInfo card)
{
    TiXmlElement* element = SKDHelper::AddTag(parent, "card");
    if (element == nullptr)
        return false;
    addCardInformation(SKDHelper::AddTag(element, "information"), card);
    // The direct form leaves out both transfer groups; the laminator adjustments and "cal_table"
    // are written either way.
    if (!m_direct) {
        addTransferTemps(SKDHelper::AddTag(element, "transfer_temps"), card.transfer_temps);
        addTransferSpeeds(SKDHelper::AddTag(element, "transfer_speeds"), card.transfer_speeds);
    }
    addLaminationAdjustments(SKDHelper::AddTag(element, "laminator_adjustments"),
                             card.laminator_adjustments);
    // Only this last write decides the result; failures in the groups above go unreported.
    return SKDHelper::AddTagNumber(element, "cal_table", card.cal_table);
}

bool SKDSetMedia::addCardInformation(TiXmlElement* parent, const _CardInfo& card)
{
    if (parent == nullptr)
        return false;
    // Named strings keep the text alive while c_str() is in use below.
    const std::string part = FieldText(card.halvo_part_number, sizeof card.halvo_part_number);
    const std::string description = FieldText(card.description, sizeof card.description);
    SKDHelper::AddTagNumber(parent, "type", card.type);
    SKDHelper::AddTagString(parent, "halvo_part_number", part.c_str());
    SKDHelper::AddTagString(parent, "description", description.c_str());
    SKDHelper::AddTagFloat(parent, "thickness", card.thickness);
    SKDHelper::AddTagString(parent, "coercivity", CoercivityName(card.coercivity));
    SKDHelper::AddTagBool(parent, "mag_stripe", card.mag_stripe);
    SKDHelper::AddTagBool(parent, "contact_encode", card.contact_encode);
    return SKDHelper::AddTagBool(parent, "non_contact_encode", card.non_contact_encode);
}

bool SKDSetMedia::addTransferTemps(TiXmlElement* parent, const _TransferTempInfo& temps)
{
    SKDHelper::AddTagMinMaxVal(parent, "top_single", temps.top_single);
    SKDHelper::AddTagMinMaxVal(parent, "bot_single", temps.bot_single);
    SKDHelper::AddTagMinMaxVal(parent, "top_double", temps.top_double);
    return SKDHelper::AddTagMinMaxVal(parent, "bot_double", temps.bot_double);
}

bool SKDSetMedia::addTransferSpeeds(TiXmlElement* parent, const _TransferSpeedInfo& speeds)
{
    SKDHelper::AddTagMinMaxVal(parent, "input_single", speeds.input_single);
    SKDHelper::AddTagMinMaxVal(parent, "output_single", speeds.output_single);
    SKDHelper::AddTagMinMaxVal(parent, "input_double", speeds.input_double);
    return SKDHelper::AddTagMinMaxVal(parent, "output_double", speeds.output_double);
}

bool SKDSetMedia::addLaminationAdjustments(TiXmlElement* parent,
                                           const _LaminationAdjustmentsNew& adjust)
{
    SKDHelper::AddTagMinMaxVal(parent, "top_temp_adjust", adjust.top_temp_adjust);
    SKDHelper::AddTagMinMaxVal(parent, "bot_temp_adjust", adjust.bot_temp_adjust);
    return SKDHelper::AddTagMinMaxVal(parent, "speed_adjust", adjust.speed_adjust);
}

bool SKDSetMedia::saveJob(wchar_t* out, int outLength)
{
    return HandOverWide(m_doc, out, outLength);
}

bool SKDSetMedia::saveJob(const char* path)
{
    return SaveDocument(m_doc, path);
}

} // namespace Serak
