// The record classes against a real database file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/profile.h"
#include "tests/instlnch/install_env.h"
#include "tests/support/status_matchers.h"

namespace {

using zent_test::NmdbIs;

using namespace instlnch_test;

// Drives group, application, group-type, group-object and subtype records through create, read,
// change, delete and iteration, checking both the members and the sticky error code. The fixture
// supplies an environment and a database setup, and its two helpers insert parent rows and hand
// back the ids that the tests then use as keys. Reads return 1 for a row and 0 for none, so a test
// needs GetErr to tell "no more rows" from a failure. Changes are usually confirmed through a
// second record, whose members cannot hold leftovers from the write. The last test stands outside
// the fixture because it must spoil the database path before any setup exists.
class RecordTest : public ::testing::Test {
  protected:
    InstallEnv env_;
    // Must stay declared after env_: members are built in declaration order and destroyed in
    // reverse, so the environment exists before the setup and outlives it.
    CNmDb3Setup setup_{1};

    // The id is not set here: Create fills in GroupId, which is then returned. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value, so after a failed
    // Create the caller still gets an id, but not a usable one.
    LONG CreateGroup(const char* tag) {
        GroupRecord group;
        group.GroupTag = tag;
        group.IntegrationDll = "C:\\APPS\\probe.dll";
        EXPECT_EQ(group.Create(), 1);
        EXPECT_EQ(group.GetErr(), 0);
        return group.GroupId;
    }
    // Sets just the group, tag and flags; the remaining members go into the row with the defaults
    // that FreshRecordsAreEmpty pins down.
    LONG CreateApp(LONG groupId, const char* tag, LONG flags = 0) {
        ApplicationRecord app;
        app.GroupId = groupId;
        app.AppTag = tag;
        app.Flags = flags;
        EXPECT_EQ(app.Create(), 1);
        EXPECT_EQ(app.GetErr(), 0);
        return app.AppId;
    }
};

TEST_F(RecordTest, FreshRecordsAreEmpty) {
    ApplicationRecord app;
    EXPECT_EQ(app.GetErr(), 0);
    EXPECT_EQ(app.AppId, 0);
    EXPECT_EQ(app.GroupId, 0);
    EXPECT_EQ(app.TarnlinkVersion, 0);
    EXPECT_EQ(app.Menu, ApplicationRecord::ACTIONS);
    EXPECT_EQ(app.Flags, 0);
    for (const CString* text :
         {&app.AppTag, &app.Bitmap, &app.MenuItem, &app.MenuHelp, &app.Args, &app.Separator}) {
        EXPECT_TRUE(text->IsEmpty());
    }
    GroupRecord group;
    EXPECT_EQ(group.GroupId, 0);
    EXPECT_TRUE(group.GroupTag.IsEmpty() && group.IntegrationDll.IsEmpty());
    GroupTypeRecord groupType;
    EXPECT_EQ(groupType.GroupId, 0);
    EXPECT_EQ(groupType.Type, TYPE::WILDCARD);
    EXPECT_EQ(groupType.Subtype, SUBTYPE::WILDCARD);
    SubTypeRecord subtype;
    EXPECT_EQ(subtype.Type, 0);
    EXPECT_TRUE(subtype.TypeName.IsEmpty() && subtype.SubtypeName.IsEmpty());
}

TEST_F(RecordTest, GroupCreateGetModifyDelete) {
    GroupRecord group;
    // A key that matches nothing gives 0 and leaves the error at 0, so a missing row is not a
    // failure for Get.
    EXPECT_EQ(group.Get(CString("NOSUCH")), 0);
    EXPECT_EQ(group.GetErr(), 0);

    const LONG first = CreateGroup("FIRST");
    const LONG second = CreateGroup("SECOND");
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);

    ASSERT_EQ(group.Get(CString("SECOND")), 1);
    EXPECT_EQ(group.GroupId, second);
    EXPECT_STREQ(group.IntegrationDll, "C:\\APPS\\probe.dll");

