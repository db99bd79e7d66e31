#ifndef TEMPDIR_H
#define TEMPDIR_H

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// Scratch folders and environment variables for tests; header only, so the
// benchmarks can use them without GoogleTest.
namespace dvtest {

// A fresh folder <prefix>XXXXXX below $TMPDIR (default /tmp), removed with
// all it holds when the object goes. Path() is empty when it could not be made.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "dvtest.")
    {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) != nullptr)
            m_path = buf.data();
    }
    ~TempDir() { Remove(); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

    // Names of the files in the folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        DIR* dir = m_path.empty() ? nullptr : ::opendir(m_path.c_str());
        if (dir == nullptr)
            return names;
        while (dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The whole content of a file in the folder; empty when it is missing.
    std::vector<unsigned char> Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        if (!in)
            return {};
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Removes the folder now; false when some of it stays (it is tried again
    // when the object goes).
    bool Remove()
    {
        if (m_path.empty())
            return true;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        if (ec)
            return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_path;
};

// Sets an environment variable while the object lives; its earlier value, or
// its absence, comes back afterwards.
class EnvOverride {
public:
    EnvOverride(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvOverride()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// A fresh folder that CUPS_CACHEDIR names while the object lives; removed
// with its files afterwards, and the previous value restored.
class ScratchCacheDir : public TempDir {
public:
    explicit ScratchCacheDir(const std::string& prefix = "dvcache.")
        : TempDir(prefix), m_cache("CUPS_CACHEDIR", Path())
    {
    }

private:
    EnvOverride m_cache;
};

} // namespace dvtest

#endif
