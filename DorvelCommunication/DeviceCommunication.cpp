/*
 * Turns printer commands into framed requests, sends them over a USB or TCP transport and reads
 * back answers made of a 32-byte header and an optional payload. A link gets its transport from an
 * installed builder, from the queue's device URI or straight from its creator. The public commands
 * build a frame and open an Exchange, which sets one deadline and takes the device's turn; the
 * frame then goes through Transceive to SendCommand and ReceiveResponse. A time-out leaves the
 * link marked, and later frames are held back until ResetHandle or Reopen puts it in step again,
 * because a late answer could be taken for the next one.
 */
#include "DeviceCommunication.h"

#include <cups/cups.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "EthernetCommunication.h"
#include "PrinterContext.h"
#include "UsbCommunication.h"

namespace {

DeviceCommunication::TransportBuilder g_builder;
DeviceCommunication::DeviceURILookup g_uriLookup;
// 0 means no override, so ExchangeSeconds falls back to the environment setting.
std::atomic<double> g_exchangeOverride{0};

// NaN fails both comparisons and infinity fails the second, so neither can become a time limit
// even though strtod accepts both words.
bool ValidExchangeSeconds(double s)
{
    return s > 0 && s <= DeviceCommunication::kLongestExchangeSeconds;
}

// DV_PRINTER_TIMEOUT, read once.
double ExchangeSetting()
{
    static const double seconds = [] {
        const char* env = getenv("DV_PRINTER_TIMEOUT");
        if (env && *env) {
            char* end = nullptr;
            const double v = strtod(env, &end);
            // The whole text must be a number: "30" gives 30 seconds, while "30s" stops at the "s"
            // and "601" is over the limit, so both leave the default of 10.
            if (end != env && *end == '\0' && ValidExchangeSeconds(v))
                return v;
        }
        return DeviceCommunication::kDefaultExchangeSeconds;
    }();
    return seconds;
}

// The action id of a cancel frame that names no action.
const uint32_t kUnknownAction = 0xFFFFFFFFu;

// The length is tested before the command byte is touched, so ParameterOf may be called on
// whatever passes here. The cast matters because plain char can be signed, and a code above 127
// would then never compare equal.
bool IsCancelFrame(const char* frame, int len)
{
    return frame && len >= SKC_HEADER_SIZE &&
           static_cast<uint8_t>(frame[offsetof(_tagSKCHdr, command)]) == SKC_CANCEL_JOB;
}

// Copied with memcpy because a frame is a plain char buffer with no promised alignment. The caller
// must already know that a whole header is there.
uint32_t ParameterOf(const char* frame)
{
    uint32_t p;
    memcpy(&p, frame + offsetof(_tagSKCHdr, parameter), sizeof p);
    return p;
}

uint32_t PayloadLengthOf(const char* header)
{
    uint32_t p;
    memcpy(&p, header + offsetof(_SKCResponseHdr, payloadLength), sizeof p);
    return p;
}

// Header of a start-action command; its payload is the 4-byte data length.
_tagSKCHdr StartActionHeader(unsigned long actionType)
{
    _tagSKCHdr cmd;
    InitSKCHeader(&cmd);
    cmd.command = SKC_START_ACTION;
    cmd.parameter = static_cast<uint32_t>(actionType);
    cmd.payloadLength = 4;
    return cmd;
}

// A frame: the header and then the request bytes.
std::vector<char> MakeFrame(const _tagSKCHdr& hdr, const char* request, int requestLen)
{
    // The vector starts zeroed, so a positive length with a null request yields that many zero
    // bytes behind the header.
    std::vector<char> frame(sizeof hdr + static_cast<size_t>(requestLen > 0 ? requestLen : 0));
    memcpy(frame.data(), &hdr, sizeof hdr);
    if (request && requestLen > 0)
        memcpy(frame.data() + sizeof hdr, request, static_cast<size_t>(requestLen));
    return frame;
}

// Room for an answer of capacity payload bytes behind its header.
bool AnswerRoom(int capacity, int* room)
{
    // The limit is compared by subtraction because the sum itself could overflow an int. On
    // failure *room is left as it was.
    if (capacity < 0 || capacity > INT_MAX - SKC_RESPONSE_HEADER_SIZE)
        return false;
    *room = capacity + SKC_RESPONSE_HEADER_SIZE;
    return true;
}

} // namespace

