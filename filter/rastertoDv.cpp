// rastertoDv: the CUPS filter of the card printers. It reads the job's raster
// pages, turns every card into panel bitmaps, composes one card job per card
// and copy, and sends it to the printer over the CUPS back channel.
//
//   rastertoDv job-id user title copies options [file]
//
// Standard output carries the printer data, descriptor 3 the printer's
// answers; standard error carries the messages for CUPS.

#include <cups/backend.h>
#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BackChannelCommunication.h"
#include "CardSetup.h"
#include "DvBitmaputil.h"
#include "DvComposeJob.h"
#include "DvEncode.h"
#include "DvImageTypes.h"
#include "DvPPDConfig.h"
#include "DvPrintJob.h"
#include "DvPrintingDetails.h"
#include "DvSemaphore.h"
#include "DvUtil.h"
#include "DvWrite.h"
#include "SKCProtocol.h"
#include "SKConfiguration.h"
#include "SKStatus.h"

// ---------------------------------------------------------------------------
// Program globals
// ---------------------------------------------------------------------------

int g_Copies = 0;
bool bCollate = false;

static const char* const kVersion = "1.0.0.0";
static const char* const kUsage = "rastertoDv job-id user title copies options [file]\n";

// ---------------------------------------------------------------------------
// The filter object
// ---------------------------------------------------------------------------

class RasterToDv : public DvPrintingDetails {
public:
    RasterToDv();
    ~RasterToDv();

    RasterToDv(const RasterToDv&) = delete;
    RasterToDv& operator=(const RasterToDv&) = delete;

    void SetJobLogValues(std::string user, std::string deviceUri, std::string jobId,
                         std::string title);

    // The page loop on the raster stream of fd. False when a page could not
    // be converted or a card was not printed: the job then ends there, with
    // an "ERROR:" line that says why.
    bool DoPrinting(int fd);

    void GetRibbonTypeFromPrinter(__CardSetup& setup);
    void UpdageRibbonAndCleanCount();
    void GetImageSize(int imageSize, int& width, int& height);

    void InitPrinterBuffer(__PrinterBuffer* buffer);
    void FreePrintBuffer(__PrinterBuffer* buffer);
    void SaveBuffer(__PrinterBuffer* buffer);

    // Not used by the page loop.
    void SaveRastertoFile();
    void Check();
    void ReadRibbonFromPrinter(char* name);

private:
    // What the page loop works on; one per DoPrinting.
    struct Job {
        __CardSetup setup;
        __PrinterBuffer buffer;
        __RasterSettings__ settings;
        DvBitmaputil* util = nullptr;
        DvEncode* encode = nullptr;
        MagRecords savedMag;
        cups_raster_t* ras = nullptr;
        cups_page_header2_t header;
        int pageNo = 1;
        int pageIndex = 0;
        int copies = 0;
    };

    void QueryMedia(MediaStatus& media, Serak::_SKConfiguration& config);
    bool SetUpJob(Job& job, int fd);
    void FixLaminates(__CardSetup& setup);
    bool ConvertPage(Job& job);
    void TakeMagneticData(Job& job, SKD_PAGE_TYPE kind);
    // False once a card was not confirmed printed; the job goes no further.
    bool SendCard(Job& job, bool complete);
    bool SendEncodeOnlyCard(Job& job);
    // Sends one composed card job; false (and the reason on standard error)
    // when the printer did not confirm it printed.
    bool PrintCard(DvPrintJob& printJob, unsigned char* data, int size, int pageNo);
    bool EndJob(Job& job);
    void ReleaseJob(Job& job);

    bool m_SaveBitmaps;
    DvPPDConfig m_PPDConfig;
    SKCProtocol* m_pProtocol;
    int m_RemainingRibbon;
    int m_CleaningCount;
    int m_CardsPrinted;
    std::string m_UserName;
    std::string m_DeviceURI;
    std::string m_JobId;
    std::string m_Title;
};

void ExtractPrintData(cups_raster_t* ras, cups_page_header2_t* header);

// ---------------------------------------------------------------------------
// Cancellation
// ---------------------------------------------------------------------------

// SIGTERM from CUPS: only the flag. The job control polls it and cancels the
// job at the printer; the main thread writes the log line.
static void CancelJob(int)
{
    Canceled = 1;
}