    // The record still holds the id and tag loaded by Get, so Modify rewrites that row and just
    // the DLL path differs.
    group.IntegrationDll = "D:\\OTHER.DLL";
    EXPECT_EQ(group.Modify(), 1);
    GroupRecord reread;
    ASSERT_EQ(reread.Get(GROUPID(second)), 1);
    EXPECT_STREQ(reread.GroupTag, "SECOND");
    EXPECT_STREQ(reread.IntegrationDll, "D:\\OTHER.DLL");

    reread.Delete(CString("SECOND"));
    EXPECT_EQ(reread.GetErr(), 0);
    EXPECT_EQ(reread.Get(GROUPID(second)), 0);
    // The Get just above found nothing. Since errors stick, the zero checked after this Delete
    // also shows that the empty read left no error behind.
    reread.Delete(GROUPID(first));
    EXPECT_EQ(reread.GetErr(), 0);
    EXPECT_TRUE(ReadGroups().empty());
}

TEST_F(RecordTest, StoredTextsAreCutToTheirFieldWidths) {
    struct Case {
        const char* field;
        // A pointer to member lets one loop body set and read back a different text for each row
        // through app.*c.member.
        CString ApplicationRecord::*member;
        std::size_t length;
        std::size_t kept;
    };
    const Case cases[] = {
        {"AppTag", &ApplicationRecord::AppTag, 40, 32},
        {"AppTag", &ApplicationRecord::AppTag, 32, 32},
        {"Bitmap", &ApplicationRecord::Bitmap, 200, 128},
        {"MenuItem", &ApplicationRecord::MenuItem, 50, 50},
        {"MenuItem", &ApplicationRecord::MenuItem, 60, 50},
        {"MenuHelp", &ApplicationRecord::MenuHelp, 129, 128},
        {"Args", &ApplicationRecord::Args, 300, 128},
        {"Separator", &ApplicationRecord::Separator, 9, 4},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " of " + std::to_string(c.length));
        // A group of its own each time: an application tag is unique within its group.
        const LONG groupId = CreateGroup(("CUTS" + std::to_string(++round)).c_str());
        const std::string text(c.length, 'x');
        ApplicationRecord app;
        app.GroupId = groupId;
        // Set before the member under test, so the AppTag rows overwrite it while the others still
        // store a non-empty tag.
        app.AppTag = "CUT";
        app.*c.member = text.c_str();
        ASSERT_EQ(app.Create(), 1);
        ApplicationRecord reread;
        ASSERT_EQ(reread.Get(app.AppId), 1);
        // For Separator, 9 characters go in and 4 come back; for the 32-character AppTag and the
        // 50-character MenuItem, kept equals length and nothing is lost.
        EXPECT_EQ(std::string(reread.*c.member), text.substr(0, c.kept));
    }

    GroupRecord group;
    group.GroupTag = std::string(40, 'g').c_str();
    group.IntegrationDll = std::string(130, 'd').c_str();
    ASSERT_EQ(group.Create(), 1);
    // A key is cut the same way, so the full 40-character tag finds the row.
    GroupRecord reread;
    ASSERT_EQ(reread.Get(CString(std::string(40, 'g').c_str())), 1);
    EXPECT_EQ(std::string(reread.GroupTag), std::string(32, 'g'));
    EXPECT_EQ(std::string(reread.IntegrationDll), std::string(128, 'd'));
}

// Reaches the buffer to show what the copies do at the edges of a field.
class BufferApplicationRecord : public ApplicationRecord {
  public:
    // Hands out the record's own buffer, not a copy, so bytes a test writes there are the ones
    // GetDataFromBuf reads.
    SNmDbApplicationMain* Buffer() { return pData; }
};

