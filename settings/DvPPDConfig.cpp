#include "DvPPDConfig.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

// The PPD API is deprecated in current CUPS but is the only reader of the
// driver's own keyword lines; keep the warning local to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "DvLeadingInt.h"

namespace {

struct TextRef {
    char* data;
    size_t size;
};

template <size_t N>
TextRef Ref(char (&field)[N])
{
    return {field, N};
}

// Copies text into a fixed field, cut to the field and always terminated.
void CopyBounded(TextRef to, const std::string& text)
{
    if (to.size == 0)
        return;
    size_t n = text.size() < to.size - 1 ? text.size() : to.size - 1;
    std::memcpy(to.data, text.data(), n);
    to.data[n] = '\0';
}

enum class Read { Default, Int };

struct IntField {
    const char* key;
    Read read;
    int& (*field)(__CardSetup&);
};

struct TextField {
    const char* key;
    TextRef (*field)(__CardSetup&);
};

// Every integer field that a PPD line fills. A key listed twice fills two
// fields with the same value.
const IntField kIntFields[] = {
    {"DualSidePrinting", Read::Default, [](__CardSetup& c) -> int& { return c.DualSidePrinting; }},
    {"Copies", Read::Int, [](__CardSetup& c) -> int& { return c.Copies; }},
    {"Orientation", Read::Default, [](__CardSetup& c) -> int& { return c.Orientation; }},
    {"Rotation", Read::Default, [](__CardSetup& c) -> int& { return c.Rotation; }},
    {"PrintAndEncodeOnSameSide", Read::Int, [](__CardSetup& c) -> int& { return c.PrintAndEncodeOnSameSide; }},
    {"PrintAndEncodeOnSameSide", Read::Int, [](__CardSetup& c) -> int& { return c.PrintAndEncodeOnSameSide2; }},
    {"CardSource", Read::Default, [](__CardSetup& c) -> int& { return c.CardSource; }},
    {"CardDestination", Read::Default, [](__CardSetup& c) -> int& { return c.CardDestination; }},
    {"DisableMagEncoding", Read::Default, [](__CardSetup& c) -> int& { return c.DisableMagneticEncoding; }},
    {"ImageSize", Read::Default, [](__CardSetup& c) -> int& { return c.ImageSize; }},
    {"SettingsChanged", Read::Int, [](__CardSetup& c) -> int& { return c.SettingsChanged; }},
    {"RibbonChanged", Read::Int, [](__CardSetup& c) -> int& { return c.RibbonChanged; }},

    {"RibbonCombination", Read::Default, [](__CardSetup& c) -> int& { return c.RibbonInfo.RibbonCombination; }},
    {"RibbonName", Read::Default, [](__CardSetup& c) -> int& { return c.RibbonInfo.RibbonName; }},

    {"EncodingOnly", Read::Default, [](__CardSetup& c) -> int& { return c.magInfo.EncodeOnly; }},
    {"MagEncoderVerification", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.MagEncoderVerification; }},
    {"EncodingType", Read::Default, [](__CardSetup& c) -> int& { return c.magInfo.MagEncodingType; }},
    {"Coercivity", Read::Default, [](__CardSetup& c) -> int& { return c.magInfo.Coercivity; }},
    {"MagHex", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.MagHex; }},

    {"Track1Type", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track1.TrackType; }},
    {"Track1Density", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track1.Density; }},
    {"Track1ChrSize", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track1.ChrSize; }},
    {"Track1LRC", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track1.LRC; }},
    {"Track1SentinelOffset", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track1.SentinelOffset; }},
    {"Track2Type", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track2.TrackType; }},
    {"Track2Density", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track2.Density; }},
    {"Track2ChrSize", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track2.ChrSize; }},
    {"Track2LRC", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track2.LRC; }},
    {"Track2SentinelOffset", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track2.SentinelOffset; }},
    {"Track3Type", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track3.TrackType; }},
    {"Track3Density", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track3.Density; }},
    {"Track3ChrSize", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track3.ChrSize; }},
    {"Track3LRC", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track3.LRC; }},
    {"Track3SentinelOffset", Read::Int, [](__CardSetup& c) -> int& { return c.magInfo.Track3.SentinelOffset; }},

    {"FrontMonochromeConversion", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.MonochromeConversion; }},
    {"FrontThresholdK", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.ThresholdK; }},
    {"FrontBrightnessK", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.BrightnessK; }},
    {"FrontContrastK", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.ContrastK; }},
    {"FrontPreheatK", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.PreheatK; }},
    {"FrontIntensityK", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.IntensityK; }},
    {"FrontOptK", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.OptK; }},
    {"BackMonochromeConversion", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.MonochromeConversion; }},
    {"BackThresholdK", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.ThresholdK; }},
    {"BackBrightnessK", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.BrightnessK; }},
    {"BackContrastK", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.ContrastK; }},
    {"BackPreheatK", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.PreheatK; }},
    {"BackIntensityK", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.IntensityK; }},
    {"BackOptK", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.OptK; }},

    // One set of colour keys, the same values on both sides.
    {"Brightness", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.Brightness; }},
    {"Brightness", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.Brightness; }},
    {"Contrast", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.Contrast; }},
    {"Contrast", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.Contrast; }},
    {"SharpFilter", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.SharpFilter; }},
    {"SharpFilter", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.SharpFilter; }},
    {"PreHeat", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.PreHeat; }},
    {"PreHeat", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.PreHeat; }},
    {"IntensityYellow", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.IntensityYellow; }},
    {"IntensityYellow", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.IntensityYellow; }},
    {"IntensityMagenta", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.IntensityMagenta; }},
    {"IntensityMagenta", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.IntensityMagenta; }},
    {"IntensityCyan", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.IntensityCyan; }},
    {"IntensityCyan", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.IntensityCyan; }},
    {"YMCRatio", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.YMCRatio; }},
    {"YMCRatio", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.YMCRatio; }},
    {"IntensityKDye", Read::Int, [](__CardSetup& c) -> int& { return c.FrontImageSettings.IntensityKDye; }},
    {"IntensityKDye", Read::Int, [](__CardSetup& c) -> int& { return c.BackImageSettings.IntensityKDye; }},

    {"FrontOvType", Read::Int, [](__CardSetup& c) -> int& { return c.FrontOverlay.ovType; }},
    {"FrontOvRotate", Read::Int, [](__CardSetup& c) -> int& { return c.FrontOverlay.ovRotate; }},
    {"FrontOvInvert", Read::Int, [](__CardSetup& c) -> int& { return c.FrontOverlay.ovInvert; }},
    {"FrontOvIntensity", Read::Int, [](__CardSetup& c) -> int& { return c.FrontOverlay.ovIntensity; }},
    {"BackOvType", Read::Int, [](__CardSetup& c) -> int& { return c.BackOverlay.ovType; }},
    {"BackOvRotate", Read::Int, [](__CardSetup& c) -> int& { return c.BackOverlay.ovRotate; }},
    {"BackOvInvert", Read::Int, [](__CardSetup& c) -> int& { return c.BackOverlay.ovInvert; }},
    {"BackOvIntensity", Read::Int, [](__CardSetup& c) -> int& { return c.BackOverlay.ovIntensity; }},

    {"FrontSrType", Read::Int, [](__CardSetup& c) -> int& { return c.FrontSilver.SrType; }},
    {"FrontSrIntensity", Read::Int, [](__CardSetup& c) -> int& { return c.FrontSilver.SrIntensity; }},
    {"BackSrType", Read::Int, [](__CardSetup& c) -> int& { return c.BackSilver.SrType; }},
    {"BackSrIntensity", Read::Int, [](__CardSetup& c) -> int& { return c.BackSilver.SrIntensity; }},

    {"FrontPType", Read::Int, [](__CardSetup& c) -> int& { return c.FrontPearl.PType; }},
    {"FrontPRotate", Read::Int, [](__CardSetup& c) -> int& { return c.FrontPearl.PRotate; }},
    {"FrontPInvert", Read::Int, [](__CardSetup& c) -> int& { return c.FrontPearl.PInvert; }},
    {"BackPType", Read::Int, [](__CardSetup& c) -> int& { return c.BackPearl.PType; }},
    {"BackPRotate", Read::Int, [](__CardSetup& c) -> int& { return c.BackPearl.PRotate; }},
    {"BackPInvert", Read::Int, [](__CardSetup& c) -> int& { return c.BackPearl.PInvert; }},

    // Both laminate records of a side come from the side's one set of keys.
    {"FrontLType", Read::Int, [](__CardSetup& c) -> int& { return c.FrontLaminate1.lType; }},
    {"FrontLType", Read::Int, [](__CardSetup& c) -> int& { return c.FrontLaminate2.lType; }},
    {"FrontLRotate", Read::Int, [](__CardSetup& c) -> int& { return c.FrontLaminate1.lRotate; }},
    {"FrontLRotate", Read::Int, [](__CardSetup& c) -> int& { return c.FrontLaminate2.lRotate; }},
    {"FrontLInvert", Read::Int, [](__CardSetup& c) -> int& { return c.FrontLaminate1.lInvert; }},
    {"FrontLInvert", Read::Int, [](__CardSetup& c) -> int& { return c.FrontLaminate2.lInvert; }},
    {"FrontLIntensity", Read::Int, [](__CardSetup& c) -> int& { return c.FrontLaminate1.lIntensity; }},
    {"FrontLIntensity", Read::Int, [](__CardSetup& c) -> int& { return c.FrontLaminate2.lIntensity; }},
    {"BackLType", Read::Int, [](__CardSetup& c) -> int& { return c.BackLaminate1.lType; }},
    {"BackLType", Read::Int, [](__CardSetup& c) -> int& { return c.BackLaminate2.lType; }},
    {"BackLRotate", Read::Int, [](__CardSetup& c) -> int& { return c.BackLaminate1.lRotate; }},
    {"BackLRotate", Read::Int, [](__CardSetup& c) -> int& { return c.BackLaminate2.lRotate; }},
    {"BackLInvert", Read::Int, [](__CardSetup& c) -> int& { return c.BackLaminate1.lInvert; }},
    {"BackLInvert", Read::Int, [](__CardSetup& c) -> int& { return c.BackLaminate2.lInvert; }},
    {"BackLIntensity", Read::Int, [](__CardSetup& c) -> int& { return c.BackLaminate1.lIntensity; }},
    {"BackLIntensity", Read::Int, [](__CardSetup& c) -> int& { return c.BackLaminate2.lIntensity; }},

    {"FrontHalfType", Read::Int, [](__CardSetup& c) -> int& { return c.FrontHalfType; }},
    {"FrontOffset", Read::Int, [](__CardSetup& c) -> int& { return c.FrontOffset; }},
    {"FrontColorThreshold", Read::Int, [](__CardSetup& c) -> int& { return c.FrontColorThreshold; }},
    {"BackHalfType", Read::Int, [](__CardSetup& c) -> int& { return c.BackHalfType; }},
    {"BackOffset", Read::Int, [](__CardSetup& c) -> int& { return c.BackOffset; }},
    {"BackColorThreshold", Read::Int, [](__CardSetup& c) -> int& { return c.BackColorThreshold; }},

    {"FrontKType", Read::Int, [](__CardSetup& c) -> int& { return c.FrontKType; }},
    {"FrontRextract", Read::Int, [](__CardSetup& c) -> int& { return c.FrontRextract; }},
    {"FrontGextract", Read::Int, [](__CardSetup& c) -> int& { return c.FrontGextract; }},
    {"FrontBextract", Read::Int, [](__CardSetup& c) -> int& { return c.FrontBextract; }},
    {"BackKType", Read::Int, [](__CardSetup& c) -> int& { return c.BackKType; }},
    {"BackRextract", Read::Int, [](__CardSetup& c) -> int& { return c.BackRextract; }},
    {"BackGextract", Read::Int, [](__CardSetup& c) -> int& { return c.BackGextract; }},
    {"BackBextract", Read::Int, [](__CardSetup& c) -> int& { return c.BackBextract; }},
};

