/*
 * Builds the media catalogue from a printer answer, appending one heap-allocated record per entry
 * to the caller's lists of cards, films, ribbons and laminates. GetMedia parses the text,
 * parseMedia picks a group reader by element name, ReadGroup calls the entry reader for each
 * matching child, and the field tables handed to Walk name the members to fill. The records are
 * released to the lists and not freed here. The lists are not emptied first, so a second parse
 * into the same lists adds to them.
 */
#include "SKDMediaParser.h"

#include <cstring>
#include <memory>

#include <tinyxml.h>

#include "SKDFieldReaders.h"
#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

using FieldReaders::Field;
using FieldReaders::Walk;

namespace {

// The reference parameter takes only a member of exactly this type; a member of another width
// fails to compile instead of being converted.
bool ReadInt(const TiXmlElement* e, int& v) { return SKDHelper::GetNumber(e, v); }
bool ReadFloat(const TiXmlElement* e, float& v) { return SKDHelper::GetNumber(e, v); }

// One of the three encoding switches: set for "yes"/"enabled", cleared for
// any other or a missing text.
bool ReadFlag(const TiXmlElement* e, _CardInfo& card, uint8_t bit)
{
    bool on = false;
    bool ok = SKDHelper::GetBool(e, on);
    // The flag is stored before the outcome of GetBool is returned, so a failed read still writes
    // the card.
    switch (bit) {
    case 0: card.mag_stripe = on; break;
    case 1: card.contact_encode = on; break;
    default: card.non_contact_encode = on; break;
    }
    return ok;
}

// Triples of the catalogue carry only their value: the bounds stay as they
// are and the value is not clamped.
#define DV_INT_VALUE(Record, name) \
    { #name, [](const TiXmlElement* e, Record& r) { return ReadInt(e, r.name.val); } }
// In both macros the name serves twice, as the element to look for and as the member to fill:
// `top_single` reads the element "top_single" into `r.top_single.val`. Renaming a member therefore
// also changes which element is read.
#define DV_FLOAT_VALUE(Record, name) \
    { #name, [](const TiXmlElement* e, Record& r) { return ReadFloat(e, r.name.val); } }

const Field<_TransferTempInfo> kTempFields[] = {
    DV_INT_VALUE(_TransferTempInfo, top_single),
    DV_INT_VALUE(_TransferTempInfo, bot_single),
    DV_INT_VALUE(_TransferTempInfo, top_double),
    DV_INT_VALUE(_TransferTempInfo, bot_double),
};

const Field<_TransferSpeedInfo> kSpeedFields[] = {
    DV_FLOAT_VALUE(_TransferSpeedInfo, input_single),
    DV_FLOAT_VALUE(_TransferSpeedInfo, output_single),
    DV_FLOAT_VALUE(_TransferSpeedInfo, input_double),
    DV_FLOAT_VALUE(_TransferSpeedInfo, output_double),
};

const Field<_LaminationAdjustmentsNew> kAdjustFields[] = {
    DV_INT_VALUE(_LaminationAdjustmentsNew, top_temp_adjust),
    DV_INT_VALUE(_LaminationAdjustmentsNew, bot_temp_adjust),
    DV_FLOAT_VALUE(_LaminationAdjustmentsNew, speed_adjust),
};

#undef DV_INT_VALUE
#undef DV_FLOAT_VALUE

const Field<_CardInfo> kInformationFields[] = {
    {"type", [](const TiXmlElement* e, _CardInfo& c) { return ReadInt(e, c.type); }},
    {"halvo_part_number", [](const TiXmlElement* e, _CardInfo& c) {
         // The capacity is right only while the member is a char array; turned into a pointer,
         // sizeof would give the pointer's size, 8 on a 64-bit build.
         return SKDHelper::GetString(e, c.halvo_part_number, sizeof c.halvo_part_number);
     }},
    {"description", [](const TiXmlElement* e, _CardInfo& c) {
         return SKDHelper::GetString(e, c.description, sizeof c.description);
     }},
    {"thickness", [](const TiXmlElement* e, _CardInfo& c) { return ReadFloat(e, c.thickness); }},
    {"coercivity", [](const TiXmlElement* e, _CardInfo& c) {
         char word[FieldReaders::kWordSize] = {};
         if (!SKDHelper::GetString(e, word, sizeof word))
             return false;
         // The record keeps the code in one byte, so only the low eight bits survive: 2 stays 2,
         // 256 would become 0. The result tells that a word was read, not that it was a known one.
         c.coercivity = static_cast<uint8_t>(SKDHelper::CoercivityToInt(word));
         return true;
     }},
    {"mag_stripe", [](const TiXmlElement* e, _CardInfo& c) { return ReadFlag(e, c, 0); }},
    {"contact_encode", [](const TiXmlElement* e, _CardInfo& c) { return ReadFlag(e, c, 1); }},
    {"non_contact_encode", [](const TiXmlElement* e, _CardInfo& c) { return ReadFlag(e, c, 2); }},
};

// Shared by films, ribbons and laminates, so a line added here is looked for in all three.
const Field<_MediaEntryInfo> kEntryFields[] = {
    {"halvo_part_number", [](const TiXmlElement* e, _MediaEntryInfo& m) {
         return SKDHelper::GetString(e, m.halvo_part_number, sizeof m.halvo_part_number);
     }},
    {"description", [](const TiXmlElement* e, _MediaEntryInfo& m) {
         return SKDHelper::GetString(e, m.description, sizeof m.description);
     }},
};

// A new zero-filled entry read from `element` and appended to `list`, also
// when nothing in it was read.
bool AppendEntry(const TiXmlElement* element, SKMediaEntryList* list)
{
    if (list == nullptr)
        return false;
    std::unique_ptr<_MediaEntryInfo> entry(new _MediaEntryInfo());
    bool result = Walk(element, *entry, kEntryFields);
    // The unique_ptr keeps the entry until push_back has returned, so an exception from a growing
    // list frees it. Releasing it first would leak the entry in that case.
    list->push_back(entry.get());
    entry.release();
    return result;
}

// One signature for the entry readers lets ReadGroup serve all four groups; a reader with other
// parameters would not fit.
typedef bool (SKDMediaParser::*EntryReader)(const TiXmlElement*, _SKMediaInfo&);

// Every child of `group` named `entryName`, through `read`.
bool ReadGroup(SKDMediaParser& parser, const TiXmlElement* group, const char* entryName,
               EntryReader read, _SKMediaInfo& media)
{
    bool result = false;
    if (group == nullptr)
        return false;
    for (const TiXmlElement* e = group->FirstChildElement(entryName); e;
         e = e->NextSiblingElement(entryName))
        result = (parser.*read)(e, media);
    return result;
}

} // namespace

bool SKDMediaParser::GetMedia(const char& text, int /*length*/, _SKMediaInfo& media)
{
    // All four lists are required before any parsing, so a missing one leaves the other three
    // unchanged.
    if (!media.cards || !media.films || !media.ribbons || !media.laminates)
        return false;
    TiXmlDocument doc;
    const TiXmlElement* root = ParseAnswer(doc, &text, "media");
    if (root == nullptr)
        return false;
    // The result is dropped on purpose of the contract here: once the root is found GetMedia gives
    // true, even for a catalogue without entries.
    parseMedia(root, media);
    doc.Clear();
    return true;
}

bool SKDMediaParser::parseMedia(const TiXmlElement* root, _SKMediaInfo& media)
{
    struct Group {
        const char* name;
        bool (SKDMediaParser::*read)(const TiXmlElement*, _SKMediaInfo&);
    };
    static const Group groups[] = {
        {"cards", &SKDMediaParser::getCardsInfo},
        {"films", &SKDMediaParser::getFilmsInfo},
        {"ribbons", &SKDMediaParser::getRibbonsInfo},
        {"laminates", &SKDMediaParser::getLaminatesInfo},
    };
    bool result = false;
    if (root == nullptr)
        return false;
    // Groups may come in any order, and one that occurs twice is read twice. The result is that of
    // the last known group: filled "cards" followed by an empty "laminates" gives false, although
    // the cards were stored.
    for (const TiXmlElement* child = root->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        for (const Group& g : groups) {
            if (std::strcmp(child->Value(), g.name) == 0) {
                result = (this->*g.read)(child, media);
                break;
            }
        }
    }
    return result;
}

bool SKDMediaParser::getCardsInfo(const TiXmlElement* group, _SKMediaInfo& media)
{
    return ReadGroup(*this, group, "card", &SKDMediaParser::getCardInfo, media);
}

bool SKDMediaParser::getFilmsInfo(const TiXmlElement* group, _SKMediaInfo& media)
{
    return ReadGroup(*this, group, "film", &SKDMediaParser::getFilmInfo, media);
}

bool SKDMediaParser::getRibbonsInfo(const TiXmlElement* group, _SKMediaInfo& media)
{
    return ReadGroup(*this, group, "ribbon", &SKDMediaParser::getRibbonInfo, media);
}

bool SKDMediaParser::getLaminatesInfo(const TiXmlElement* group, _SKMediaInfo& media)
{
    return ReadGroup(*this, group, "laminate", &SKDMediaParser::getLaminateInfo, media);
}

bool SKDMediaParser::getCardInfo(const TiXmlElement* element, _SKMediaInfo& media)
{
    // Checked before the allocation, so without a list no card is built.
    if (media.cards == nullptr)
        return false;
    std::unique_ptr<_CardInfo> card(new _CardInfo());
    bool result = false;
    // A null element skips the loop; an empty card is still appended and the result is false.
    for (const TiXmlElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const char* name = child->Value();
        // The blocks are optional and fill parts of the same card. The result follows the last
        // known child, so a failed "information" is hidden by a "cal_table" that reads well.
        if (std::strcmp(name, "information") == 0)
            result = getCardInformation(child, *card);
        else if (std::strcmp(name, "transfer_temps") == 0)
            result = getTransferTemp(child, card->transfer_temps);
        else if (std::strcmp(name, "transfer_speeds") == 0)
            result = getTransferSpeed(child, card->transfer_speeds);
        else if (std::strcmp(name, "laminator_adjustments") == 0)
            result = getLaminationAdjustments(child, card->laminator_adjustments);
        else if (std::strcmp(name, "cal_table") == 0)
            result = ReadInt(child, card->cal_table);
    }
    // Same hand-over order as in AppendEntry: the list takes the pointer first, then the
    // unique_ptr lets go.
    media.cards->push_back(card.get());
    card.release();
    return result;
}

bool SKDMediaParser::getCardInformation(const TiXmlElement* information, _CardInfo& card)
{
    return Walk(information, card, kInformationFields);
}

// Fills the block inside the card in place. A further temperature needs a member and a line in
// kTempFields, but no change here.
bool SKDMediaParser::getTransferTemp(const TiXmlElement* element, _TransferTempInfo& temps)
{
    return Walk(element, temps, kTempFields);
}

bool SKDMediaParser::getTransferSpeed(const TiXmlElement* element, _TransferSpeedInfo& speeds)
{
    return Walk(element, speeds, kSpeedFields);
}

bool SKDMediaParser::getLaminationAdjustments(const TiXmlElement* element,
                                              _LaminationAdjustmentsNew& adjust)
{
    return Walk(element, adjust, kAdjustFields);
}

// Differs from the ribbon and laminate readers only in the list it passes on. A null list makes
// AppendEntry return false before anything is allocated.
bool SKDMediaParser::getFilmInfo(const TiXmlElement* film, _SKMediaInfo& media)
{
    return AppendEntry(film, media.films);
}

bool SKDMediaParser::getRibbonInfo(const TiXmlElement* ribbon, _SKMediaInfo& media)
{
    return AppendEntry(ribbon, media.ribbons);
}

// A false result does not tell whether the list grew: an entry whose fields could not be read is
// appended all the same.
bool SKDMediaParser::getLaminateInfo(const TiXmlElement* laminate, _SKMediaInfo& media)
{
    return AppendEntry(laminate, media.laminates);
}

} // namespace Serak