std::string GetSerialNumberFromURI(std::string uri)
{
    if (uri.empty())
        return std::string();
    size_t eq = uri.find('=');
    if (eq == std::string::npos)
        return uri;
    std::string serial = uri.substr(eq + 1);
    size_t amp = serial.find('&');
    if (amp != std::string::npos)
        serial.erase(amp);
    return serial;
}

SocketURI SocketURIParts(const std::string& uri)
{
    SocketURI parts;
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    // One parse gives both: a path or query after the port is the
    // resource, never the host ("socket://host:9100/queue1"). A port that
    // is no port counts as none; the host before it stands.
    const http_uri_status_t status = httpSeparateURI(HTTP_URI_CODING_NONE, uri.c_str(), scheme, sizeof scheme, user,
                                                     sizeof user, host, sizeof host, &port, resource, sizeof resource);
    // Codes below OK are errors and codes above it are mere warnings, such as an unknown scheme,
    // which a "rksocket" URI may well raise. A bad port is the one error let through, since the
    // host is still usable.
    if (status < HTTP_URI_STATUS_OK && status != HTTP_URI_STATUS_BAD_PORT)
        return parts;
    if (strcmp(scheme, "socket") != 0 && strcmp(scheme, "rksocket") != 0)
        return parts;
    parts.host = host;
    if (status == HTTP_URI_STATUS_BAD_PORT)
        return parts;
    // libcups fills in 9100 for a socket URI without a port: only a port
    // the URI writes counts, so DV_PRINTER_PORT still serves the others.
    size_t start = uri.find("://");
    if (start == std::string::npos)
        return parts;
    start += 3;
    // Without a path, query or fragment find_first_of gives npos, and the count is then still
    // large enough for substr to run to the end of the URI.
    std::string authority = uri.substr(start, uri.find_first_of("/?#", start) - start);
    const size_t at = authority.rfind('@');
    // The user part goes first, or the colon in "user:word@host" would look like the start of a
    // port.
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    // The colon is searched for from the closing bracket on, so those inside an IPv6 address do
    // not count: "[fe80::1]:9100" has a port, "[fe80::1]" has none. An opening bracket that is
    // never closed gives npos and so no port.
    const size_t bracket = !authority.empty() && authority[0] == '[' ? authority.find(']') : 0;
    if (bracket == std::string::npos || authority.find(':', bracket) == std::string::npos)
        return parts;
    parts.port = port > 0 && port < 65536 ? port : 0;
    return parts;
}

std::string GetIPAddressFromURI(const std::string& uri)
{
    return SocketURIParts(uri).host;
}

int GetPortFromURI(const std::string& uri)
{
    return SocketURIParts(uri).port;
}

double DeviceCommunication::ExchangeSeconds()
{
    const double o = g_exchangeOverride.load();
    return o > 0 ? o : ExchangeSetting();
}

void DeviceCommunication::SetExchangeSeconds(double seconds)
{
    // An invalid value, not just 0, drops the override.
    g_exchangeOverride = ValidExchangeSeconds(seconds) ? seconds : 0.0;
}

// The division is between integers, so only full blocks of 256 KiB add time. With the 10-second
// default, 1 MiB gets 14 seconds and 200 KiB stays at 10.
double DeviceCommunication::ExchangeBudgetSeconds(unsigned long long bytes)
{
    const double budget = ExchangeSeconds() + static_cast<double>(bytes / kBytesPerExtraSecond);
    return budget < kLongestExchangeSeconds ? budget : kLongestExchangeSeconds;
}

// Only the outermost exchange sets the deadline, clears the per-exchange counters and takes the
// turn. An inner one, or one on a link without a transport, leaves m_outer false and m_turn true,
// so its destructor does nothing and no failure is counted for it.
DeviceCommunication::Exchange::Exchange(DeviceCommunication& link, unsigned long long bytes)
    : m_link(link)
{
    DorvelCommunication* t = m_link.m_transport;
    if (t && !t->HasExchangeDeadline()) {
        m_outer = true;
        m_link.m_answerBytes = 0;
        m_link.m_requestOut = false;
        const auto budget = std::chrono::duration_cast<DorvelCommunication::Clock::duration>(
            std::chrono::duration<double>(ExchangeBudgetSeconds(bytes)));
        const DorvelCommunication::Clock::time_point end = DorvelCommunication::Clock::now() + budget;
        t->SetExchangeDeadline(end);
        // Another link of the same printer may be in an exchange: the wait
        // for it is part of this one's time.
        m_turn = t->TakeTurn(end);
    }
}