// Every text field that a PPD line fills; the field size comes from its type.
const TextField kTextFields[] = {
    {"DefaultRibbonCombination", [](__CardSetup& c) { return Ref(c.RibbonInfo.DefaultRibbonCombination); }},
    {"Track1Start", [](__CardSetup& c) { return Ref(c.magInfo.Track1.StartSentinel); }},
    {"Track1End", [](__CardSetup& c) { return Ref(c.magInfo.Track1.EndSentinel); }},
    {"Track2Start", [](__CardSetup& c) { return Ref(c.magInfo.Track2.StartSentinel); }},
    {"Track2End", [](__CardSetup& c) { return Ref(c.magInfo.Track2.EndSentinel); }},
    {"Track3Start", [](__CardSetup& c) { return Ref(c.magInfo.Track3.StartSentinel); }},
    {"Track3End", [](__CardSetup& c) { return Ref(c.magInfo.Track3.EndSentinel); }},
    {"FrontOvBMP", [](__CardSetup& c) { return Ref(c.FrontOverlay.ovBmpFileName); }},
    {"BackOvBMP", [](__CardSetup& c) { return Ref(c.BackOverlay.ovBmpFileName); }},
    {"FrontSrBMP", [](__CardSetup& c) { return Ref(c.FrontSilver.SrBmpFileName); }},
    {"BackSrBMP", [](__CardSetup& c) { return Ref(c.BackSilver.SrBmpFileName); }},
    {"FrontPBMP", [](__CardSetup& c) { return Ref(c.FrontPearl.PBmpFileName); }},
    {"BackPBMP", [](__CardSetup& c) { return Ref(c.BackPearl.PBmpFileName); }},
    {"FrontLBMP", [](__CardSetup& c) { return Ref(c.FrontLaminate1.lBmpFileName); }},
    {"FrontLBMP", [](__CardSetup& c) { return Ref(c.FrontLaminate2.lBmpFileName); }},
    {"BackLBMP", [](__CardSetup& c) { return Ref(c.BackLaminate1.lBmpFileName); }},
    {"BackLBMP", [](__CardSetup& c) { return Ref(c.BackLaminate2.lBmpFileName); }},
};

