/* queue_append.h - the queue file as the page's ADD TO BATCH fills it: one address
 * appended at a time, unless a line of the file equals it already. */
#ifndef QUEUE_APPEND_H
#define QUEUE_APPEND_H

/* Answers of AppendToQueue. */
#define QUEUE_ADD_ADDED     0
#define QUEUE_ADD_DUPLICATE 1
#define QUEUE_ADD_REFUSED   2   /* not a URL the queue can hold */
#define QUEUE_ADD_FAILED    3   /* the queue file could not be written */
#define QUEUE_ADD_BATCH_RUNNING 4   /* a batch starts or reads the queue: nothing written */
#define QUEUE_ADD_QUEUE_IS_PAGE 5   /* the queue holds a web page: the batch would refuse it */
#define QUEUE_ADD_QUEUE_TOO_NEW 6   /* the queue names a newer version: likewise */
#define QUEUE_ADD_UNREADABLE    7   /* the queue file is there but cannot be read */
#define QUEUE_ADD_LIST_ARRIVING 8   /* a list arrives that will replace the queue */
#define QUEUE_ADD_HELD_ELSEWHERE 9  /* another process's batch (or program) holds the queue
                                       against writers */

int AppendToQueue(const char *url, double *queueVersion);
void ForgetQueueIndex(void);

#endif /* QUEUE_APPEND_H */
