// The ORVIK trace file on its own: where it goes, its bytes, and that a file that cannot
// be opened only drops the lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plugins/gtypeorvik/orvik_trace.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

TEST(OrvikTraceTest, LinesEndWithCrLfAndTheFileStartsEmpty) {
    TempPrefix prefix;
    prefix.LinkDrive('g', prefix.MakeDir("gdrive"));
    prefix.MakeDir("gdrive/Quillmark");
    prefix.WriteFile("gdrive/Quillmark/orviktrace.txt", "an older call's lines\r\n");
    int table = 0;
    {
        OrvikTrace trace;
        ASSERT_TRUE(trace.IsOpen()) << trace.OpenFailure();
        trace.ServerLine("srv7", "127.0.0.15", -42);
        trace.ResultLine(2, "2", "Korvex ORVIK", &table);
        trace.Verdict(true);
    }
    const std::string expected =
        "GTYPEORVIK.DLL ServerName = srv7, ip addr = 127.0.0.15, OID = -42\r\n"
        "GTYPEORVIK.DLL instances = 2, rowpos = 2, type = Korvex ORVIK, pFirmTable = " +
        std::to_string(reinterpret_cast<std::uintptr_t>(&table)) +
        "l\r\n"
        "GTYPEORVIK.DLL returning ZENT_YES\r\n";
    EXPECT_EQ(prefix.ReadFile("gdrive/Quillmark/orviktrace.txt"), expected);

    {
        OrvikTrace trace;
        trace.HostMgtNull();
    }
    EXPECT_EQ(prefix.ReadFile("gdrive/Quillmark/orviktrace.txt"),
              "GTYPEORVIK.DLL pHostMgt == NULL");
}

TEST(OrvikTraceTest, AFileThatCannotBeOpenedDropsTheLines) {
    struct Case {
        const char* name;
        void (*arrange)(const TempPrefix&);
    };
    const Case cases[] = {
        {"no drive g:", [](const TempPrefix&) {}},
        {"no folder Quillmark", [](const TempPrefix& p) { p.LinkDrive('g', p.MakeDir("g")); }},
        {"a directory in the way",
         [](const TempPrefix& p) {
             p.LinkDrive('g', p.MakeDir("g"));
             p.MakeDir("g/Quillmark/orviktrace.txt");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempPrefix prefix;
        c.arrange(prefix);
        OrvikTrace trace;
        EXPECT_FALSE(trace.IsOpen());
        EXPECT_FALSE(trace.OpenFailure().IsEmpty());
        trace.ServerLine("srv", "127.0.0.1", 1);
        trace.ResultLine(-113, "2", "Korvex ORVIK", nullptr);
        trace.Verdict(false);
        EXPECT_EQ(prefix.ReadFile("g/Quillmark/orviktrace.txt"), "");
    }
}

// While one call holds the file, a second one cannot open it and leaves the first call's
// lines alone.
TEST(OrvikTraceTest, TheFileIsHeldExclusivelyForTheWholeCall) {
    TempPrefix prefix;
    prefix.LinkDrive('g', prefix.MakeDir("g"));
    prefix.MakeDir("g/Quillmark");
    OrvikTrace first;
    ASSERT_TRUE(first.IsOpen());
    first.ServerLine("first", "", 1);
    {
        OrvikTrace second;
        EXPECT_FALSE(second.IsOpen());
        second.ServerLine("second", "", 2);
    }
    EXPECT_EQ(prefix.ReadFile("g/Quillmark/orviktrace.txt"),
              "GTYPEORVIK.DLL ServerName = first, ip addr = , OID = 1\r\n");
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A symbolic link at the trace file's own name, pointing at a file outside the prefix (or
// at a name where nothing is yet): the trace is not written through it, the file it points
// to stays as it was and nothing is created there.
TEST(OrvikTraceTest, ASymbolicLinkAtTheFilesNameIsRefused) {
    const std::filesystem::path outside =
        std::filesystem::temp_directory_path() / ("orvik-outside-" + std::to_string(::getpid()));
    std::filesystem::create_directories(outside);
    const std::string precious = (outside / "precious.txt").string();
    const std::string nothingYet = (outside / "nothing-yet.txt").string();
    { std::ofstream(precious, std::ios::binary) << "another program's data\n"; }
    for (const std::string& target : {precious, nothingYet}) {
        SCOPED_TRACE(target);
        TempPrefix prefix;
        prefix.LinkDrive('g', prefix.MakeDir("g"));
        prefix.MakeDir("g/Quillmark");
        std::filesystem::create_symlink(target, prefix.Path("g/Quillmark/orviktrace.txt"));
        {
            OrvikTrace trace;
            EXPECT_FALSE(trace.IsOpen());
            EXPECT_FALSE(trace.OpenFailure().IsEmpty());
            trace.ServerLine("srv", "127.0.0.1", 1);
            trace.Verdict(false);
        }
        EXPECT_TRUE(std::filesystem::is_symlink(prefix.Path("g/Quillmark/orviktrace.txt")));
    }
    EXPECT_EQ(ReadHostFile(precious), "another program's data\n");
    EXPECT_FALSE(std::filesystem::exists(nothingYet));
    std::filesystem::remove_all(outside);
}

}  // namespace