TEST_F(RecordTest, CopiesStopAtTheFieldWidth) {
    BufferApplicationRecord app;
    ASSERT_NE(app.Buffer(), nullptr);
    SNmDbApplicationMain* buffer = app.Buffer();

    // Members to buffer: the rest of a field is NUL, the last byte always NUL.
    std::memset(buffer, 'z', sizeof *buffer);
    app.AppTag = "short";
    app.MenuItem = std::string(80, 'm').c_str();
    app.PutDataInBuf();
    EXPECT_STREQ(buffer->applTag, "short");
    // Starts at 5, just past "short". The buffer was filled with 'z', so a NUL found here was
    // written by PutDataInBuf and is not left over from a cleared buffer.
    for (std::size_t i = 5; i < sizeof buffer->applTag; ++i) {
        ASSERT_EQ(buffer->applTag[i], '\0') << i;
    }
    EXPECT_EQ(buffer->menuItemStr[50], '\0');
    EXPECT_EQ(std::string(buffer->menuItemStr), std::string(50, 'm'));

    // Buffer to members: a field without a NUL is read to its width and no further.
    std::memset(buffer->applTag, 't', sizeof buffer->applTag);
    std::memset(buffer->bitMap, 'b', sizeof buffer->bitMap);
    std::memset(buffer->separator, 's', sizeof buffer->separator);
    buffer->menuSelector = -3;
    app.GetDataFromBuf();
    // One more than the 32 characters a stored tag keeps: with no NUL in the field, all 33 bytes
    // are taken as text. The same holds for 129 against 128 and 5 against 4 below.
    EXPECT_EQ(std::string(app.AppTag), std::string(33, 't'));
    EXPECT_EQ(std::string(app.Bitmap), std::string(129, 'b'));
    EXPECT_EQ(std::string(app.Separator), std::string(5, 's'));
    EXPECT_EQ(static_cast<LONG>(app.Menu), -3);
}

TEST_F(RecordTest, ErrorsAreStickyUntilCleared) {
    GroupRecord group;
    group.IteratorReset(7);  // no such sort order
    // Kept so that the later checks can show that neither a failed Delete nor SetErr replaces the
    // first error.
    const LONG first = group.GetErr();
    EXPECT_THAT(first, NmdbIs(NMDB_BAD_SORT));
    EXPECT_EQ(group.IteratorGet(), 0);

    group.Delete(GROUPID(12345));  // nothing to delete: another failure
    EXPECT_EQ(group.GetErr(), first);
    // SetErr returns the code it was given even though the stored error stays the earlier one, so
    // its return value does not tell what GetErr will say.
    EXPECT_EQ(group.SetErr(99), 99);
    EXPECT_EQ(group.GetErr(), first);

    group.ClearErr();
    EXPECT_EQ(group.GetErr(), 0);
    // A read at the end of the rows is not an error.
    CreateGroup("ONE");
    group.IteratorReset(GroupRecord::SORT_BY_TAG);
    EXPECT_EQ(group.IteratorGet(), 1);
    EXPECT_EQ(group.IteratorGet(), 0);
    EXPECT_EQ(group.IteratorGet(), 0);
    EXPECT_EQ(group.GetErr(), 0);
    // The same Delete as before, but now with no earlier error in the way, so its own code shows.
    group.Delete(GROUPID(12345));
    EXPECT_THAT(group.GetErr(), NmdbIs(NMDB_NOT_FOUND));
}

