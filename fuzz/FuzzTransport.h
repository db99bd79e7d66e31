// A printer link whose reads come from the fuzz input: the answer bytes in
// order, cut into pieces of the sizes the input picks, with one read failing
// where the input says. Writes go nowhere.
#ifndef FUZZTRANSPORT_H
#define FUZZTRANSPORT_H

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DorvelCommunication.h"

class FuzzTransport : public DorvelCommunication {
public:
    FuzzTransport(std::vector<uint8_t> stream, std::vector<int> pieces, int failAt, int failErrno)
        : m_stream(std::move(stream)), m_pieces(std::move(pieces)), m_failAt(failAt), m_failErrno(failErrno)
    {
    }

    int GetDataFromPrinter(char** out) override
    {
        *out = new char[1024]();
        return GetDataFromPrinter(*out, 1024);
    }
    int SendDataToPrinter(const char*, int len) override { return len; }
    void FlushPrinterEndPoint() override {}
    void ClosePrinterHandle() override {}
    int GetPrinterHandle() override { return 1; }
    int GetDeviceStatus() override { return 1; }
    int GetDataFromPrinter(char* buf, int len) override
    {
        // Bounded like a real link: a printer that keeps timing out ends
        // the exchange.
        if (++m_reads > kMaxReads || len < 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        if (m_reads == m_failAt) {
            errno = m_failErrno;
            return -1;
        }
        if (m_at >= m_stream.size()) {
            errno = ETIMEDOUT;
            return -1;
        }
        size_t n = static_cast<size_t>(len);
        if (!m_pieces.empty()) {
            size_t piece = static_cast<size_t>(m_pieces[static_cast<size_t>(m_reads) % m_pieces.size()]);
            if (piece < n)
                n = piece;
        }
        if (m_stream.size() - m_at < n)
            n = m_stream.size() - m_at;
        memcpy(buf, m_stream.data() + m_at, n);
        m_at += n;
        return static_cast<int>(n);
    }

private:
    static const int kMaxReads = 100000;
    std::vector<uint8_t> m_stream;
    std::vector<int> m_pieces;
    int m_failAt;
    int m_failErrno;
    size_t m_at = 0;
    int m_reads = 0;
};

#endif
