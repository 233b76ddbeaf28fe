/* http_server.cpp - Boost.Beast connections of isapi_server on a pool of threads, and its stop */
#include "http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// s_stopLock guards s_stopRequested; WaitForStop sleeps on s_stopSignal until RequestServerStop
// sets the flag.
static std::mutex s_stopLock;
static std::condition_variable s_stopSignal;
static bool s_stopRequested = false;
// Raised in OnRead and lowered at most once per request in EndAnswer; RunHttpServer polls it so
// answers can finish before the stop.
static std::atomic<int> s_answersUnderWay{0};  /* requests read and not yet fully answered */
// Held for a whole line in PrintLine, so lines printed from different pool threads do not
// interleave.
static std::mutex s_outputLock;

// Flushes after each line so a reader on a pipe sees it at once, such as the serving address
// printed at start.
void PrintLine(const std::string &line)
{
    std::lock_guard<std::mutex> hold(s_outputLock);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The flag is set under the lock and rechecked by WaitForStop's predicate, so a stop asked before
// the wait begins is not lost.
void RequestServerStop()
{
    {
        std::lock_guard<std::mutex> hold(s_stopLock);
        s_stopRequested = true;
    }
    s_stopSignal.notify_all();
}

/* One connection. Its states: reading a request -> answering (text, or file header then
 * file chunks) -> reading the next request, or closed. Every step runs on the connection's
 * strand, so a session is never entered by two threads at once. */
class Session : public std::enable_shared_from_this<Session>
{
public:
    // The chunk buffer is sized once and reused for every file chunk on this connection;
    // reply_.file starts as INVALID_HANDLE_VALUE, meaning no file is open.
    Session(tcp::socket &&socket, const ServerSite *site, bool verbose)
        : stream_(std::move(socket)), site_(site), verbose_(verbose), chunk_(FILE_CHUNK_BYTES)
    {
        reply_ = Reply();
        reply_.file = INVALID_HANDLE_VALUE;
    }

    // A session whose last handler is dropped mid-answer still closes its reply and lowers
    // s_answersUnderWay here.
    ~Session() { EndAnswer(); }

    // Moves the first Read onto the socket's per-connection strand. The session must already be
    // owned by a shared_ptr, since each handler holds it through shared_from_this.
    void Start()
    {
        net::dispatch(stream_.get_executor(), beast::bind_front_handler(&Session::Read, shared_from_this()));
    }

private:
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    const ServerSite *site_;
    bool verbose_;
    bool answering_ = false;  /* counted in s_answersUnderWay */
    bool keepAlive_ = false;
    bool isHead_ = false;
    Reply reply_;
    // Kept here because async_write only refers to the message, which must outlive the write.
    std::shared_ptr<void> response_;  /* the message being written */
    std::vector<char> chunk_;
    std::string head_;                 /* a file answer's head, until it is sent */
    unsigned long long bodyLeft_ = 0;  /* file bytes still to send */

    // Each request needs a fresh parser, since a Beast parser takes one message. buffer_ is kept
    // across requests because it may already hold bytes of the next one.
    void Read()
    {
        parser_.emplace();
        parser_->header_limit(MAX_HEADER_BYTES);
        parser_->body_limit(MAX_BODY_BYTES);
        stream_.expires_after(std::chrono::seconds(SERVER_IO_TIMEOUT_SECONDS));
        http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::OnRead, shared_from_this()));
    }

    // end_of_stream means the client closed between requests, so nothing is counted. Every other
    // outcome counts one answer, and each branch ends in EndAnswer through OnAnswered, Shutdown or
    // Abort.
    void OnRead(beast::error_code ec, std::size_t)
    {
        if (ec == http::error::end_of_stream) {
            Shutdown();
            return;
        }
        answering_ = true;
        s_answersUnderWay++;
        if (ec) {
            // Errors in Beast's http category, such as bad syntax or a header or body over its
            // limit, get a 400. Others, such as a timeout or reset, only close the connection.
            if (ec.category() != http::make_error_code(http::error::bad_target).category()) {
                Abort();  /* timeout, reset: nobody to answer */
                return;
            }
            keepAlive_ = false;  /* after a malformed request the stream cannot be trusted */
            isHead_ = false;
            MakeTextReply(400, &reply_);
            // The method is unknown after a parse failure, hence the "?" in the report.
            SendText("?", "(malformed)");
            return;
        }
        const auto &request = parser_->get();
        RequestInfo info;
        info.method = std::string(request.method_string());
        info.serverPort = site_->port;
        beast::error_code ignored;
        // A failed lookup, for example after the peer reset, is ignored and leaves a
        // default-constructed address.
        tcp::endpoint remote = stream_.socket().remote_endpoint(ignored);
        info.remoteAddr = remote.address().to_string();
        for (const auto &field : request)
            info.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        keepAlive_ = request.keep_alive();
        isHead_ = request.method() == http::verb::head;
        std::string target(request.target());
        // If HandleRequest throws, the partly built reply is closed and replaced by a fresh 500
        // carrying the exception text, so the client still gets an answer.
        try {
            HandleRequest(*site_, target, &info, &reply_);
        } catch (const std::exception &e) {
            CloseReply(&reply_);
            reply_ = Reply();
            reply_.file = INVALID_HANDLE_VALUE;
            reply_.failure = e.what();
            MakeTextReply(500, &reply_);
        }
        // A reply kind other than file or text gets no answer; the connection is only closed.
        if (reply_.kind == REPLY_FILE)
            SendFileHeader(info.method, target);
        else if (reply_.kind == REPLY_TEXT)
            SendText(info.method, target);
        else
            Abort();
    }

    void Report(const std::string &method, const std::string &target)
    {
        if (!reply_.failure.empty())
            PrintLine("isapi_server: " + std::to_string(reply_.status) + " for " + target + ": " + reply_.failure);
        if (verbose_)
            PrintLine(method + " " + target + " " + std::to_string(reply_.status) +
                      (reply_.servedPath.empty() ? "" : " " + reply_.servedPath));
    }

    // Filter headers are inserted rather than set, so one named like Server or Content-Type adds a
    // second field instead of replacing it.
    template <class Message>
    void SetCommonFields(Message &message)
    {
        message.set(http::field::server, "isapi_server");
        message.set(http::field::content_type, reply_.contentType);
        for (const HeaderField &field : reply_.headers)
            message.insert(field.first, field.second);
        message.keep_alive(keepAlive_);
    }

    void SendText(const std::string &method, const std::string &target)
    {
        Report(method, target);
        // 11 is HTTP/1.1 in Beast's version numbering.
        auto message = std::make_shared<http::response<http::string_body>>(http::int_to_status(reply_.status), 11);
        SetCommonFields(*message);
        if (!reply_.location.empty())
            message->set(http::field::location, reply_.location);
        // HEAD gets the same Content-Length as GET but an empty body.
        message->content_length(reply_.body.size());
        if (!isHead_)
            message->body() = reply_.body;
        response_ = message;
        stream_.expires_after(std::chrono::seconds(SERVER_IO_TIMEOUT_SECONDS));
        http::async_write(stream_, *message, beast::bind_front_handler(&Session::OnAnswered, shared_from_this()));
    }

    /* The head goes out in one write with the file's first chunk, as a client reads them. */
    void SendFileHeader(const std::string &method, const std::string &target)
    {
        Report(method, target);
        // Only the header part is streamed into head_; the body comes from the file through
        // SendFileChunk.
        http::response<http::empty_body> message(http::status::ok, 11);
        SetCommonFields(message);
        message.content_length(reply_.fileSize);
        std::ostringstream head;
        head << message.base();
        head_ = head.str();
        // HEAD sends the head alone. A drop rule cuts the body: with fileSize 10000 and dropAfter
        // 4096, bodyLeft_ becomes 4096 while Content-Length still says 10000.
        bodyLeft_ = isHead_ ? 0 : reply_.fileSize;
        if (reply_.dropSet)
            bodyLeft_ = std::min(bodyLeft_, reply_.dropAfter);
        SendFileChunk();
    }

    // Each write carries head_ (non-empty only on the first pass) plus up to one chunk;
    // OnFileChunkSent clears head_ and comes back here. For an empty file or HEAD, want is 0, so
    // one write sends the head alone.
    void SendFileChunk()
    {
        if (bodyLeft_ == 0 && head_.empty()) {
            // With a drop rule on a non-HEAD request, the connection is shut down even when
            // keep-alive was asked for, and even when dropAfter is not below the file size.
            if (reply_.dropSet && !isHead_)
                Shutdown();  /* the fault asked for: the client gets less than Content-Length */
            else
                OnAnswered(beast::error_code(), 0);
            return;
        }
        DWORD want = (DWORD)std::min<unsigned long long>(bodyLeft_, chunk_.size());
        DWORD got = 0;
        // got == 0 while want > 0 means the file ended early.
        if (want > 0 && (!ReadFile(reply_.file, chunk_.data(), want, &got, nullptr) || got == 0)) {
            Abort();  /* the file shrank or failed: the promised length cannot be kept */
            return;
        }
        bodyLeft_ -= got;
        std::array<net::const_buffer, 2> pieces = {net::buffer(head_), net::buffer(chunk_.data(), got)};
        stream_.expires_after(std::chrono::seconds(SERVER_IO_TIMEOUT_SECONDS));
        net::async_write(stream_, pieces, beast::bind_front_handler(&Session::OnFileChunkSent, shared_from_this()));
    }

    // A write error ends the connection, because a partly sent body cannot be resumed.
    void OnFileChunkSent(beast::error_code ec, std::size_t)
    {
        if (ec) {
            Abort();
            return;
        }
        head_.clear();
        SendFileChunk();
    }

    // The finished reply is closed before the next Read, so its file handle and count are released
    // between requests on a kept-alive connection.
    void OnAnswered(beast::error_code ec, std::size_t)
    {
        if (ec) {
            Abort();
            return;
        }
        EndAnswer();
        if (!keepAlive_) {
            Shutdown();
            return;
        }
        Read();
    }

    // This can run more than once for one request, for example in Abort and then the destructor;
    // answering_ makes sure s_answersUnderWay is lowered only once.
    void EndAnswer()
    {
        CloseReply(&reply_);
        response_.reset();
        if (answering_) {
            answering_ = false;
            s_answersUnderWay--;
        }
    }

    /* Orderly end: the client reads everything sent so far, then end of stream. */
    void Shutdown()
    {
        EndAnswer();
        beast::error_code ignored;
        // shutdown_send ends the stream after the data already queued, before the socket is
        // closed.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    // Closes without an orderly end; used when nothing more can be sent correctly.
    void Abort()
    {
        EndAnswer();
        beast::error_code ignored;
        stream_.socket().close(ignored);
    }
};

