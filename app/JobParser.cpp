/*
 * Walks a parsed job document from the root down and copies the attribute values it knows into one
 * record. A "card" child of the root leads on to its sides, a side to its child elements, and
 * those to the graphic inside. The side step sets the global bFront, and the steps below it use
 * that to pick front or back fields. Unknown names are passed over, and a later value for a field
 * replaces the earlier one.
 */
#include "JobParser.h"

#include <QtGlobal>

#include <cstring>

#include <tinyxml.h>

#include "DvLeadingInt.h"
#include "SKDJobLogText.h"
#include "SKDMessage.h"

int bFront = 0;

namespace {

// Copies at most N - 1 bytes and adds the terminator: in a 32-byte field a 40-byte value keeps its
// first 31 bytes. The cut counts bytes, so it can fall inside a UTF-8 sequence.
template <size_t N>
void CopyText(char (&field)[N], const char* value)
{
    const size_t n = strnlen(value, N - 1);
    std::memcpy(field, value, n);
    field[n] = '\0';
}

bool Is(const char* name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}

} // namespace

JobParser::JobParser()
{
    std::memset(&m_info, 0, sizeof m_info);
}

void JobParser::GetPrnJobInfo(const char* xml, _PRNCardInfo& info)
{
    ParseJob(xml);
    // The copy is made even when ParseJob read nothing; the caller then gets the values of earlier
    // documents, or zeros.
    info = m_info;
    qDebug("IIII");
}

void JobParser::ParseJob(const char* xml)
{
    if (xml == nullptr)
        return;
    // The message library's parse keeps TinyXML from reading behind the
    // text's end when the text stops inside a UTF-8 sequence.
    TiXmlDocument doc;
    // TinyXML elements belong to their document, so job and the pointers found below it must not
    // be kept after this function returns.
    TiXmlElement* job = Serak::ParseAnswer(doc, xml, "skd_job");
    // Stripe data never go into a log.
    qDebug("%s", SKDJobLogText(doc).c_str());
    if (job == nullptr)
        return;
    for (TiXmlElement* e = job->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        qDebug("--->%s", e->Value());
        // Attributes are read from each child of the root, whatever its name; the test below
        // guards just the descent to the sides.
        GetCardAttrib(e);
        if (Is(e->Value(), "card"))
            GetCardElement(e);
    }
    qDebug("%s", m_info.Destination);
}

void JobParser::GetCardAttrib(TiXmlElement* element)
{
    for (TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* value = a->Value();
        qDebug("$$$$$$ %s", value);
        if (Is(a->Name(), "source"))
            m_info.Source = DvLeadingInt(value);
        else if (Is(a->Name(), "destination"))
            CopyText(m_info.Destination, value);
        else if (Is(a->Name(), "copies"))
            m_info.CopyCount = DvLeadingInt(value);
        else if (Is(a->Name(), "delete"))
            CopyText(m_info.Delete, value);
        else if (Is(a->Name(), "thickness"))
            m_info.Thickness = DvLeadingInt(value);
        else if (Is(a->Name(), "type"))
            m_info.CardType = DvLeadingInt(value);
    }
}

void JobParser::GetCardElement(TiXmlElement* card)
{
    for (TiXmlElement* c = card->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
        qDebug("==>%s", c->Value());
        if (Is(c->Value(), "side"))
            GetSideAttrib(c);
    }
}

void JobParser::GetSideAttrib(TiXmlElement* side)
{
    for (TiXmlAttribute* a = side->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (Is(name, "name")) {
            qDebug("%s*****>%s", name, value);
            if (Is(value, "front")) {
                bFront = 1;
                m_info.LastSideFront = true;
            } else if (Is(value, "back")) {
                bFront = 0;
                m_info.LastSideFront = false;
            }
        } else if (Is(name, "orientation")) {
            qDebug("%s*****>%s", name, value);
            // Attributes come in document order, so the value goes to the side set by a name
            // attribute before it, or else to the side left over from the last one read.
            CopyText(bFront ? m_info.FrontOrientation : m_info.BackOrientation, value);
        } else if (Is(name, "rotation")) {
            qDebug("%s*****>%s", name, value);
            (bFront ? m_info.FrontRotate : m_info.BackRotate) = DvLeadingInt(value) != 0;
        } else if (Is(name, "sharpness")) {
            qDebug("%s*****>%s", name, value);
            CopyText(bFront ? m_info.FrontSharpness : m_info.BackSharpness, value);
        }
    }
    GetPrintElement(side);
}

void JobParser::GetPrintElement(TiXmlElement* side)
{
    for (TiXmlElement* p = side->FirstChildElement(); p != nullptr; p = p->NextSiblingElement()) {
        qDebug("*****>%s", p->Value());
        if (Is(p->Value(), "print"))
            GetPrintAttrib(p);
        GetGraphicAttrib(p);
    }
}

void JobParser::GetPrintAttrib(TiXmlElement* print)
{
    for (TiXmlAttribute* a = print->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* value = a->Value();
        qDebug("%s*****>%s", a->Name(), value);
        if (!Is(a->Name(), "type"))
            continue;
        // A type value that matches none of the names below leaves this colour as it was.
        int32_t& color = bFront ? m_info.FrontColor : m_info.BackColor;
        if (Is(value, "color"))
            color = 1;
        else if (Is(value, "monok") || Is(value, "monox"))
            color = 0;
        // Tested at each type attribute with the colours read so far: a front of "monok" gives 0,
        // a back of "color" then gives 1, and the flag is set.
        if (m_info.BackColor == 1 && m_info.FrontColor == 0)
            m_info.BackColorFrontMono = true;
    }
}

void JobParser::GetGraphicAttrib(TiXmlElement* element)
{
    // Takes the first child element whatever its name; its siblings are not looked at.
    TiXmlElement* graphic = element->FirstChildElement();
    if (graphic == nullptr)
        return;
    for (TiXmlAttribute* a = graphic->FirstAttribute(); a != nullptr; a = a->Next()) {
        qDebug("^^^^ %s", a->Value());
        if (Is(a->Name(), "width"))
            m_info.GraphicWidth = DvLeadingInt(a->Value());
        else if (Is(a->Name(), "height"))
            m_info.GraphicHeight = DvLeadingInt(a->Value());
    }
}
