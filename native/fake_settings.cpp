/* fake_settings.cpp - registry calls over an in-memory filter key. */
#include "fake_settings.h"

#include <string.h>

#include "config_store.h"
#include "vcl_registry_calls.h"

namespace {

// Value names mapped to their type and raw bytes; replaced as a whole by UseFakeSettings.
std::map<std::string, FakeValue> settings;
bool present = true;
// The one handle OpenKey gives out; QueryValue answers only for this handle.
HKEY const filterKey = (HKEY)(uintptr_t)0x1000;

LONG WINAPI OpenKey(HKEY root, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    // Only HKEY_LOCAL_MACHINE with exactly FILTER_KEY opens, and nothing opens when the key is
    // marked missing.
    if (!present || root != HKEY_LOCAL_MACHINE || strcmp(subKey, FILTER_KEY) != 0)
        return ERROR_FILE_NOT_FOUND;
    *result = filterKey;
    return ERROR_SUCCESS;
}

// Every write is refused, so the settings cannot change through the table.
LONG WINAPI CreateKey(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY,
                      LPDWORD)
{
    return ERROR_ACCESS_DENIED;
}

LONG WINAPI QueryValue(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD bytes)
{
    auto value = settings.find(name);
    if (key != filterKey || value == settings.end())
        return ERROR_FILE_NOT_FOUND;
    DWORD size = (DWORD)value->second.data.size();
    if (type != NULL)
        *type = value->second.type;
    if (data != NULL) {
        // A buffer that is too small gets the needed size in *bytes and ERROR_MORE_DATA; with no
        // buffer only the type and size are reported.
        if (*bytes < size) {
            *bytes = size;
            return ERROR_MORE_DATA;
        }
        memcpy(data, value->second.data.data(), size);
    }
    *bytes = size;
    return ERROR_SUCCESS;
}

LONG WINAPI SetValue(HKEY, LPCSTR, DWORD, DWORD, const BYTE *, DWORD)
{
    return ERROR_ACCESS_DENIED;
}

LONG WINAPI CloseKey(HKEY)
{
    return ERROR_SUCCESS;
}

} // namespace

void UseFakeSettings(const std::map<std::string, FakeValue> &values, bool keyPresent)
{
    settings = values;
    present = keyPresent;
    vclRegistryCalls = {OpenKey, CreateKey, QueryValue, SetValue, CloseKey};
}

FakeValue TextValue(const std::string &text)
{
    // For "on" the data is three bytes: 'o', 'n' and one NUL.
    return {REG_SZ, text + std::string(1, '\0')};
}