// Success has to be declared through End(true); a return on any other path counts as a failed
// exchange. The deadline is asked about while it is still set, and the turn is given back only if
// it was obtained.
DeviceCommunication::Exchange::~Exchange()
{
    if (!m_outer)
        return;
    DorvelCommunication* t = m_link.m_transport;
    if (!m_ok) {
        ++m_link.m_failedExchanges;
        // Without its turn nothing went out: the link is still in step.
        if (t && m_turn && t->ExchangeDeadlinePassed())
            m_link.MarkTimedOut();
    }
    if (t && m_turn)
        t->EndTurn();
    if (t)
        t->ClearExchangeDeadline();
}

// Reads errno, so it must run right after the failed call. ReadAnswer and WriteAll zero errno
// before each transfer, which keeps an old ETIMEDOUT from marking a healthy link.
void DeviceCommunication::NoteFailure()
{
    if (errno == ETIMEDOUT || (m_transport && m_transport->ExchangeDeadlinePassed()))
        MarkTimedOut();
}

// Only the first mark decides m_midAnswer. The Exchange destructor may mark the link again after
// NoteFailure has done so, and that must not change the finding.
void DeviceCommunication::MarkTimedOut()
{
    if (!m_timedOut)
        m_midAnswer = m_answerBytes > 0;
    m_timedOut = true;
}

int DeviceCommunication::ReadAnswer(char* buf, int len)
{
    errno = 0;
    const int n = ReadFromPrinter(buf, len);
    if (n > 0)
        m_answerBytes += n;
    return n;
}

void DeviceCommunication::SetTransportBuilder(TransportBuilder builder)
{
    g_builder = std::move(builder);
}

void DeviceCommunication::SetDeviceURILookup(DeviceURILookup lookup)
{
    g_uriLookup = std::move(lookup);
}

// The option value belongs to the destination list, so it is copied into uri before cupsFreeDests
// releases the list.
std::string DeviceCommunication::GetURIFromPrinterName(const std::string& queueName)
{
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests(&dests);
    std::string uri;
    cups_dest_t* dest = cupsGetDest(queueName.c_str(), nullptr, count, dests);
    if (dest) {
        const char* value = cupsGetOption("device-uri", dest->num_options, dest->options);
        if (value)
            uri = value;
    }
    cupsFreeDests(count, dests);
    return uri;
}

// Order of choice: an empty name ends here with no transport, an installed builder has the final
// word even when it returns null, and only then is the device URI looked up.
DeviceCommunication::DeviceCommunication(std::string queueName, bool tcp)
{
    if (queueName.empty())
        return;
    m_queueName = queueName;

    if (g_builder) {
        TransportChoice choice = g_builder(m_queueName, tcp);
        TakeTransport(choice.transport, choice.network);
        return;
    }

    std::string uri = g_uriLookup ? g_uriLookup(m_queueName) : GetURIFromPrinterName(m_queueName);
    // The first name found anywhere in the URI decides, in this order.
    static const char* const kinds[] = {"usb", "rkusb", "socket", "rksocket"};
    // "rkusb" contains "usb" and "rksocket" contains "socket", so the shorter names already match
    // both forms, and the strstr test below needs to tell only USB from TCP.
    const char* hit = nullptr;
    for (const char* kind : kinds) {
        if (uri.find(kind) != std::string::npos) {
            hit = kind;
            break;
        }
    }
    if (!hit)
        return;
    if (strstr(hit, "usb")) {
        TakeTransport(new USBCommunication(GetSerialNumberFromURI(uri)), false);
        SetNetworkPrinter(false);
    } else {
        const SocketURI where = SocketURIParts(uri);
        EthernetCommunication* network = new EthernetCommunication(where.host, tcp, where.port);
        TakeTransport(network, true);
        // Its time is spent: the caller need not try it again soon.
        m_timedOut = network->ConnectTimedOut();
        SetNetworkPrinter(true);
    }
}

DeviceCommunication::DeviceCommunication(std::string queueName, DorvelCommunication* transport, bool network)
    : m_queueName(std::move(queueName))
{
    TakeTransport(transport, network);
}

DeviceCommunication::DeviceCommunication(FromDeviceURI, std::string uri)
{
    if (uri.find("usb") != std::string::npos || uri.find("rkusb") != std::string::npos)
        TakeTransport(new USBCommunication(GetSerialNumberFromURI(uri)), false);
}