struct RibbonEntry {
    const char* name;
    int type;
};

const RibbonEntry kRibbonTypes[] = {
    {"YMCKO", DMMEDIA_YMCKO},
    {"YMCKOK", DMMEDIA_YMCKOK},
    {"1/2 Y1/2 M1/2 CKO", DMMEDIA_HALFYMCKO},
    {"1/2 YMCKO", DMMEDIA_HALFYMCKO},
    {"1/2 Y1/2 M1/2 CKOKO", DMMEDIA_HALFYMCKOKO},
    {"1/2 YMCKOKO", DMMEDIA_HALFYMCKOKO},
    {"YMCPKO", DMMEDIA_YMCPKO},
    {"KDO", DMMEDIA_KDO},
    {"KRO", DMMEDIA_KRO},
    {"KO", DMMEDIA_KRO},
    {"BLACK", DMMEDIA_BLACK},
    {"WHITE", DMMEDIA_WHITE},
    {"MONO WHITE", DMMEDIA_WHITE},
    {"RED", DMMEDIA_RED},
    {"BLUE", DMMEDIA_BLUE},
    {"GOLD", DMMEDIA_GOLD},
    {"SILVER", DMMEDIA_SILVER},
    {"YMCKLL", DMMEDIA_YMCKLL},
    {"SDYMCKO", DMMEDIA_SDYMCKO},
    {"SRDYMCKO", DMMEDIA_SDYMCKO},
    {"HOLO OVERLAY", DMMEDIA_HOLOGRAM},
};

