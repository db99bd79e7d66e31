// Fixture base for composer tests: a fresh folder stands as DvPaths::TmpDir()
// for each test, so the composer's debug copy lands where the test reads it.
#ifndef SCRATCH_TMP_DIR_H
#define SCRATCH_TMP_DIR_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "DvPaths.h"

class ScratchTmpDir : public testing::Test {
protected:
    // `copyName` is the file the composer writes its debug copy to.
    explicit ScratchTmpDir(const char* copyName) : m_copyName(copyName) {}

    void SetUp() override
    {
        char dir[] = "/tmp/dvmsgXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        DvPaths::SetTmpDir(m_dir);
    }

    void TearDown() override
    {
        unlink(CopyPath().c_str());
        rmdir(m_dir.c_str());
    }

    std::string CopyPath() const { return m_dir + "/" + m_copyName; }

    bool CopyExists() const
    {
        struct stat st;
        return lstat(CopyPath().c_str(), &st) == 0;
    }

    std::string ReadCopy() const
    {
        std::ifstream in(CopyPath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_dir;

private:
    std::string m_copyName;
};

#endif