TEST_F(RecordTest, ApplicationIterationsSelectAndOrder) {
    const LONG g1 = CreateGroup("G1");
    const LONG g2 = CreateGroup("G2");
    // Creation order and flags disagree on purpose: by id the rows run a, b, c, by flags b (1), c
    // (3), a (5). The tag SAME appears in both groups, so a search by tag has to cross groups.
    const LONG a = CreateApp(g2, "SAME", 5);
    const LONG b = CreateApp(g1, "SAME", 1);
    const LONG c = CreateApp(g1, "OTHER", 3);

    // Expects the caller to have called IteratorReset. The loop ends on 0 for a failure as well as
    // for the end of the rows, hence the error check after it.
    auto walk = [](ApplicationRecord& app) {
        std::vector<LONG> ids;
        while (app.IteratorGet()) {
            ids.push_back(app.AppId);
        }
        EXPECT_EQ(app.GetErr(), 0);
        return ids;
    };
    ApplicationRecord app;
    app.IteratorReset(ApplicationRecord::SORT_BY_APPID);
    EXPECT_EQ(walk(app), (std::vector<LONG>{a, b, c}));
    app.IteratorReset(ApplicationRecord::SORT_BY_FLAGS);
    EXPECT_EQ(walk(app), (std::vector<LONG>{b, c, a}));
    app.IteratorReset(GROUPID(g1), ApplicationRecord::SORT_BY_APPID);
    EXPECT_EQ(walk(app), (std::vector<LONG>{b, c}));
    app.IteratorReset(CString("SAME"));
    EXPECT_EQ(walk(app), (std::vector<LONG>{a, b}));
    app.IteratorReset(CString("NONE"));
    EXPECT_TRUE(walk(app).empty());

    // Modify rewrites the row named by AppId; Delete by group takes all of its rows.
    ASSERT_EQ(app.Get(APPID(c)), 1);
    app.MenuItem = "Renamed";
    app.Menu = ApplicationRecord::TOOLS;
    EXPECT_EQ(app.Modify(), 1);
    ApplicationRecord reread;
    ASSERT_EQ(reread.Get(APPID(c)), 1);
    EXPECT_STREQ(reread.MenuItem, "Renamed");
    EXPECT_EQ(reread.Menu, ApplicationRecord::TOOLS);
    // Get had loaded the group along with the rest, so Modify wrote it back unchanged.
    EXPECT_EQ(reread.GroupId, g1);

    reread.Delete(GROUPID(g1));
    EXPECT_EQ(reread.GetErr(), 0);
    app.IteratorReset(ApplicationRecord::SORT_BY_APPID);
    EXPECT_EQ(walk(app), (std::vector<LONG>{a}));
    reread.Delete(APPID(a));
    EXPECT_TRUE(ReadApps().empty());
}

TEST_F(RecordTest, GroupTypeRowsKeepTheirSignedIds) {
    const LONG groupId = CreateGroup("TYPES");
    GroupTypeRecord groupType;
    groupType.GroupId = groupId;
    groupType.Type = -2;
    groupType.Subtype = 32767;
    ASSERT_EQ(groupType.Create(), 1);
    // Create changes no member.
    EXPECT_EQ(groupType.GroupId, groupId);
    EXPECT_EQ(groupType.Type, -2);
    EXPECT_EQ(groupType.Subtype, 32767);
    // Reuses the record for a second row; GroupId is still set because Create left the members
    // alone.
    groupType.Type = 3;
    groupType.Subtype = 0;
    ASSERT_EQ(groupType.Create(), 1);

    EXPECT_EQ(ReadGroupTypes(groupId), (std::vector<std::pair<int, int>>{{-2, 32767}, {3, 0}}));
    GroupTypeRecord byKind;
    byKind.IteratorReset(TYPE(-2), SUBTYPE(32767), GroupTypeRecord::SORT_BY_TYPE);
    ASSERT_EQ(byKind.IteratorGet(), 1);
    EXPECT_EQ(byKind.GroupId, groupId);
    // The group's other row, {3, 0}, does not match the requested pair, so the iteration ends
    // after one.
    EXPECT_EQ(byKind.IteratorGet(), 0);

    groupType.Delete(GROUPID(groupId));
    EXPECT_EQ(groupType.GetErr(), 0);
    EXPECT_TRUE(ReadGroupTypes(groupId).empty());
}

