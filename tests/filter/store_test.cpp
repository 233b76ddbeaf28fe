/* store_test.cpp - the settings store against the real registry: round trips, the stored
 * form, the accepted types, the defaults, and every error text, with registry calls made
 * to fail at a chosen point through the wrapper's call table. */
#include <gtest/gtest.h>

#include <string>

#include "ascii_case.h"
#include "config_store.h"
#include "registry_fixture.h"
#include "vcl_exception.h"
#include "vcl_registry_calls.h"

/* Counts the keys the wrapper opens or creates and the ones it closes, and makes one
 * kind of call fail from its n-th use on. */
static LONG openedKeys, closedKeys;
// A value n makes the matching wrapper fail its n-th call and every later one with
// ERROR_ACCESS_DENIED. For example, failQueryAt = 2 lets the first query through and fails the
// second and any after it.
static int failOpenAt, failCreateAt, failQueryAt, failSetAt; /* 0: never fail */
// These count calls per kind, including calls made to fail. A test resets the ones it measures, so
// a failure threshold counts from the step under test.
static int openCalls, createCalls, queryCalls, setCalls;

// The call is counted before the comparison. With failAt 1 the very first call fails, and because
// failed calls keep counting, the threshold stays crossed for every later call.
static bool FailsNow(int *calls, int failAt)
{
    ++*calls;
    return failAt != 0 && *calls >= failAt;
}

// Only a successful open counts as an opened key. A refused or absent key hands out no handle and
// so needs no matching close.
static LONG WINAPI CountingOpen(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key)
{
    if (FailsNow(&openCalls, failOpenAt))
        return ERROR_ACCESS_DENIED;
    LONG rc = RegOpenKeyExA(root, path, options, access, key);
    if (rc == ERROR_SUCCESS)
        openedKeys++;
    return rc;
}

// A created key and an already existing one both count as opened, since either way a handle comes
// back that must be closed.
static LONG WINAPI CountingCreate(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass,
                                  DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                  PHKEY key, LPDWORD disposition)
{
    if (FailsNow(&createCalls, failCreateAt))
        return ERROR_ACCESS_DENIED;
    LONG rc = RegCreateKeyExA(root, path, reserved, keyClass, options, access, security, key,
                              disposition);
    if (rc == ERROR_SUCCESS)
        openedKeys++;
    return rc;
}

// Queries and sets work on a handle that open or create already counted, so they are only made to
// fail, not counted as keys.
static LONG WINAPI FailingQuery(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD size)
{
    if (FailsNow(&queryCalls, failQueryAt))
        return ERROR_ACCESS_DENIED;
    return RegQueryValueExA(key, name, reserved, type, data, size);
}

static LONG WINAPI FailingSet(HKEY key, LPCSTR name, DWORD reserved, DWORD type,
                              const BYTE *data, DWORD size)
{
    if (FailsNow(&setCalls, failSetAt))
        return ERROR_ACCESS_DENIED;
    return RegSetValueExA(key, name, reserved, type, data, size);
}

// Every close attempt is counted, whatever it returns, so TearDown's balance compares closes with
// the handles handed out.
static LONG WINAPI CountingClose(HKEY key)
{
    closedKeys++;
    return RegCloseKey(key);
}

