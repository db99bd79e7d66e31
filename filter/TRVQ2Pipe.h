// A named FIFO that already exists, opened for reading or for writing.
#ifndef TRVQ2PIPE_H
#define TRVQ2PIPE_H

class TRVQ2Pipe {
public:
    TRVQ2Pipe() : m_fd(-1) {}
    ~TRVQ2Pipe() { ClosePipe(); }

    TRVQ2Pipe(const TRVQ2Pipe&) = delete;
    TRVQ2Pipe& operator=(const TRVQ2Pipe&) = delete;

    // Opens the FIFO read-only (waits for a writer like open(2) does).
    bool OpenReadPipe(const char* path);
    // Opens the FIFO for reading and writing, so no reader is waited for.
    bool OpenWritePipe(const char* path);
    // One read of at most count bytes; the number read, or -1.
    int ReadFromPipe(char* buffer, int count);
    // One write of the text without its NUL; the number written, or -1.
    int WriteToPipe(const char* text);
    // Removes the path; 0 or -1.
    int DeletePipe(const char* path);
    void ClosePipe();

private:
    int m_fd;
};

#endif
