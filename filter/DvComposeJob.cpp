/*
 * Turns one card's settings and panel bitmaps into the byte stream of a print job: a begin record
 * carrying an XML description, one bitmap record for each graphic named in it, and an end record.
 * ComposeJob drives this: it checks the panels, has GenerateXML build the document side by side
 * through AssembleSide, then copies the bitmaps behind it. The two halves are tied by number
 * alone: AddGraphicAttribute hands out graphic numbers while NoteGraphic lists the matching slots,
 * so both must be called in the same order. ComposeEncodeOnly makes the shorter stream that has
 * magnetic data and no bitmaps.
 */
#include "DvComposeJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "DvBlock.h"
#include "DvWrite.h"
#include "DvUtil.h"
#include "SKDJobLogText.h"

namespace {

// Track attribute words, indexed by the track settings.
const char* const kTrackTypes[] = { "iso", "custom", "binary" };
// The settings hold positions in these tables, not the values themselves: density setting 1 means
// "210", and bits setting 2 means "5".
const char* const kTrackDensities[] = { "75", "210" };
const char* const kTrackBits[] = { "3", "4", "5", "6", "7" };
const char* const kTrackParities[] = { "odd", "even" };
const char* const kSharpness[] = { "off", "low", "normal", "high" };
const char* const kKModes[] = { "text", "barcode", "mixed" };

// Looks up a settings value in a word table, with the table length taken from the array type so
// that it follows any edit of the table. An index outside the table gives null, and the callers
// use that to leave an attribute out or to fall back to a default word.
template <size_t N>
const char* Word(const char* const (&table)[N], int index)
{
    // A negative index is a normal input here: the track getters return -1 for an unknown track
    // number, which then ends as an omitted attribute.
    if (index < 0 || static_cast<size_t>(index) >= N)
        return nullptr;
    return table[index];
}

// The front side ribbon code of a KdO side (printed as "graydye").
const int kKdOSideRibbon = 7;

// Longest cache path the filter writes ("%s/%s").
const size_t kCachePathMax = 254;

// Holds the replaceable UUID generator in a function-local static, so it is created on first use
// and shared by all DvComposeJob objects in the process.
std::function<std::string()>& UuidSource()
{
    static std::function<std::string()> source;
    return source;
}

std::string Decimal(long value)
{
    // 32 bytes hold a 64-bit long at its widest, 20 characters with the sign, plus the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

// A fixed-size text field that may lack its terminator.
std::string FieldText(const char* field, size_t size)
{
    // strnlen stops at the field size, so a completely filled field yields all its bytes without
    // reading into the next member.
    return std::string(field, strnlen(field, size));
}

// Writes the low 16 bits with the least significant byte first, whatever the byte order of the
// host. Higher bits are dropped.
void PutLE16(unsigned char* p, unsigned value)
{
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Same order for 32 bits: a length of 300, which is 0x12C, is stored as 2C 01 00 00.
void PutLE32(unsigned char* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// Lays out the header that all records share: "HVO1" in bytes 0 to 3, the tag in 4 to 7, a 16-bit
// value in 10 and 11, and the payload length in 12 to 15. The tag must have at least four
// characters, because exactly four are copied without their terminator.
DvJobCommand MakeHeader(const char* tag, unsigned value, uint32_t length)
{
    DvJobCommand cmd;
    // Clearing first gives the bytes that no field covers, such as 8 and 9, a fixed value of zero
    // instead of stack contents.
    std::memset(cmd.bytes, 0, sizeof cmd.bytes);
    std::memcpy(cmd.bytes, "HVO1", 4);
    std::memcpy(cmd.bytes + 4, tag, 4);
    PutLE16(cmd.bytes + 10, value);
    PutLE32(cmd.bytes + 12, length);
    return cmd;
}

// Opens "dir/name" in CUPS_CACHEDIR for writing: owner-only, never through a
// link, truncated. -1 when the folder is unset, the path is too long or the
// open fails.
int OpenCacheFile(const char* name)
{
    const char* dir = std::getenv("CUPS_CACHEDIR");
    if (dir == nullptr)
        return -1;
    char path[kCachePathMax + 1];
    int n = std::snprintf(path, sizeof path, "%s/%s", dir, name);
    // snprintf returns the length the full text would have had, so a result of 255 or more means
    // the path was cut short. 254 characters plus the terminator just fill the array. Opening a
    // cut path would write to a different file name.
    if (n < 0 || static_cast<size_t>(n) > kCachePathMax)
        return -1;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // An older copy may have been made with wider rights.
    fchmod(fd, 0600);
    return fd;
}

} // namespace

// Replaces the UUID generator for the whole process. Passing an empty function brings back the
// built-in one, since GenUUID tests the source before calling it.
void DvComposeJob::SetUuidSource(std::function<std::string()> source)
{
    UuidSource() = std::move(source);
}

DvComposeJob::DvComposeJob(__CardSetup settings, DvBitmaputil* util)
    : m_pPrinterBuffer(nullptr), m_nGraphicNo(1), m_cardSetup(settings), m_pBitmapUtil(util),
      m_magdata(settings.magRecords),
      m_SrFront(0), m_SrBack(0), m_KFront(0), m_KBack(0), m_PFront(0), m_PBack(0),
      m_OvFront(0), m_OvBack(0), m_Ov2Front(0), m_Ov2Back(0), m_L1Front(0), m_L1Back(0),
      m_L2Front(0), m_L2Back(0),
      m_pJobBuffer(nullptr), m_nBitmapNo(0), m_nOffset(0), m_nHeaderSize(JOB_RECORD_HEADER_SIZE),
      m_bFrontSide(false), m_nCurrentPage(0),
      m_SrFrontValid(false), m_SrBackValid(false), m_PFrontValid(false), m_PBackValid(false),
      m_OvFrontValid(false), m_OvBackValid(false), m_Ov2FrontValid(false), m_Ov2BackValid(false),
      m_L1FrontValid(false), m_L1BackValid(false), m_L2FrontValid(false), m_L2BackValid(false)
{
    // The size list starts at zero for each slot, like the validity flags above, so no panel
    // counts as built before the panel check has run.
    for (int i = 0; i < SlotCount; ++i)
        m_builtSize[i] = 0;
}

// The stream and the printer buffer belong to others.
DvComposeJob::~DvComposeJob() = default;

void DvComposeJob::SetCurrentPage(int page) { m_nCurrentPage = page; }

// ---------------------------------------------------------------------------
// Printer buffer slots

int DvComposeJob::SlotSize(PanelSlot slot) const
{
    // Before ComposeJob has set the printer buffer there are no bitmaps, and each slot reports
    // size 0.
    const __PrinterBuffer* b = m_pPrinterBuffer;
    if (b == nullptr)
        return 0;
    // The entries must stand in the order of the PanelSlot values, and the tables in SlotData and
    // ComposeJob must match. Note that the laminates run front 1, front 2, back 1, back 2, unlike
    // the front and back pairs before them. A swapped entry would pair one panel's length with
    // another panel's data.
    const int32_t sizes[SlotCount] = {
        b->FrontBmpBufSize, b->BackBmpBufSize, b->FrontKBufSize, b->BackKBufSize,
        b->FrontOVBufSize, b->BackOVBufSize, b->FrontPBufSize, b->BackPBufSize,
        b->FrontSrBufSize, b->BackSrBufSize, b->FrontOV2BufSize, b->BackOV2BufSize,
        b->FrontL1BufSize, b->FrontL2BufSize, b->BackL1BufSize, b->BackL2BufSize,
    };
    if (slot < 0 || slot >= SlotCount)
        return 0;
    return sizes[slot];
}

unsigned char* DvComposeJob::SlotData(PanelSlot slot) const
{
    const __PrinterBuffer* b = m_pPrinterBuffer;
    if (b == nullptr || slot < 0 || slot >= SlotCount)
        return nullptr;
    unsigned char* const data[SlotCount] = {
        b->FrontBmp, b->BackBmp, b->FrontK, b->BackK, b->FrontOV, b->BackOV,
        b->FrontP, b->BackP, b->FrontSr, b->BackSr, b->FrontOV2, b->BackOV2,
        b->FrontL1, b->FrontL2, b->BackL1, b->BackL2,
    };
    return data[slot];
}

// Records which bitmap belongs to the graphic number just handed out. Call it once for each
// AddGraphicAttribute and in the same order: the first noted slot becomes bitmap record 1, the
// second record 2. A missed or extra call shifts all later bitmaps onto the wrong graphic.
void DvComposeJob::NoteGraphic(PanelSlot slot) { m_graphicSlots.push_back(slot); }

// ---------------------------------------------------------------------------
// Values

std::string DvComposeJob::GenUUID()
{
    std::string result;
    // An installed source takes full precedence, and its text is used as it comes, without a check
    // of its form.
    if (UuidSource()) {
        result = UuidSource()();
    } else {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        const unsigned a = static_cast<unsigned>(std::rand());
        // The masks and offsets keep each number within its printed width: b runs from 4000 to
        // 4fff in hex, c from 8000 to bffe and d from 9000 to dffe, so each gives exactly four
        // digits. With e and f padded to six digits each, the text is 36 characters long.
        const unsigned b = (static_cast<unsigned>(std::rand()) & 0xFFF) | 0x4000;
        const unsigned c = static_cast<unsigned>(std::rand() % 16383 + 32768);
        const unsigned d = static_cast<unsigned>(std::rand() % 20479 + 36864);
        const unsigned e = static_cast<unsigned>(std::rand() % 24575 + 28672);
        const unsigned f = static_cast<unsigned>(std::rand()) & 0xFFFFFF;
        char text[64];
        std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%06x%06x", a, b, c, d, e, f);
        result = text;
    }
    hDebugPrint("UUID is %s\n", result.c_str());
    return result;
}

// Gives the word for where the card goes. A setting outside the table yields an empty string,
// which still ends up as an empty attribute.
std::string DvComposeJob::GetDestination()
{
    static const char* const kDestinations[] = { "eject", "reject", "hold" };
    static const char* const kLaminator[] = { "lam_any", "lam_top", "lam_bottom", "lam_both" };
    std::string dest;
    if (const char* w = Word(kDestinations, m_cardSetup.CardDestination))
        dest = w;
    // A laminator output replaces the destination only when the card would be ejected. With
    // destination 0, a laminator present and output 3 the result is "lam_both"; with destination 1
    // it stays "reject". An output outside the table leaves "eject" in place.
    if (m_cardSetup.LaminatorPresent >= 1 && m_cardSetup.CardDestination == 0) {
        if (const char* w = Word(kLaminator, m_cardSetup.LaminatorOutput))
            dest = w;
    }
    hDebugPrint("Destination %s\n", dest.c_str());
    return dest;
}

// Setting 0 and settings outside the table both give an empty format. AddMagTrackAttributes
// compares the returned word, so changing "binary" or "custom" here also changes which track
// attributes are written.
std::string DvComposeJob::GetEncodingType()
{
    static const char* const kFormats[] = { "", "iso", "aamva", "binary", "custom" };
    hDebugPrint("GetEncodingType::m_cardSetup.magInfo.MagEncodingType = %d\n",
                m_cardSetup.magInfo.MagEncodingType);
    const char* w = Word(kFormats, m_cardSetup.magInfo.MagEncodingType);
    return w != nullptr ? w : "";
}

std::string DvComposeJob::GetCoercivity()
{
    return m_cardSetup.magInfo.Coercivity == 1 ? "low" : "high";
}

// Depends on m_bFrontSide, which AssembleSide sets before it builds any element. The result is the
// K preheat of the side being built, whatever the code.
int DvComposeJob::GetPreHeatValue(int code)
{
    (void)code;
    return m_bFrontSide ? m_cardSetup.FrontImageSettings.PreheatK
                        : m_cardSetup.BackImageSettings.PreheatK;
}

// Maps the track numbers "1", "2" and "3" to their settings. The pointer leads into m_cardSetup,
// so it must not be freed or outlive this object. Any other text, or null, gives null, which the
// getters below turn into -1 or an empty string.
const __MagTrack* DvComposeJob::TrackByNumber(const char* track) const
{
    if (track == nullptr)
        return nullptr;
    if (std::strcmp(track, "1") == 0)
        return &m_cardSetup.magInfo.Track1;
    if (std::strcmp(track, "2") == 0)
        return &m_cardSetup.magInfo.Track2;
    if (std::strcmp(track, "3") == 0)
        return &m_cardSetup.magInfo.Track3;
    return nullptr;
}

int DvComposeJob::GetTrackType(const char* track)
{
    const __MagTrack* t = TrackByNumber(track);
    return t != nullptr ? t->TrackType : -1;
}

int DvComposeJob::GetTrackDensity(const char* track)
{
    const __MagTrack* t = TrackByNumber(track);
    return t != nullptr ? t->Density : -1;
}

int DvComposeJob::GetTrackBits(const char* track)
{
    const __MagTrack* t = TrackByNumber(track);
    return t != nullptr ? t->ChrSize : -1;
}

int DvComposeJob::GetTrackParity(const char* track)
{
    const __MagTrack* t = TrackByNumber(track);
    return t != nullptr ? t->LRC : -1;
}

std::string DvComposeJob::GetTrackStartSentinel(const char* track)
{
    const __MagTrack* t = TrackByNumber(track);
    return t != nullptr ? FieldText(t->StartSentinel, sizeof t->StartSentinel) : std::string();
}

std::string DvComposeJob::GetTrackEndSentinel(const char* track)
{
    const __MagTrack* t = TrackByNumber(track);
    return t != nullptr ? FieldText(t->EndSentinel, sizeof t->EndSentinel) : std::string();
}

// An unknown image size leaves both arguments untouched, so the caller has to give them usable
// values first.
void DvComposeJob::GetImageWidthHeight(int& width, int& height)
{
    switch (m_cardSetup.ImageSize) {
    case 0: width = 1006; height = 640; break;
    case 1: width = 1024; height = 640; break;
    case 2: width = 1024; height = 648; break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Element builders

TiXmlElement* DvComposeJob::AddCardAttributes()
{
    // Like the other builders, this returns an element that nothing owns yet. Linking it into a
    // tree hands it to that tree; an element that is never linked must be deleted by the caller.
    TiXmlElement* card = new TiXmlElement("card");
    card->SetAttribute("source", Decimal(m_cardSetup.CardSource));
    card->SetAttribute("type", Decimal(m_cardSetup.CardType));
    card->SetAttribute("copies", Decimal(m_cardSetup.Copies));
    card->SetAttribute("read", "no");
    card->SetAttribute("delete", "no");
    card->SetAttribute("thickness", "30");
    card->SetAttribute("destination", GetDestination());
    card->SetAttribute("quality", "fast");
    return card;
}

// Side 0 is the front and any other value the back. Settings outside the word tables fall back to
// "normal" sharpness and "mixed" K mode, so both attributes are present in all cases.
TiXmlElement* DvComposeJob::AddSideAttributes(int side)
{
    TiXmlElement* e = new TiXmlElement("side");
    e->SetAttribute("name", side == 0 ? "front" : "back");
    e->SetAttribute("orientation", "landscape");
    e->SetAttribute("rotation", "0");
    const char* sharp = Word(kSharpness, m_cardSetup.FrontImageSettings.SharpFilter);
    e->SetAttribute("sharpness", sharp != nullptr ? sharp : "normal");
    const int optK = side == 0 ? m_cardSetup.FrontImageSettings.OptK
                               : m_cardSetup.BackImageSettings.OptK;
    const char* mode = Word(kKModes, optK);
    e->SetAttribute("k_mode", mode != nullptr ? mode : "mixed");
    return e;
}

// The code is a row number in the table below: 0 for "monok", 1 for "color", 2 for "graydye" and 3
// for "monox". It adds no graphic itself; AssembleSide links one and notes its slot.
TiXmlElement* DvComposeJob::AddPrintAttributes(int code)
{
    static const struct {
        const char* type;
        bool fill;      // writes fill "0"
        bool colour;    // preheat from the colour settings
    } kPrintTypes[] = {
        { "monok", true, false },
        { "color", false, true },
        { "graydye", true, false },
        { "monox", true, false },
    };
    TiXmlElement* print = new TiXmlElement("print");
    // A code outside the table gives a bare print element without a type, not null, so the caller
    // can still link children to it.
    if (code < 0 || code > 3)
        return print;
    const auto& row = kPrintTypes[code];
    print->SetAttribute("type", row.type);
    if (row.fill)
        print->SetAttribute("fill", "0");
    print->SetAttribute("overprint", "no");
    const int preheat = row.colour ? m_cardSetup.FrontImageSettings.PreHeat : GetPreHeatValue(code);
    print->SetAttribute("preheat", Decimal(preheat));
    return print;
}

// A filled area needs no bitmap. It therefore takes no graphic number, and no slot may be noted
// for it.
TiXmlElement* DvComposeJob::AddFillAttributes(const char* type)
{
    TiXmlElement* print = new TiXmlElement("print");
    print->SetAttribute("type", type != nullptr ? type : "");
    print->SetAttribute("fill", "1");
    return print;
}

// Takes the next graphic number through AddGraphicAttribute, so the caller must note the overlay's
// slot right after it.
TiXmlElement* DvComposeJob::AddOverlayAttributes()
{
    TiXmlElement* print = new TiXmlElement("print");
    print->SetAttribute("type", "overlay");
    print->SetAttribute("fill", "0");
    print->SetAttribute("overprint", "no");
    print->SetAttribute("preheat", "0");
    print->LinkEndChild(AddGraphicAttribute());
    return print;
}

TiXmlElement* DvComposeJob::AddLaminateAttributes(int type)
{
    TiXmlElement* print = new TiXmlElement("print");
    print->SetAttribute("type", "overlay");
    // Type 2 alone carries a bitmap and uses up a graphic number. Types 1, 3 and 4 name a
    // predefined fill, and any other type leaves just the overlay type. AssembleSide notes a slot
    // under the same test for type 2, so the two conditions must change together.
    switch (type) {
    case 1:
        print->SetAttribute("fill_r", "1");
        print->SetAttribute("use", "protect");
        break;
    case 4:
        print->SetAttribute("fill_mag_r", "1");
        print->SetAttribute("use", "protect");
        break;
    case 3:
        print->SetAttribute("fill_sc_r", "1");
        print->SetAttribute("use", "protect");
        break;
    case 2:
        print->SetAttribute("fill", "0");
        print->SetAttribute("overprint", "no");
        print->SetAttribute("preheat", "0");
        print->LinkEndChild(AddGraphicAttribute());
        break;
    default:
        break;
    }
    return print;
}

// Writes the current number as the element's text and then moves on. The printer data for it comes
// later in the stream, in the bitmap record with the same number, so creating a graphic that is
// not used would leave a gap in the numbering.
TiXmlElement* DvComposeJob::AddGraphicAttribute()
{
    TiXmlElement* g = new TiXmlElement("graphic");
    g->SetAttribute("type", "bmp");
    g->SetAttribute("source", "job");
    g->SetAttribute("opacity", "1");
    g->SetAttribute("height", Decimal(DEFAULT_HEIGHT));
    g->SetAttribute("width", Decimal(DEFAULT_WIDTH));
    g->LinkEndChild(new TiXmlText(Decimal(m_nGraphicNo)));
    ++m_nGraphicNo;
    return g;
}

TiXmlElement* DvComposeJob::AddMagAttributes()
{
    TiXmlElement* mag = new TiXmlElement("magdata");
    mag->SetAttribute("format", GetEncodingType());
    mag->SetAttribute("coercivity", GetCoercivity());
    mag->SetAttribute("verify", m_cardSetup.magInfo.MagEncoderVerification == 1 ? "yes" : "no");
    return mag;
}

TiXmlElement* DvComposeJob::AddMagTrackAttributes(const char* number, const char* data)
{
    TiXmlElement* track = new TiXmlElement("track");
    track->SetAttribute("number", number);
    // Just the "custom" and "binary" formats describe their track layout. For the other formats
    // the element carries no density, bits or parity.
    const std::string format = GetEncodingType();
    if (format == "custom")
        AddCustomMagAttributes(track, number);
    else if (format == "binary")
        AddBinaryMagAttributes(track, number);
    const std::string text = data != nullptr ? data : "";
    // In hex mode the data are taken to be hex digits already: they are only prefixed, so "3B31"
    // becomes "0x3B31". An empty track becomes "0x".
    if (m_cardSetup.magInfo.MagHex == 1) {
        track->SetAttribute("data_encoding", "hex");
        track->LinkEndChild(new TiXmlText("0x" + text));
    } else {
        track->LinkEndChild(new TiXmlText(text));
    }
    return track;
}

// Settings outside the tables leave their attribute out.
void DvComposeJob::AddBinaryMagAttributes(TiXmlElement* track, const char* number)
{
    // The type is fixed for this format, so unlike the custom variant it does not read the track's
    // own type setting, nor its parity and sentinels.
    track->SetAttribute("type", "binary");
    if (const char* w = Word(kTrackDensities, GetTrackDensity(number)))
        track->SetAttribute("density", w);
    if (const char* w = Word(kTrackBits, GetTrackBits(number)))
        track->SetAttribute("bits", w);
}

void DvComposeJob::AddCustomMagAttributes(TiXmlElement* track, const char* number)
{
    if (const char* w = Word(kTrackTypes, GetTrackType(number)))
        track->SetAttribute("type", w);
    if (const char* w = Word(kTrackDensities, GetTrackDensity(number)))
        track->SetAttribute("density", w);
    if (const char* w = Word(kTrackBits, GetTrackBits(number)))
        track->SetAttribute("bits", w);
    if (const char* w = Word(kTrackParities, GetTrackParity(number)))
        track->SetAttribute("parity", w);
    // Sentinels are free text with no table behind them, so they are written even when empty.
    track->SetAttribute("sentinel_start", GetTrackStartSentinel(number));
    track->SetAttribute("sentinel_end", GetTrackEndSentinel(number));
}

// ---------------------------------------------------------------------------
// Sides

TiXmlElement* DvComposeJob::GetFrontSideAttributes()
{
    hDebugPrint("Inside GetFrontSideAttributes\n");
    TiXmlElement* side = AssembleSide(true);
    if (side != nullptr)
        hDebugPrint("Returning GetFrontSideAttributes \n");
    return side;
}

TiXmlElement* DvComposeJob::GetBackSideAttributes()
{
    hDebugPrint("back ov is %d\n", m_cardSetup.BackOverlay.ovType);
    hDebugPrint("back ov2 is %d\n", m_cardSetup.BackOverlay2.ovType);
    hDebugPrint("m_cardSetup.RibbonInfo.IsBackOv %d\n", m_cardSetup.RibbonInfo.IsBackOv);
    return AssembleSide(false);
}

// A graphic is written only for a panel whose bitmap exists (in the printer
// buffer or built by the panel check), so every graphic gets its record.
TiXmlElement* DvComposeJob::AssembleSide(bool front)
{
    // Builds one side in a fixed sequence: silver, colour, K, pearlescent, overlays, laminates.
    // That sequence also sets the graphic numbers and the order of the bitmap records. Returns
    // null when the side has nothing to print. The caller owns the element until it is linked.
    const __RibbonDetail& r = m_cardSetup.RibbonInfo;
    const char* name = front ? "Front" : "Back";
    // Must be set before any print element is made, because GetPreHeatValue reads it to pick the
    // side.
    m_bFrontSide = front;

    const int colourSize = SlotSize(front ? SlotFrontBmp : SlotBackBmp);
    const int srSize = SlotSize(front ? SlotFrontSr : SlotBackSr);
    const int pSize = SlotSize(front ? SlotFrontP : SlotBackP);
    const int kSize = SlotSize(front ? SlotFrontK : SlotBackK);

    const int isSr = front ? r.IsFrontSr : r.IsBackSr;
    const int srType = front ? m_cardSetup.FrontSilver.SrType : m_cardSetup.BackSilver.SrType;
    const bool srValid = front ? m_SrFrontValid : m_SrBackValid;
    // The references bind to the members of the chosen side, so one body serves both sides and the
    // assignments below reach the object.
    int& sr = front ? m_SrFront : m_SrBack;
    int& k = front ? m_KFront : m_KBack;

    k = front ? m_cardSetup.FrontKType : m_cardSetup.BackKType;
    sr = 0;

    // Without a main bitmap the side can exist for its silver alone. It is dropped when silver is
    // off, or when silver type 2 has no valid bitmap. These tests come before the side element is
    // created, so the early returns leave nothing to delete.
    if (colourSize == 0) {
        if (isSr == 0 || srType == 0) {
            hDebugPrint("%s", front ? "exit2\n" : "GetBackSideAttributes() returning early1\n");
            k = 0;
            return nullptr;
        }
        if (srType == 2 && !srValid) {
            hDebugPrint("%s", front ? "exit1\n" : "GetBackSideAttributes() returning early0\n");
            k = 0;
            return nullptr;
        }
    }

    TiXmlElement* side = AddSideAttributes(front ? 0 : 1);

    // Silver
    if (isSr != 0 && srType != 0 && !(srType == 2 && !srValid)) {
        // Type 1 is a plain fill. Type 2 relies on the validity flag already tested, while type 5
        // asks for a bitmap size other than zero. The flag sr is raised just for the cases that
        // send a bitmap.
        if (srType == 1) {
            side->LinkEndChild(AddFillAttributes("monox"));
        } else if (srType == 2 || (srType == 5 && srSize != 0)) {
            TiXmlElement* print = AddPrintAttributes(3);
            print->LinkEndChild(AddGraphicAttribute());
            NoteGraphic(front ? SlotFrontSr : SlotBackSr);
            side->LinkEndChild(print);
            sr = 1;
        }
        // The helper fill follows the silver element and stands before the colour panel. It has no
        // graphic, so the numbering is unaffected.
        side->LinkEndChild(AddFillAttributes("helper"));
    } else if (isSr == 0 || srType == 0) {
        hDebugPrint("%s Sr is Disabled Value is %d\n", name, srType);
    }

    int& p = front ? m_PFront : m_PBack;
    int& ov = front ? m_OvFront : m_OvBack;
    int& ov2 = front ? m_Ov2Front : m_Ov2Back;
    int& l1 = front ? m_L1Front : m_L1Back;
    int& l2 = front ? m_L2Front : m_L2Back;
    // The flags are cleared here and raised again below only where a panel sends a bitmap.
    p = ov = ov2 = l1 = l2 = 0;

    // A side that got this far without a main bitmap holds silver only. It is returned as it is,
    // without K, overlay or laminate.
    if (colourSize == 0) {
        if (!front)
            hDebugPrint("GetBackSideAttributes() returning early2\n");
        k = 0;
        return side;
    }

    // Colour or main panel
    const int sideRibbon = front ? r.FrontRibbon : r.BackRibbon;
    // The ribbon setting doubles as the row for AddPrintAttributes, so 1 gives "color" and 0
    // "monok". The side ribbon kKdOSideRibbon overrides it with row 2, "graydye".
    int code = front ? r.IsFrontColorRibbon : r.IsBackColorRibbon;
    if (sideRibbon == kKdOSideRibbon)
        code = 2;
    else if (!front)
        hDebugPrint("Ribbon color = %d\n", code);
    {
        TiXmlElement* print = AddPrintAttributes(code);
        print->LinkEndChild(AddGraphicAttribute());
        NoteGraphic(front ? SlotFrontBmp : SlotBackBmp);
        side->LinkEndChild(print);
    }

    // K panel
    const int kExtraction = front ? r.FrontKExtraction : r.BackKExtraction;
    // K is sent as its own panel when the ribbon extracts it, the settings ask for it and the
    // bitmap has bytes. Until here k holds the K type from the settings; from here on it is a
    // plain flag. A type of 2 with extraction on and a filled buffer ends as 1, and with an empty
    // buffer as 0.
    if (kExtraction != 0 && k != 0 && kSize > 0) {
        hDebugPrint("%s K Extraction is enabled\n", name);
        k = 1;
        TiXmlElement* print = AddPrintAttributes(0);
        print->LinkEndChild(AddGraphicAttribute());
        NoteGraphic(front ? SlotFrontK : SlotBackK);
        side->LinkEndChild(print);
    } else {
        hDebugPrint("%s K Extraction is Disabled\n", name);
        k = 0;
    }

    // Pearlescent
    const int isP = front ? r.IsFrontP : r.IsBackP;
    const int pType = front ? m_cardSetup.FrontPearl.PType : m_cardSetup.BackPearl.PType;
    const bool pValid = front ? m_PFrontValid : m_PBackValid;
    if (isP == 0 || pType == 0) {
        hDebugPrint("%s P is Disabled Value is %d\n", name, pType);
    } else if (pType == 2 && !pValid) {
        hDebugPrint("%s P is enabled but bitmap is not valid\n", name);
    } else if (pType == 2 || (pType == 5 && pSize != 0)) {
        p = 1;
        TiXmlElement* print = AddPrintAttributes(3);
        print->LinkEndChild(AddGraphicAttribute());
        NoteGraphic(front ? SlotFrontP : SlotBackP);
        side->LinkEndChild(print);
    }

    // Overlay and second overlay: in the job only with a built bitmap.
    struct OverlayStep {
        int on;
        int type;
        bool valid;
        // A reference, so setting it through the table entry changes the member of the side being
        // built and not a copy.
        int& flag;
        PanelSlot slot;
        const char* label;
    };
    OverlayStep overlays[] = {
        { front ? r.IsFrontOv : r.IsBackOv,
          front ? m_cardSetup.FrontOverlay.ovType : m_cardSetup.BackOverlay.ovType,
          front ? m_OvFrontValid : m_OvBackValid, ov, front ? SlotFrontOV : SlotBackOV, "Overlay" },
        { front ? r.IsFrontOv2 : r.IsBackOv2,
          front ? m_cardSetup.FrontOverlay2.ovType : m_cardSetup.BackOverlay2.ovType,
          front ? m_Ov2FrontValid : m_Ov2BackValid, ov2, front ? SlotFrontOV2 : SlotBackOV2,
          "Overlay2" },
    };
    for (OverlayStep& s : overlays) {
        // Unlike a laminate, an overlay of any type needs its bitmap, because AddOverlayAttributes
        // creates a graphic in all cases.
        if (s.on == 0 || s.type == 0 || !s.valid) {
            hDebugPrint("%s %s is Disabled Value is %d\n", name, s.label, s.type);
            continue;
        }
        hDebugPrint("%s %s is Enabled Value is %d\n", name, s.label, s.type);
        s.flag = 1;
        side->LinkEndChild(AddOverlayAttributes());
        NoteGraphic(s.slot);
    }

    // Second laminate, then first. Types other than 2 need no bitmap.
    struct LaminateStep {
        int on;
        int type;
        bool valid;
        int& flag;
        PanelSlot slot;
        const char* label;
    };
    LaminateStep laminates[] = {
        { front ? r.IsFrontL2 : r.IsBackL2,
          front ? m_cardSetup.FrontLaminate2.lType : m_cardSetup.BackLaminate2.lType,
          front ? m_L2FrontValid : m_L2BackValid, l2, front ? SlotFrontL2 : SlotBackL2,
          "Laminate2" },
        { front ? r.IsFrontL1 : r.IsBackL1,
          front ? m_cardSetup.FrontLaminate1.lType : m_cardSetup.BackLaminate1.lType,
          front ? m_L1FrontValid : m_L1BackValid, l1, front ? SlotFrontL1 : SlotBackL1,
          "Laminate" },
    };
    for (LaminateStep& s : laminates) {
        // The bitmap matters for type 2 only. A type 1 laminate passes with valid false, adds its
        // fill element and leaves the flag at 0.
        if (s.on == 0 || s.type == 0 || (s.type == 2 && !s.valid)) {
            hDebugPrint("%s %s is Disabled Value is %d\n", name, s.label, s.type);
            continue;
        }
        hDebugPrint("%s %s is Enabled Value is %d\n", name, s.label, s.type);
        side->LinkEndChild(AddLaminateAttributes(s.type));
        if (s.type == 2) {
            s.flag = 1;
            NoteGraphic(s.slot);
        }
    }
    return side;
}

// ---------------------------------------------------------------------------
// Magnetic data

TiXmlElement* DvComposeJob::GetMagAttributes()
{
    hDebugPrint("Current Page Is %d :: m_magdata.PageNo is %d\n", m_nCurrentPage, m_magdata.PageNo);
    const std::string tracks[3] = {
        FieldText(m_magdata.Track1, sizeof m_magdata.Track1),
        FieldText(m_magdata.Track2, sizeof m_magdata.Track2),
        FieldText(m_magdata.Track3, sizeof m_magdata.Track3),
    };
    if (tracks[0].empty() && tracks[1].empty() && tracks[2].empty()) {
        hDebugPrint("Returning MagData .......\n");
        return nullptr;
    }
    TiXmlElement* mag = AddMagAttributes();
    static const char* const kNumbers[] = { "1", "2", "3" };
    // Once one track has data, all three are written. With only track 2 filled, tracks 1 and 3
    // appear as elements with empty text, or "0x" in hex mode.
    for (int i = 0; i < 3; ++i)
        mag->LinkEndChild(AddMagTrackAttributes(kNumbers[i], tracks[i].c_str()));
    // Track data stay out of the log; their lengths are enough to follow a job.
    hDebugPrint("Track lengths %zu %zu %zu\n", tracks[0].size(), tracks[1].size(), tracks[2].size());
    return mag;
}

// ---------------------------------------------------------------------------
// Documents

std::string DvComposeJob::PrintDocument(TiXmlDocument& doc)
{
    TiXmlPrinter printer;
    doc.Accept(&printer);
    // The text is copied out together with its length, because the printer that holds it ends with
    // this function.
    return std::string(printer.CStr(), printer.Size());
}

// Writes a copy of the document to the cache folder. A failure to open it is passed over without a
// message, so a job does not depend on this copy.
void DvComposeJob::SaveCacheDocument(const char* name, TiXmlDocument& doc)
{
    int fd = OpenCacheFile(name);
    if (fd < 0)
        return;
    // From here the stream owns the descriptor, and fclose closes both. Only when fdopen fails is
    // the descriptor still ours to close.
    FILE* f = fdopen(fd, "w");
    if (f == nullptr) {
        close(fd);
        return;
    }
    // One write at the close for documents of any size.
    std::setvbuf(f, nullptr, _IOFBF, size_t{1} << 16);
    doc.SaveFile(f);
    std::fclose(f);
}

void DvComposeJob::SaveCacheFile(const char* name, const void* data, size_t length)
{
    int fd = OpenCacheFile(name);
    if (fd < 0)
        return;
    DvWriteAll(fd, data, length);
    close(fd);
}

std::string DvComposeJob::GenerateXML()
{
    hDebugPrint("Generating XML\n");
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = new TiXmlElement("skd_job");
    root->SetAttribute("number", GenUUID());
    doc.LinkEndChild(root);

    // Held by this pointer alone until it is linked to the root at the end, after the sides and
    // the magnetic data have been attached.
    TiXmlElement* card = AddCardAttributes();

    // Duplex builds both sides. Otherwise one side is built: the back when
    // PrintAndEncodeOnSameSide is set, the front when it is not. The front goes first in duplex,
    // so its graphics get the lower numbers.
    const bool duplex = m_cardSetup.DualSidePrinting != 0;
    const bool backOnly = !duplex && m_cardSetup.PrintAndEncodeOnSameSide != 0;
    TiXmlElement* front = nullptr;
    TiXmlElement* back = nullptr;
    if (!backOnly)
        front = GetFrontSideAttributes();
    if (duplex || backOnly)
        back = GetBackSideAttributes();
    if (front != nullptr)
        card->LinkEndChild(front);
    if (back != nullptr)
        card->LinkEndChild(back);

    hDebugPrint("m_cardSetup.DisableMagneticEncoding=%d\n", m_cardSetup.DisableMagneticEncoding);
    hDebugPrint("m_cardSetup.magInfo.MagEncodingType=%d\n", m_cardSetup.magInfo.MagEncodingType);
    hDebugPrint("m_cardSetup.magInfo.EncodeOnly=%d\n", m_cardSetup.magInfo.EncodeOnly);
    if (m_cardSetup.DisableMagneticEncoding != 0) {
        hDebugPrint("MagEncoding is disabled\n");
    } else if (TiXmlElement* mag = GetMagAttributes()) {
        // In duplex the magnetic data go to the back, or to the front if the back was dropped.
        // With a single side they go to the side that exists.
        TiXmlElement* holder = duplex ? (back != nullptr ? back : front)
                                      : (front != nullptr ? front : back);
        if (holder != nullptr)
            holder->LinkEndChild(mag);
        else
            delete mag;
    }

    root->LinkEndChild(card);
    SaveCacheDocument("printdata.xml", doc);
    return PrintDocument(doc);
}

// ---------------------------------------------------------------------------
// Record stream

DvJobCommand DvComposeJob::GetBitmapJobcommand(int length, int number)
{
    // The record number has 16 bits in the header, so number 65537 would appear as 1. The length
    // counts the bitmap bytes that follow, without the header.
    return MakeHeader("BTMP", static_cast<unsigned>(number) & 0xFFFF, static_cast<uint32_t>(length));
}

// Makes the two records that frame a job. The end record has no payload; the begin record carries
// the length of the XML that follows it.
DvJobCommand DvComposeJob::FormatJobCommand(int length, char end)
{
    if (end != 0)
        return MakeHeader("ENJB", 0, 0);
    return MakeHeader("BGJB", 1, static_cast<uint32_t>(length));
}

// Appends one bitmap record at the current offset. There is no bounds check here: the buffer must
// have been sized from the same slot list and lengths. An empty bitmap still gets its header,
// which keeps the record numbers in step with the graphics.
void DvComposeJob::CopyJobBuffer(unsigned char* bitmap, int length)
{
    DvJobCommand header = GetBitmapJobcommand(length, m_nBitmapNo);
    ++m_nBitmapNo;
    std::memcpy(m_pJobBuffer + m_nOffset, header.bytes, JOB_RECORD_HEADER_SIZE);
    // The header is copied with JOB_RECORD_HEADER_SIZE, but the offset moves by m_nHeaderSize. The
    // constructor makes them equal, and they have to stay so.
    m_nOffset += m_nHeaderSize;
    if (length > 0 && bitmap != nullptr) {
        std::memcpy(m_pJobBuffer + m_nOffset, bitmap, static_cast<size_t>(length));
        m_nOffset += length;
    }
}

// Returns the finished stream and its length in size. On failure it returns null with size 0. The
// buffer comes from new[] and the destructor does not free it, so releasing it falls to the
// caller.
unsigned char* DvComposeJob::ComposeJob(__PrinterBuffer* pBuffer, int& size)
{
    hDebugPrint("Inside the ComposeJob\n");
    size = 0;
    if (pBuffer == nullptr)
        return nullptr;
    m_pPrinterBuffer = pBuffer;
    // Starting afresh lets one object compose several jobs. Graphic and bitmap numbers must begin
    // at the same value, and a leftover slot list would add records that the new XML does not
    // mention.
    m_nOffset = 0;
    m_nGraphicNo = 1;
    m_nBitmapNo = 1;
    m_graphicSlots.clear();

    hDebugPrint("FrontL1 LType=%d\n", m_cardSetup.FrontLaminate1.lType);
    hDebugPrint("FrontL2 LType=%d\n", m_cardSetup.FrontLaminate2.lType);
    hDebugPrint("BackL1 LType=%d\n", m_cardSetup.BackLaminate1.lType);
    hDebugPrint("BackL2 LType=%d\n", m_cardSetup.BackLaminate2.lType);
    hDebugPrint("Front OvType=%d\n", m_cardSetup.FrontOverlay.ovType);
    hDebugPrint("Back  OVType=%d\n", m_cardSetup.BackOverlay.ovType);
    hDebugPrint("Front nFrontBmpSize=%d\n", pBuffer->FrontBmpBufSize);
    hDebugPrint("Back  nBackBmpSize=%d\n", pBuffer->BackBmpBufSize);

    // Has to run before the XML is generated, because AssembleSide decides from the validity flags
    // and slot sizes which panels are in the job.
    CheckPanelBitmaps();

    const std::string xml = GenerateXML();
    hDebugPrint("**************PrintFile::XML*******************\n");
    {
        // The log gets its own document, parsed from the finished text, so nothing done to it for
        // logging can reach the stream.
        TiXmlDocument logged;
        logged.Parse(xml.c_str());
        hDebugPrint("%s", SKDJobLogText(logged).c_str());
    }
    hDebugPrint("**************PrintFile::XML*******************\n");

    // The slot sizes and data are read after this call, both for the total and for the copying, so
    // it must stay ahead of them.
    StoreBuiltPanels();

    // Every graphic of the document has its record, in graphic order.
    int64_t total = 2 * JOB_RECORD_HEADER_SIZE + static_cast<int64_t>(xml.size());
    for (PanelSlot slot : m_graphicSlots)
        total += JOB_RECORD_HEADER_SIZE + (SlotSize(slot) > 0 ? SlotSize(slot) : 0);
    // The sum is kept in 64 bits so that large panels cannot overflow it before this test. A
    // stream longer than an int can express is refused before anything is allocated.
    if (total > INT_MAX)
        return nullptr;
    m_pJobBuffer = new unsigned char[static_cast<size_t>(total)];
    // Filled whole right below: huge pages spare most of its page faults.
    DvAdviseHugePages(m_pJobBuffer, static_cast<size_t>(total));
    size = static_cast<int>(total);
    hDebugPrint("#### Buffer Size is %d #####\n", size);

    DvJobCommand begin = FormatJobCommand(static_cast<int>(xml.size()), 0);
    std::memcpy(m_pJobBuffer, begin.bytes, JOB_RECORD_HEADER_SIZE);
    m_nOffset = m_nHeaderSize;
    std::memcpy(m_pJobBuffer + m_nOffset, xml.data(), xml.size());
    m_nOffset += static_cast<int>(xml.size());

    static const char* const kSlotNames[SlotCount] = {
        "Front BMP", "Back BMP", "Front K", "Back K", "Front OV", "Back OV", "Front P", "Back P",
        "Front Sr", "Back Sr", "Front OV2", "Back OV2", "Front Laminate 1", "Front Laminate 2",
        "Back Laminate 1", "Back Laminate 2",
    };
    for (PanelSlot slot : m_graphicSlots) {
        // A negative size counts as 0, exactly as in the total above. The two expressions must
        // agree, or the copying would run past the buffer.
        const int length = SlotSize(slot) > 0 ? SlotSize(slot) : 0;
        hDebugPrint("ComposeJob::Copying %s Buffer with Size %d\n", kSlotNames[slot], length);
        CopyJobBuffer(SlotData(slot), length);
    }

    DvJobCommand end = FormatJobCommand(0, 1);
    std::memcpy(m_pJobBuffer + m_nOffset, end.bytes, JOB_RECORD_HEADER_SIZE);
    m_nOffset += m_nHeaderSize;

    // Done last, when the end record is in place, so the cached file matches the returned stream
    // byte for byte.
    SaveCacheFile("printdata.prn", m_pJobBuffer, static_cast<size_t>(size));
    hDebugPrint("ComposeJob::Returning \n");
    return m_pJobBuffer;
}

// Builds a job without graphics: the XML between a begin and an end record. It needs no printer
// buffer and no panel check. The returned buffer is allocated with new[] and passes to the caller.
unsigned char* DvComposeJob::ComposeEncodeOnly(int& size)
{
    m_nOffset = 0;
    hDebugPrint("PrintEncode::Encode Only XML is \n");
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = new TiXmlElement("skd_job");
    root->SetAttribute("number", GenUUID());
    doc.LinkEndChild(root);
    TiXmlElement* card = AddCardAttributes();
    TiXmlElement* mag = GetMagAttributes();

    // Chooses which side holds the magnetic data. Single-sided jobs have a front only. In duplex,
    // PrintAndEncodeOnSameSide puts the data on the front and lists the back first; otherwise the
    // data go on the back, listed second. In both duplex cases the side with the data comes last.
    // Without track data the side elements are still written, just empty.
    if (m_cardSetup.DualSidePrinting == 0) {
        TiXmlElement* front = AddSideAttributes(0);
        if (mag != nullptr)
            front->LinkEndChild(mag);
        card->LinkEndChild(front);
    } else if (m_cardSetup.PrintAndEncodeOnSameSide != 0) {
        TiXmlElement* back = AddSideAttributes(1);
        TiXmlElement* front = AddSideAttributes(0);
        if (mag != nullptr)
            front->LinkEndChild(mag);
        card->LinkEndChild(back);
        card->LinkEndChild(front);
    } else {
        TiXmlElement* front = AddSideAttributes(0);
        TiXmlElement* back = AddSideAttributes(1);
        if (mag != nullptr)
            back->LinkEndChild(mag);
        card->LinkEndChild(front);
        card->LinkEndChild(back);
    }
    root->LinkEndChild(card);

    SaveCacheDocument("magdata.xml", doc);
    // The text is rendered before the document goes to the log helper, so the stream holds the
    // document as it was built.
    const std::string xml = PrintDocument(doc);
    hDebugPrint("The Encode xml is %s\n", SKDJobLogText(doc).c_str());

    // No bitmap records follow, so the size is the XML plus two headers, and the three copies
    // below fill the buffer exactly.
    size = static_cast<int>(xml.size()) + 2 * JOB_RECORD_HEADER_SIZE;
    m_pJobBuffer = new unsigned char[static_cast<size_t>(size)];
    hDebugPrint("Before memcpy\n");
    DvJobCommand begin = FormatJobCommand(static_cast<int>(xml.size()), 0);
    std::memcpy(m_pJobBuffer, begin.bytes, JOB_RECORD_HEADER_SIZE);
    m_nOffset = m_nHeaderSize;
    std::memcpy(m_pJobBuffer + m_nOffset, xml.data(), xml.size());
    m_nOffset += static_cast<int>(xml.size());
    DvJobCommand end = FormatJobCommand(0, 1);
    std::memcpy(m_pJobBuffer + m_nOffset, end.bytes, JOB_RECORD_HEADER_SIZE);
    m_nOffset += m_nHeaderSize;
    hDebugPrint("ComposeEncodeOnly Returning\n");
    return m_pJobBuffer;
}