class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with the filter key removed; a failing assertion here skips the test
        // body.
        ASSERT_TRUE(ClearFilterKey());
        openedKeys = closedKeys = 0;
        failOpenAt = failCreateAt = failQueryAt = failSetAt = 0;
        openCalls = createCalls = queryCalls = setCalls = 0;
        // Pointing the wrapper's call table at the functions above lets each test count handles
        // and inject failures while the real registry still answers.
        vclRegistryCalls.openKeyEx = CountingOpen;
        vclRegistryCalls.createKeyEx = CountingCreate;
        vclRegistryCalls.queryValueEx = FailingQuery;
        vclRegistryCalls.setValueEx = FailingSet;
        vclRegistryCalls.closeKey = CountingClose;
    }

    void TearDown() override
    {
        /* Every call closes what it opened, whatever its outcome. */
        EXPECT_EQ(openedKeys, closedKeys) << "registry keys left open";
        // The balance is checked before the table is restored, so the counts cover only what ran
        // with the counting functions in place.
        RestoreRegistryCalls();
        ClearFilterKey();
    }

    /* Runs the read and returns its text, or "raised: <message>". */
    static std::string ReadOutcome(const std::string &name, const std::string &def = "")
    {
        // Turning an ERegistryException into text lets a case table compare successes and failures
        // with one EXPECT_EQ. Any other exception type escapes and fails the test.
        try {
            return ReadConfigString(FILTER_KEY, name, def);
        } catch (const ERegistryException &e) {
            return "raised: " + e.Message();
        }
    }

    // This reports "written" rather than the value, so callers check the stored data separately
    // with a read or GetRawValue.
    static std::string WriteOutcome(const std::string &name, const std::string &text)
    {
        try {
            WriteConfigString(FILTER_KEY, name, text);
            return "written";
        } catch (const ERegistryException &e) {
            return "raised: " + e.Message();
        }
    }
};

TEST_F(Store, RoundTripsKeepTheTextAndItsStoredForm)
{
    // Each text is written, read back, and compared with the raw value. That value must be REG_SZ
    // holding the text and one terminating NUL, so the 5000-byte text takes 5001 bytes.
    const std::string texts[] = {
        "default.htm;default.html;index.htm;index.html",
        "C:\\LOGS\\WEB.LOG",          /* the store keeps the case */
        "",                           /* a single NUL byte */
        " padded ;  ",                /* nothing is trimmed */
        "caf\xE9\xFF",                /* bytes above 127 */
        std::string(5000, 'x'),
    };
    for (const std::string &text : texts) {
        ASSERT_EQ("written", WriteOutcome(VALUE_DEFAULT_LOAD_FILES, text)) << "text: " << text;
        EXPECT_EQ(text, ReadOutcome(VALUE_DEFAULT_LOAD_FILES)) << "text: " << text;
        RawValue raw = GetRawValue(VALUE_DEFAULT_LOAD_FILES);
        EXPECT_EQ((DWORD)REG_SZ, raw.type) << "text: " << text;
        // Exactly one NUL is added, so the empty text is stored as the single byte 0, size 1.
        EXPECT_EQ(text.size() + 1, raw.data.size()) << "byte count, text: " << text;
        EXPECT_EQ(text + std::string(1, '\0'), raw.data) << "text: " << text;
    }
}

TEST_F(Store, ReadersLowercaseWhatTheyRead)
{
    ASSERT_EQ("written", WriteOutcome(VALUE_LOG_FILE, "C:\\LOGS\\WEB\xC9.LOG"));
    // The bytes above 127 keep their value through LowerAscii, and the raw value keeps the case as
    // written.
    EXPECT_EQ("c:\\logs\\web\xC9.log", LowerAscii(ReadOutcome(VALUE_LOG_FILE)));
    EXPECT_EQ(std::string("C:\\LOGS\\WEB\xC9.LOG") + '\0', GetRawValue(VALUE_LOG_FILE).data);
}

