// The card-job composer: one copy of one card becomes a job XML document
// (root "skd_job") followed by the panel bitmaps, framed as "HVO1" records.
// The page loop makes one composer per copy, calls ComposeJob or
// ComposeEncodeOnly once and owns the returned stream.
#ifndef DVCOMPOSEJOB_H
#define DVCOMPOSEJOB_H

#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CardSetup.h"
#include "DvImageTypes.h"

class DvBitmaputil;

// Every special panel and every graphic element is 1006 x 640 pixels.
constexpr int DEFAULT_WIDTH = 1006;
constexpr int DEFAULT_HEIGHT = 640;

// A 1-bit panel bitmap: headers and palette, then 640 rows of 128 bytes.
constexpr int PANEL_PIXEL_OFFSET = 62;
constexpr int PANEL_ROW_BYTES = 128;
constexpr int PANEL_IMAGE_SIZE = PANEL_PIXEL_OFFSET + PANEL_ROW_BYTES * DEFAULT_HEIGHT;

// Length of a stream record header.
constexpr int JOB_RECORD_HEADER_SIZE = 16;

// One 16-byte record header: "HVO1", the tag, 2 reserved bytes, the 16-bit
// value and the 32-bit length, little-endian.
struct DvJobCommand {
    unsigned char bytes[JOB_RECORD_HEADER_SIZE];
};

class DvComposeJob {
public:
    DvComposeJob(__CardSetup settings, DvBitmaputil* util);
    ~DvComposeJob();
    DvComposeJob(const DvComposeJob&) = delete;
    DvComposeJob& operator=(const DvComposeJob&) = delete;

    // Only written to the log.
    void SetCurrentPage(int page);

    // Record stream of a printed card. The special panels it builds are
    // stored in (and owned by) pBuffer; the stream belongs to the caller
    // (delete[]). Also saved as "printdata.prn" in CUPS_CACHEDIR.
    unsigned char* ComposeJob(__PrinterBuffer* pBuffer, int& size);
    // Record stream of an encode-only card: the document alone.
    unsigned char* ComposeEncodeOnly(int& size);
    // Appends one "BTMP" record at the write position.
    void CopyJobBuffer(unsigned char* bitmap, int length);
    DvJobCommand GetBitmapJobcommand(int length, int number);
    // "ENJB" when end is non-zero, else "BGJB" with value 1.
    DvJobCommand FormatJobCommand(int length, char end);

    // The job document; saved as "printdata.xml" in CUPS_CACHEDIR.
    std::string GenerateXML();

    // Element builders; the caller links the result into the document.
    TiXmlElement* AddCardAttributes();
    TiXmlElement* AddSideAttributes(int side);
    TiXmlElement* AddPrintAttributes(int code);
    TiXmlElement* AddFillAttributes(const char* type);
    TiXmlElement* AddOverlayAttributes();
    TiXmlElement* AddLaminateAttributes(int type);
    TiXmlElement* AddGraphicAttribute();
    TiXmlElement* AddMagAttributes();
    TiXmlElement* AddMagTrackAttributes(const char* number, const char* data);
    void AddBinaryMagAttributes(TiXmlElement* track, const char* number);
    void AddCustomMagAttributes(TiXmlElement* track, const char* number);

    // Side and magnetic assembly; null when the part is left out.
    TiXmlElement* GetFrontSideAttributes();
    TiXmlElement* GetBackSideAttributes();
    TiXmlElement* GetMagAttributes();

    std::string GenUUID();
    std::string GetDestination();
    std::string GetEncodingType();
    std::string GetCoercivity();
    int GetPreHeatValue(int code);
    // Track settings by track number text ("1" to "3"); -1 / empty otherwise.
    int GetTrackType(const char* track);
    int GetTrackDensity(const char* track);
    int GetTrackBits(const char* track);
    int GetTrackParity(const char* track);
    std::string GetTrackStartSentinel(const char* track);
    std::string GetTrackEndSentinel(const char* track);
    void GetImageWidthHeight(int& width, int& height);

