// What the discovery suites share: a console with both example groups whose plug-ins are
// the built ones, servers added through zentctl, and the group-object rows read straight
// from the database file.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/agent_environment.h"
#include "tests/tools/zentctl/zentctl_fixture.h"

namespace zentctl_test {

constexpr int kSomeError = 11;

class DiscoverFixture : public ZentctlFixture {
  protected:
    void SetUp() override {
        ZENT_REQUIRE_AGENTS();
        ASSERT_NO_FATAL_FAILURE(Prepare());
        // The requests name the plug-ins on g:; the staged placeholders give way to the
        // built plug-ins, so that discovery loads what the console would.
        for (const auto& [windows, built] :
             {std::pair<std::string, std::string>{"g:\\tldev\\bin\\w32id\\gtypetessa.dll",
                                                  ZENT_TESSA_PLUGIN},
              {"g:\\tldev\\bin\\w32id\\gtypeorvik.dll", ZENT_ORVIK_PLUGIN}}) {
            const std::string staged = zent_test::OnDriveG(gRoot_, windows);
            fs::remove(staged);
            fs::create_symlink(built, staged);
        }
        for (const char* request : {"examples/miravel.ini", "examples/orvik.ini"}) {
            const ChildResult r = Run({"install", SharedFile(request)});
            ASSERT_EQ(r.exitCode, kOk) << r.err;
        }
    }

    void AddServer(const std::string& name, const std::string& kind, const std::string& address,
                   const std::string& community) {
        const ChildResult r =
            Run({"servers", "add", name, "--type", kind, "--address", address, "-c", community});
        ASSERT_EQ(r.exitCode, kOk) << r.err;
    }

    std::string DbFile() const { return prefix_.Path("drive_c/ZENT/DATABASE/zentdb.sqlite3"); }

    // Runs SQL on the database file; the rows as "a|b" texts.
    std::vector<std::string> Query(const std::string& sql) const {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        EXPECT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                row += (c == 0 ? "" : "|") +
                       std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    // Every group-object row as "GROUP TAG|server name" (the object id when the inventory
    // has no such server), sorted.
    std::vector<std::string> Members() const {
        return Query(
            "SELECT coalesce(g.applGroupTag, o.applGroupId), coalesce(s.name, o.oId) "
            "FROM application_object o LEFT JOIN application_group g USING (applGroupId) "
            "LEFT JOIN zent_server s USING (oId) ORDER BY 1, 2");
    }

    // The report line of `server` in a group's report, from its change word on.
    static std::string ReportLine(const std::string& out, const std::string& groupTag,
                                  const std::string& server) {
        bool inGroup = false;
        for (const std::string& line : Lines(out)) {
            if (line.rfind("Group '", 0) == 0) {
                inGroup = line.rfind("Group '" + groupTag + "'", 0) == 0;
            } else if (inGroup && Contains(line, " " + server + " (oid ")) {
                return line.substr(2);
            }
        }
        return "";
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return lines;
    }
};

}  // namespace zentctl_test