DeviceCommunication::~DeviceCommunication()
{
    delete m_transport;
    m_transport = nullptr;
}

// The link owns the transport from here on and deletes it in its destructor. m_state is a snapshot
// of the status at this moment, not a live value; Reopen takes a new one.
void DeviceCommunication::TakeTransport(DorvelCommunication* transport, bool network)
{
    m_transport = transport;
    m_network = transport ? network : false;
    m_state = transport ? transport->GetDeviceStatus() : 0;
}

// Bad arguments and a missing transport give -1, which WriteAll handles like any failed write.
int DeviceCommunication::WriteToPrinter(const char* data, int len)
{
    if (!data || len < 0 || !m_transport)
        return -1;
    return m_transport->SendDataToPrinter(data, len);
}

int DeviceCommunication::ReadFromPrinter(char* buf, int len)
{
    if (!m_transport)
        return 0;
    return m_transport->GetDataFromPrinter(buf, len);
}

// The transport allocates the buffer with new[] and this method frees it. The text ends at the
// first zero byte or after n bytes, whichever comes first, so the buffer need not be terminated.
std::string DeviceCommunication::ReadFromPrinter()
{
    if (!m_transport)
        return std::string();
    char* buf = nullptr;
    int n = m_transport->GetDataFromPrinter(&buf);
    std::string text;
    if (buf && n > 0)
        text.assign(buf, strnlen(buf, static_cast<size_t>(n)));
    delete[] buf;
    return text;
}

// Repeats partial writes until len bytes are out. m_frameBytes is not reset here: it runs on from
// the header to the payload, so a payload whose very first write fails still counts as a cut
// frame, because its header has gone out.
bool DeviceCommunication::WriteAll(const char* buf, int len)
{
    // A frame cut short by a time-out would make the printer take the next
    // frame for the rest of this one: nothing more goes out.
    if (m_timedOut && !m_cancelling)
        return false;
    int done = 0;
    while (done < len) {
        errno = 0;
        int n = WriteToPrinter(buf + done, len - done);
        // Zero counts as a failure too; otherwise a transport that takes no bytes would keep this
        // loop turning.
        if (n <= 0) {
            // Part of the frame is out, or may be: the printer would take
            // whatever follows for the rest of it.
            if (m_frameBytes > 0 || (m_transport && m_transport->FailedWriteMaySendPart()))
                m_frameCut = true;
            m_frameFailed = true;
            NoteFailure();
            return false;
        }
        done += n;
        m_frameBytes += n;
    }
    return true;
}

// Ordinary frames need a link that has neither timed out nor been asked to stop. A cancel ignores
// the stop, and after a time-out it still passes if it names an action and no frame was cut.
bool DeviceCommunication::MaySend(const char* frame, int len) const
{
    if (!IsCancelFrame(frame, len))
        return !m_timedOut && !StopAsked();
    // A cancel reads no answer, so no late answer can be taken for it, and
    // the printer may hold a whole action that would otherwise be printed.
    if (m_transport && m_transport->GetDeviceStatus() <= 0)
        return false;
    if (!m_timedOut)
        return true;
    // CancelJob(-1) arrives here as 0xFFFFFFFF after the cast to unsigned, so it goes out on a
    // healthy link but is held back on one that timed out.
    return ParameterOf(frame) != kUnknownAction && !m_frameCut;
}

// Starts a new frame, which is why the byte count and the failure flag are reset here. The result
// is true even when a write failed; callers that need to know look at m_frameFailed or wait for
// the answer.
bool DeviceCommunication::SendCommand(const char* frame, int len)
{
    // A failed write shows only as a missing answer.
    if (!frame || len < SKC_HEADER_SIZE)
        return true;
    m_frameBytes = 0;
    m_frameFailed = false;
    if (WriteAll(frame, SKC_HEADER_SIZE) && len > SKC_HEADER_SIZE)
        WriteAll(frame + SKC_HEADER_SIZE, len - SKC_HEADER_SIZE);
    return true;
}

// Continues the frame begun by the last SendCommand and therefore keeps its counters. The two
// calls must follow each other with no other frame between them.
bool DeviceCommunication::SendBuff(const char* buf, int len)
{
    // The rest of a frame whose start did not go out would pass for a frame.
    if (buf && len > 0 && !m_frameFailed)
        WriteAll(buf, len);
    return true;
}

