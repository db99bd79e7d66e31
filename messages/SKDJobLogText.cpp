/*
 * Works on a deep copy of the job document, overwrites the track texts there and returns the copy
 * as printed text, so the caller's document keeps its data.
 */
#include "SKDJobLogText.h"

#include <cstring>

namespace {

void BlankTracks(TiXmlNode* node)
{
    for (TiXmlElement* e = node->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        if (std::strcmp(e->Value(), "magdata") == 0) {
            for (TiXmlElement* t = e->FirstChildElement("track"); t != nullptr;
                 t = t->NextSiblingElement("track")) {
                // ToText also matches CDATA sections, which TinyXML holds as text nodes.
                for (TiXmlNode* c = t->FirstChild(); c != nullptr; c = c->NextSibling()) {
                    if (c->ToText() != nullptr)
                        c->SetValue("***");
                }
            }
        } else {
            BlankTracks(e);
        }
    }
}

} // namespace

std::string SKDJobLogText(const TiXmlDocument& doc)
{
    TiXmlDocument copy(doc);
    BlankTracks(&copy);
    TiXmlPrinter printer;
    copy.Accept(&printer);
    return std::string(printer.CStr(), printer.Size());
}
