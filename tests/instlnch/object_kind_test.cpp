// How the request's object-kind list becomes group-type rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/instlnch/install_env.h"

namespace {

using namespace instlnch_test;
using Rows = std::vector<std::pair<int, int>>;

// Installs with the given list and returns the group's (type, subtype) rows.
Rows InstallWithList(const InstallEnv& env, const std::string& list) {
    ZENT_AppConfig config = env.Request();
    zent_text::PutFixed(config.szObjectToLaunchFor, list);
    const Outcome outcome = RunInstall(config);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.trace, "");
    return ReadGroupTypes(FindGroup("TESSAGRP").value().id);
}

TEST(ObjectKindTest, TokensMatchUpperCasedTableNames) {
    InstallEnv env;
    struct Case {
        const char* list;
        Rows rows;
    };
    const Case cases[] = {
        {"", {{0, 0}}},
        {",,,", {{0, 0}}},
        {"SERVER", {{1, 0}}},
        {"NODE.KORVEX", {{2, 1}}},
        {"SERVER,NODE.KORVEX", {{1, 0}, {2, 1}}},
        {"NODE.KORVEX,SERVER", {{1, 0}, {2, 1}}},
        {",SERVER,,NODE,", {{1, 0}, {2, 0}}},
        // Names stored in lower case match their upper-case token.
        {"PRINTER", {{3, 0}}},
        {"PRINTER.LASER", {{3, 5}}},
        // Tokens are neither case-folded nor trimmed.
        {"server", {}},
        {"Server", {}},
        {"SERVER, NODE", {{1, 0}}},
        {"SERVER ", {}},
        {"UNKNOWN,NODE.NOSUCH", {}},
        {"SERVER,SERVER", {{1, 0}}},
        {"NODE.KORVEX,NODE.KORVEX", {{2, 1}}},
        // SERVER takes its first row (GENERIC); KORVEX, further on, is still free.
        {"SERVER,SERVER.KORVEX", {{1, 0}, {1, 2}}},
        {"SERVER,SERVER.GENERIC", {{1, 0}}},
        // HUB's first row is KORVEX: the whole-type token consumes it.
        {"HUB,HUB.KORVEX", {{4, 0}}},
        {"HUB.KORVEX,HUB.OTHER", {{4, 1}, {4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("list \"") + c.list + "\"");
        EXPECT_EQ(InstallWithList(env, c.list), c.rows);
    }
}

TEST(ObjectKindTest, ListIsCutAt255Characters) {
    InstallEnv env;
    // 251 commas and NODE end at character 255 and match.
    EXPECT_EQ(InstallWithList(env, std::string(251, ',') + "NODE"), (Rows{{2, 0}}));
    // One more comma leaves NOD, which matches nothing, and is not the empty list either.
    EXPECT_EQ(InstallWithList(env, std::string(252, ',') + "NODE"), Rows{});
}

TEST(ObjectKindTest, UnterminatedListIsReadWithinItsField) {
    InstallEnv env;
    ZENT_AppConfig config = env.Request();
    // All 256 bytes are used and none is NUL; the plug-in name follows directly. Read past
    // the field, the last token would run into it and match nothing.
    std::memset(config.szObjectToLaunchFor, ',', sizeof config.szObjectToLaunchFor);
    std::memcpy(config.szObjectToLaunchFor + 251, "NODEX", 5);
    const Outcome outcome = RunInstall(config);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(ReadGroupTypes(FindGroup("TESSAGRP").value().id), (Rows{{2, 0}}));
}

}  // namespace
