/* http_fetch.h - the browser host's HTTP/1.1 client: one GET at a time over one kept-alive
 * connection per server, the head and the start of the body read together, the body
 * handed out where it was received */
#ifndef HTTP_FETCH_H
#define HTTP_FETCH_H

#include <stddef.h>
#include <string>

#define HTTP_MAX_REDIRECTS   5        /* 3xx answers followed before giving up */
#define HTTP_READ_TIMEOUT_MS 30000    /* a server silent this long fails the transfer */
#define HTTP_RECEIVE_BYTES   262144   /* most bytes one socket read takes */

struct HttpHead {
    int status;                 /* 200, 404 ... */
    std::string reason;         /* "OK", "Not Found" ... */
    std::string contentType;    /* without parameters, lower-cased; may be empty */
    long long contentLength;    /* -1 when the server gave none */
    std::string finalUrl;       /* the URL answered, after redirects */
};

/* Milliseconds of a steady clock: the time deadlines are given in. */
unsigned long long HttpClockMs(void);

/* Sets the moment (an HttpClockMs value; 0: none) after which no read waits any longer:
 * a read still waiting then fails, and HttpDeadlinePassed answers true. Cannot fail. */
void HttpSetDeadline(unsigned long long tick);

/* True when a read failed because the deadline had come. */
bool HttpDeadlinePassed(void);

/* Sends GET url (an absolute http URL) and reads the answer's head, following redirects.
 * The connection to the server is kept between requests (a kept connection the server
 * has closed meanwhile is replaced once, transparently). Returns true with *head filled;
 * the body is then read with HttpRead. Returns false with *error saying what failed (bad
 * URL, connect, send, head, the deadline); no exchange is then open. */
bool HttpOpen(const std::string &url, const char *userAgent, HttpHead *head, std::string *error);

/* Reads the next piece of the open body: *bytes points at it inside the client's receive
 * buffer and stays valid until the next call of this interface. Returns its length (> 0),
 * 0 when the body is complete, or -1 with *error when the transfer failed (the connection
 * closed early, a time-out, the deadline); after 0 or -1 no exchange is open. */
long HttpRead(const char **bytes, std::string *error);

/* Socket reads made so far (for the closing report). */
unsigned long HttpReceiveCount(void);

/* Drops the open exchange, if any, and its connection. Cannot fail. */
void HttpAbandon(void);

/* Closes the kept-alive connection. Cannot fail. */
void HttpShutdown(void);

#endif /* HTTP_FETCH_H */
