/* connection_test.cpp - the browser's connection to a server, against a small Boost.Beast
 * server of the test's own on 127.0.0.1 (it answers as told per path, which the kit's
 * isapi_server does not): one kept-alive connection for a whole batch, a fresh one when the
 * server closed the kept one without saying so, bodies without a length (chunked, or ended
 * by closing), and --time-limit holding while a read waits for a server that stopped
 * sending */
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "http_fetch.h"
#include "site_fixture.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

#define TIME_LIMIT_SECONDS 5
#define STALLED_BODY_BYTES 10     /* what ANSWER_STALL_BODY sends of its body */

/* What the test server does with a path. */
enum Answer {
    ANSWER_WHOLE,       /* 200 with its bytes */
    ANSWER_CHUNKED,     /* 200 with its bytes in chunks of 1 to 70000 bytes */
    ANSWER_UNTIL_CLOSE, /* 200 without a length, the bytes, then the connection closed */
    ANSWER_STALL_HEAD,  /* reads the request and sends nothing */
    ANSWER_STALL_BODY   /* 200 announcing its bytes, sends the first 10, then nothing */
};

struct Route {
    Answer answer;
    std::string bytes;
};

/* The test's server: a thread accepting connections, a thread per connection answering its
 * requests in turn with Boost.Beast. Records every request and connection; a stalled answer
 * holds its connection open until Stop. */
class TestServer {
public:
    bool Start(bool closeAfterEachAnswer)
    {
        closeAfterEach_ = closeAfterEachAnswer;
        stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        beast::error_code ec;
        acceptor_.open(tcp::v4(), ec);
        if (!ec)
            acceptor_.bind(tcp::endpoint(net::ip::address_v4::loopback(), 0), ec);
        if (!ec)
            acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (ec || stop_ == nullptr)
            return false;
        port_ = acceptor_.local_endpoint().port();
        accepting_ = std::thread([this] { AcceptLoop(); });
        return true;
    }

    void Stop()
    {
        SetEvent(stop_);
        /* wake the acceptor with one last connection */
        beast::error_code ec;
        tcp::socket last(ioc_);
        last.connect(tcp::endpoint(net::ip::address_v4::loopback(), (unsigned short)port_), ec);
        accepting_.join();
        last.close(ec);
        acceptor_.close(ec);
        {
            std::lock_guard<std::mutex> hold(lock_);
            beast::error_code ignored;
            for (const auto &c : open_)
                c->shutdown(tcp::socket::shutdown_both, ignored);   /* ends the reads still waiting */
        }
        for (auto &t : connections_)
            t->join();
        CloseHandle(stop_);
    }

    std::string Url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void Serve(const std::string &path, Answer answer, const std::string &bytes = "")
    {
        routes_[path] = Route{answer, bytes};
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    int Connections()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return connectionCount_;
    }
    /* GetTickCount when the first stalled answer began; 0 when none did. */
    DWORD StallStarted()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return stallStarted_;
    }

