// Card settings of one printer queue as stored in its PPD, and the job-log
// settings. Plain records: the reader zero-fills a __CardSetup before it fills
// it, so every field that no PPD line carries reads 0.
#ifndef DV_CARDSETUP_H
#define DV_CARDSETUP_H

#include <string>

// Ribbon type numbers: the choices of the PPD option "RibbonName" and the
// result of DvPPDConfig::RibbonNameToRibbonInt. Not the printer's ribbon codes.
constexpr int DMMEDIA_YMCKO = 0;
constexpr int DMMEDIA_YMCKOK = 1;
constexpr int DMMEDIA_HALFYMCKO = 2;
constexpr int DMMEDIA_HALFYMCKOKO = 3;
constexpr int DMMEDIA_YMCPKO = 4;
constexpr int DMMEDIA_KDO = 5;
constexpr int DMMEDIA_KRO = 6;
constexpr int DMMEDIA_BLACK = 7;
constexpr int DMMEDIA_WHITE = 8;
constexpr int DMMEDIA_RED = 9;
constexpr int DMMEDIA_BLUE = 10;
constexpr int DMMEDIA_GOLD = 11;
constexpr int DMMEDIA_SILVER = 12;
constexpr int DMMEDIA_YMCKLL = 13;
constexpr int DMMEDIA_SDYMCKO = 14;
constexpr int DMMEDIA_HOLOGRAM = 15;

// The choices of the PPD option "RibbonCombination". The number leads the
// choice keyword ("2FrontYmcoBackK"); n + 24 is n with the back side first.
enum eRibbonCombination {
    RC_FrontYmcko = 0,
    RC_FrontYmckoBackYmcko = 1,
    RC_FrontYmcoBackK = 2,
    RC_FrontYmcBackKo = 3,
    RC_FrontYmckoBackK = 4,
    RC_FrontYmckoBackKo = 5,
    RC_FrontYmckll = 6,
    RC_FrontYmckllBackYmckll = 7,
    RC_FrontYmclBackKl = 8,
    RC_FrontYmcpko = 9,
    RC_FrontYmcpkoBackYmcpko = 10,
    RC_FrontYmcpoBackK = 11,
    RC_FrontMono = 12,
    RC_FrontMonoBackMono = 13,
    RC_FrontKrO = 14,
    RC_FrontKrOBackKrO = 15,
    RC_FrontKdO = 16,
    RC_FrontKdOBackKdO = 17,
    RC_FrontYmcllBackK = 18,
    RC_FrontSrDYmcko = 19,
    RC_FrontSrDYmcoBackK = 20,
    RC_FrontSrDYmckoBackSrdYmcko = 21,
    RC_FrontO = 22,
    RC_FrontOBackO = 23,
    RC_BackYmcko = 24,
    RC_BackYmckoFrontYmcko = 25,
    RC_BackYmcoFrontK = 26,
    RC_BackYmcFrontKo = 27,
    RC_BackYmckoFrontK = 28,
    RC_BackYmckoFrontKo = 29,
    RC_BackYmckll = 30,
    RC_BackYmckllFrontYmckll = 31,
    RC_BackYmclFrontKl = 32,
    RC_BackYmcpko = 33,
    RC_BackYmcpkoFrontYmcpko = 34,
    RC_BackYmcpoFrontK = 35,
    RC_BackMono = 36,
    RC_BackMonoFrontMono = 37,
    RC_BackKrO = 38,
    RC_BackKrOFrontKrO = 39,
    RC_BackKdO = 40,
    RC_BackKdOFrontKdO = 41,
    RC_BackYmcllFrontK = 42,
    RC_BackSrDYmcko = 43,
    RC_BackSrDYmcoFrontK = 44,
    RC_BackSrDYmckoFrontSrdYmcko = 45,
    RC_BackO = 46,
    RC_BackOFrontO = 47
};

constexpr int RIBBON_COMBINATION_COUNT = 48;
constexpr int RIBBON_COMBINATION_BACK_FIRST = 24;  // first back-first number

// Size of every file-name and ribbon-text field.
constexpr int CARDSETUP_PATH_LEN = 260;
// Size of a sentinel text: three characters and the terminator.
constexpr int CARDSETUP_SENTINEL_LEN = 4;
// Size of one track text of the magnetic data.
constexpr int MAG_TRACK_TEXT_LEN = 256;

// Ribbon and panel plan. The first four fields come from the PPD or the
// printer; the switches are written by the filter's panel plan.
struct __RibbonDetail {
    int RibbonCombination;                              // 0..47, eRibbonCombination
    char DefaultRibbonCombination[CARDSETUP_PATH_LEN];  // the default choice keyword, whole
    char PrinterRibbonName[CARDSETUP_PATH_LEN];         // installed ribbon as the printer names it
    int RibbonName;                                     // ribbon type 0..15 (DMMEDIA_*)
    int FrontRibbon;                                    // side ribbon code, 0 = side not printed
    int BackRibbon;
    int FrontKExtraction;
    int BackKExtraction;
    int IsFrontOv;
    int IsFrontOv2;
    int IsBackOv;
    int IsBackOv2;
    int IsFrontColorRibbon;
    int IsBackColorRibbon;
    int IsFrontP;
    int IsBackP;
    int IsFrontSr;
    int IsBackSr;
    int IsFrontD;
    int IsBackD;
    int IsFrontL1;
    int IsFrontL2;
    int IsBackL1;
    int IsBackL2;
    bool HalfPanelRibbon;
};

// One magnetic track's format; the numbers index the composer's track tables.
struct __MagTrack {
    int TrackType;       // 0 ISO, 1 custom, 2 binary
    int Density;         // 0 = 75, 1 = 210 bits per inch
    int ChrSize;         // 0..4 stand for 3..7 bits per character
    int LRC;             // parity: 0 odd, 1 even
    char StartSentinel[CARDSETUP_SENTINEL_LEN];
    int SentinelOffset;
    char EndSentinel[CARDSETUP_SENTINEL_LEN];
};