TEST_F(Store, ReadsValuesAsStored)
{
    // Each row plants raw data and reads with the default "default", so a result of "default"
    // would mean the value was treated as missing. A text ends at its first NUL, so "ab\0cd\0"
    // reads "ab". A missing terminator is accepted, REG_EXPAND_SZ comes back unexpanded, and other
    // types raise unless their data are empty.
    struct Case {
        const char *what;
        DWORD type;
        std::string data, result;
    } cases[] = {
        {"plain text", REG_SZ, std::string("index.htm\0", 10), "index.htm"},
        {"expand text, unexpanded", REG_EXPAND_SZ, std::string("%SystemRoot%\\x.log\0", 19),
         "%SystemRoot%\\x.log"},
        {"NUL inside", REG_SZ, std::string("ab\0cd\0", 6), "ab"},
        {"empty data", REG_SZ, std::string(), ""},
        {"only a NUL", REG_SZ, std::string(1, '\0'), ""},
        {"no NUL at the end", REG_SZ, "abc", "abc"},
        {"number", REG_DWORD, std::string("\x01\x00\x00\x00", 4),
         "raised: Invalid data type for 'NotFoundPage'"},
        {"binary", REG_BINARY, "abc", "raised: Invalid data type for 'NotFoundPage'"},
        {"multi text", REG_MULTI_SZ, std::string("a\0b\0\0", 5),
         "raised: Invalid data type for 'NotFoundPage'"},
        {"empty binary: nothing to read", REG_BINARY, std::string(), ""},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(SetRawValue(VALUE_NOT_FOUND_PAGE, c.type, c.data)) << c.what;
        EXPECT_EQ(c.result, ReadOutcome(VALUE_NOT_FOUND_PAGE, "default")) << c.what;
    }
}

TEST_F(Store, MissingKeyOrValueGivesTheDefault)
{
    // The empty default and the key-missing case look alike here; the next line tells them apart.
    EXPECT_EQ("", ReadOutcome(VALUE_DEFAULT_LOAD_FILES));
    EXPECT_EQ("default", ReadOutcome(VALUE_DEFAULT_LOAD_FILES, "default")) << "no key";
    ASSERT_TRUE(SetSetting(VALUE_LOG_FILE, "x"));
    EXPECT_EQ("default", ReadOutcome(VALUE_DEFAULT_LOAD_FILES, "default")) << "no value";
    ASSERT_TRUE(SetSetting(VALUE_DEFAULT_LOAD_FILES, ""));
    // A present but empty value is returned as the empty text, not replaced by the default.
    EXPECT_EQ("", ReadOutcome(VALUE_DEFAULT_LOAD_FILES, "default")) << "empty value";
}

TEST_F(Store, FirstWriteCreatesTheKeyAndLeavesOtherValues)
{
    // The first write finds no key and has to create it; the later writes must replace only their
    // own value.
    ASSERT_EQ("written", WriteOutcome(VALUE_LOG_FILE, "a.log"));
    ASSERT_EQ("written", WriteOutcome(VALUE_NOT_FOUND_PAGE, "nf.htm"));
    ASSERT_EQ("written", WriteOutcome(VALUE_LOG_FILE, "b.log"));
    EXPECT_EQ("b.log", ReadOutcome(VALUE_LOG_FILE));
    EXPECT_EQ("nf.htm", ReadOutcome(VALUE_NOT_FOUND_PAGE));
}

TEST_F(Store, KeyWithoutFullAccessReadsAsTheDefault)
{
    ASSERT_TRUE(SetSetting(VALUE_LOG_FILE, "x.log"));
    // Failing the first open leaves the key unreachable. The read then returns the default, as for
    // a missing key, instead of raising.
    failOpenAt = 1;
    EXPECT_EQ("default", ReadOutcome(VALUE_LOG_FILE, "default"));
}

TEST_F(Store, FailedDataReadRaisesGetData)
{
    ASSERT_TRUE(SetSetting(VALUE_DEFAULT_LOAD_FILES, "index.htm"));
    /* The size is asked first (it also tells that the value exists); the second query
     * reads the data. */
    failQueryAt = 2;
    EXPECT_EQ("raised: Failed to get data for 'DefaultLoadFiles'",
              ReadOutcome(VALUE_DEFAULT_LOAD_FILES));
}

/* A read makes only the calls it needs: open, one size query, one data query when there
 * are data, close; a directory request of the filter makes two or three such reads. */