// Reads into a scratch buffer piece by piece: 10000 bytes take requests for 4096, 4096 and 1808 if
// each read is filled. A read that brings nothing ends the drop early.
void DeviceCommunication::DropPayload(long long n)
{
    char piece[kAnswerPiece];
    while (n > 0) {
        int want = n < kAnswerPiece ? static_cast<int>(n) : kAnswerPiece;
        int got = ReadAnswer(piece, want);
        if (got <= 0) {
            NoteFailure();
            return;
        }
        n -= got;
    }
}

// *len is the capacity going in and is changed only on success. A network transport delivers the
// answer in one read; on a byte link the header is read first and tells how much payload to fetch.
bool DeviceCommunication::ReceiveResponse(char* answer, int* len)
{
    // A caller gets a response header only when all 32 bytes of it were read
    // (on a byte link, with the whole payload it announces): the bytes of an
    // answer cut short or dropped would pass for the printer's codes.
    if (!answer || !len || *len < SKC_RESPONSE_HEADER_SIZE)
        return false;
    const int capacity = *len;
    // A try that ran out of time is not repeated: the time is the
    // exchange's, and a late answer would be taken for the next one.
    for (int attempt = 0; attempt < kTries && !m_timedOut; ++attempt) {
        if (m_network) {
            // The transport assembles the whole answer.
            int n = ReadAnswer(answer, capacity);
            if (n >= SKC_RESPONSE_HEADER_SIZE) {
                *len = n;
                return true;
            }
            if (n >= 0) {
                // Wipes the fragment, since a caller may have passed its own header structure as
                // the buffer and would otherwise find half an answer in it.
                memset(answer, 0, static_cast<size_t>(n));
                NoteFailure();
                continue;
            }
            // errno is saved first because NoteFailure calls into the transport, which may change
            // it. EAGAIN allows another try; other errors end the reading at once.
            const int error = errno;
            NoteFailure();
            if (error == EAGAIN)
                continue;
            return false;
        }

        // The header waits in a local buffer and is copied to the caller only once the payload is
        // complete. After a broken answer the header area of the caller's buffer is therefore
        // unchanged.
        char header[SKC_RESPONSE_HEADER_SIZE];
        int n = ReadAnswer(header, SKC_RESPONSE_HEADER_SIZE);
        if (n < 0) {
            const int error = errno;
            NoteFailure();
            if (error == EAGAIN)
                continue;
            return false;
        }
        if (n != SKC_RESPONSE_HEADER_SIZE) {
            NoteFailure();
            continue;
        }
        // Widened to 64 bits because the announced length can reach 4294967295, and adding the
        // header size must not wrap around.
        const long long payload = PayloadLengthOf(header);
        if (payload == 0) {
            memcpy(answer, header, SKC_RESPONSE_HEADER_SIZE);
            *len = SKC_RESPONSE_HEADER_SIZE;
            return true;
        }
        // With room for a header only, capacity is 32: an answer announcing 100 payload bytes
        // needs 132, so its 100 bytes are read away and the next try starts at a fresh header.
        if (SKC_RESPONSE_HEADER_SIZE + payload > capacity) {
            // Drop it, or the next try would take its header from the middle.
            DropPayload(payload);
            continue;
        }
        long long got = 0;
        while (got < payload) {
            long long rest = payload - got;
            int want = rest < kAnswerPiece ? static_cast<int>(rest) : kAnswerPiece;
            int piece = ReadAnswer(answer + SKC_RESPONSE_HEADER_SIZE + got, want);
            if (piece <= 0) {
                NoteFailure();
                break;
            }
            got += piece;
        }
        if (got == payload) {
            memcpy(answer, header, SKC_RESPONSE_HEADER_SIZE);
            *len = static_cast<int>(SKC_RESPONSE_HEADER_SIZE + payload);
            return true;
        }
    }
    return false;
}

// A cancel returns true once it has been attempted, whether or not the write succeeded, and leaves
// answer and answerLen alone, so both may be empty for it. For other frames true means that a
// response was received.
bool DeviceCommunication::Transceive(const char* frame, int len, char* answer, int* answerLen)
{
    if (!MaySend(frame, len))
        return false;
    const bool cancel = IsCancelFrame(frame, len);
    // Raised only around the write: it lets WriteAll send a cancel on a link that has already
    // timed out.
    m_cancelling = cancel;
    SendCommand(frame, len);
    m_cancelling = false;
    // Set but never cleared here, so one whole send is enough even if a later try in the same
    // exchange fails.
    if (frame && len >= SKC_HEADER_SIZE && !m_frameFailed)
        m_requestOut = true;
    if (cancel) {
        usleep(2000);
        return true;
    }
    return ReceiveResponse(answer, answerLen);
}

