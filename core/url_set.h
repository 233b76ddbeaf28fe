/* url_set.h - a set of texts (the URLs of the queue file, the names a batch stored), each
 * with an optional second text kept beside it, in one block of characters and an
 * open-addressing table of their hashes: adding and looking up cost the same however many
 * texts it holds. Standard C only: callable alone, on any platform. */
#ifndef URL_SET_H
#define URL_SET_H

#include <stddef.h>
#include <stdint.h>

/* One slot of the table: 0 in offset marks it empty, else offset - 1 is where the text
 * starts in the block. */
typedef struct UrlSetSlot {
    uint32_t hash;
    uint32_t offset;
} UrlSetSlot;

/* All zero is the empty set. */
typedef struct UrlSet {
    char       *text;          /* the texts, each with its NUL and then its value with its
                                  NUL, one after the other */
    size_t      textBytes;     /* bytes of the block in use */
    size_t      textCapacity;  /* bytes of the block allocated */
    UrlSetSlot *slots;         /* slotCount slots (a power of two), or null */
    size_t      slotCount;
    size_t      count;         /* texts held */
} UrlSet;

#define URL_SET_ADDED     1
#define URL_SET_PRESENT   0
#define URL_SET_NO_MEMORY (-1)   /* the set is unchanged */

int  UrlSetContains(const UrlSet *set, const char *text);
int  UrlSetAdd(UrlSet *set, const char *text);
int  UrlSetAddWithValue(UrlSet *set, const char *text, const char *value);
const char *UrlSetValueOf(const UrlSet *set, const char *text);
void UrlSetClear(UrlSet *set);

#endif /* URL_SET_H */
