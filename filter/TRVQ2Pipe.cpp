/*
 * Keeps one FIFO descriptor in m_fd: either open call replaces it, reads and writes go through it,
 * and ClosePipe gives it up. Neither open passes O_CREAT, so the path must already exist. While
 * m_fd is -1, reads and writes fail in the system call and return -1.
 */
#include "TRVQ2Pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "DvUtil.h"

bool TRVQ2Pipe::OpenReadPipe(const char* path)
{
    // A second open must not leak the first descriptor.
    ClosePipe();
    m_fd = path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (m_fd < 0) {
        hDebugPrint("pipe creation failed %s\n", std::strerror(path != nullptr ? errno : EINVAL));
        m_fd = -1;
        return false;
    }
    return true;
}

bool TRVQ2Pipe::OpenWritePipe(const char* path)
{
    ClosePipe();
    hDebugPrint("OpenWritePipe with name %s\n", path != nullptr ? path : "(null)");
    int err = EINVAL;
    if (path != nullptr) {
        m_fd = ::open(path, O_RDWR | O_CLOEXEC);
        // Saved at once, because the log call below may change errno before the failure is
        // reported.
        err = errno;
    }
    hDebugPrint("pipeFd %d\n", m_fd);
    if (m_fd < 0) {
        hDebugPrint("pipe creation failed %s\n", std::strerror(err));
        m_fd = -1;
        return false;
    }
    hDebugPrint("OpenWritePipe Success\n");
    return true;
}

int TRVQ2Pipe::ReadFromPipe(char* buffer, int count)
{
    // A negative count would turn into a huge size_t in the read call.
    if (buffer == nullptr || count < 0) {
        hDebugPrint("read FIFO failed %s \n", std::strerror(EINVAL));
        return -1;
    }
    // A result of 0 for a positive count means end of file: no writer has the FIFO open.
    ssize_t n = ::read(m_fd, buffer, static_cast<size_t>(count));
    if (n < 0) {
        hDebugPrint("read FIFO failed %s \n", std::strerror(errno));
        return -1;
    }
    return static_cast<int>(n);
}

int TRVQ2Pipe::WriteToPipe(const char* text)
{
    if (text == nullptr) {
        hDebugPrint("write failed %s\n", std::strerror(EINVAL));
        return -1;
    }
    hDebugPrint("WriteToPipe :: %s\n", text);
    ssize_t n = ::write(m_fd, text, std::strlen(text));
    if (n < 0) {
        hDebugPrint("write failed %s\n", std::strerror(errno));
        return -1;
    }
    return static_cast<int>(n);
}

int TRVQ2Pipe::DeletePipe(const char* path)
{
    if (path == nullptr)
        return -1;
    return std::remove(path);
}

void TRVQ2Pipe::ClosePipe()
{
    if (m_fd == -1)
        return;
    ::close(m_fd);
    // Makes a repeated close, such as the destructor's, do nothing.
    m_fd = -1;
}