    // Special panels. Each builder returns a new[] 1-bit panel bitmap (owned
    // by the caller) or null, with size its length (0 with null).
    unsigned char* ExtractSr(int& size, int side);
    unsigned char* ExtractOverlay(__Overlay& record, int& size);
    unsigned char* ExtractP(int& size, int side);
    unsigned char* ExtractLaminate(_LAMINATE_& record, int& size);
    // 24-bit image cropped or padded (white) to 1006 x 640, keeping its
    // top-left corner. size: in the source length, out the new length.
    // Null (size 0) when the source headers do not fit its length.
    unsigned char* ResizeBitmap(unsigned char* image, int& size);
    // Paints one pixel of a panel bitmap in its non-black colour.
    void SetPixel(unsigned char* image, int x, int y);
    // Path of a built-in shape file; empty for another type or a path that
    // does not fit.
    std::string GetOvBitmapFileName(int type, int rotate);
    std::string SplitFilename(const char* path);

    // Replaces the document number source (null restores GenUUID's own).
    static void SetUuidSource(std::function<std::string()> source);

    // Panel slots of __PrinterBuffer, in its order.
    enum PanelSlot {
        SlotFrontBmp, SlotBackBmp, SlotFrontK, SlotBackK, SlotFrontOV, SlotBackOV,
        SlotFrontP, SlotBackP, SlotFrontSr, SlotBackSr, SlotFrontOV2, SlotBackOV2,
        SlotFrontL1, SlotFrontL2, SlotBackL1, SlotBackL2, SlotCount
    };

    // The slot of every graphic element in document order (graphic n is
    // entry n - 1), as the last document numbered them.
    const std::vector<PanelSlot>& GraphicSlots() const { return m_graphicSlots; }

private:
    void CheckPanelBitmaps();
    void StoreBuiltPanels();
    unsigned char* FitFileImage(unsigned char* image, int length, int& size, bool silver,
                                int silverType, int silverOption, const char* who);
    unsigned char* ReadPanelFile(const char* name, int& size);
    unsigned char* BuildBitmapPanel(const char* file, int invert, int rotate, int& size,
                                    const char* tag);
    unsigned char* ReadShape(int type, int rotate, int& size, const char* tag);
    TiXmlElement* AssembleSide(bool front);
    void NoteGraphic(PanelSlot slot);
    int SlotSize(PanelSlot slot) const;
    unsigned char* SlotData(PanelSlot slot) const;
    std::string PrintDocument(TiXmlDocument& doc);
    void SaveCacheFile(const char* name, const void* data, size_t length);
    void SaveCacheDocument(const char* name, TiXmlDocument& doc);
    const __MagTrack* TrackByNumber(const char* track) const;
    void Hold(PanelSlot slot, unsigned char* image, int size);

    __PrinterBuffer* m_pPrinterBuffer;
    int m_nGraphicNo;
    __CardSetup m_cardSetup;
    DvBitmaputil* m_pBitmapUtil;
    MagRecords m_magdata;

    int m_SrFront, m_SrBack;
    int m_KFront, m_KBack;
    int m_PFront, m_PBack;
    int m_OvFront, m_OvBack;
    int m_Ov2Front, m_Ov2Back;
    int m_L1Front, m_L1Back;
    int m_L2Front, m_L2Back;

    unsigned char* m_pJobBuffer;
    int m_nBitmapNo;
    int m_nOffset;
    int m_nHeaderSize;
    bool m_bFrontSide;
    int m_nCurrentPage;

    bool m_SrFrontValid, m_SrBackValid;
    bool m_PFrontValid, m_PBackValid;
    bool m_OvFrontValid, m_OvBackValid;
    bool m_Ov2FrontValid, m_Ov2BackValid;
    bool m_L1FrontValid, m_L1BackValid;
    bool m_L2FrontValid, m_L2BackValid;

    // Special panels built by the panel check, held until the document has
    // chosen the ones it uses; they then move into the printer buffer.
    std::unique_ptr<unsigned char[]> m_built[SlotCount];
    int m_builtSize[SlotCount];
    std::vector<PanelSlot> m_graphicSlots;
};

#endif
