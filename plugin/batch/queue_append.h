/* queue_append.h - the queue file as the page's ADD TO BATCH fills it: one address
 * appended at a time, unless a line of the file equals it already. */
#ifndef QUEUE_APPEND_H
#define QUEUE_APPEND_H

/* Answers of AppendToQueue. */
#define QUEUE_ADD_ADDED     0
#define QUEUE_ADD_DUPLICATE 1
#define QUEUE_ADD_REFUSED   2   /* not a URL the queue can hold */
#define QUEUE_ADD_FAILED    3   /* the queue file could not be written */

int AppendToQueue(const char *url);
void ForgetQueueIndex(void);

#endif /* QUEUE_APPEND_H */
