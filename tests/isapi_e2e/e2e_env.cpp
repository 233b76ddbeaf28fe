/* e2e_env.cpp - site files and registry values for the end-to-end tests */
#include "e2e_env.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

bool WriteTextFile(const std::string &path, const std::string &text)
{
    // Folder errors are ignored here; if the folder cannot be made, the stream below fails to open
    // and the result reports it.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Binary mode writes the text byte for byte, without newline translation.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The flushed stream converts to false when opening, writing or flushing failed.
    return bool(out.flush());
}

std::string ReadTextFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // For a file that did not open, nothing is copied and the result stays empty.
    text << in.rdbuf();
    return text.str();
}

std::string MakeScratchFolder(const std::string &prefix)
{
    // The process id keeps concurrent runs apart: prefix filter_e2e in process 1234 gives
    // filter_e2e.1234 below the current folder.
    std::filesystem::path dir = std::filesystem::current_path() / (prefix + "." + std::to_string(GetCurrentProcessId()));
    std::error_code ignored;
    // Removing first guarantees an empty folder even when an earlier run with the same id left
    // files behind.
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directories(dir, ignored);
    return dir.string();
}

void RemoveFolder(const std::string &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool SetMachineValue(const std::string &keyPath, const std::string &name, const std::string &text, bool isNumber)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG rc;
    if (isNumber) {
        // std::stoul throws when the text does not start with a number.
        DWORD number = (DWORD)std::stoul(text);
        rc = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, (const BYTE *)&number, sizeof number);
    } else {
        // The size includes the terminating NUL, as the REG_SZ data the filter's store reads back
        // expect.
        rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, (const BYTE *)text.c_str(), (DWORD)text.size() + 1);
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

void DeleteMachineValue(const std::string &keyPath, const std::string &name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    // The result is ignored, so a missing value is no error.
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
}
