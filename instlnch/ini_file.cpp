// IniFile over the platform's private-profile functions.
#include <new>

#include "instlnch.h"
#include "platform/win32/profile.h"

namespace {

// Get reads through a buffer of this many characters, NUL included.
constexpr DWORD kValueBufferSize = 128;
// The key list is read into a buffer grown by this step, at most kMaxWalkAttempts times.
constexpr DWORD kWalkSizeStep = 2048;
// The buffer grows by one step per attempt: 2048, 4096 and so on up to 12288 characters, after
// which the walk gives up.
constexpr int kMaxWalkAttempts = 6;

}  // namespace

IniFile::IniFile() : itBuf(nullptr), itPtr(nullptr) {}

IniFile::IniFile(const CString& file) : itBuf(nullptr), itPtr(nullptr), fileName(file) {}

IniFile::IniFile(const char* file) : itBuf(nullptr), itPtr(nullptr), fileName(file) {}

IniFile::~IniFile() {
    FreeWalk();
}

// Ends a walk. The pointers are cleared with the buffer because IteratorGet reads a null itBuf as
// "no keys left".
void IniFile::FreeWalk() {
    delete[] itBuf;
    itBuf = nullptr;
    itPtr = nullptr;
}

void IniFile::SetFileName(const CString& file) {
    // The open key list came from the old file, so its walk ends here.
    FreeWalk();
    fileName = file;
}

// A missing entry and an empty one look the same: empty value, result 0. Longer values are cut to
// 127 characters.
int IniFile::Get(const CString& section, const CString& entry, CString& value) const {
    char buffer[kValueBufferSize] = {};
    DWORD count = GetPrivateProfileStringA(section, entry, "", buffer, kValueBufferSize, fileName);
    buffer[kValueBufferSize - 1] = '\0';
    value = buffer;
    return static_cast<int>(count);
}

BOOL IniFile::Write(const CString& section, const CString& entry, const CString& value) const {
    return WritePrivateProfileStringA(section, entry, value, fileName);
}

BOOL IniFile::DeleteEntry(const CString& section, const CString& entry) const {
    // A null value removes the entry; an empty string would keep it without text.
    return WritePrivateProfileStringA(section, entry, nullptr, fileName);
}

BOOL IniFile::DeleteSection(const CString& section) const {
    return WritePrivateProfileStringA(section, nullptr, nullptr, fileName);
}

BOOL IniFile::Flush() const {
    return TRUE;
}

int IniFile::IteratorReset(const CString& section) {
    sectionName = section;
    DWORD size = 0;
    int attempts = 0;
    DWORD count = 0;
    for (;;) {
        FreeWalk();
        if (attempts == kMaxWalkAttempts) {
            return 0;
        }
        ++attempts;
        size += kWalkSizeStep;
        itBuf = new (std::nothrow) char[size];
        if (itBuf == nullptr) {
            return 0;
        }
        // A null entry name asks for the section's key names, each ended by a NUL, with one more
        // NUL after the last.
        count = GetPrivateProfileStringA(sectionName, nullptr, "", itBuf, size, fileName);
        if (count == 0) {
            FreeWalk();
        }
        // A list that did not fit comes back cut, with size - 2 as its count.
        if (count != size - 2) {
            break;
        }
    }
    itPtr = itBuf;
    return static_cast<int>(count);
}

int IniFile::IteratorGet(CString& key) {
    if (itBuf == nullptr) {
        return 0;
    }
    key = itPtr;
    itPtr += key.GetLength() + 1;
    // An empty name is the list's closing NUL: the key just copied was the last, so the next call
    // returns 0.
    if (*itPtr == '\0') {
        FreeWalk();
    }
    return 1;
}

int IniFile::IteratorGet(CString& key, CString& value) {
    if (IteratorGet(key) == 0) {
        return 0;
    }
    Get(sectionName, key, value);
    return 1;
}