// The capacity travels in the parameter field and also extends the time budget. There are up to
// two sends, and ReceiveResponse may read twice for each, all under the one deadline.
bool DeviceCommunication::SendCmdOutData(_SKCResponseHdr* hdr, uint8_t command, char* answer, int capacity,
    uint8_t option1, uint8_t option2, uint8_t subCode)
{
    if (!hdr)
        return false;
    Exchange exchange(*this, capacity > 0 ? static_cast<unsigned long long>(capacity) : 0ULL);
    int room = 0;
    if (answer && AnswerRoom(capacity, &room) && !exchange.Refused()) {
        _tagSKCHdr cmd;
        InitSKCHeader(&cmd);
        cmd.command = command;
        cmd.subCode = subCode;
        cmd.option1 = option1;
        cmd.option2 = option2;
        cmd.parameter = static_cast<uint32_t>(capacity);
        std::vector<char> buf(static_cast<size_t>(room));
        for (int attempt = 0; attempt < kTries; ++attempt) {
            std::fill(buf.begin(), buf.end(), 0);
            int got = room;
            if (!Transceive(reinterpret_cast<const char*>(&cmd), SKC_HEADER_SIZE, buf.data(), &got))
                continue;
            if (got < SKC_RESPONSE_HEADER_SIZE)
                continue;
            const long long payload = PayloadLengthOf(buf.data());
            // Stricter than SendCmdInOutData: an answer that is empty, larger than the caller's
            // buffer or longer than the bytes received is not shortened but asked for again.
            if (payload <= 0 || payload > capacity || SKC_RESPONSE_HEADER_SIZE + payload > got)
                continue;
            memcpy(answer, buf.data() + SKC_RESPONSE_HEADER_SIZE, static_cast<size_t>(payload));
            memcpy(hdr, buf.data(), SKC_RESPONSE_HEADER_SIZE);
            return exchange.End(true);
        }
    }
    // On failure the caller's header keeps its other fields; just the flag is added and the error
    // code cleared. An earlier success has already returned, so no printer codes are overwritten
    // here.
    hdr->flags |= SKC_FLAG_OUT_FAILED;
    hdr->ErrorCode = 0;
    return false;
}

// The unnamed byte parameters do not enter the frame. Bad arguments are refused before an Exchange
// exists, so they do not raise the failure count.
bool DeviceCommunication::SendCmdInData(_SKCResponseHdr* hdr, uint8_t command, const char* request, int requestLen,
    uint8_t, uint8_t, uint8_t, uint8_t subCode)
{
    if (!hdr || requestLen < 0 || (requestLen > 0 && !request) || requestLen > INT_MAX - SKC_HEADER_SIZE)
        return false;
    _tagSKCHdr cmd;
    InitSKCHeader(&cmd);
    cmd.command = command;
    cmd.subCode = subCode;
    cmd.payloadLength = static_cast<uint32_t>(requestLen);
    std::vector<char> frame = MakeFrame(cmd, request, requestLen);
    return ExchangeHeaderOnly(hdr, frame.data(), static_cast<int>(frame.size()));
}

