// The built plug-in exports its names unmangled, as an installer looks them up.
#include <dlfcn.h>

#include <gtest/gtest.h>

TEST(Exports, PlainNamesAreFoundInThePlugIn)
{
    void* plugin = dlopen(IPPICKER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    // dlsym matches the exact text in the symbol table, so a function exported under its C++
    // mangled name would come back as null here.
    for (const char* name : {"GetHalvoDorvelPrinters", "IsDorvel", "hDebugPrint", "GetDocumentPath", "Timeout",
                             "g_PrinterList", "GetInstalledPrinterList", "g_ModelName", "g_PrinterAlreadyInstalled",
                             "IpPickerCreatePane"})
        EXPECT_NE(dlsym(plugin, name), nullptr) << name;
    // dlsym yields the variable's address, so the value is read before dlclose may unmap it.
    const int* timeout = static_cast<const int*>(dlsym(plugin, "Timeout"));
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(*timeout, 1000);
    dlclose(plugin);
}