TEST_F(RecordTest, GroupObjectDeleteByGroupLeavesOtherGroups) {
    const LONG g1 = CreateGroup("O1");
    const LONG g2 = CreateGroup("O2");
    GroupObjectRecord object;
    // The first element names std::pair and so fixes the type for the plain braced ones after it.
    // Object id 10 is in both groups, which lets the deletes below be told apart.
    for (auto [group, oid] : {std::pair{g1, 10}, {g1, 11}, {g2, 10}, {g2, 12}}) {
        object.GroupId = group;
        object.Oid = oid;
        ASSERT_EQ(object.Create(), 1);
    }
    GroupObjectRecord reader;
    ASSERT_EQ(reader.Get(GROUPID(g2), SNMP_OID(12)), 1);
    EXPECT_EQ(reader.GroupId, g2);
    EXPECT_EQ(reader.Oid, 12);
    // Object 12 exists, but under g2: both parts of the key must match.
    EXPECT_EQ(reader.Get(GROUPID(g1), SNMP_OID(12)), 0);

    reader.Delete(GROUPID(g1));
    EXPECT_EQ(reader.GetErr(), 0);
    std::vector<std::pair<LONG, LONG>> left;
    reader.IteratorReset(GroupObjectRecord::SORT_BY_OID);
    while (reader.IteratorGet()) {
        left.emplace_back(reader.GroupId, reader.Oid);
    }
    EXPECT_EQ(left, (std::vector<std::pair<LONG, LONG>>{{g2, 10}, {g2, 12}}));

    // Deleting by object id takes (g2, 10) and leaves (g2, 12) as the group's one row.
    reader.Delete(SNMP_OID(10));
    reader.IteratorReset(GROUPID(g2), GroupObjectRecord::SORT_BY_GROUPID);
    ASSERT_EQ(reader.IteratorGet(), 1);
    EXPECT_EQ(reader.Oid, 12);
    EXPECT_EQ(reader.IteratorGet(), 0);
}

TEST_F(RecordTest, SubtypeTableReadsInBothOrders) {
    SubTypeRecord subtype;
    subtype.IteratorReset(SubTypeRecord::SORT_BY_TYPE);
    std::vector<std::pair<int, int>> byType;
    while (subtype.IteratorGet()) {
        byType.emplace_back(subtype.Type, subtype.Subtype);
        if (subtype.Type == 3) {
            EXPECT_STREQ(subtype.TypeName, "printer");
            EXPECT_STREQ(subtype.SubtypeName, "laser");
        }
    }
    EXPECT_EQ(subtype.GetErr(), 0);
    ASSERT_EQ(byType.size(), kSubtypes.size());
    // Pairs compare by type and then subtype, so rows sharing a type must also come in subtype
    // order. The second walk checks subtypes alone and leaves the order of ties open.
    EXPECT_TRUE(std::is_sorted(byType.begin(), byType.end()));

    subtype.IteratorReset(SubTypeRecord::SORT_BY_SUBTYPE);
    std::vector<int> subtypes;
    while (subtype.IteratorGet()) {
        subtypes.push_back(subtype.Subtype);
    }
    EXPECT_EQ(subtypes.size(), kSubtypes.size());
    EXPECT_TRUE(std::is_sorted(subtypes.begin(), subtypes.end()));
}

// A plain TEST, since RecordTest would build its setup before the body could block the path.
TEST(RecordAttachTest, RecordWithoutDatabaseDoesNothing) {
    InstallEnv env;
    // The database directory's name is taken by a file: the table cannot be set up.
    WritePrivateProfileStringA("Setup", "Database Path", ".\\BLOCKED", kIniFile);
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // setup below is built.
    std::ofstream(env.HostPath("C:\\ZENT\\BLOCKED")) << "not a directory";
    dbstore::ResetDefaultConnection();
    CNmDb3Setup setup(1);
    GroupRecord group;
    // The error is already there after construction, before any call on the record.
    EXPECT_NE(group.GetErr(), 0);
    EXPECT_EQ(group.Get(CString("ANY")), 0);
    EXPECT_EQ(group.IteratorGet(), 0);
    group.GroupTag = "ANY";
    EXPECT_EQ(group.Create(), 0);
    EXPECT_EQ(group.Modify(), 0);
    group.Delete(GROUPID(1));
    group.IteratorReset(GroupRecord::SORT_BY_GROUPID);
    EXPECT_EQ(group.IteratorGet(), 0);
    EXPECT_EQ(group.GroupId, 0);
    // After the whole run of calls that did nothing, the error from opening is still the one
    // reported.
    EXPECT_THAT(group.GetErr(), NmdbIs(NMDB_OPEN_FAILED));
}

}  // namespace
