/*
 * Reads a laminator answer by parsing its wide text into a local document and copying the root's
 * text into the caller's fixed-size buffer.
 */
#include "SKDNDC.h"

#include "SKDHelper.h"
#include "SKDMessage.h"

namespace Serak {

bool SKDNDC::GetLaminatorResponse(const wchar_t& text, int length, char* reply)
{
    if (!reply)
        return false;
    TiXmlDocument doc;
    const TiXmlElement* root = ParseWideAnswer(doc, &text, length, "lam_ndc_rsp");
    if (!root)
        return false;
    bool result = SKDHelper::GetString(root, reply, static_cast<int>(LAMINATOR_REPLY_SIZE));
    doc.Clear();
    return result;
}

} // namespace Serak