private:
    net::io_context ioc_;   /* only owns the sockets: every call on them blocks */
    tcp::acceptor acceptor_{ioc_};
    HANDLE stop_ = nullptr;
    int port_ = 0;
    bool closeAfterEach_ = false;
    std::map<std::string, Route> routes_;
    std::thread accepting_;
    std::vector<std::unique_ptr<std::thread>> connections_;
    std::mutex lock_;
    std::vector<std::shared_ptr<tcp::socket>> open_;   /* connections not yet ended */
    std::vector<std::string> requests_;
    int connectionCount_ = 0;
    DWORD stallStarted_ = 0;

    void AcceptLoop()
    {
        for (;;) {
            auto c = std::make_shared<tcp::socket>(ioc_);
            beast::error_code ec;
            acceptor_.accept(*c, ec);
            if (ec || WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0)
                return;   /* the socket closes with its last owner */
            std::lock_guard<std::mutex> hold(lock_);
            connectionCount_++;
            open_.push_back(c);
            connections_.push_back(std::make_unique<std::thread>([this, c] { AnswerAll(c); }));
        }
    }

    /* Ends a connection without a word, its sending side first; Stop no longer sees it. */
    void Finish(const std::shared_ptr<tcp::socket> &connection)
    {
        std::lock_guard<std::mutex> hold(lock_);
        beast::error_code ignored;
        connection->shutdown(tcp::socket::shutdown_send, ignored);
        connection->close(ignored);
        open_.erase(std::remove(open_.begin(), open_.end(), connection), open_.end());
    }

    /* Answers the requests of one connection until the client closes it. */
    void AnswerAll(const std::shared_ptr<tcp::socket> &connection)
    {
        tcp::socket &c = *connection;
        beast::flat_buffer buffer;
        for (;;) {
            beast::error_code ec;
            http::request<http::empty_body> request;
            http::read(c, buffer, request, ec);
            if (ec) {
                Finish(connection);
                return;
            }
            std::string path(request.target());
            Route route = {ANSWER_WHOLE, ""};
            bool known = routes_.count(path) > 0;
            if (known)
                route = routes_[path];
            {
                std::lock_guard<std::mutex> hold(lock_);
                requests_.push_back(path);
                if (route.answer != ANSWER_WHOLE && stallStarted_ == 0)
                    stallStarted_ = GetTickCount();
            }

            if (route.answer == ANSWER_CHUNKED) {
                http::response<http::empty_body> head{http::status::ok, 11};
                head.chunked(true);
                http::response_serializer<http::empty_body> out{head};
                http::write_header(c, out, ec);
                size_t sizes[] = {1, 70000, 4095, 13};
                for (size_t at = 0, k = 0; !ec && at < route.bytes.size(); k++) {
                    size_t n = std::min(sizes[k % 4], route.bytes.size() - at);
                    net::write(c, http::make_chunk(net::buffer(route.bytes.data() + at, n)), ec);
                    at += n;
                }
                if (!ec)
                    net::write(c, http::make_chunk_last(), ec);
                if (ec) {
                    Finish(connection);
                    return;
                }
                continue;
            }
            if (route.answer == ANSWER_UNTIL_CLOSE) {
                http::response<http::string_body> answer{http::status::ok, 11};
                answer.keep_alive(false);   /* "Connection: close", and no length */
                answer.body() = route.bytes;
                http::write(c, answer, ec);
                Finish(connection);
                return;
            }
            if (route.answer == ANSWER_STALL_HEAD || route.answer == ANSWER_STALL_BODY) {
                if (route.answer == ANSWER_STALL_BODY) {
                    http::response<http::empty_body> head{http::status::ok, 11};
                    head.set(http::field::content_type, "application/octet-stream");
                    head.content_length(route.bytes.size());
                    http::response_serializer<http::empty_body> out{head};
                    http::write_header(c, out, ec);
                    net::write(c, net::buffer(route.bytes.data(), std::min<size_t>(STALLED_BODY_BYTES, route.bytes.size())), ec);
                }
                WaitForSingleObject(stop_, INFINITE);
                Finish(connection);
                return;
            }
            http::response<http::string_body> answer{known ? http::status::ok : http::status::not_found, 11};
            answer.set(http::field::content_type, "application/octet-stream");
            answer.body() = route.bytes;
            answer.prepare_payload();
            http::write(c, answer, ec);
            if (ec || closeAfterEach_) {
                /* closed without "Connection: close": the client learns it on its next request */
                Finish(connection);
                return;
            }
        }
    }
};

class ConnectionTest : public PluginSiteTest {
protected:
    void TearDown() override { StopServer(); }
    /* A clean drive and a new server of the test's own (the previous one stopped). */
    TestServer &StartServer(bool closeAfterEachAnswer)
    {
        StopServer();
        SetUp();
        own_ = std::make_unique<TestServer>();
        running_ = own_->Start(closeAfterEachAnswer);
        EXPECT_TRUE(running_) << "the test's server did not start";
        return *own_;
    }
    void StopServer()
    {
        if (running_)
            own_->Stop();
        running_ = false;
    }
    /* A list naming the paths of the test's server, one per line. */
    std::string ListOf(const std::vector<std::string> &paths)
    {
        std::string list = "*TVN-LIST 0.6\r\n";
        for (const std::string &p : paths)
            list += own_->Url(p) + "\r\n";
        return list;
    }

    struct ServedFile {
        std::string path;   /* "/f/a.bin", stored as A.BIN */
        Answer answer;
        std::string bytes;
    };
    /* Serves files and a list of them at /list.tvn, runs the browser on the list and checks
     * that it ended well with exactly these files stored, byte for byte. */
    void FetchWholeList(TestServer &s, const std::vector<ServedFile> &files)
    {
        std::vector<std::string> paths;
        std::map<std::string, std::string> expected;
        for (const ServedFile &f : files) {
            s.Serve(f.path, f.answer, f.bytes);
            paths.push_back(f.path);
            std::string name = f.path.substr(f.path.rfind('/') + 1);
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            expected[name] = f.bytes;
        }
        s.Serve("/list.tvn", ANSWER_WHOLE, ListOf(paths));

        ChildRun run = Browse(s.Url("/list.tvn"), {});

        EXPECT_EQ(0u, run.exitCode) << run.output;
        std::map<std::string, std::string> got = TreeOf(DOWNLOAD_DIR, {});
        EXPECT_EQ(expected.size(), got.size()) << run.output;
        for (const auto &e : expected)
            EXPECT_TRUE(got[e.first] == e.second) << e.first << ": " << got[e.first].size() << " bytes";
        EXPECT_EQ(std::string::npos, run.output.find("failed")) << run.output;
    }

