// Fixture paths and a PPD written for one test, removed afterwards.
#ifndef DV_TESTS_PPDTESTFILE_H
#define DV_TESTS_PPDTESTFILE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

// DV_FIXTURES has to be defined as a string by whatever compiles this header.
inline std::string SettingsFixture(const char* name)
{
    return std::string(DV_FIXTURES) + "/settings/" + name;
}

// The lines every generated PPD starts with.
inline std::string PpdHeader()
{
    return "*PPD-Adobe: \"4.3\"\n"
           "*FormatVersion: \"4.3\"\n"
           "*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"RK460.PPD\"\n"
           "*Manufacturer: \"Halvo\"\n"
           "*Product: \"(RK460)\"\n"
           "*ModelName: \"Halvo RK460\"\n"
           "*ShortNickName: \"Halvo RK460\"\n"
           "*NickName: \"Halvo RK460\"\n";
}

// Owns one file on disk for as long as the object lives, so a test must keep it in scope while it
// uses Path().
class TempPpd {
public:
    explicit TempPpd(const std::string& body)
    {
        std::string pattern = ::testing::TempDir() + "dvppdXXXXXX";
        // mkstemp replaces the X's in place, so pattern holds the real file name afterwards.
        int fd = mkstemp(&pattern[0]);
        if (fd < 0) {
            // A constructor cannot return a result, so the failure is recorded here; m_path stays
            // empty and the destructor removes nothing.
            ADD_FAILURE() << "cannot create a temporary PPD";
            return;
        }
        close(fd);
        m_path = pattern;
        // The stream is closed when the constructor ends, so the whole body is written before a
        // test reads the file.
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out << body;
    }
    ~TempPpd()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    // A copy would remove the same file a second time, or while the other object still needs it.
    TempPpd(const TempPpd&) = delete;
    TempPpd& operator=(const TempPpd&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

#endif
