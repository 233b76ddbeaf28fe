/* child_process.h - what the end-to-end tests need to run our programs as child processes:
 * Windows paths of the build's files, the test's own drive, a child with its output
 * collected, and isapi_server started on a free port and stopped the clean way (closing
 * its standard input). Shared by the tests of isapi_server and of the plug-in. */
#ifndef CHILD_PROCESS_H
#define CHILD_PROCESS_H

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define SERVER_START_WAIT_MS 60000  /* wine may start slowly on a busy machine */
#define SERVER_STOP_WAIT_MS  30000

/* A path of this machine ("/work/x") as Wine sees it through drive Z: ("Z:\work\x"). */
std::string WinePath(const std::string &unixPath);

/* One argument as it goes on a command line: quoted when it holds blanks or quotes. */
std::string QuoteArgument(const std::string &arg);

/* The root of the drive the test was started on ("Q:\"): the drive of its own that
 * scripts/winrun.sh gives it (whatever letter was free), taken from the current directory
 * at the first call. */
std::string TestDriveRoot();

/* A path on that drive: TestDriveRoot() followed by relative ("site\\a.htm"). */
std::string OnTestDrive(const std::string &relative);

/* A running child: its standard input on a pipe, its standard output and error together
 * on another, read by a thread into output. */
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess(); /* ends the child when it still runs */

    /* Starts exe with args. False with *error telling why. */
    bool Start(const std::string &exe, const std::vector<std::string> &args, std::string *error);
    bool Started() const { return process_.hProcess != nullptr; }
    /* A copy of what the child printed so far. */
    std::string Output();
    /* Closes the child's standard input (a server with --stop-on-eof then stops). */
    void CloseInput();
    /* Waits up to ms for the child's end, else ends it (*timedOut set). Returns the exit
     * code (-1 after a timeout), once the child's output is read to its end. */
    int Wait(DWORD ms, bool *timedOut = nullptr);
    /* Whether the child ended within ms. */
    bool Ended(DWORD ms);

private:
    void ReadOutput();

    PROCESS_INFORMATION process_ = {};
    HANDLE stdinWrite_ = nullptr;
    HANDLE outputRead_ = nullptr;
    std::thread reader_;
    std::mutex lock_;
    std::string output_;
};

/* A child run to its end (or ended after a timeout). */
struct ChildRun {
    DWORD exitCode;
    bool timedOut;
    std::string output; /* standard output and standard error together */
};

/* Runs exe with args and waits up to timeoutMs for it. A child that cannot start gives
 * exit code -1 and the reason as output. */
ChildRun RunChild(const std::string &exe, const std::vector<std::string> &args, DWORD timeoutMs);

/* isapi_server as a child. */
struct ServerProcess {
    ChildProcess child;
    unsigned short port = 0;
};

/* Starts exe with args plus "--port 0 --stop-on-eof" and waits for its "serving" line.
 * Returns true with server->port set; false with *error holding why and the output so far
 * (the process is then ended). */
bool StartServer(const std::string &exe, const std::vector<std::string> &args, ServerProcess *server,
                 std::string *error);

/* Closes the server's standard input and waits for it to end. Returns its exit code, or -1
 * when it did not end in SERVER_STOP_WAIT_MS (it is then terminated) or never started. */
int StopServer(ServerProcess *server);

/* Returns a copy of what the server printed so far. */
std::string ServerOutput(ServerProcess *server);

/* Waits until the server has printed text (a line it prints while it handles a request
 * comes after the answer); false when it ends first or SERVER_START_WAIT_MS pass. */
bool WaitForServerOutput(ServerProcess *server, const std::string &text);

#endif /* CHILD_PROCESS_H */
