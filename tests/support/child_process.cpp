/* child_process.cpp - child processes of the end-to-end tests: start, output, stop;
 * isapi_server's port; Windows paths and the test's drive */
#include "child_process.h"

#include <chrono>
#include <cstdlib>

#define OUTPUT_CHUNK_BYTES 4096
#define OUTPUT_POLL_MS     20   /* how often the pipe is looked at while the child is silent */
#define SERVING_MARK       "on http://127.0.0.1:"

std::string WinePath(const std::string &unixPath)
{
    std::string path = "Z:" + unixPath;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string QuoteArgument(const std::string &arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    for (char c : arg)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

std::string TestDriveRoot()
{
    static std::string root;
    if (root.empty()) {
        char dir[MAX_PATH] = "";
        DWORD length = GetCurrentDirectoryA(sizeof dir, dir);
        // Only a directory that begins with a drive letter and colon gives its letter, e.g.
        // "Q:\site\x" becomes "Q:\"; a failed call (length 0) or a path without a drive falls back
        // to "C:\". The result is kept, so later changes of the current directory do not move it.
        root = length >= 2 && dir[1] == ':' ? std::string(dir, 2) + "\\" : std::string("C:\\");
    }
    return root;
}

std::string OnTestDrive(const std::string &relative)
{
    return TestDriveRoot() + relative;
}

ChildProcess::~ChildProcess()
{
    // Wait(0) terminates a child that still runs and joins the reader thread, so no joinable
    // std::thread is destroyed, which would call std::terminate.
    if (Started())
        Wait(0);
}

/* Reads what the child writes until it has ended and its pipe holds nothing more. The end
 * of the child, not the end of the pipe, decides: a Wine program the child started (the
 * desktop process, which outlives it) may hold the pipe's write end open for long. */
void ChildProcess::ReadOutput()
{
    char chunk[OUTPUT_CHUNK_BYTES];
    for (;;) {
        DWORD ready = 0, got = 0;
        if (!PeekNamedPipe(outputRead_, nullptr, 0, nullptr, &ready, nullptr))
            return; /* every write end is closed */
        if (ready > 0) {
            // Reading no more than the pipe reports ready keeps ReadFile from blocking, so the
            // loop can go back to watching the child's end.
            if (!ReadFile(outputRead_, chunk, ready < sizeof chunk ? ready : sizeof chunk, &got, nullptr) ||
                got == 0)
                return;
            // Output() copies output_ from another thread, so appends are made under the same
            // lock.
            std::lock_guard<std::mutex> hold(lock_);
            output_.append(chunk, got);
            continue;
        }
        /* Nothing to read: wait for the child's end, looking at the pipe every few ms. */
        if (WaitForSingleObject(process_.hProcess, OUTPUT_POLL_MS) == WAIT_OBJECT_0) {
            if (PeekNamedPipe(outputRead_, nullptr, 0, nullptr, &ready, nullptr) && ready > 0)
                continue; /* what it wrote just before it ended */
            return;
        }
    }
}

bool ChildProcess::Start(const std::string &exe, const std::vector<std::string> &args, std::string *error)
{
    SECURITY_ATTRIBUTES inherit = {};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE stdinRead = nullptr, outputWrite = nullptr;
    if (!CreatePipe(&stdinRead, &stdinWrite_, &inherit, 0)) {
        *error = "CreatePipe failed: error " + std::to_string(GetLastError());
        return false;
    }
    if (!CreatePipe(&outputRead_, &outputWrite, &inherit, 0)) {
        *error = "CreatePipe failed: error " + std::to_string(GetLastError());
        CloseHandle(stdinRead);
        CloseHandle(stdinWrite_);
        stdinWrite_ = nullptr;
        return false;
    }
    // The parent's own ends must not be inherited: a child holding the write end of its own
    // standard input would never see end of input, and CloseInput could not stop it.
    SetHandleInformation(stdinWrite_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead_, HANDLE_FLAG_INHERIT, 0);

    std::string command = QuoteArgument(exe);
    for (const std::string &arg : args)
        command += " " + QuoteArgument(arg);
    // CreateProcessA may write into its command line, so it gets a writable, zero-terminated copy
    // rather than the string's buffer.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdinRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process_);
    // The error is taken before the CloseHandle calls, which may overwrite it.
    DWORD startError = GetLastError();
    // The parent drops its copies of the child's ends; once the child and anything it started
    // close theirs, PeekNamedPipe fails and the reader ends.
    CloseHandle(stdinRead);
    CloseHandle(outputWrite);
    if (!started) {
        *error = "CreateProcessA(" + command + ") failed: error " + std::to_string(startError);
        CloseHandle(stdinWrite_);
        CloseHandle(outputRead_);
        stdinWrite_ = outputRead_ = nullptr;
        // Resetting process_ makes Started() false, so the destructor and Wait leave this object
        // alone.
        process_ = PROCESS_INFORMATION();
        return false;
    }
    // The thread holds this, so the object must stay where it is while the child runs; copying is
    // deleted for this reason.
    reader_ = std::thread(&ChildProcess::ReadOutput, this);
    return true;
}

std::string ChildProcess::Output()
{
    std::lock_guard<std::mutex> hold(lock_);
    return output_;
}

void ChildProcess::CloseInput()
{
    if (stdinWrite_ != nullptr) {
        CloseHandle(stdinWrite_);
        stdinWrite_ = nullptr;
    }
}

bool ChildProcess::Ended(DWORD ms)
{
    return !Started() || WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0;
}

int ChildProcess::Wait(DWORD ms, bool *timedOut)
{
    if (!Started())
        return -1;
    // The code stays -1 when the child is terminated, whatever exit code TerminateProcess gives
    // it.
    DWORD code = (DWORD)-1;
    bool late = WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0;
    if (late) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, SERVER_STOP_WAIT_MS);
    } else {
        GetExitCodeProcess(process_.hProcess, &code);
    }
    if (timedOut != nullptr)
        *timedOut = late;
    CloseInput();
    // The reader is joined before outputRead_ is closed so it never reads a closed handle, and the
    // output is then complete.
    if (reader_.joinable())
        reader_.join();
    CloseHandle(outputRead_);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    outputRead_ = nullptr;
    process_ = PROCESS_INFORMATION();
    return (int)code;
}

