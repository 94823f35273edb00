// Numbered settings over real INI files in a private prefix, and WinSock start-up with
// the configured version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nms/settings/config.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

// Checks where numbered settings are read from, what replaces a missing or empty entry, how values
// are cut to a buffer, and how the configured version governs WinSock start-up. Each test builds
// its own prefix with the INI files it needs and then reads through nms_config_get or
// nms_config_lookup. The look-ups chain: an entry in WIN.INI names the console INI file, and the
// database path found there locates DISTINFO.INI. A test therefore has to write the earlier links
// before a later one can be found.
const char kConsoleIni[] = "C:\\ZENT\\ZENTGR.INI";
// The same file as kConsoleIni, seen from the host side: relative to the prefix and in lower case.
const char kConsoleIniHost[] = "drive_c/zent/zentgr.ini";
const char kDistInfoHost[] = "drive_c/zent/database/DISTINFO.INI";

std::string Get(LONG id, LONG length = 261) {
    // Prefilled with a visible character, so a value that was not written or not terminated shows
    // up in the comparison.
    std::string buffer(static_cast<std::size_t>(length), 'x');
    EXPECT_EQ(nms_config_get(id, buffer.data(), length), NMS_OK) << "setting " << id;
    return std::string(buffer.c_str());
}

std::string LocalHostName() {
    WSADATA data;
    // gethostname needs a started WinSock. The matching clean-up below keeps the start-up count as
    // it was, which other tests compare.
    WSAStartup(MAKEWORD(1, 1), &data);
    char name[256] = {};
    EXPECT_EQ(gethostname(name, sizeof name), 0);
    WSACleanup();
    return name;
}

// One row ties a setting number to its key and to the tag of the place that should win. The tag
// doubles as the prefix of the expected value, so setting 7 must read back as
// "snmp-NM_EVENTD_TCP_PORT".
struct Placement {
    LONG id;
    const char* key;
    const char* place;  // "setup", "snmp", "win", "dist"
};

// Every defined setting and the place its key is read from.
const Placement kPlacements[] = {
    {2, "Database Path", "setup"},
    {5, "NM_EVENTD_HOST", "dist"},
    {6, "NM_EVENTD_TMO", "snmp"},
    {7, "NM_EVENTD_TCP_PORT", "snmp"},
    {9, "NM_EVENTD_TRAP_PORT", "snmp"},
    {10, "NM_ENTERPRISE_FILE", "snmp"},
    {11, "NM_SPECTYPE_FILE", "snmp"},
    {12, "NM_WSAVERS", "snmp"},
    {13, "USERNAME", "setup"},
    {14, "TL_UDP_PROTOCOL", "snmp"},
    {15, "TL_TRAP_SERVICE", "snmp"},
    {17, "LOCAL", "setup"},
    {18, "DistPodGlobalHandles", "setup"},
    {19, "DistPodLog", "setup"},
    {20, "LogToggleInterval", "snmp"},
    {21, "UpColor", "win"},
    {22, "DownColor", "win"},
    {23, "TestingColor", "win"},
    {24, "NoRespColor", "win"},
    {25, "WarningColor", "win"},
    {26, "UnknownColor", "win"},
    {27, "BkColor", "win"},
    {28, "HighlightColor", "win"},
    {29, "AlarmColor", "win"},
    {30, "BusColor", "win"},
    {31, "RingColor", "win"},
    {32, "TextColor", "win"},
    {33, "HighAlarmColor", "win"},
    {34, "MediumAlarmColor", "win"},
    {35, "LowAlarmColor", "win"},
    {36, "InfoAlarmColor", "win"},
    {37, "ODBC source", "setup"},
    {38, "ODBC connect", "setup"},
    {39, "DistPodGlobalHandlesOpenMax", "setup"},
    {40, "DistPodGlobalHandlesOpenMin", "setup"},
    {41, "Bitmaps Path", "snmp"},
};

TEST(ConfigTest, EachSettingIsReadFromItsOwnSectionAndFile) {
    TempPrefix prefix;
    // Every key appears in every section with a value that names the place, so a
    // setting read from the wrong place shows it.
    std::string setup = "[Setup]\n";
    std::string snmp = "[SNMP Setup]\n";
    // The first section points to the console INI file; the second holds the colours, which are
    // read from WIN.INI itself.
    std::string win =
        "[Tarnlink user info]\nINI file=" + std::string(kConsoleIni) + "\n[MapViewer]\n";
    std::string dist = "[Eventd Setup]\n";
    for (const auto& p : kPlacements) {
        if (std::strcmp(p.key, "Database Path") == 0) {
            continue;  // it also locates DISTINFO.INI: set below
        }
        setup += std::string(p.key) + "=setup-" + p.key + "\n";
        snmp += std::string(p.key) + "=snmp-" + p.key + "\n";
        win += std::string(p.key) + "=win-" + p.key + "\n";
        dist += std::string(p.key) + "=dist-" + p.key + "\n";
    }
    // The real path goes into the setup section, and the other section gets a decoy that would
    // lead nowhere if it were used. The event daemon host in DISTINFO.INI is reachable only
    // through this path.
    setup += "Database Path=C:\\ZENT\\DATABASE\\\n";
    snmp += "Database Path=snmp-Database Path\n";
    prefix.WriteFile(prefix.WinIni(), win);
    prefix.MakeDir("drive_c/zent/database");
    prefix.WriteFile(kConsoleIniHost, setup + snmp);
    prefix.WriteFile(kDistInfoHost, dist);

    for (const auto& p : kPlacements) {
        SCOPED_TRACE(p.key);
        std::string expected = std::string(p.place) + "-" + p.key;
        if (p.id == 2) {
            expected = "C:\\ZENT\\DATABASE\\";
        }
        EXPECT_EQ(Get(p.id), expected);
    }
    // Setting 16 is missing from the table because its value is the pointer to the console INI
    // file, not a key inside one.
    EXPECT_EQ(Get(16), kConsoleIni);
}

