/* device_names.cpp - the one list of the system's device names and the test against it. */
#include "device_names.h"

#include <string.h>

#include "ascii_case.h"

/* The device names, in capitals. "\xB9\xB2\xB3" are the superscript digits 1, 2, 3. */
static const char *const deviceNames[] = {
    "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$",
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
    "COM\xB9", "COM\xB2", "COM\xB3",
    "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
    "LPT\xB9", "LPT\xB2", "LPT\xB3",
};

bool IsDeviceName(const char *name, size_t length)
{
    size_t base = 0;
    while (base < length && name[base] != '.' && name[base] != ':')
        base++;
    while (base > 0 && name[base - 1] == ' ')
        base--;
    for (const char *device : deviceNames) {
        if (strlen(device) == base && SameAsciiTextNoCase(name, device, base))
            return true;
    }
    return false;
}
