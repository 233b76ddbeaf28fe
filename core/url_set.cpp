/* url_set.cpp - the set of queued URLs: texts in one growing block, found through an
 * open-addressing table (linear probing, at most half full) of their FNV-1a hashes. */
#include "url_set.h"

#include <stdlib.h>
#include <string.h>

#define FIRST_SLOT_COUNT   1024        /* slots of a set's first table */
#define FIRST_TEXT_BYTES   (64 * 1024) /* bytes of a set's first block */
#define MAX_TEXT_BYTES     0x7FFFFFFFu /* offsets stay 32-bit */

/* FNV-1a over the text, its NUL excluded. Cannot fail. */
static uint32_t HashOf(const char *text)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char *p = (const unsigned char *)text; *p != '\0'; p++) {
        hash ^= *p;
        hash *= 16777619u;
    }
    return hash;
}

/* Returns the slot holding text, or the empty slot where it would go. The table has at
 * least one empty slot, so the search ends. */
static UrlSetSlot *FindSlot(const UrlSet *set, const char *text, uint32_t hash)
{
    size_t mask = set->slotCount - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        UrlSetSlot *slot = &set->slots[i];
        if (slot->offset == 0)
            return slot;
        if (slot->hash == hash && strcmp(set->text + slot->offset - 1, text) == 0)
            return slot;
    }
}

/* Moves every text into a table of slotCount slots. Returns 0, or -1 when out of memory
 * (the set unchanged). */
static int Rehash(UrlSet *set, size_t slotCount)
{
    UrlSetSlot *slots = (UrlSetSlot *)calloc(slotCount, sizeof *slots);
    if (slots == NULL)
        return -1;
    for (size_t i = 0; i < set->slotCount; i++) {
        UrlSetSlot old = set->slots[i];
        if (old.offset == 0)
            continue;
        size_t k = old.hash & (slotCount - 1);
        while (slots[k].offset != 0)
            k = (k + 1) & (slotCount - 1);
        slots[k] = old;
    }
    free(set->slots);
    set->slots = slots;
    set->slotCount = slotCount;
    return 0;
}

/* Makes room for bytes more bytes of text. Returns 0, or -1 when out of memory or past
 * MAX_TEXT_BYTES (the set unchanged). */
static int ReserveText(UrlSet *set, size_t bytes)
{
    if (bytes > MAX_TEXT_BYTES - set->textBytes)
        return -1;
    size_t needed = set->textBytes + bytes;
    if (needed <= set->textCapacity)
        return 0;
    size_t capacity = set->textCapacity != 0 ? set->textCapacity : FIRST_TEXT_BYTES;
    while (capacity < needed)
        capacity = capacity <= MAX_TEXT_BYTES / 2 ? capacity * 2 : MAX_TEXT_BYTES;
    char *text = (char *)realloc(set->text, capacity);
    if (text == NULL)
        return -1;
    set->text = text;
    set->textCapacity = capacity;
    return 0;
}

/* Returns 1 when the set holds text (compared byte for byte), else 0. Cannot fail. */
int UrlSetContains(const UrlSet *set, const char *text)
{
    if (set == NULL || text == NULL || set->count == 0)
        return 0;
    return FindSlot(set, text, HashOf(text))->offset != 0;
}

/* Returns the value kept with text (the empty text for one added by UrlSetAdd), or null
 * when the set does not hold text. The value stays valid until the set changes. Cannot
 * fail. */
const char *UrlSetValueOf(const UrlSet *set, const char *text)
{
    if (set == NULL || text == NULL || set->count == 0)
        return NULL;
    const UrlSetSlot *slot = FindSlot(set, text, HashOf(text));
    if (slot->offset == 0)
        return NULL;
    const char *held = set->text + slot->offset - 1;
    return held + strlen(held) + 1;
}

/* Adds a copy of text, with no value (the empty text). Returns as UrlSetAddWithValue. */
int UrlSetAdd(UrlSet *set, const char *text)
{
    return UrlSetAddWithValue(set, text, "");
}

/* Adds a copy of text and keeps a copy of value (null: the empty text) with it. Returns
 * URL_SET_ADDED, URL_SET_PRESENT when text was there already (its value unchanged), or
 * URL_SET_NO_MEMORY (also for a null set or text) with the set unchanged. */
int UrlSetAddWithValue(UrlSet *set, const char *text, const char *value)
{
    if (set == NULL || text == NULL)
        return URL_SET_NO_MEMORY;
    if (value == NULL)
        value = "";
    if (set->slots == NULL && Rehash(set, FIRST_SLOT_COUNT) != 0)
        return URL_SET_NO_MEMORY;
    uint32_t hash = HashOf(text);
    UrlSetSlot *slot = FindSlot(set, text, hash);
    if (slot->offset != 0)
        return URL_SET_PRESENT;
    size_t textBytes = strlen(text) + 1;
    size_t valueBytes = strlen(value) + 1;
    if (textBytes > MAX_TEXT_BYTES || valueBytes > MAX_TEXT_BYTES - textBytes)
        return URL_SET_NO_MEMORY;
    size_t bytes = textBytes + valueBytes;
    if ((set->count + 1) * 2 > set->slotCount) {      /* keep the table at most half full */
        if (set->slotCount > SIZE_MAX / 2 / sizeof *set->slots ||
            Rehash(set, set->slotCount * 2) != 0)
            return URL_SET_NO_MEMORY;
        slot = FindSlot(set, text, hash);
    }
    if (ReserveText(set, bytes) != 0)
        return URL_SET_NO_MEMORY;
    memcpy(set->text + set->textBytes, text, textBytes);
    memcpy(set->text + set->textBytes + textBytes, value, valueBytes);
    slot->hash = hash;
    slot->offset = (uint32_t)set->textBytes + 1;
    set->textBytes += bytes;
    set->count++;
    return URL_SET_ADDED;
}

/* Frees the block and the table; the set is empty again. Cannot fail. */
void UrlSetClear(UrlSet *set)
{
    if (set == NULL)
        return;
    free(set->text);
    free(set->slots);
    memset(set, 0, sizeof *set);
}