static void sig_set()
{
    Canceled = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    sigemptyset(&action.sa_mask);
    action.sa_handler = CancelJob;
    sigaction(SIGTERM, &action, nullptr);
}

// The log line of a cancel request, written once by the main thread.
static void NoteCancel()
{
    static bool noted = false;
    if (Canceled && !noted) {
        noted = true;
        hDebugPrint("JOB CANCELLED BY USER\n");
    }
}

// The magnetic data and the raster stream of the running job. The job
// control ends the program itself when it finds the job cancelled; this
// releases both then too, and notes the cancel request.
static DvEncode* s_OpenEncode = nullptr;
static cups_raster_t* s_OpenRaster = nullptr;

static void ReleaseAtExit()
{
    NoteCancel();
    if (s_OpenEncode != nullptr) {
        s_OpenEncode->DetachMagDataShredMem();
        s_OpenEncode = nullptr;
    }
    if (s_OpenRaster != nullptr) {
        cupsRasterClose(s_OpenRaster);
        s_OpenRaster = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

// The base keeps a reference to the settings reader and uses it only in the
// planning calls, long after construction.
RasterToDv::RasterToDv()
    : DvPrintingDetails(m_PPDConfig),
      m_SaveBitmaps(false),
      m_PPDConfig(),
      m_pProtocol(nullptr),
      m_RemainingRibbon(0),
      m_CleaningCount(0),
      m_CardsPrinted(0)
{
}

RasterToDv::~RasterToDv()
{
    delete m_pProtocol;
}

void RasterToDv::SetJobLogValues(std::string user, std::string deviceUri, std::string jobId,
                                 std::string title)
{
    m_UserName = user;
    m_DeviceURI = deviceUri;
    m_JobId = jobId;
    m_Title = title;
}

// ---------------------------------------------------------------------------
// Printer queries
// ---------------------------------------------------------------------------

// Media status, configuration and cleaning count, asked in this order.
void RasterToDv::QueryMedia(MediaStatus& media, Serak::_SKConfiguration& config)
{
    std::memset(&media, 0, sizeof(media));
    std::memset(&config, 0, sizeof(config));
    m_pProtocol->PxGetMediaStatus(media);
    m_pProtocol->PxGetConfig(config);
    m_pProtocol->PxGetCleaningCardCount(m_CleaningCount);
}

void RasterToDv::GetRibbonTypeFromPrinter(__CardSetup& setup)
{
    MediaStatus media;
    Serak::_SKConfiguration config;
    QueryMedia(media, config);

    // The description is terminated within its field (zero-filled record).
    config.ribbon.description[sizeof(config.ribbon.description) - 1] = '\0';
    hDebugPrint("Ribbon Name is %s\n", config.ribbon.description);
    std::snprintf(setup.RibbonInfo.PrinterRibbonName, sizeof(setup.RibbonInfo.PrinterRibbonName),
                  "%s", config.ribbon.description);
    m_RemainingRibbon = media.ribbon.panels_remaining;
    hDebugPrint("Remaining Ribbon Length is %d\n", m_RemainingRibbon);
}

void RasterToDv::UpdageRibbonAndCleanCount()
{
    MediaStatus media;
    Serak::_SKConfiguration config;
    QueryMedia(media, config);

    m_RemainingRibbon = media.ribbon.panels_remaining;
    hDebugPrint("UpdageRibbonAndCleanCount::Remaining Ribbon Length is %d\n", m_RemainingRibbon);
}

// ---------------------------------------------------------------------------
// Panel size
// ---------------------------------------------------------------------------

struct ImageSizeEntry {
    int imageSize;
    int width;
    int height;
};

static const ImageSizeEntry kImageSizes[] = {
    {0, 1006, 640},
    {1, 1024, 640},
    {2, 1024, 648},
};

// Any other value (a missing key reads -1) gets the first, the card's own size.
void RasterToDv::GetImageSize(int imageSize, int& width, int& height)
{
    const ImageSizeEntry* entry = &kImageSizes[0];
    for (const ImageSizeEntry& e : kImageSizes) {
        if (e.imageSize == imageSize)
            entry = &e;
    }
    width = entry->width;
    height = entry->height;
    hDebugPrint("GetImageSize::Width=%d\n", width);
    hDebugPrint("GetImageSize::Height=%d\n", height);
}

// ---------------------------------------------------------------------------
// Print buffers
// ---------------------------------------------------------------------------

// The slots the filter fills; the two second overlays stay as they are.
struct PanelSlot {
    unsigned char* __PrinterBuffer::*data;
    int32_t __PrinterBuffer::*size;
};

static const PanelSlot kPanelSlots[] = {
    {&__PrinterBuffer::FrontBmp, &__PrinterBuffer::FrontBmpBufSize},
    {&__PrinterBuffer::BackBmp, &__PrinterBuffer::BackBmpBufSize},
    {&__PrinterBuffer::FrontK, &__PrinterBuffer::FrontKBufSize},
    {&__PrinterBuffer::BackK, &__PrinterBuffer::BackKBufSize},
    {&__PrinterBuffer::FrontOV, &__PrinterBuffer::FrontOVBufSize},
    {&__PrinterBuffer::BackOV, &__PrinterBuffer::BackOVBufSize},
    {&__PrinterBuffer::FrontP, &__PrinterBuffer::FrontPBufSize},
    {&__PrinterBuffer::BackP, &__PrinterBuffer::BackPBufSize},
    {&__PrinterBuffer::FrontSr, &__PrinterBuffer::FrontSrBufSize},
    {&__PrinterBuffer::BackSr, &__PrinterBuffer::BackSrBufSize},
    {&__PrinterBuffer::FrontL1, &__PrinterBuffer::FrontL1BufSize},
    {&__PrinterBuffer::FrontL2, &__PrinterBuffer::FrontL2BufSize},
    {&__PrinterBuffer::BackL1, &__PrinterBuffer::BackL1BufSize},
    {&__PrinterBuffer::BackL2, &__PrinterBuffer::BackL2BufSize},
};

void RasterToDv::InitPrinterBuffer(__PrinterBuffer* buffer)
{
    for (const PanelSlot& slot : kPanelSlots) {
        buffer->*slot.data = nullptr;
        buffer->*slot.size = 0;
    }
}

void RasterToDv::FreePrintBuffer(__PrinterBuffer* buffer)
{
    for (const PanelSlot& slot : kPanelSlots) {
        if (buffer->*slot.size > 0) {
            delete[] (buffer->*slot.data);
            buffer->*slot.data = nullptr;
            buffer->*slot.size = 0;
        }
    }
}

struct DumpSlot {
    unsigned char* __PrinterBuffer::*data;
    int32_t __PrinterBuffer::*size;
    const char* sizeLine;
    const char* pathFormat;
    const char* nameLine;
};

static const DumpSlot kDumpSlots[] = {
    {&__PrinterBuffer::FrontBmp, &__PrinterBuffer::FrontBmpBufSize, "FrontBmpBufSize %d\n",
     "%s/FrontSide_%d.bmp", "FrontBmpBuff FileName is %s\n"},
    {&__PrinterBuffer::BackBmp, &__PrinterBuffer::BackBmpBufSize, "BackBmpBufSize %d\n",
     "%s/BackSide_%d.bmp", "BackBmpBuff FileName is %s\n"},
    {&__PrinterBuffer::FrontK, &__PrinterBuffer::FrontKBufSize, "FrontKBufSize %d\n",
     "%s/FrontSideK_%d.bmp", "FrontKBuff FileName is %s\n"},
    {&__PrinterBuffer::BackK, &__PrinterBuffer::BackKBufSize, "BackKBufSize %d\n",
     "%s/BackSideK_%d.bmp", "BackKBuff FileName is %s\n"},
};

// Writes the whole buffer; the file is created or truncated, never followed
// through a link.
static bool WriteWholeFile(const char* path, const unsigned char* data, size_t length)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool whole = DvWriteAll(fd, data, length);
    close(fd);
    return whole;
}

void RasterToDv::SaveBuffer(__PrinterBuffer* buffer)
{
    static int fileNo = 0;
    ++fileNo;
    const char* dir = std::getenv("CUPS_CACHEDIR");
    if (dir == nullptr)
        dir = "";

    for (const DumpSlot& slot : kDumpSlots) {
        const int size = buffer->*slot.size;
        if (size <= 0 || buffer->*slot.data == nullptr)
            continue;
        hDebugPrint(slot.sizeLine, size);
        char path[256];
        int n = std::snprintf(path, sizeof(path), slot.pathFormat, dir, fileNo);
        if (n < 0 || n >= static_cast<int>(sizeof(path)))
            continue;
        hDebugPrint(slot.nameLine, path);
        WriteWholeFile(path, buffer->*slot.data, static_cast<size_t>(size));
    }
}

// ---------------------------------------------------------------------------
// Discarding a page
// ---------------------------------------------------------------------------

void ExtractPrintData(cups_raster_t* ras, cups_page_header2_t* header)
{
    static int calls = 0;
    ++calls;
    hDebugPrint("ExtractPrintData %d\n", calls);
    if (ras == nullptr || header == nullptr) {
        hDebugPrint("No more ras buffer\n");
        return;
    }
    hDebugPrint("$$$settings.cupsBytesPerLine %d\n", static_cast<int>(header->cupsBytesPerLine));

    // Read in pieces of a fixed buffer: nothing is sized from the header.
    unsigned char chunk[65536];
    for (unsigned row = 0; row < header->cupsHeight; ++row) {
        unsigned left = header->cupsBytesPerLine;
        while (left > 0) {
            const unsigned want = left < sizeof(chunk) ? left : static_cast<unsigned>(sizeof(chunk));
            if (cupsRasterReadPixels(ras, chunk, want) != want) {
                hDebugPrint("CupsRasterReadPixels Failed %d  %s\n", errno, std::strerror(errno));
                return;
            }
            left -= want;
        }
    }
}

// ---------------------------------------------------------------------------
// The page loop
// ---------------------------------------------------------------------------

bool RasterToDv::DoPrinting(int fd)
{
    Job job;
    if (!SetUpJob(job, fd))
        return true;

    while (cupsRasterReadHeader2(job.ras, &job.header)) {
        NoteCancel();
        job.copies = bCollate ? g_Copies : static_cast<int>(job.header.NumCopies);
        hDebugPrint("DoPrinting::Height is %d\n", static_cast<int>(job.header.cupsHeight));
        hDebugPrint("DoPrinting::Width is %d\n", static_cast<int>(job.header.cupsWidth));
        hDebugPrint("*** No of Copies **** %d :: from argument %d\n", job.copies, g_Copies);

        if (job.setup.magInfo.EncodeOnly) {
            if (!SendEncodeOnlyCard(job)) {
                ReleaseJob(job);
                return false;
            }
        } else {
            if (!ConvertPage(job)) {
                ReleaseJob(job);
                return false;
            }
            if (++job.pageIndex == m_PagesPerCard) {
                hDebugPrint("@Printing Copies Loop Start %d \n", static_cast<int>(job.header.NumCopies));
                if (!SendCard(job, true)) {
                    ReleaseJob(job);
                    return false;
                }
                FreePrintBuffer(&job.buffer);
                InitPrinterBuffer(&job.buffer);
                // The next card's front-page data is its own, or none.
                std::memset(&job.savedMag, 0, sizeof(job.savedMag));
                job.pageIndex = 0;
            }
        }
        ++job.pageNo;
    }

    return EndJob(job);
}

bool RasterToDv::SetUpJob(Job& job, int fd)
{
    std::memset(&job.buffer, 0, sizeof(job.buffer));
    std::memset(&job.setup, 0, sizeof(job.setup));
    std::memset(&job.settings, 0, sizeof(job.settings));
    std::memset(&job.header, 0, sizeof(job.header));
    job.util = new DvBitmaputil();
    job.encode = new DvEncode();
    s_OpenEncode = job.encode;
    std::memset(&job.savedMag, 0, sizeof(job.savedMag));
    job.pageNo = 1;

    hDebugPrint("***DoPrinting()::Started Image Printing***\n");
    job.ras = cupsRasterOpen(fd, CUPS_RASTER_READ);
    if (job.ras == nullptr) {
        hDebugPrint("DoPrinting::Can't open CUPS raster file. %s\n", std::strerror(errno));
        ReleaseJob(job);
        return false;
    }
    s_OpenRaster = job.ras;

    m_pProtocol = new SKCProtocol(SKCProtocol::kFilterName);

    m_PPDConfig.GetCardSetupSettings(job.setup);
    GetRibbonTypeFromPrinter(job.setup);
    GetPrintingDetails(&job.setup.RibbonInfo, job.setup.DualSidePrinting);
    FixLaminates(job.setup);
    if (job.setup.PrintAndEncodeOnSameSide == 0)
        InitPages(job.setup, job.setup.DualSidePrinting);
    else
        InitPagesUlta(job.setup, job.setup.DualSidePrinting);

    job.settings.RibbonInfo = job.setup.RibbonInfo;
    job.settings.Orientation = job.setup.Orientation;
    job.settings.Rotation = job.setup.Rotation;
    job.settings.PrintAndEncodeOnSameSide = job.setup.PrintAndEncodeOnSameSide;
    job.pageIndex = 0;
    InitPrinterBuffer(&job.buffer);
    return true;
}

// Laminate panels of these combinations cannot come from a bitmap file: a
// file-based first laminate becomes a full panel.
struct LaminateFixUp {
    int combination;
    bool front;
    bool back;
};

static const LaminateFixUp kLaminateFixUps[] = {
    {RC_FrontYmckll, true, false},
    {RC_FrontYmcllBackK, true, false},
    {RC_BackYmckll, false, true},
    {RC_FrontYmckllBackYmckll, true, true},
    {RC_BackYmckllFrontYmckll, true, true},
};

static void FullLaminate(_LAMINATE_& record)
{
    if (record.lType == 2) {
        record.lType = 1;
        record.lBmpFileName[0] = '\0';
    }
}

void RasterToDv::FixLaminates(__CardSetup& setup)
{
    for (const LaminateFixUp& fix : kLaminateFixUps) {
        if (fix.combination != setup.RibbonInfo.RibbonCombination)
            continue;
        if (fix.front)
            FullLaminate(setup.FrontLaminate1);
        if (fix.back)
            FullLaminate(setup.BackLaminate1);
    }
}

// The side's K values with the one set of colour values.
static __ImageSettings SideImageSettings(const __CardSetup& setup, bool back)
{
    __ImageSettings image = setup.FrontImageSettings;
    if (back) {
        const __ImageSettings& k = setup.BackImageSettings;
        image.MonochromeConversion = k.MonochromeConversion;
        image.ThresholdK = k.ThresholdK;
        image.BrightnessK = k.BrightnessK;
        image.ContrastK = k.ContrastK;
        image.PreheatK = k.PreheatK;
        image.IntensityK = k.IntensityK;
        image.OptK = k.OptK;
    }
    return image;
}

bool RasterToDv::ConvertPage(Job& job)
{
    SKD_PAGE_TYPE kind = SKD_PAGE_FRONT;
    if (job.pageIndex >= 0 && job.pageIndex < static_cast<int>(m_PageSequence.size()))
        kind = m_PageSequence[static_cast<size_t>(job.pageIndex)];

    if (kind == SKD_PAGE_BACK || kind == SKD_PAGE_FRONT) {
        const bool back = kind == SKD_PAGE_BACK;
        job.settings.BackSide = back ? 1 : 0;
        job.settings.KExtractionType = back ? job.setup.BackKType : job.setup.FrontKType;
        job.settings.ImageSettings = SideImageSettings(job.setup, back);
    }
    RasterSettingsFromHeader(job.settings, job.header);
    GetImageSize(job.setup.ImageSize, job.settings.TargetWidth, job.settings.TargetHeight);

    hDebugPrint(job.settings.BackSide ? "RasterToBitmap::Calling Back.....\n"
                                      : "RasterToBitmap::Calling Front.....\n");
    if (!job.util->RasterToBitmap(kind, &job.buffer, job.ras, job.settings, job.setup)) {
        hDebugPrint("RasterToBitmap Returns False\n");
        std::fprintf(stderr, "ERROR: Page %d could not be converted; the card was not printed.\n",
                     job.pageNo);
        return false;
    }

    TakeMagneticData(job, kind);
    return true;
}

// A card carries the magnetic data of its last page when that page has any,
// else that of its front page.
void RasterToDv::TakeMagneticData(Job& job, SKD_PAGE_TYPE kind)
{
    std::memset(&job.setup.magRecords, 0, sizeof(job.setup.magRecords));
    const int tracks = job.encode->GetEncodingData(job.pageNo, &job.setup.magRecords);
    if (kind == SKD_PAGE_FRONT)
        job.savedMag = job.setup.magRecords;
    else if (tracks == 0)
        job.setup.magRecords = job.savedMag;
}

// Once per copy, each copy composed anew. A complete card refreshes the
// ribbon and cleaning counts after every copy.
bool RasterToDv::SendCard(Job& job, bool complete)
{
    const char* at = complete ? "@" : "";
    for (int copy = 0; copy < job.copies; ++copy) {
        hDebugPrint("%sPrinting %d \n", at, copy);
        DvComposeJob compose(job.setup, job.util);
        compose.SetCurrentPage(job.pageNo);
        int size = 0;
        unsigned char* data = compose.ComposeJob(&job.buffer, size);
        DvPrintJob printJob(m_pProtocol);
        hDebugPrint("%sCard Source is %d\n", at, job.setup.CardSource);
        hDebugPrint("%sPrinting Job .......\n", at);
        printJob.SetRibbonCount(m_RemainingRibbon);
        printJob.SetCleanLogCount(m_CleaningCount);
        const bool printed = PrintCard(printJob, data, size, job.pageNo);
        delete[] data;
        if (!printed)
            return false;
        if (complete)
            UpdageRibbonAndCleanCount();
        NoteCancel();
    }
    return true;
}

// Every raster page is one encode-only card; nothing is printed.
bool RasterToDv::SendEncodeOnlyCard(Job& job)
{
    hDebugPrint("Encode Only Enabled With Multiple Pages\n");
    ExtractPrintData(job.ras, &job.header);

    std::memset(&job.setup.magRecords, 0, sizeof(job.setup.magRecords));
    job.encode->GetEncodingData(job.pageNo, &job.setup.magRecords);

    for (int copy = 0; copy < g_Copies; ++copy) {
        hDebugPrint("Encoding Page %d\n", copy);
        DvComposeJob compose(job.setup, job.util);
        compose.SetCurrentPage(job.pageNo);
        int size = 0;
        unsigned char* data = compose.ComposeEncodeOnly(size);
        DvPrintJob printJob(m_pProtocol);
        hDebugPrint("Card Source is %d\n", job.setup.CardSource);
        printJob.SetRibbonCount(m_RemainingRibbon);
        printJob.SetCleanLogCount(m_CleaningCount);
        const bool printed = PrintCard(printJob, data, size, job.pageNo);
        delete[] data;
        if (!printed)
            return false;
        UpdageRibbonAndCleanCount();
        NoteCancel();
    }

    // The back page belongs to the same card.
    if (job.setup.DualSidePrinting && cupsRasterReadHeader2(job.ras, &job.header)) {
        ExtractPrintData(job.ras, &job.header);
        ++job.pageNo;
    }
    return true;
}

// What a user reads in the job's message, by how the card job ended.
struct CardEndText {
    DvJobEnd end;
    const char* text;
};

static const CardEndText kCardEndTexts[] = {
    {DvJobEnd::NotAnswering, "the printer is not answering"},
    {DvJobEnd::NotUnderstood, "the printer's answer was not understood"},
    {DvJobEnd::ConnectionLost, "the connection to the printer was lost"},
    {DvJobEnd::CancelledAtPrinter, "the job was cancelled at the printer"},
    {DvJobEnd::AbortedAtPrinter, "the job was aborted at the printer"},
    {DvJobEnd::CancelledFromMessage, "the job was cancelled from the printer's message"},
    {DvJobEnd::NotFinished, "the printer did not report it finished"},
};

// A card whose end went out and then heard nothing: under the scheduler the
// backend keeps the back channel open when the printer drops the connection,
// so silence and a dropped connection look the same here.
static const CardEndText kUnconfirmedCardEndTexts[] = {
    {DvJobEnd::NotAnswering, "the printer stopped answering, or the connection to it dropped"},
};

static const char* CardEndWords(DvJobEnd end, bool mayHaveBeenPrinted)
{
    if (mayHaveBeenPrinted) {
        for (const CardEndText& entry : kUnconfirmedCardEndTexts) {
            if (entry.end == end)
                return entry.text;
        }
    }
    for (const CardEndText& entry : kCardEndTexts) {
        if (entry.end == end)
            return entry.text;
    }
    return "it was not printed";
}

bool RasterToDv::PrintCard(DvPrintJob& printJob, unsigned char* data, int size, int pageNo)
{
    const char* why = nullptr;
    if (data == nullptr || size <= 0) {
        hDebugPrint("No card job composed\n");
        why = "the card could not be composed";
    } else if (!printJob.PrintJob(data, size)) {
        why = CardEndWords(printJob.End(), printJob.MayHaveBeenPrinted());
    }
    if (why == nullptr) {
        // One card, one copy: the printer has confirmed it done, so the
        // scheduler counts it (job-media-sheets-completed, page_log) even
        // when a later card fails.
        ++m_CardsPrinted;
        std::fprintf(stderr, "PAGE: %d 1\n", m_CardsPrinted);
        return true;
    }
    // Standard output may be gone with the printer: the reason goes to CUPS
    // all the same, and this job sends no further card. A card whose end
    // went out is whole at the printer: unconfirmed, it is not counted, but
    // the user must not be told it was not printed.
    if (printJob.MayHaveBeenPrinted()) {
        std::fprintf(stderr,
                     "ERROR: Card %d (page %d) may have been printed: %s; check the printer before printing it "
                     "again. Cards printed: %d.\n",
                     m_CardsPrinted + 1, pageNo, why, m_CardsPrinted);
        hDebugPrint("Card %d may have been printed: %s\n", m_CardsPrinted + 1, why);
        return false;
    }
    std::fprintf(stderr, "ERROR: Card %d (page %d) was not printed: %s. Cards printed: %d.\n",
                 m_CardsPrinted + 1, pageNo, why, m_CardsPrinted);
    hDebugPrint("Card %d not printed: %s\n", m_CardsPrinted + 1, why);
    return false;
}

// End of the stream: a card still missing pages is sent as it is.
bool RasterToDv::EndJob(Job& job)
{
    bool printed = true;
    if (job.pageIndex != 0) {
        hDebugPrint("Printing Copies Loop Start %d \n", static_cast<int>(job.header.NumCopies));
        printed = SendCard(job, false);
        if (m_SaveBitmaps)
            SaveBuffer(&job.buffer);
        FreePrintBuffer(&job.buffer);
    }
    hDebugPrint("Total Number of Pages %d\n", job.pageNo - 1);
    ReleaseJob(job);
    return printed;
}

// Every way out of the page loop goes through here.
void RasterToDv::ReleaseJob(Job& job)
{
    if (job.encode != nullptr)
        job.encode->DetachMagDataShredMem();
    s_OpenEncode = nullptr;
    if (job.ras != nullptr) {
        hDebugPrint("DoPrinting::Closing Files 2\n");
        cupsRasterClose(job.ras);
        job.ras = nullptr;
        s_OpenRaster = nullptr;
        hDebugPrint("DoPrinting::Freeing .........\n");
    }
    delete m_pProtocol;
    m_pProtocol = nullptr;
    FreePrintBuffer(&job.buffer);
    delete job.encode;
    job.encode = nullptr;
    delete job.util;
    job.util = nullptr;
    hDebugPrint("DoPrinting::Returning from DoPrinting\n");
}

// ---------------------------------------------------------------------------
// Operations the page loop does not use
// ---------------------------------------------------------------------------

void RasterToDv::SaveRastertoFile()
{
    const char* name = "raster_data.bin";
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (out == nullptr) {
        hDebugPrint("Unable to Create File %s\n", name);
        std::perror("fopen");
        if (fd >= 0)
            close(fd);
        return;
    }
    int c;
    while ((c = std::fgetc(stdin)) != EOF) {
        if (std::fputc(c, out) == EOF) {
            hDebugPrint("Error writing destination file.\n");
            std::fclose(out);
            std::exit(1);
        }
    }
    if (std::ferror(stdin)) {
        hDebugPrint("Error reading source file.\n");
        std::fclose(out);
        std::exit(1);
    }
    std::fclose(out);
}

void RasterToDv::Check()
{
}

// Reads one line of at most 13 characters without its line end.
static bool ReadShortLine(FILE* file, char (&line)[14])
{
    if (std::fgets(line, sizeof(line), file) == nullptr) {
        line[0] = '\0';
        return false;
    }
    line[std::strcspn(line, "\n")] = '\0';
    return true;
}

// The ribbon as a helper process left it in a file named after the printer's
// serial number, once that process posts the serial's semaphore. name must
// hold at least 14 bytes.
void RasterToDv::ReadRibbonFromPrinter(char* name)
{
    const std::string serial = DvUtil::GetSerialNumberFromURI(m_DeviceURI);
    DvSemaphore semaphore;
    semaphore.Sem4Open(serial.c_str());
    hDebugPrint("ReadRibbonFromPrinter:: Sem4Wait Waiting...\n");
    semaphore.Sem4Wait();

    const char* dir = std::getenv("CUPS_CACHEDIR");
    const std::string path = std::string(dir != nullptr ? dir : "") + serial;
    // The serial comes from the device URI: it names a file, never a folder.
    const bool plainName = !serial.empty() && serial.find('/') == std::string::npos;
    FILE* file = plainName ? std::fopen(path.c_str(), "r") : nullptr;
    if (file == nullptr) {
        hDebugPrint("File Open Failed %s\n", path.c_str());
    } else {
        char line[14];
        ReadShortLine(file, line);
        if (name != nullptr)
            std::snprintf(name, sizeof(line), "%s", line);
        hDebugPrint("Ribbon Name is %s\n", line);
        ReadShortLine(file, line);
        hDebugPrint("Ribbon Length is %s\n", line);
        m_RemainingRibbon = std::atoi(line);
        ReadShortLine(file, line);
        hDebugPrint("Cleaning Count is %s\n", line);
        m_CleaningCount = std::atoi(line);
        std::fclose(file);
        std::remove(path.c_str());
    }
    semaphore.Sem4Close();
}

// ---------------------------------------------------------------------------
// Start-up steps
// ---------------------------------------------------------------------------

// The raster stream's descriptor: the file argument, else standard input.
// -1 when the file cannot be opened.
static int OpenRasterInput(int argc, char* argv[])
{
    if (argc == 7) {
        int fd = open(argv[6], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            hDebugPrint("Main::Error Opening %s File : %s\n", argv[6], std::strerror(errno));
            return -1;
        }
        hDebugPrint("Got Option 7 Using File Name");
        return fd;
    }
    hDebugPrint("Got Option 7 Using File Descriptor");
    return 0;
}

static void LogBanner()
{
    const char* stars = "**************************************************\n";
    hDebugPrint("%s", stars);
    hDebugPrint("Starting RasterToHalvo Filter Log for  %s\n", kVersion);
    hDebugPrint("%s", stars);
}

// Only the first option of the list decides collation.
static void ParseJobOptions(const char* text)
{
    cups_option_t* options = nullptr;
    int count = cupsParseOptions(text, 0, &options);
    for (int i = 0; i < count; ++i) {
        hDebugPrint("DEBUG::options[%d].name=\"%s\", value=\"%s\"\n", i, options[i].name,
                    options[i].value);
    }
    if (count > 0 && std::strcmp(options[0].name, "collate") == 0)
        bCollate = std::strcmp(options[0].value, "true") == 0;
    hDebugPrint("Collate is %s\n", bCollate ? "enabled" : "disabled");
    cupsFreeOptions(count, options);
}

// ---------------------------------------------------------------------------
// Entry
// ---------------------------------------------------------------------------

int main(int argc, char* argv[])
{
    setbuf(stderr, nullptr);
    // A printer connection that has gone must show as a failed write the
    // job reports, not end the filter unseen.
    signal(SIGPIPE, SIG_IGN);
    DvUtil::InstallDebugLog();

    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "ERROR: Usage: %s", kUsage);
        return 1;
    }
    const int fd = OpenRasterInput(argc, argv);
    if (fd < 0)
        return 1;

    const char* uri = cupsBackendDeviceURI(argv);
    DvUtil::SetJobId(std::atoi(argv[1]));
    g_Copies = std::atoi(argv[4]);

    int status = 0;
    {
        RasterToDv filter;
        filter.SetJobLogValues(argv[2], uri != nullptr ? uri : "", argv[1], argv[3]);

        DvUtil::DeleteLogFiles();
        DvSetSleepUnitFromEnvironment();
        sig_set();
        InstallBackChannelTransport();
        std::atexit(ReleaseAtExit);
        LogBanner();
        ParseJobOptions(argv[5]);

        if (!filter.DoPrinting(fd))
            status = 1;
        if (fd != 0) {
            hDebugPrint("Main::Closing fd \n");
            close(fd);
        }
        NoteCancel();
        hDebugPrint("Main::Returning from Filter\n");
    }
    return status;
}
