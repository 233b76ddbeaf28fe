/* http_fetch.cpp - GET over one kept-alive connection: the request in one send, the head
 * parsed by Boost.Beast out of the client's own receive buffer, a body of known length
 * handed out from that same buffer */
#include "http_fetch.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "ascii_case.h"
#include "browser_url.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

#define DECODED_BYTES 65536   /* a piece of a chunked or close-delimited body */
#define DRAIN_MAX_BYTES (1u << 20)   /* a redirect's body read to keep the connection */

/* The connection kept between requests, and the exchange under way on it. States:
 * closed (no socket) -> idle (socket, no exchange) -> open (head read, body under way)
 * -> idle again when the body ends on a kept-alive answer, else closed.
 * in[inStart, inEnd) holds bytes received and not yet used: what came with a head is the
 * start of its body. A body of known length (direct) is handed out from in itself; any
 * other body goes through the parser into decoded. */
struct Connection {
    asio::io_context io;
    std::unique_ptr<tcp::socket> socket;
    std::string host, port;
    std::vector<char> in;
    size_t inStart, inEnd;
    std::unique_ptr<http::response_parser<http::buffer_body>> parser; /* set: a transfer is open */
    bool direct;
    std::uint64_t remaining;      /* body bytes still to come, when direct */
    bool keepAlive;
    std::vector<char> decoded;
    unsigned long long deadline;  /* HttpClockMs value; 0: none */
    DWORD socketWait;             /* the receive time-out set on the socket, ms */
    bool deadlinePassed;
    unsigned long receives;       /* socket reads made */
};

static Connection &Conn()
{
    static Connection conn;
    return conn;
}

