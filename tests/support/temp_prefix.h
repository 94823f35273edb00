// TempPrefix: a private Windows machine for one test.
//
// Creates a fresh temporary directory, points ZENT_PREFIX at it for the lifetime of the
// object, and on destruction restores the previous ZENT_PREFIX and deletes the directory
// with everything in it. Drive C: is <root>/drive_c, with C:\WINDOWS (WIN.INI lives there).
//
//   TempPrefix prefix;
//   prefix.LinkDrive('g', prefix.MakeDir("gdrive"));    // g:\ is now <root>/gdrive
//   prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[Setup]\nDatabase Path=.\\DATABASE\n");
//   ... code under test ...
//   EXPECT_EQ(prefix.ReadFile("drive_c/zent/zentgr.ini"), "...");
//
// Relative paths given to the helpers are relative to the prefix root. Not thread-safe
// (the environment is process-wide); one TempPrefix at a time per process.
#pragma once

#include <string>

namespace zent_test {

class TempPrefix {
  public:
    TempPrefix();
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    // The prefix directory (absolute host path).
    const std::string& Root() const { return root_; }
    // The host path of `relative` under the root ("" gives the root itself).
    std::string Path(const std::string& relative) const;
    // The host path of drive C:'s root, and of C:\WINDOWS\WIN.INI.
    std::string DriveC() const { return Path("drive_c"); }
    std::string WinIni() const { return Path("drive_c/windows/win.ini"); }

    // Creates the directory `relative` (with its parents) and returns its host path.
    std::string MakeDir(const std::string& relative) const;
    // Makes drive `letter` (a-z) refer to host directory `hostDir` (replacing any link).
    void LinkDrive(char letter, const std::string& hostDir) const;

    // Writes WIN.INI's "Tarnlink user info" / "INI file" entry naming the console INI file
    // (a Windows path), and writes that file with `content` (created with its directory).
    void SetConsoleIni(const std::string& windowsPath, const std::string& content) const;

    // Whole-file helpers on host paths; a relative path is taken under the root.
    // ReadFile returns "" for a missing file.
    std::string ReadFile(const std::string& path) const;
    void WriteFile(const std::string& path, const std::string& content) const;
    bool Exists(const std::string& path) const;

  private:
    std::string Resolve(const std::string& path) const;

    std::string root_;
    std::string savedPrefix_;
    bool hadPrefix_ = false;
};

// Captures the debugger output channel from construction until Text() or destruction.
//   DebugCapture capture;  ...  EXPECT_EQ(capture.Text(), "success\n");
class DebugCapture {
  public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // Everything written so far; ends the capture (later output goes out normally).
    std::string Text();

  private:
    bool active_ = true;
    std::string text_;
};

}  // namespace zent_test