/* Accepts connections on its own strand and starts a Session for each. */
class Listener : public std::enable_shared_from_this<Listener>
{
public:
    Listener(net::io_context &ioc, tcp::acceptor &&acceptor, const ServerSite *site, bool verbose)
        : ioc_(ioc), acceptor_(std::move(acceptor)), site_(site), verbose_(verbose) {}

    void Accept()
    {
        // Each accepted socket gets its own strand, which becomes its Session's executor.
        acceptor_.async_accept(net::make_strand(ioc_), beast::bind_front_handler(&Listener::OnAccept, shared_from_this()));
    }

    // Posted to the acceptor's strand so the close does not run alongside OnAccept; closing
    // cancels the pending async_accept.
    void Close()
    {
        net::post(acceptor_.get_executor(), [self = shared_from_this()] {
            beast::error_code ignored;
            self->acceptor_.close(ignored);
        });
    }

private:
    net::io_context &ioc_;
    tcp::acceptor acceptor_;
    const ServerSite *site_;
    bool verbose_;

    void OnAccept(beast::error_code ec, tcp::socket socket)
    {
        // After Close, the cancelled accept ends here without being re-armed, which ends the loop.
        if (!acceptor_.is_open())
            return;
        if (!ec) {
            /* the header and the file go out in separate writes: without this the second
             * one would wait for the client's delayed acknowledgement */
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Session>(std::move(socket), site_, verbose_)->Start();
        }
        // Re-arms even after a failed accept, so one bad connection does not stop listening.
        Accept();
    }
};

