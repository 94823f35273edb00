// Reading subtype files and loading the subtype table.
#include <gtest/gtest.h>

#include "tests/dbstore/db_fixture.h"

namespace dbstore_test {
namespace {

// These tests cover the two steps that fill the subtype table: ReadSubtypeFile parses a
// tab-separated text file into rows, and LoadSubtypes stores such rows, either replacing the table
// or merging into it. WriteSubtypes supplies the input file under one fixed name, and Stored reads
// the table back with the columns joined by a bar. Both steps report bad input by throwing
// DbError, and a refused load must leave the table as it was.
class SubtypeLoaderTest : public DbTest {
  protected:
    std::string WriteSubtypes(const std::string& content) {
        const std::string path = prefix_.Path("subtypes.txt");
        prefix_.WriteFile(path, content);
        return path;
    }
    std::vector<std::string> Stored() {
        return Query(
            "SELECT type, subType, typeName, subTypeName FROM nobj_subtype ORDER BY type, "
            "subType");
    }
};

TEST_F(SubtypeLoaderTest, ReadsAGoodFile) {
    const std::string path = WriteSubtypes(
        "# type\tsubtype\ttype name\tsubtype name\n"
        "\n"
        "1\t0\tSERVER\tANY\n"
        "1\t3\tSERVER\tTESSA\r\n"
        "   \n"
        "-32768\t32767\tEDGE\tLIMITS\n"
        "2\t1\tNODE\tKORVEX WITH BLANK\n"
        "3\t0\tABCDEFGHIJKLMNOPQRSTUVWX\t\n");
    const auto rows = dbstore::ReadSubtypeFile(path);
    // Eight lines give five rows, because the comment, the empty line and the line of blanks are
    // skipped. Rows keep the file's order, so index 2 is the EDGE line with both ends of the
    // signed 16-bit range.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].typeName, "SERVER");
    EXPECT_EQ(rows[1].subTypeName, "TESSA");  // the CR is not part of the name
    EXPECT_EQ(rows[2].type, -32768);
    EXPECT_EQ(rows[2].subType, 32767);
    EXPECT_EQ(rows[4].typeName.size(), 24u);
    // The fourth field may be empty, but its tab must be there, since a line with three fields is
    // refused.
    EXPECT_EQ(rows[4].subTypeName, "");

    EXPECT_EQ(dbstore::LoadSubtypes(rows, true), 5u);
    // Stored sorts by number, so the row with type -32768 comes first although it was third in the
    // file.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"-32768|32767|EDGE|LIMITS", "1|0|SERVER|ANY",
                                                  "1|3|SERVER|TESSA", "2|1|NODE|KORVEX WITH BLANK",
                                                  "3|0|ABCDEFGHIJKLMNOPQRSTUVWX|"}));
}

TEST_F(SubtypeLoaderTest, RefusesBadLinesNamingThem) {
    struct Case {
        const char* name;
        std::string content;
        std::string expectedInMessage;
    };
    const Case cases[] = {
        {"three fields", "1\t0\tSERVER\tANY\n2\t1\tNODE\n", "subtypes.txt:2:"},
        {"five fields", "1\t0\tA\tB\tC\n", "found 5"},
        {"blanks instead of tabs", "1 0 SERVER ANY\n", "found 1"},
        {"type not a number", "one\t0\tSERVER\tANY\n", "type \"one\""},
        {"type with trailing junk", "1x\t0\tSERVER\tANY\n", "type \"1x\""},
        {"subtype too big", "1\t32768\tSERVER\tANY\n", "subtype \"32768\""},
        {"type too small", "-32769\t0\tSERVER\tANY\n", "type \"-32769\""},
        {"empty type", "\t0\tSERVER\tANY\n", "type \"\""},
        {"type name of 25", "1\t0\tABCDEFGHIJKLMNOPQRSTUVWXY\tANY\n", "longer than 24"},
        {"subtype name of 25", "# c\n1\t0\tSERVER\tABCDEFGHIJKLMNOPQRSTUVWXY\n", ":2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteSubtypes(c.content);
        try {
            dbstore::ReadSubtypeFile(path);
            // ADD_FAILURE records the error and goes on, so one accepted bad line does not hide
            // the remaining cases.
            ADD_FAILURE() << "no exception";
        } catch (const dbstore::DbError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expectedInMessage), std::string::npos)
                << error.what();
        }
    }
    EXPECT_THROW(dbstore::ReadSubtypeFile(prefix_.Path("missing.txt")), dbstore::DbError);
}

TEST_F(SubtypeLoaderTest, LoadIsAllOrNothingAndReplaceOrMerge) {
    dbstore::LoadSubtypes({{1, 0, "SERVER", "ANY"}, {2, 0, "NODE", "ANY"}}, true);

    // A bad row refuses the whole load; what was stored stays.
    EXPECT_THROW(
        dbstore::LoadSubtypes({{3, 0, "OK", "OK"}, {4, 0, std::string(25, 'N'), "X"}}, false),
        dbstore::DbError);
    // The same key twice within one load is an error even when merging; merging applies to a key
    // that is already stored.
    EXPECT_THROW(dbstore::LoadSubtypes({{3, 0, "A", "B"}, {3, 0, "C", "D"}}, false),
                 dbstore::DbError);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"1|0|SERVER|ANY", "2|0|NODE|ANY"}));

    // Without replace, rows merge: a stored (type, subtype) takes the new names.
    dbstore::LoadSubtypes({{2, 0, "NODE", "ALL"}, {3, 1, "PRINTER", "LASER"}}, false);
    EXPECT_EQ(Stored(),
              (std::vector<std::string>{"1|0|SERVER|ANY", "2|0|NODE|ALL", "3|1|PRINTER|LASER"}));

    // With replace, only the new rows remain.
    dbstore::LoadSubtypes({{9, 9, "ONLY", "ONE"}}, true);
    EXPECT_EQ(Stored(), std::vector<std::string>{"9|9|ONLY|ONE"});
}

}  // namespace
}  // namespace dbstore_test
