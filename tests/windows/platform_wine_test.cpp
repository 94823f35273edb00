// The platform layer's Windows side under wine: what it adds to the system (files in
// binary mode, host paths, the debugger-output capture, windows with a procedure, export
// kinds) and the system behaviour the kit relies on (profile files, messages and timers,
// WinSock datagrams).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/afx/afx.h"
#include "platform/win32/debug.h"
#include "platform/win32/host_files.h"
#include "platform/win32/message.h"
#include "platform/win32/module.h"
#include "platform/win32/path.h"
#include "platform/win32/profile.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"
#include "platform/winsock/winsock.h"
#include "tests/windows/wine_support.h"

namespace wine_test {
namespace {

// A directory of its own under the system's temporary directory, made afresh.
std::string ScratchDir(const std::string& name) {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    // GetTempPathA ends its result with a backslash, so the name can be appended directly.
    const std::string dir = std::string(temp) + "zent-" + name;
    std::string why;
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(ZentCreateHostDirectories(dir, &why)) << why;
    return dir;
}

TEST(WindowsFiles, TextModeWritesCrLfOnceAndReadsItBack) {
    const std::string path = ScratchDir("files") + "\\text.txt";
    {
        // The inner block ends the writer before the file is looked at, so the check sees
        // everything that was written.
        CStdioFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        out.WriteString("first\nsecond\n");
        out.Close();
    }
    // Read as raw bytes, so a line end translated twice would show as "\r\r\n".
    EXPECT_EQ(ReadBinary(path), "first\r\nsecond\r\n");
    CStdioFile in(path.c_str(), CFile::modeRead | CFile::typeText);
    CString line;
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_STREQ(line, "first");
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_STREQ(line, "second");
    // The newline after "second" ends that line and does not begin an empty third one.
    EXPECT_FALSE(in.ReadString(line));
}

TEST(WindowsFiles, BinaryModeKeepsBytesAndCompatModeKeepsOthersOut) {
    const std::string path = ScratchDir("files") + "\\binary.dat";
    // No share flag is given, and that is what makes the second open below fail while this one
    // lasts.
    CFile out(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
    out.Write("a\nb\r\n", 5);
    // The data mixes a lone LF with a CR LF; translation in either direction would change the
    // length of 5 or the bytes read back.
    EXPECT_EQ(out.GetLength(), 5u);
    out.SeekToBegin();
    char back[8] = {};
    EXPECT_EQ(out.Read(back, sizeof back), 5u);
    EXPECT_EQ(std::string(back, 5), "a\nb\r\n");

    CFile second;
    CFileException error;
    EXPECT_FALSE(second.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    out.Close();
    // The same open succeeds once the first file is closed, so the refusal above came from the
    // sharing and not from the path or the mode.
    EXPECT_TRUE(second.Open(path.c_str(), CFile::modeRead, &error));
}

TEST(WindowsFiles, AMissingFileIsFileNotFound) {
    CFile file;
    CFileException error;
    // ScratchDir() makes the directory, so only the last part of the path is missing and the cause
    // is not that of a bad path.
    const std::string path = ScratchDir("files") + "\\absent.txt";
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
}

TEST(WindowsPaths, HostPathsAreFullWindowsPaths) {
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof current, current);
    std::string base = current;
    // The current directory ends in a backslash only when it is the root of a drive.
    if (base.back() != '\\') {
        base += '\\';
    }
    EXPECT_EQ(ZentHostPath("sub\\file.txt"), base + "sub\\file.txt");
    EXPECT_EQ(ZentHostPath("C:\\a\\..\\b.ini"), "C:\\b.ini");
    // An empty path stays empty and does not turn into the current directory.
    EXPECT_EQ(ZentHostPath(""), "");
    // The prefix path is the root of a drive, such as "C:\"; the letter itself is left open.
    EXPECT_EQ(ZentPrefixPath().substr(1), ":\\");
    EXPECT_EQ(ZentPrefixDriveMap(ZentPrefixPath()), ZentHostKind::kDirectory);
}

TEST(WindowsPaths, ParentsAndDirectories) {
    struct Case {
        const char* path;
        const char* parent;
    };
    // The parent of "C:\b.txt" keeps its backslash, because "C:" alone means the current directory
    // of that drive. Forward slashes are kept as they were, and a bare name has the empty parent.
    for (const Case& c : {Case{"C:\\a\\b.txt", "C:\\a"}, Case{"C:\\b.txt", "C:\\"},
                          Case{"C:/a/b", "C:/a"}, Case{"b.txt", ""}, Case{"\\a", "\\"}}) {
        EXPECT_EQ(ZentHostParent(c.path), c.parent) << c.path;
    }
    const std::string dir = ScratchDir("dirs") + "\\one\\two\\three";
    std::string why;
    ASSERT_TRUE(ZentCreateHostDirectories(dir, &why)) << why;
    EXPECT_EQ(ZentLookAtHostPath(dir).kind, ZentHostKind::kDirectory);
    EXPECT_TRUE(ZentCreateHostDirectories(dir, &why)) << "an existing directory is fine";
    EXPECT_EQ(ZentLookAtHostPath(dir + "\\none").kind, ZentHostKind::kMissing);
}

// Captures nest, and each End closes the innermost one. Text written during the inner capture also
// belongs to the outer, while "outer ", written before the inner one began, does not appear in the
// inner result.
TEST(WindowsDebugOutput, ACaptureSeesWhatTheProcessWrites) {
    ZentDebugCaptureBegin();
    OutputDebugStringA("outer ");
    ZentDebugCaptureBegin();
    AfxTrace("inner %d\n", 42);
    EXPECT_EQ(ZentDebugCaptureEnd(), "inner 42\n");
    EXPECT_EQ(ZentDebugCaptureEnd(), "outer inner 42\n");
    EXPECT_EQ(ZentDebugCaptureEnd(), "") << "no capture is active";
}

TEST(WindowsProfiles, KeysListsAndCutsAsTheKitExpects) {
    const std::string ini = ScratchDir("profiles") + "\\test.ini";
    // ScratchDir() accepts a directory that already exists, so a file from an earlier run could
    // still be there and add to the key list. The result is ignored because there may be nothing
    // to delete.
    DeleteFileA(ini.c_str());
    ASSERT_TRUE(WritePrivateProfileStringA("Section", "Alpha", "one", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Section", "Beta", "two", ini.c_str()));
    char buffer[64] = {};
    // Section and key names match without regard to case. The count returned leaves out the
    // closing NUL: 3 for "one", and 4 for the default "dflt" below.
    EXPECT_EQ(
        GetPrivateProfileStringA("section", "ALPHA", "dflt", buffer, sizeof buffer, ini.c_str()),
        3u);
    EXPECT_STREQ(buffer, "one");
    EXPECT_EQ(
        GetPrivateProfileStringA("Section", "Gamma", "dflt", buffer, sizeof buffer, ini.c_str()),
        4u);
    EXPECT_STREQ(buffer, "dflt");
    // The key list: each name NUL-terminated, an empty name at the end.
    const DWORD listed =
        GetPrivateProfileStringA("Section", nullptr, "", buffer, sizeof buffer, ini.c_str());
    // 5 + 1 + 4 + 1 = 11 characters; the NUL of the final empty name is not counted. The explicit
    // length is needed because a string built from the literal alone would stop after "Alpha".
    EXPECT_EQ(std::string(buffer, listed), std::string("Alpha\0Beta\0", 11));
    // A list cut short reports size - 2.
    char small[8] = {};
    // Here 8 - 2 = 6, which leaves room for the two NULs that close a list.
    EXPECT_EQ(GetPrivateProfileStringA("Section", nullptr, "", small, sizeof small, ini.c_str()),
              sizeof small - 2);
    // A null value deletes the key, so the integer read next falls back to its default of 7.
    ASSERT_TRUE(WritePrivateProfileStringA("Section", "Alpha", nullptr, ini.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("Section", "Alpha", 7, ini.c_str()), 7u);
}

// Kept outside the test because the window and timer procedures are plain functions that receive
// no pointer to test state.
int g_seen = 0;
UINT g_lastMessage = 0;

LRESULT CALLBACK Remember(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 1) {
        // Adds wParam instead of counting, so the expected 5 shows both that the message came once
        // and that its parameter arrived intact.
        g_seen += static_cast<int>(wParam);
        g_lastMessage = message;
        return 0;
    }
    // Other messages need the default handling; answering WM_NCCREATE with 0, for one, makes the
    // creation of a window fail.
    return DefWindowProcA(window, message, wParam, lParam);
}

int g_ticks = 0;
// Called from DispatchMessageA on the thread that set the timer, so g_ticks needs no lock.
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
}

TEST(WindowsMessages, PostedMessagesAndTimersReachTheirProcedures) {
    HWND window = ZentCreateWindow(&Remember);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(ZentCreateWindow(nullptr), nullptr);
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 5, 0));
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(g_seen, 5);

    // Without a window the id passed in is ignored and the system picks one; that returned id is
    // what KillTimer needs.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &CountTick);
    ASSERT_NE(timer, 0u);
    const DWORD start = GetTickCount();
    // Ticks arrive only while this loop dispatches messages. The unsigned difference stays right
    // when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    while (g_ticks < 2 && GetTickCount() - start < 5000) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        } else {
            Sleep(5);
        }
    }
    EXPECT_GE(g_ticks, 2);
    EXPECT_TRUE(KillTimer(nullptr, timer));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
}

