// A scratch file for fuzz targets whose reader takes a path.
#ifndef FUZZFILE_H
#define FUZZFILE_H

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzzfile {

// One scratch file <stem>XXXXXX below $TMPDIR (default /tmp) for the whole
// run, made on the first call and removed at exit; rewritten for every input.
inline const std::string& ScratchPath(const char* stem)
{
    static std::string path = [stem] {
        const char* dir = getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "XXXXXX";
        int fd = mkstemp(&pattern[0]);
        if (fd < 0)
            abort();
        close(fd);
        atexit([] { unlink(path.c_str()); });
        return pattern;
    }();
    return path;
}

// Replaces the file's content with the input; false when not all of it
// was written.
inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == size;
}

} // namespace fuzzfile

#endif