ppd_file_t* OpenPPD(const char* path)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    return ppdOpenFile(path);
}

}  // namespace

DvPPDConfig::DvPPDConfig()
    : m_ppd(OpenPPD(std::getenv("PPD")))
{
    for (const RibbonEntry& e : kRibbonTypes)
        m_ribbonTypes.emplace(e.name, e.type);
}

DvPPDConfig::DvPPDConfig(std::string path)
    : m_ppd(OpenPPD(path.c_str()))
{
}

DvPPDConfig::~DvPPDConfig()
{
    if (m_ppd != nullptr)
        ppdClose(m_ppd);
}

const char* DvPPDConfig::FindAttrValue(const char* keyword)
{
    if (m_ppd == nullptr || keyword == nullptr || *keyword == '\0')
        return nullptr;
    ppd_attr_t* attr = ppdFindAttr(m_ppd, keyword, nullptr);
    if (attr == nullptr)
        return nullptr;
    return attr->value != nullptr ? attr->value : "";
}

std::string DvPPDConfig::GetPPDAttributeStr(const char* keyword)
{
    const char* value = FindAttrValue(keyword);
    return value != nullptr ? std::string(value) : std::string();
}

int DvPPDConfig::GetPPDAttributeInt(const char* keyword)
{
    const char* value = FindAttrValue(keyword);
    return value != nullptr ? DvLeadingInt(value) : -1;
}