struct __MagInfo {
    int EncodeOnly;              // PPD option EncodingOnly
    int MagEncoderVerification;
    int MagEncodingType;         // PPD option EncodingType: 0 none, 1 ISO, 2 AAMVA, 3 binary, 4 custom
    int Coercivity;              // 0 none, 1 low, 2 high
    int MagHex;                  // 1 = track data are hexadecimal text
    __MagTrack Track1;
    __MagTrack Track2;
    __MagTrack Track3;
};

// Magnetic data of one raster page, the same layout as one record of the
// magnetic-data segment (772 bytes).
struct MagRecords {
    int PageNo;
    char Track1[MAG_TRACK_TEXT_LEN];
    char Track2[MAG_TRACK_TEXT_LEN];
    char Track3[MAG_TRACK_TEXT_LEN];
};
static_assert(sizeof(MagRecords) == 772, "MagRecords must match the segment record");

// Image optimisation of one side. The first seven fields have a key per side;
// the last nine come from one set of keys and are the same on both sides.
struct __ImageSettings {
    int MonochromeConversion;  // 0 threshold, 1 error diffusion, 2 halftone
    int ThresholdK;
    int BrightnessK;
    int ContrastK;
    int PreheatK;
    int IntensityK;
    int OptK;                  // 0 text, 1 barcode, 2 mixed
    int Brightness;
    int Contrast;
    int SharpFilter;           // 0 off, 1 low, 2 normal, 3 high
    int PreHeat;
    int IntensityYellow;
    int IntensityMagenta;
    int IntensityCyan;
    int YMCRatio;
    int IntensityKDye;
};

struct __Overlay {
    int ovType;
    char ovBmpFileName[CARDSETUP_PATH_LEN];
    int ovRotate;
    int ovInvert;
    int ovIntensity;
    int ovReserved;
};

struct __SilverPanel {
    int SrType;
    char SrBmpFileName[CARDSETUP_PATH_LEN];
    int SrRotate;   // no PPD key; stays 0
    int SrOption;   // no PPD key; stays 0
    int SrIntensity;
};

struct __PearlPanel {
    int PType;
    char PBmpFileName[CARDSETUP_PATH_LEN];
    int PRotate;
    int PInvert;
};

struct _LAMINATE_ {
    int lType;
    char lBmpFileName[CARDSETUP_PATH_LEN];
    int lRotate;
    int lInvert;
    int lIntensity;
};

struct __CardSetup {
    int DualSidePrinting;
    int Copies;
    int Orientation;               // 0 landscape, 1 portrait
    int Rotation;                  // 0 none, 1 front, 2 back, 3 both
    int PrintAndEncodeOnSameSide;
    int PrintAndEncodeOnSameSide2; // same value; the settings program saves from this one
    int CardSource;                // 0 manual, 1 feeder, 2 in printer, 3 auto
    int CardType;                  // no PPD key; stays 0
    int CardDestination;           // 0 hopper, 1 reject, 2 in printer
    int DisableMagneticEncoding;   // PPD option DisableMagEncoding
    int ImageSize;                 // 0 = 1006x640, 1 = 1024x640, 2 = 1024x648
    int SettingsChanged;
    int RibbonChanged;
    __RibbonDetail RibbonInfo;
    __MagInfo magInfo;
    MagRecords magRecords;         // magnetic data of the current page (filled by the filter)
    int LaminatorOutput;           // no PPD key; stays 0
    int LaminatorPresent;          // no PPD key; stays 0
    __ImageSettings FrontImageSettings;
    __ImageSettings BackImageSettings;
    __Overlay FrontOverlay;
    __Overlay BackOverlay;
    __Overlay FrontOverlay2;       // no PPD key; stays all 0
    __Overlay BackOverlay2;        // no PPD key; stays all 0
    __SilverPanel FrontSilver;
    __SilverPanel BackSilver;
    __PearlPanel FrontPearl;
    __PearlPanel BackPearl;
    _LAMINATE_ FrontLaminate1;
    _LAMINATE_ FrontLaminate2;     // read from the same keys as FrontLaminate1
    _LAMINATE_ BackLaminate1;
    _LAMINATE_ BackLaminate2;      // read from the same keys as BackLaminate1
    int FrontHalfType;             // 0 auto, 1 custom offset, 2 left side, 3 right side
    int FrontOffset;
    int FrontColorThreshold;
    int BackHalfType;
    int BackOffset;
    int BackColorThreshold;
    int FrontKType;                // 0 no black extraction, 9 all black data, 10 YMC composite and K
    int FrontRextract;
    int FrontGextract;
    int FrontBextract;
    unsigned char FrontKReserved[16];
    int BackKType;
    int BackRextract;
    int BackGextract;
    int BackBextract;
    unsigned char BackKReserved[16];
};

// Job-log switches (0 off, anything else on) and texts.
struct __JOB_LOG__ {
    int EnableLog;
    int EachDayLogFile;
    int Time;
    int Date;
    int ShowStaticText;      // no PPD key
    std::string StaticText;
    int ShowExtraText;       // no PPD key; governs both extra texts
    int JobID;
    int MTrack1;
    int MTrack2;
    int MTrack3;
    int UserName;
    int SerialNumber;
    int IPAddress;
    std::string FileName;
    std::string Separator;
    std::string ExtraText1;
    std::string IPAddressText;
    std::string Track1Text;
    std::string Track2Text;
    std::string Track3Text;
    std::string UserNameText;
    std::string SerialNumberText;
    std::string ExtraText2;
};

#endif
