/*
 * Gives a test its own directory tree by creating a temporary root and naming it in ZENT_PREFIX;
 * the destructor puts the variable back and then deletes the tree. The file helpers take relative
 * paths under that root and absolute ones as they stand. A separate class holds a capture of debug
 * output open until its text is first asked for.
 */
#include "temp_prefix.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/win32/debug.h"
#include "platform/win32/path.h"
#include "platform/win32/profile.h"

namespace fs = std::filesystem;

namespace zent_test {

TempPrefix::TempPrefix() {
    // The value is copied because the setenv below may invalidate getenv's pointer. The flag tells
    // an unset variable from an empty one, so the destructor can restore either state.
    if (const char* old = std::getenv("ZENT_PREFIX")) {
        hadPrefix_ = true;
        savedPrefix_ = old;
    }
    std::string pattern = (fs::temp_directory_path() / "zent-prefix-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so `pattern` then holds the real directory
    // name.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary prefix");
    }
    root_ = pattern;
    ::setenv("ZENT_PREFIX", root_.c_str(), 1);
    ZentPrefixDir();  // lays out drive_c, C:\WINDOWS and dosdevices/c:
}

TempPrefix::~TempPrefix() {
    if (hadPrefix_) {
        ::setenv("ZENT_PREFIX", savedPrefix_.c_str(), 1);
    } else {
        ::unsetenv("ZENT_PREFIX");
    }
    // The error_code overloads report failures without throwing; an exception leaving a destructor
    // would end the program.
    std::error_code ec;
    // Tests make files read-only; give write permission back so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Changing permissions follows links, so without this test a drive link would alter the
        // directory it points to, which may lie outside the prefix.
        if (!it->is_symlink()) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    // The iterator yields only what lies below the root, so the root needs its own call.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    // remove_all deletes a link itself and not its target, so a linked host directory outside the
    // prefix survives.
    fs::remove_all(root_, ec);
}

std::string TempPrefix::Path(const std::string& relative) const {
    return relative.empty() ? root_ : root_ + "/" + relative;
}

std::string TempPrefix::Resolve(const std::string& path) const {
    return !path.empty() && path[0] == '/' ? path : Path(path);
}

std::string TempPrefix::MakeDir(const std::string& relative) const {
    std::string dir = Resolve(relative);
    fs::create_directories(dir);
    return dir;
}

void TempPrefix::LinkDrive(char letter, const std::string& hostDir) const {
    fs::path link = fs::path(root_) / "dosdevices" / (std::string(1, letter) + ":");
    std::error_code ec;
    // A symlink cannot be created over an existing name, so the old one goes first; that there was
    // none is no error.
    fs::remove(link, ec);
    fs::create_directory_symlink(hostDir, link);
}

void TempPrefix::SetConsoleIni(const std::string& windowsPath, const std::string& content) const {
    if (!WriteProfileStringA("Tarnlink user info", "INI file", windowsPath.c_str())) {
        throw std::runtime_error("cannot write WIN.INI in the temporary prefix");
    }
    std::string host = ZentHostPath(windowsPath.c_str());
    if (host.empty()) {
        throw std::runtime_error("console INI path has no host mapping: " + windowsPath);
    }
    fs::create_directories(fs::path(host).parent_path());
    WriteFile(host, content);
}

std::string TempPrefix::ReadFile(const std::string& path) const {
    std::ifstream in(Resolve(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void TempPrefix::WriteFile(const std::string& path, const std::string& content) const {
    std::string host = Resolve(path);
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << content;
    // This also catches a failed open, which leaves the stream in its failed state.
    if (!out) {
        throw std::runtime_error("cannot write " + host);
    }
}

bool TempPrefix::Exists(const std::string& path) const {
    std::error_code ec;
    return fs::exists(Resolve(path), ec);
}

DebugCapture::DebugCapture() {
    ZentDebugCaptureBegin();
}

DebugCapture::~DebugCapture() {
    Text();
}

std::string DebugCapture::Text() {
    // Only the first call ends the capture; later calls, and the destructor's, reuse the saved
    // text.
    if (active_) {
        text_ = ZentDebugCaptureEnd();
        active_ = false;
    }
    return text_;
}

}  // namespace zent_test