bool DeviceCommunication::SendCmdInOutData(_SKCResponseHdr* hdr, uint8_t command, const char* request, int requestLen,
    char* answer, int capacity, uint8_t, uint8_t, uint8_t subCode)
{
    int room = 0;
    if (!hdr || !answer || !AnswerRoom(capacity, &room))
        return false;
    if (requestLen < 0 || requestLen > INT_MAX - SKC_HEADER_SIZE)
        return false;
    // A null request is sent as an empty one whatever its length says, whereas SendCmdInData
    // refuses that combination.
    if (!request)
        requestLen = 0;
    _tagSKCHdr cmd;
    InitSKCHeader(&cmd);
    cmd.command = command;
    cmd.subCode = subCode;
    cmd.parameter = static_cast<uint32_t>(capacity);
    cmd.payloadLength = static_cast<uint32_t>(requestLen);
    std::vector<char> frame = MakeFrame(cmd, request, requestLen);
    Exchange exchange(*this, frame.size() + static_cast<unsigned long long>(capacity));
    std::vector<char> buf(static_cast<size_t>(room));
    for (int attempt = 0; attempt < kTries && !exchange.Refused(); ++attempt) {
        std::fill(buf.begin(), buf.end(), 0);
        int got = room;
        if (!Transceive(frame.data(), static_cast<int>(frame.size()), buf.data(), &got))
            continue;
        memcpy(hdr, buf.data(), SKC_RESPONSE_HEADER_SIZE);
        long long take = PayloadLengthOf(buf.data());
        // The copy is limited by what was announced, what arrived and what fits: 500 announced,
        // 232 bytes received and a capacity of 300 give 200. The header handed back still holds
        // the announced 500, so its payloadLength is not the number of bytes copied.
        if (take > got - SKC_RESPONSE_HEADER_SIZE)
            take = got - SKC_RESPONSE_HEADER_SIZE;
        if (take > capacity)
            take = capacity;
        if (take > 0)
            memcpy(answer, buf.data() + SKC_RESPONSE_HEADER_SIZE, static_cast<size_t>(take));
        return exchange.End(true);
    }
    return false;
}

// True says only that an answer header arrived; the flags and codes in it are left for the caller
// to judge. hdr is used unchecked, so callers must rule out null first.
bool DeviceCommunication::ExchangeHeaderOnly(_SKCResponseHdr* hdr, const char* frame, int len)
{
    Exchange exchange(*this, len > 0 ? static_cast<unsigned long long>(len) : 0ULL);
    for (int attempt = 0; attempt < kTries && !exchange.Refused(); ++attempt) {
        // The caller's header changes only with an answer read whole.
        char answer[SKC_RESPONSE_HEADER_SIZE] = {};
        int got = SKC_RESPONSE_HEADER_SIZE;
        if (Transceive(frame, len, answer, &got)) {
            memcpy(hdr, answer, SKC_RESPONSE_HEADER_SIZE);
            return exchange.End(true);
        }
    }
    return false;
}

// The outlasts-stop switch must be turned off again after the exchange, so a return added between
// the two calls would leave it on for later commands.
bool DeviceCommunication::SendCmdHdr(_SKCResponseHdr* hdr, unsigned long actionType, unsigned long dataLength)
{
    if (!hdr)
        return false;
    _tagSKCHdr cmd = StartActionHeader(actionType);
    uint32_t length = static_cast<uint32_t>(dataLength);
    std::vector<char> frame = MakeFrame(cmd, reinterpret_cast<const char*>(&length), sizeof length);
    // The answer names the action: a stop that comes while it is awaited
    // still needs it, to cancel the action the printer may hold.
    if (m_transport)
        m_transport->SetAnswerOutlastsStop(true);
    const bool started = ExchangeHeaderOnly(hdr, frame.data(), static_cast<int>(frame.size()));
    if (m_transport)
        m_transport->SetAnswerOutlastsStop(false);
    return started;
}

bool DeviceCommunication::EndAction(_SKCResponseHdr* hdr)
{
    if (!hdr)
        return false;
    _tagSKCHdr cmd;
    InitSKCHeader(&cmd);
    cmd.command = SKC_END_ACTION;
    return ExchangeHeaderOnly(hdr, reinterpret_cast<const char*>(&cmd), SKC_HEADER_SIZE);
}

bool DeviceCommunication::ClearError(_SKCResponseHdr* hdr)
{
    if (!hdr)
        return false;
    _tagSKCHdr cmd;
    InitSKCHeader(&cmd);
    cmd.command = SKC_CLEAR_ERROR;
    return ExchangeHeaderOnly(hdr, reinterpret_cast<const char*>(&cmd), SKC_HEADER_SIZE);
}

// Reports true in every case, and End(true) keeps a cancel from counting as a failure or marking
// the link timed out.
bool DeviceCommunication::CancelJob(int actionId)
{
    _tagSKCHdr cmd;
    InitSKCHeader(&cmd);
    cmd.command = SKC_CANCEL_JOB;
    cmd.subCode = 1;
    cmd.parameter = static_cast<uint32_t>(actionId);
    Exchange exchange(*this, 0);
    int none = 0;
    // Asks for the turn alone, not Refused(), which is also true on a timed-out link. Whether such
    // a link may still send this cancel is for MaySend to decide.
    if (exchange.HasTurn())
        Transceive(reinterpret_cast<const char*>(&cmd), SKC_HEADER_SIZE, nullptr, &none);
    exchange.End(true);
    return true;
}