unsigned long long HttpClockMs(void)
{
    return (unsigned long long)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void HttpSetDeadline(unsigned long long tick)
{
    Conn().deadline = tick;
}

bool HttpDeadlinePassed(void)
{
    return Conn().deadlinePassed;
}

static void CloseConnection(void)
{
    Connection &c = Conn();
    c.parser.reset();
    if (c.socket) {
        boost::system::error_code ec;
        c.socket->shutdown(tcp::socket::shutdown_both, ec);
        c.socket->close(ec);
        c.socket.reset();
    }
    c.inStart = c.inEnd = 0;
}

/* Connects to host:port unless the kept connection already goes there. */
static bool Connect(const HttpUrl &u, std::string *error)
{
    Connection &c = Conn();
    if (c.socket && c.host == u.host && c.port == u.port)
        return true;
    CloseConnection();
    boost::system::error_code ec;
    tcp::resolver resolver(c.io);
    auto results = resolver.resolve(u.host, u.port, ec);
    if (ec) {
        *error = "cannot resolve " + u.host + ": " + ec.message();
        return false;
    }
    auto sock = std::make_unique<tcp::socket>(c.io);
    asio::connect(*sock, results, ec);
    if (ec) {
        *error = "cannot connect to " + u.host + ":" + u.port + ": " + ec.message();
        return false;
    }
    c.socketWait = HTTP_READ_TIMEOUT_MS;
    setsockopt(sock->native_handle(), SOL_SOCKET, SO_RCVTIMEO, (const char *)&c.socketWait, sizeof c.socketWait);
    sock->set_option(tcp::no_delay(true), ec);
    sock->set_option(asio::socket_base::receive_buffer_size(4 << 20), ec);
    c.socket = std::move(sock);
    c.host = u.host;
    c.port = u.port;
    c.inStart = c.inEnd = 0;
    if (c.in.size() != HTTP_RECEIVE_BYTES)
        c.in.resize(HTTP_RECEIVE_BYTES);
    return true;
}

/* Shortens the socket's receive time-out to the time left before the deadline. Returns
 * false when the deadline has come. */
static bool WaitNoLongerThanDeadline(Connection &c)
{
    if (c.deadline == 0)
        return true;
    unsigned long long now = HttpClockMs();
    if (now >= c.deadline) {
        c.deadlinePassed = true;
        return false;
    }
    unsigned long long left = c.deadline - now;
    if (left < c.socketWait) {
        c.socketWait = (DWORD)left;
        setsockopt(c.socket->native_handle(), SOL_SOCKET, SO_RCVTIMEO, (const char *)&c.socketWait,
                   sizeof c.socketWait);
    }
    return true;
}

/* Receives at most want bytes at in[inEnd]. Returns the count (> 0), 0 when the server
 * closed the connection, or -1 with *error (a time-out, a reset, the deadline). */
static long Receive(Connection &c, size_t want, std::string *error)
{
    if (!WaitNoLongerThanDeadline(c)) {
        *error = "time limit reached";
        return -1;
    }
    boost::system::error_code ec;
    c.receives++;
    size_t got = c.socket->read_some(asio::buffer(c.in.data() + c.inEnd, want), ec);
    if (ec == asio::error::eof)
        return 0;
    if (ec) {
        if (ec == asio::error::timed_out && c.socketWait < HTTP_READ_TIMEOUT_MS) {
            c.deadlinePassed = true;   /* the wait was cut to the deadline */
            *error = "time limit reached";
        } else {
            *error = ec == asio::error::timed_out ? "no data for " + std::to_string(HTTP_READ_TIMEOUT_MS / 1000) + " s"
                                                  : ec.message();
        }
        return -1;
    }
    c.inEnd += got;
    return (long)got;
}

/* Makes room at the end of in: moves the unused bytes to its front. */
static void Compact(Connection &c)
{
    if (c.inStart == c.inEnd) {
        c.inStart = c.inEnd = 0;
    } else if (c.inStart > 0) {
        memmove(c.in.data(), c.in.data() + c.inStart, c.inEnd - c.inStart);
        c.inEnd -= c.inStart;
        c.inStart = 0;
    }
}

/* Sends the request and reads the head on the current connection; the bytes after the
 * head stay in in. *received tells whether any byte of an answer came. */
static bool SendAndReadHead(const HttpUrl &u, const char *userAgent, bool *received, std::string *error)
{
    Connection &c = Conn();
    *received = false;
    std::string req = "GET " + EncodeRequestTarget(u.path) + " HTTP/1.1\r\nHost: " +
                      (u.port == "80" ? u.host : u.host + ":" + u.port) + "\r\nUser-Agent: " + userAgent +
                      "\r\nAccept: */*\r\nConnection: keep-alive\r\n\r\n";
    boost::system::error_code ec;
    asio::write(*c.socket, asio::buffer(req), ec);
    if (ec) {
        *error = "cannot send the request: " + ec.message();
        return false;
    }
    c.parser = std::make_unique<http::response_parser<http::buffer_body>>();
    c.parser->body_limit((std::numeric_limits<std::uint64_t>::max)());
    for (;;) {
        if (c.inStart < c.inEnd) {
            *received = true;
            size_t used = c.parser->put(asio::buffer(c.in.data() + c.inStart, c.inEnd - c.inStart), ec);
            c.inStart += used;
            if (ec && ec != http::error::need_more) {
                *error = "bad answer head: " + ec.message();
                return false;
            }
            if (c.parser->is_header_done())
                return true;
        }
        Compact(c);
        if (c.inEnd == c.in.size()) {
            *error = "answer head too large";
            return false;
        }
        long got = Receive(c, c.in.size() - c.inEnd, error);
        if (got == 0)
            *error = "the server closed the connection";
        if (got <= 0)
            return false;
    }
}

/* Ends the exchange whose body is complete; the connection stays unless the answer said
 * it closes. */
static void FinishExchange(Connection &c)
{
    c.parser.reset();
    if (!c.keepAlive)
        CloseConnection();
}

/* Reads and drops the body of a redirect; a long one costs the connection instead. */
static void DrainBody(void)
{
    Connection &c = Conn();
    if (c.direct && c.remaining > DRAIN_MAX_BYTES) {
        CloseConnection();
        return;
    }
    const char *bytes;
    std::string ignored;
    while (HttpRead(&bytes, &ignored) > 0) {
    }
}

bool HttpOpen(const std::string &url, const char *userAgent, HttpHead *head, std::string *error)
{
    Connection &c = Conn();
    if (c.parser)
        CloseConnection();
    c.deadlinePassed = false;
    std::string current = url;
    for (int hop = 0; hop <= HTTP_MAX_REDIRECTS; hop++) {
        HttpUrl u;
        if (!ParseHttpUrl(current, &u)) {
            *error = "not an http URL: " + current;
            return false;
        }
        bool reused = c.socket && c.host == u.host && c.port == u.port;
        if (!Connect(u, error))
            return false;
        bool received = false;
        if (!SendAndReadHead(u, userAgent, &received, error)) {
            /* A kept connection the server closed meanwhile: once more on a fresh one. */
            CloseConnection();
            if (!reused || received || c.deadlinePassed || !Connect(u, error) ||
                !SendAndReadHead(u, userAgent, &received, error)) {
                CloseConnection();
                *error = "no answer from " + u.host + ":" + u.port + ": " + *error;
                return false;
            }
        }
        auto &msg = c.parser->get();
        int status = (int)msg.result_int();
        auto len = c.parser->content_length();
        c.direct = len.has_value() && !c.parser->chunked();
        c.remaining = len ? *len : 0;
        c.keepAlive = c.parser->keep_alive();
        if (status >= 300 && status < 400 && msg.find(http::field::location) != msg.end()) {
            current = ResolveUrl(current, std::string(msg[http::field::location]));
            DrainBody();
            continue;
        }
        head->status = status;
        head->reason = std::string(msg.reason());
        std::string type = LowerAscii(std::string(msg[http::field::content_type]));
        size_t semi = type.find(';');
        if (semi != std::string::npos)
            type.erase(semi);
        while (!type.empty() && type.back() == ' ')
            type.pop_back();
        head->contentType = type;
        head->contentLength = len ? (long long)*len : -1;
        head->finalUrl = current;
        return true;
    }
    CloseConnection();
    *error = "too many redirects from " + url;
    return false;
}

/* HttpRead for a body of known length: what came with the head first, then the socket,
 * each piece handed out where it was received. */
static long ReadDirect(Connection &c, const char **bytes, std::string *error)
{
    if (c.remaining == 0) {
        FinishExchange(c);
        return 0;
    }
    if (c.inStart == c.inEnd) {
        c.inStart = c.inEnd = 0;
        size_t want = c.remaining < c.in.size() ? (size_t)c.remaining : c.in.size();
        long got = Receive(c, want, error);
        if (got <= 0) {
            if (got == 0)
                *error = "connection closed before the end of the body";
            CloseConnection();
            return -1;
        }
    }
    size_t n = c.inEnd - c.inStart;
    if (n > c.remaining)
        n = (size_t)c.remaining;
    *bytes = c.in.data() + c.inStart;
    c.inStart += n;
    c.remaining -= n;
    return (long)n;
}

/* HttpRead for a chunked body or one that ends with the connection: decoded by the
 * parser into decoded. */
static long ReadParsed(Connection &c, const char **bytes, std::string *error)
{
    if (c.decoded.size() != DECODED_BYTES)
        c.decoded.resize(DECODED_BYTES);
    auto &body = c.parser->get().body();
    for (;;) {
        if (c.parser->is_done()) {
            FinishExchange(c);
            return 0;
        }
        body.data = c.decoded.data();
        body.size = c.decoded.size();
        boost::system::error_code ec;
        size_t used = 0;
        if (c.inStart < c.inEnd) {
            used = c.parser->put(asio::buffer(c.in.data() + c.inStart, c.inEnd - c.inStart), ec);
            c.inStart += used;
        } else {
            ec = http::error::need_more;
        }
        if (ec && ec != http::error::need_more && ec != http::error::need_buffer) {
            *error = ec.message();
            CloseConnection();
            return -1;
        }
        size_t got = c.decoded.size() - body.size;
        if (got > 0) {
            *bytes = c.decoded.data();
            return (long)got;
        }
        if (used > 0 || c.parser->is_done())
            continue;
        Compact(c);
        long n = Receive(c, c.in.size() - c.inEnd, error);
        if (n < 0) {
            CloseConnection();
            return -1;
        }
        if (n == 0) {
            c.parser->put_eof(ec);
            if (ec || !c.parser->is_done()) {
                *error = "connection closed before the end of the body";
                CloseConnection();
                return -1;
            }
            c.keepAlive = false;
        }
    }
}

long HttpRead(const char **bytes, std::string *error)
{
    Connection &c = Conn();
    if (!c.parser || !c.socket) {
        *error = "no transfer open";
        return -1;
    }
    return c.direct ? ReadDirect(c, bytes, error) : ReadParsed(c, bytes, error);
}

unsigned long HttpReceiveCount(void)
{
    return Conn().receives;
}

void HttpAbandon(void)
{
    if (Conn().parser)
        CloseConnection();
}

void HttpShutdown(void)
{
    CloseConnection();
}