    std::unique_ptr<TestServer> own_;
    bool running_ = false;
};

/* Three files of a list over the one connection the list came on; then the same with a
 * server that closes every connection after its answer without saying so, which the
 * browser learns only when its next request fails: it must connect again and go on. */
TEST_F(ConnectionTest, OneConnectionPerBatchAndAFreshOneWhenTheServerClosedIt)
{
    struct Row {
        bool serverCloses;
        int connections;
    } rows[] = {{false, 1}, {true, 4}};
    for (const Row &r : rows) {
        TestServer &s = StartServer(r.serverCloses);
        FetchWholeList(s, {{"/f/a.bin", ANSWER_WHOLE, PatternBytes(4096, 21)},
                           {"/f/b.bin", ANSWER_WHOLE, PatternBytes(300000, 22)},
                           {"/f/c.bin", ANSWER_WHOLE, PatternBytes(1, 23)}});
        EXPECT_EQ(std::vector<std::string>({"/list.tvn", "/f/a.bin", "/f/b.bin", "/f/c.bin"}), s.Requests());
        EXPECT_EQ(r.connections, s.Connections()) << "server closes " << r.serverCloses;
    }
}

/* Bodies the server announces no length for: chunked (kept connection), then one that ends
 * with the connection (the next request goes out on a fresh one); stored byte for byte. */
TEST_F(ConnectionTest, BodiesWithoutALengthArriveWhole)
{
    TestServer &s = StartServer(false);
    FetchWholeList(s, {{"/f/chunked.bin", ANSWER_CHUNKED, PatternBytes(300000, 25)},
                       {"/f/closed.bin", ANSWER_UNTIL_CLOSE, PatternBytes(200000, 26)},
                       {"/f/after.bin", ANSWER_WHOLE, PatternBytes(5000, 27)}});
    EXPECT_EQ(2, s.Connections()) << "the list and the chunked body share one, the closed one ends it";
}

/* A server that stops sending, before the head or in the middle of a body, of the list
 * document or of an entry: the browser stops at its time limit (exit code 3) without
 * waiting for the read time-out, ends the stalled transfer as a user would (no failure
 * reported, nothing stored for it) and leaves no stalled file in the download folder. */
TEST_F(ConnectionTest, TimeLimitHoldsWhileTheServerIsSilent)
{
    struct Row {
        const char *stalled;   /* the path whose answer stalls */
        Answer answer;
        bool isList;           /* the stalled answer is the list document itself */
    } rows[] = {
        {"/stall/list-head.tvn", ANSWER_STALL_HEAD, true},
        {"/stall/list-body.tvn", ANSWER_STALL_BODY, true},
        {"/stall/head.bin", ANSWER_STALL_HEAD, false},
        {"/stall/body.bin", ANSWER_STALL_BODY, false},
    };
    for (const Row &r : rows) {
        TestServer &s = StartServer(false);
        s.Serve(r.stalled, r.answer, r.isList ? ListOf({"/f/never.bin"}) : PatternBytes(100000, 24));
        s.Serve("/list.tvn", ANSWER_WHOLE, ListOf({r.stalled}));
        std::string url = s.Url(r.isList ? r.stalled : "/list.tvn");

        ChildRun run = Browse(url, {"--time-limit", std::to_string(TIME_LIMIT_SECONDS)});
        DWORD ended = GetTickCount();

        EXPECT_EQ(3u, run.exitCode) << r.stalled << "\n" << run.output;
        EXPECT_NE(std::string::npos,
                  run.output.find("[browser] time limit of " + std::to_string(TIME_LIMIT_SECONDS) + " seconds reached"))
            << r.stalled << "\n" << run.output;
        std::vector<std::string> asked = s.Requests();
        ASSERT_FALSE(asked.empty()) << r.stalled;
        EXPECT_EQ(r.stalled, asked.back()) << "the stalled request was the last one";
        ASSERT_NE(0u, s.StallStarted()) << r.stalled;
        EXPECT_LT(ended - s.StallStarted(), (DWORD)HTTP_READ_TIMEOUT_MS)
            << r.stalled << ": the browser waited for the read time-out\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("failed")) << r.stalled << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("cannot open")) << r.stalled << "\n" << run.output;
        std::map<std::string, std::string> got = TreeOf(DOWNLOAD_DIR, {});
        for (const auto &f : got)
            EXPECT_TRUE(f.first != "HEAD.BIN" && f.first != "BODY.BIN" && f.first != "NEVER.BIN")
                << r.stalled << ": " << f.first << " stored";
    }
}
