/* fake_settings.h - the filter's settings served from memory through the registry call
 * table: one key (the filter's), values of any type. */
#ifndef FAKE_SETTINGS_H
#define FAKE_SETTINGS_H

#include <map>
#include <string>

#include "win_types.h"

struct FakeValue {
    DWORD type;
    std::string data; /* the raw bytes, NUL included when stored with one */
};

/* Points the registry call table at the fake; values is the filter key's contents, and
 * keyPresent false makes the key itself missing. */
void UseFakeSettings(const std::map<std::string, FakeValue> &values, bool keyPresent = true);

/* REG_SZ data of text: its bytes and one NUL. */
FakeValue TextValue(const std::string &text);

#endif /* FAKE_SETTINGS_H */