char DvPPDConfig::GetPPDAttributeChr(const char* keyword)
{
    const char* value = FindAttrValue(keyword);
    return value != nullptr ? value[0] : ' ';
}

int DvPPDConfig::GetPPDAttributeDefault(const char* optionKeyword)
{
    if (m_ppd == nullptr || optionKeyword == nullptr || *optionKeyword == '\0')
        return -1;
    ppd_option_t* option = ppdFindOption(m_ppd, optionKeyword);
    if (option == nullptr)
        return -1;
    return DvLeadingInt(option->defchoice);
}

void DvPPDConfig::GetCardSetupSettings(__CardSetup& setup)
{
    std::memset(&setup, 0, sizeof setup);
    for (const IntField& f : kIntFields) {
        f.field(setup) = (f.read == Read::Default) ? GetPPDAttributeDefault(f.key)
                                                    : GetPPDAttributeInt(f.key);
    }
    for (const TextField& f : kTextFields)
        CopyBounded(f.field(setup), GetPPDAttributeStr(f.key));
}

void DvPPDConfig::GetPPDJobLogDefaultValues(__JOB_LOG__& log)
{
    log.EnableLog = GetPPDAttributeInt("EnableLog");
    log.EachDayLogFile = GetPPDAttributeInt("EachDayLogFile");
    log.Time = GetPPDAttributeInt("Time");
    log.Date = GetPPDAttributeInt("Date");
    log.SerialNumber = GetPPDAttributeInt("SerialNumber");
    log.IPAddress = GetPPDAttributeInt("IPAddress");
    log.UserName = GetPPDAttributeInt("UserName");
    log.JobID = GetPPDAttributeInt("JobID");
    log.MTrack1 = GetPPDAttributeInt("MTrack1");
    log.MTrack2 = GetPPDAttributeInt("MTrack2");
    log.MTrack3 = GetPPDAttributeInt("MTrack3");
    log.Separator = GetPPDAttributeStr("Separator");
    log.FileName = GetPPDAttributeStr("FileName");
    log.StaticText = GetPPDAttributeStr("StaticText");
}

int DvPPDConfig::RibbonNameToRibbonInt(std::string ribbonName)
{
    auto it = m_ribbonTypes.find(ribbonName);
    return it != m_ribbonTypes.end() ? it->second : 0;
}

#pragma GCC diagnostic pop

int DvDriverModelFromPCFileName(const char* value)
{
    static const char* const kModels[] = {"RK410.PPD", "RK460.PPD", "RK710.PPD", "RK760.PPD"};
    if (value == nullptr)
        return -1;
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(value, kModels[i]) == 0)
            return i + 1;
    }
    return -1;
}