/* Returns when a stop was asked for or maxSeconds (0: no limit) have passed. */
static void WaitForStop(unsigned maxSeconds)
{
    // The predicate covers spurious wakeups and a stop requested before the wait started.
    std::unique_lock<std::mutex> hold(s_stopLock);
    if (maxSeconds == 0)
        s_stopSignal.wait(hold, [] { return s_stopRequested; });
    else
        s_stopSignal.wait_for(hold, std::chrono::seconds(maxSeconds), [] { return s_stopRequested; });
}

// run() returns when the context is stopped or out of work. A handler that throws is logged and
// run() is entered again, so the thread keeps serving.
static void RunPoolThread(net::io_context *ioc)
{
    for (;;) {
        try {
            ioc->run();
            return;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "isapi_server: request thread: %s\n", e.what());
        }
    }
}

int RunHttpServer(const ServerOptions &opts, ServerSite *site)
{
    net::io_context ioc((int)opts.threads);
    tcp::acceptor acceptor(net::make_strand(ioc));
    // Listens on loopback only. With port 0 the system picks the port, which is then read back
    // from the bound socket into site->port.
    tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), (unsigned short)opts.port);
    beast::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        std::fprintf(stderr, "isapi_server: cannot listen on 127.0.0.1:%u: %s\n", opts.port, ec.message().c_str());
        return 1;
    }
    site->port = acceptor.local_endpoint().port();

    auto listener = std::make_shared<Listener>(ioc, std::move(acceptor), site, opts.verbose);
    // The first accept is queued before the pool starts; otherwise run() would find no work and
    // return at once.
    listener->Accept();
    PrintLine("isapi_server: serving " + site->root + " on http://127.0.0.1:" + std::to_string(site->port) + "/");

    std::vector<std::thread> pool;
    for (unsigned i = 0; i < opts.threads; i++)
        pool.emplace_back(RunPoolThread, &ioc);

    WaitForStop(opts.maxSeconds);
    // Stop order: close the listener, give answers under way up to SERVER_STOP_GRACE_MS to finish
    // (polled every 20 ms), then stop the context, abandoning any session still open, and join the
    // pool.
    listener->Close();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SERVER_STOP_GRACE_MS);
    while (s_answersUnderWay > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ioc.stop();
    for (std::thread &t : pool)
        t.join();
    return 0;
}