TEST(ConfigTest, WithoutAnIniFileEntryEverySettingTakesItsDefault) {
    TempPrefix prefix;
    // The file exists but lacks the sections that are looked for, so the defaults come from
    // missing entries.
    prefix.WriteFile(prefix.WinIni(), "[Other]\nx=1\n");
    struct Case {
        LONG id;
        const char* expected;
    } cases[] = {
        {2, ".\\DATABASE"},
        {6, "60"},
        {7, "1612"},
        {12, "1.1"},
        {13, "unknown"},
        {14, "17"},
        {15, "snmp-trap"},
        {16, "tarnlink.ini"},
        {21, "0,255,0"},
        {26, "192,192,192"},
        {37, "REZIviRU"},
        {38, "ODBC;"},
        {41, ".\\DATABASE\\BITMAPS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Get(c.id), c.expected);
    }
    // The event daemon host has no default text: the local host name stands in.
    EXPECT_EQ(Get(5), LocalHostName());
}

TEST(ConfigTest, TheIniFileSettingIsWinIniEntryAndNothingElse) {
    TempPrefix prefix;
    EXPECT_EQ(Get(16), "tarnlink.ini");
    // With the entry present the console INI file is not even opened.
    prefix.WriteFile(prefix.WinIni(), "[Tarnlink user info]\nINI file=D:\\ELSEWHERE\\X.INI\n");
    EXPECT_EQ(Get(16), "D:\\ELSEWHERE\\X.INI");
    // A length of 8 leaves seven characters and the terminator.
    EXPECT_EQ(Get(16, 8), "D:\\ELSE");
}

TEST(ConfigTest, AnEmptyIniFileEntryYieldsEmptyValues) {
    TempPrefix prefix;
    prefix.WriteFile(prefix.WinIni(),
                     "[Tarnlink user info]\nINI file=\n[MapViewer]\nBkColor=1,2,3\n");
    // An entry that is present but empty differs from a missing one: setting 7 does not fall back
    // to "1612", and the call still succeeds, as Get checks.
    EXPECT_EQ(Get(7), "");
    EXPECT_EQ(Get(16), "");
    EXPECT_EQ(Get(27), "1,2,3");  // colours never look at the console INI file
}

TEST(ConfigTest, EventDaemonHostComesFromDistInfoOrFallsBackToTheHostName) {
    TempPrefix prefix;
    prefix.MakeDir("drive_c/zent/database");
    prefix.SetConsoleIni(kConsoleIni, "[Setup]\nDatabase Path=C:\\ZENT\\DATABASE\n");
    // The database path is known but DISTINFO.INI does not exist yet, so the host name is
    // returned.
    EXPECT_EQ(Get(5), LocalHostName());
    prefix.WriteFile(kDistInfoHost, "[Eventd Setup]\nNM_EVENTD_HOST=eventd.example\n");
    EXPECT_EQ(Get(5), "eventd.example");
    // A database path whose DISTINFO.INI name does not fit in 80 bytes is not used.
    const std::string longDir = "C:\\" + std::string(66, 'd');
    // "C:\" and 66 letters are 69 characters; a separator and the 12 of DISTINFO.INI bring the
    // name to 82, while 80 bytes hold 79 and the terminator.
    prefix.SetConsoleIni(kConsoleIni, "[Setup]\nDatabase Path=" + longDir + "\n");
    prefix.MakeDir("drive_c/" + std::string(66, 'd'));
    // The file really exists with a usable entry, so the fallback below can only come from the
    // length of its name.
    prefix.WriteFile("drive_c/" + std::string(66, 'd') + "/DISTINFO.INI",
                     "[Eventd Setup]\nNM_EVENTD_HOST=too-long.example\n");
    EXPECT_EQ(Get(5), LocalHostName());
    // One byte shorter fits exactly (66 + 1 + 12 = 79 characters).
    const std::string fitting = "C:\\" + std::string(63, 'f');
    // Here "C:\" and 63 letters give 66 characters, and the path already ends in a backslash, so
    // only the file name is appended.
    prefix.SetConsoleIni(kConsoleIni, "[Setup]\nDatabase Path=" + fitting + "\\\n");
    prefix.MakeDir("drive_c/" + std::string(63, 'f'));
    prefix.WriteFile("drive_c/" + std::string(63, 'f') + "/DISTINFO.INI",
                     "[Eventd Setup]\nNM_EVENTD_HOST=fits.example\n");
    EXPECT_EQ(Get(5), "fits.example");
}

TEST(ConfigTest, LongValuesAreCutToTheScratchAndToTheCallersBuffer) {
    TempPrefix prefix;
    const std::string longValue(300, 'v');
    prefix.SetConsoleIni(kConsoleIni, "[SNMP Setup]\nNM_ENTERPRISE_FILE=" + longValue + "\n");
    struct Case {
        LONG length;
        // The result is the smaller of 255 and length - 1: a buffer of 400 still gets 255
        // characters, one of 100 gets 99, and one of 1 holds just the terminator.
        std::size_t expected;
    } cases[] = {{400, 255}, {256, 255}, {100, 99}, {10, 9}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Eight guard bytes follow the length that is passed to the call; they must still be 'x'
        // afterwards.
        std::string buffer(static_cast<std::size_t>(c.length) + 8, 'x');
        ASSERT_EQ(nms_config_get(10, buffer.data(), c.length), NMS_OK);
        EXPECT_EQ(std::strlen(buffer.c_str()), c.expected);
        EXPECT_EQ(buffer.substr(0, c.expected), longValue.substr(0, c.expected));
        // Nothing is written past the given length.
        EXPECT_EQ(buffer.substr(static_cast<std::size_t>(c.length)), std::string(8, 'x'));
    }
}

TEST(ConfigTest, UndefinedIdentifiersAndBadBuffersAreRefused) {
    TempPrefix prefix;
    // These are the gaps in the numbering and values outside it on both sides; 42 is the first
    // number after the last defined setting.
    for (LONG id : {0, 1, 3, 4, 8, 42, 100, -1}) {
        SCOPED_TRACE(id);
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(nms_config_get(id, buffer, sizeof buffer), NMS_ERR_GENERIC);
        // A refused identifier clears the entire buffer, not just its first byte, so no 'x' may
        // remain.
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
    }
    char untouched[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(nms_config_get(7, nullptr, 10), NMS_ERR_GENERIC);
    // With a length of 0 there is no room even for a terminator, so the buffer has to stay as it
    // was.
    EXPECT_EQ(nms_config_get(7, untouched, 0), NMS_ERR_GENERIC);
    EXPECT_EQ(std::string(untouched, 4), "abcd");
    EXPECT_EQ(nms_config_lookup(7, "NM_EVENTD_TCP_PORT", "1612", nullptr, 10), nullptr);
}

TEST(ConfigTest, LookupReportsWhetherAValueWasProduced) {
    TempPrefix prefix;
    prefix.SetConsoleIni(kConsoleIni, "[SNMP Setup]\nNM_EVENTD_TMO=\n");
    char buffer[32];
    // The key is absent, so the default text is copied, which counts as a value: the buffer itself
    // is returned.
    EXPECT_EQ(nms_config_lookup(7, "NM_EVENTD_TCP_PORT", "1612", buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "1612");
    // The entry exists but is empty. That suppresses the default "60", and null reports that no
    // value was produced.
    EXPECT_EQ(nms_config_lookup(6, "NM_EVENTD_TMO", "60", buffer, sizeof buffer), nullptr);
    // Neither an entry nor a default text exists here, which is reported in the same way.
    EXPECT_EQ(nms_config_lookup(22, "DownColor", "", buffer, sizeof buffer), nullptr);
}

TEST(WinsockStartTest, StartsWithTheConfiguredVersionOrSaysWhyNot) {
    struct Case {
        const char* version;  // null: no entry, the default "1.1"
        LONG expected;
    } cases[] = {
        {nullptr, NMS_OK},           {"1.1", NMS_OK},          {"2.2", NMS_OK}, {"1.0", NMS_OK},
        {"2", WSAVERNOTSUPPORTED},  // no point: version 0.0 is asked for
        {"0.9", WSAVERNOTSUPPORTED}, {"3.0", NMS_ERR_GENERIC},  // granted 2.2 instead
        {"2.5", NMS_ERR_GENERIC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version != nullptr ? c.version : "(default)");
        // Created inside the loop so that no case can see the NM_WSAVERS entry of the one before.
        TempPrefix prefix;
        std::string ini = "[SNMP Setup]\n";
        if (c.version != nullptr) {
            ini += std::string("NM_WSAVERS=") + c.version + "\n";
        }
        prefix.SetConsoleIni(kConsoleIni, ini);
        const int before = ZentWinsockStartupCount();
        EXPECT_EQ(nms_winsock_start(), c.expected);
        // A start that fails must not stay counted. For "3.0" WinSock itself starts, with 2.2, so
        // the call has to undo that start before it reports the error.
        EXPECT_EQ(ZentWinsockStartupCount(), before + (c.expected == NMS_OK ? 1 : 0));
        if (c.expected == NMS_OK) {
            // Balances the successful start, so that the next case begins from the same count.
            WSACleanup();
        }
    }
}

}  // namespace