TEST_F(Store, ReadMakesOnlyTheCallsItNeeds)
{
    // Each row rebuilds the key, resets the counters, and reads DefaultLoadFiles. Opens count
    // attempts, including failed ones, while closes count only handles closed. So the "no key" row
    // expects one open, no query and no close.
    struct Case {
        const char *what;
        const char *stored; /* NULL: no value; "-": no key */
        int opens, queries, closes;
    } cases[] = {
        {"text", "index.htm", 1, 2, 1},
        {"empty text (one NUL)", "", 1, 2, 1},
        {"no such value", NULL, 1, 1, 1},
        {"no key", "-", 1, 0, 0},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(ClearFilterKey()) << c.what;
        if (c.stored == NULL) {
            ASSERT_TRUE(SetSetting(VALUE_NOT_FOUND_PAGE, "x")) << c.what;
        } else if (std::string(c.stored) != "-") {
            ASSERT_TRUE(SetSetting(VALUE_DEFAULT_LOAD_FILES, c.stored)) << c.what;
        }
        openCalls = queryCalls = 0;
        // closedKeys is not reset because TearDown compares it with openedKeys over the whole
        // test; the difference gives this row's closes.
        LONG closedBefore = closedKeys;
        // A missing key or value reads as the empty default.
        EXPECT_EQ(c.stored != NULL && std::string(c.stored) != "-" ? c.stored : "",
                  ReadOutcome(VALUE_DEFAULT_LOAD_FILES))
            << c.what;
        EXPECT_EQ(c.opens, openCalls) << c.what;
        EXPECT_EQ(c.queries, queryCalls) << c.what;
        EXPECT_EQ(c.closes, closedKeys - closedBefore) << c.what;
    }
}

TEST_F(Store, WriteFailures)
{
    // Each row stores old.log, arms one kind of failure for the write of new.log, disarms it, and
    // compares the raw value with old.log.
    struct Case {
        const char *what;
        int *failAt;
        int at;
        std::string outcome;
    } cases[] = {
        {"key cannot be created", &failCreateAt, 1,
         "raised: Failed to create key SOFTWARE\\Felmo\\Velmorin\\Parameters\\"},
        {"key cannot be opened after creation", &failOpenAt, 1, "written"},
        {"data cannot be set", &failSetAt, 1, "raised: Failed to set data for 'LogFile'"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(SetSetting(VALUE_LOG_FILE, "old.log")) << c.what;
        // The reset makes at = 1 mean the write's own first call of that kind.
        openCalls = createCalls = queryCalls = setCalls = 0;
        *c.failAt = c.at;
        EXPECT_EQ(c.outcome, WriteOutcome(VALUE_LOG_FILE, "new.log")) << c.what;
        *c.failAt = 0;
        EXPECT_EQ(std::string("old.log") + '\0', GetRawValue(VALUE_LOG_FILE).data)
            << c.what << ": the value stays as it was";
    }
}

TEST_F(Store, EarlierWritesStayWhenALaterOneFails)
{
    ASSERT_EQ("written", WriteOutcome(VALUE_LOG_FILE, "kept.log"));
    // The counter is reset after the first write, so failSetAt = 1 hits the second write's set.
    // The first value must survive, and the second must not exist at all.
    setCalls = 0;
    failSetAt = 1;
    EXPECT_EQ("raised: Failed to set data for 'DefaultLoadFiles'",
              WriteOutcome(VALUE_DEFAULT_LOAD_FILES, "index.htm"));
    failSetAt = 0;
    EXPECT_EQ("kept.log", ReadOutcome(VALUE_LOG_FILE));
    EXPECT_FALSE(GetRawValue(VALUE_DEFAULT_LOAD_FILES).exists);
}

TEST_F(Store, ErrorsAreTheLibrarysExceptions)
{
    // A REG_DWORD value makes the read raise. Catching Exception rather than ERegistryException
    // checks that the error belongs to that family and that Message() and the standard what()
    // carry the same text.
    ASSERT_TRUE(SetRawValue(VALUE_LOG_FILE, REG_DWORD, std::string(4, '\0')));
    try {
        ReadConfigString(FILTER_KEY, VALUE_LOG_FILE, "");
        FAIL() << "a number read as text";
    } catch (const Exception &e) {
        EXPECT_EQ("Invalid data type for 'LogFile'", e.Message());
        EXPECT_STREQ("Invalid data type for 'LogFile'", e.what());
    }
}