// Cuts the data into frames of at most 65500 bytes: 200000 bytes become three full frames and one
// of 3500. The budget counts size / 65500 + 1 headers, four here. Null data is accepted and sends
// nothing.
bool DeviceCommunication::WriteData(_SKCResponseHdr*, const unsigned char* data, unsigned long size)
{
    if (!data)
        return true;
    // The frames are one exchange, whose time grows with the bytes.
    Exchange exchange(*this, size + (size / kDataFrameLimit + 1) * SKC_HEADER_SIZE);
    unsigned long sent = 0;
    // A stop ends the data after the frame in hand.
    while (sent < size && !exchange.Refused() && !StopAsked()) {
        unsigned long rest = size - sent;
        int chunk = rest < static_cast<unsigned long>(kDataFrameLimit) ? static_cast<int>(rest) : kDataFrameLimit;
        _tagSKCHdr cmd;
        InitSKCHeader(&cmd);
        cmd.command = SKC_ACTION_DATA;
        cmd.payloadLength = static_cast<uint32_t>(chunk);
        // Header and data form one frame in two calls; if the header fails, SendBuff sees
        // m_frameFailed and holds the data back.
        SendCommand(reinterpret_cast<const char*>(&cmd), SKC_HEADER_SIZE);
        SendBuff(reinterpret_cast<const char*>(data + sent), chunk);
        sent += static_cast<unsigned long>(chunk);
    }
    // No answer tells whether the frames arrived; a link that ran out of
    // time or was stopped did not send them all.
    return exchange.End(!m_timedOut && sent >= size);
}

bool DeviceCommunication::StartAction(_SKCResponseHdr* hdr, unsigned long actionType, unsigned long dataLength)
{
    if (!hdr)
        return false;
    _tagSKCHdr cmd = StartActionHeader(actionType);
    uint32_t length = static_cast<uint32_t>(dataLength);
    Exchange exchange(*this, 0);
    bool result = false;
    for (int i = 0; i < 2 && !exchange.Refused(); ++i) {
        WriteAll(reinterpret_cast<const char*>(&cmd), SKC_HEADER_SIZE);
        WriteAll(reinterpret_cast<const char*>(&length), sizeof length);
        // The whole 32-byte answer header: flags, codes and the action id.
        int got = SKC_RESPONSE_HEADER_SIZE;
        result = ReceiveResponse(reinterpret_cast<char*>(hdr), &got);
    }
    return exchange.End(result && !exchange.Refused());
}

// The marks of the old link are cleared while the handle is closed, and the queue is resumed in
// CUPS before the handle is opened again.
void DeviceCommunication::ResetHandle()
{
    if (!m_transport)
        return;
    m_transport->ClosePrinterHandle();
    StartInStep();
    usleep(300);
    EnablePrinter(m_queueName);
    m_transport->GetPrinterHandle();
    // Up to five more close-and-open rounds, as long as the status reads exactly 0; any other
    // value, a negative one included, ends them.
    for (int i = 0; i < 5 && m_transport->GetDeviceStatus() == 0; ++i) {
        usleep(300);
        m_transport->ClosePrinterHandle();
        m_transport->GetPrinterHandle();
    }
}

void DeviceCommunication::Reopen()
{
    if (!m_transport)
        return;
    m_transport->ClosePrinterHandle();
    StartInStep();
    m_transport->GetPrinterHandle();
    m_state = m_transport->GetDeviceStatus();
}

// The count of failed exchanges is kept, as it covers the whole life of the link and not one
// opening of it.
void DeviceCommunication::StartInStep()
{
    // A link opened again starts in step with the printer.
    m_timedOut = false;
    m_midAnswer = false;
    m_frameCut = false;
}

// Sends an IPP Resume-Printer request to the CUPS server, waiting at most 30 seconds for the
// connection. The outcome is not reported: without a connection it simply returns, and the
// response is discarded unread.
void DeviceCommunication::EnablePrinter(const std::string& queueName)
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!http)
        return;
    char uri[HTTP_MAX_URI];
    snprintf(uri, sizeof uri, "ipp://localhost/printers/%s", queueName.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_RESUME_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ipp_t* response = cupsDoRequest(http, request, "/admin/");
    // Only the response is freed here, because cupsDoRequest has already freed the request.
    ippDelete(response);
    httpClose(http);
}
