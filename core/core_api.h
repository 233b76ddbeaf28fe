/* core_api.h - the core's C API, as the WebAssembly module exports it (core_api.cpp says
 * what each call takes and returns; js/velmorin_core.js is its caller there, the native
 * table tests here). Blocks returned are the caller's to free. */
#ifndef CORE_API_H
#define CORE_API_H

#include <stdint.h>

#include "messages.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ENTRY_LIMIT_MOST 65536   /* the longest entry limit vc_read_list_within takes */

unsigned char *vc_read_list(const unsigned char *bytes, uint32_t length, uint32_t *blockLength);
unsigned char *vc_read_list_within(const unsigned char *bytes, uint32_t length,
                                   uint32_t entryLimit, uint32_t *blockLength);
int vc_local_name(const char *entry, uint32_t entryLength, const char *folder, char *output,
                  uint32_t outputBytes);
int vc_is_listed(const unsigned char *queue, uint32_t length, const char *entry,
                 uint32_t entryLength);
unsigned char *vc_append_to_queue(const unsigned char *queue, uint32_t length, const char *entry,
                                  uint32_t entryLength, uint32_t *blockLength);
unsigned char *vc_batch_page(const unsigned char *listing, uint32_t length, const char *listUrl,
                             uint32_t *pageLength);
uint32_t vc_message_count(void);
const char *vc_message_name(uint32_t index);
const char *vc_message_kinds(const char *name);
unsigned char *vc_message(const char *name, const MessageArgument *args, uint32_t count,
                          uint32_t *blockLength);
uint32_t vc_log_stamp(int month, int day, int yearsSince1900, int hour, int minute, int second,
                      char *stamp, uint32_t stampBytes);
uint32_t vc_log_stamp_as(int month, int day, int yearsSince1900, int hour, int minute,
                         int second, int fullYear, char *stamp, uint32_t stampBytes);
uint32_t vc_log_stamp_bytes(void);
uint32_t vc_local_path_bytes(void);
uint32_t vc_entry_text_limit(void);

#ifdef __cplusplus
}
#endif

#endif /* CORE_API_H */