ChildRun RunChild(const std::string &exe, const std::vector<std::string> &args, DWORD timeoutMs)
{
    ChildRun run = {};
    ChildProcess child;
    std::string error;
    if (!child.Start(exe, args, &error)) {
        run.exitCode = (DWORD)-1;
        run.output = error;
        return run;
    }
    run.exitCode = (DWORD)child.Wait(timeoutMs, &run.timedOut);
    run.output = child.Output();
    return run;
}

/* The port of the "serving" line, or 0 while there is none. */
static unsigned short FindPort(const std::string &output)
{
    size_t at = output.find(SERVING_MARK);
    if (at == std::string::npos)
        return 0;
    size_t start = at + sizeof SERVING_MARK - 1;
    size_t end = output.find('/', start);
    if (end == std::string::npos)
        return 0;
    return (unsigned short)std::atoi(output.substr(start, end - start).c_str());
}

bool StartServer(const std::string &exe, const std::vector<std::string> &args, ServerProcess *server,
                 std::string *error)
{
    std::vector<std::string> all = args;
    // Port 0 lets the server take any free port; the one it got is read back from its serving
    // line.
    all.insert(all.end(), {"--port", "0", "--stop-on-eof"});
    server->port = 0;
    if (!server->child.Start(exe, all, error))
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SERVER_START_WAIT_MS);
    while (std::chrono::steady_clock::now() < deadline) {
        unsigned short port = FindPort(server->child.Output());
        if (port != 0) {
            server->port = port;
            return true;
        }
        // Ended(50) is both the pause between looks at the output and an early stop when the
        // server has already exited.
        if (server->child.Ended(50))
            break;
    }
    // StopServer joins the reader first, so the error carries all the server printed.
    StopServer(server);
    *error = "isapi_server did not start: " + ServerOutput(server);
    return false;
}

int StopServer(ServerProcess *server)
{
    server->port = 0;
    if (!server->child.Started())
        return -1;
    // Closing standard input lets a server run with --stop-on-eof end by itself; Wait terminates
    // it only after SERVER_STOP_WAIT_MS.
    server->child.CloseInput();
    return server->child.Wait(SERVER_STOP_WAIT_MS);
}

std::string ServerOutput(ServerProcess *server)
{
    return server->child.Output();
}

bool WaitForServerOutput(ServerProcess *server, const std::string &text)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SERVER_START_WAIT_MS);
    while (ServerOutput(server).find(text) == std::string::npos) {
        // On the deadline or the server's end the output is looked at once more, since the text
        // may have arrived during the last wait.
        if (std::chrono::steady_clock::now() >= deadline || server->child.Ended(OUTPUT_POLL_MS))
            return ServerOutput(server).find(text) != std::string::npos;
    }
    return true;
}