TEST(WindowsSockets, ADatagramReachesItsSenderOnLoopback) {
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    // The port stays 0, so bind lets the system choose a free one. getsockname then writes it into
    // here, which serves as the destination: the socket sends to itself.
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&here), sizeof here), 0);
    int length = sizeof here;
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&here), &length), 0);
    ASSERT_EQ(sendto(s, "ping", 4, 0, reinterpret_cast<sockaddr*>(&here), sizeof here), 4);
    // recv adds no NUL; the zeroed buffer is what ends "ping" for the string comparison.
    char buffer[16] = {};
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 4);
    EXPECT_STREQ(buffer, "ping");
    // A datagram longer than the buffer: the buffer is filled and WSAEMSGSIZE reported.
    ASSERT_EQ(sendto(s, "longer", 6, 0, reinterpret_cast<sockaddr*>(&here), sizeof here), 6);
    EXPECT_EQ(recv(s, buffer, 3, 0), SOCKET_ERROR);
    // Read straight after the failing recv, before another socket call can replace the error.
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(WindowsModules, ExportKindsAndLoadErrors) {
    HMODULE tessa = ZentLoadHostLibrary(KitFile("gtypetessa.dll").c_str());
    ASSERT_NE(tessa, nullptr) << ZentLastLoadError();
    // A successful load leaves the error text empty, so text found there after the failed load
    // below belongs to that failure.
    EXPECT_STREQ(ZentLastLoadError(), "");
    EXPECT_EQ(ZentGetExportKind(tessa, "ZENTIsMyType"), ZentExportKind::kFunction);
    // AfxTrace is a function of the kit's own code, but the plug-in does not export it, so it
    // counts as missing.
    EXPECT_EQ(ZentGetExportKind(tessa, "AfxTrace"), ZentExportKind::kMissing);
    FreeLibrary(tessa);
    EXPECT_EQ(ZentLoadHostLibrary(KitFile("absent.dll").c_str()), nullptr);
    EXPECT_STRNE(ZentLastLoadError(), "");
}

}  // namespace
}  // namespace wine_test
