/*
 * Builds the one-line text that describes a CFileException: the file name, a colon and a phrase
 * chosen from the numeric cause. The system's error number in m_lOsError is not part of the text.
 */
#include "platform/afx/file.h"

namespace {

// Returns string literals, so the result needs no release. genericException, removeCurrentDir and
// directoryFull have no phrase of their own and share the default one.
const char* DescribeCause(int cause) {
    switch (cause) {
        case CFileException::none:
            return "no error";
        case CFileException::fileNotFound:
            return "file not found";
        case CFileException::badPath:
            return "bad path";
        case CFileException::tooManyOpenFiles:
            return "too many open files";
        case CFileException::accessDenied:
            return "access denied";
        case CFileException::invalidFile:
            return "invalid file";
        case CFileException::badSeek:
            return "bad seek";
        case CFileException::hardIO:
            return "hardware I/O error";
        case CFileException::sharingViolation:
            return "sharing violation";
        case CFileException::lockViolation:
            return "lock violation";
        case CFileException::diskFull:
            return "disk full";
        case CFileException::endOfFile:
            return "end of file";
        default:
            return "file error";
    }
}

}  // namespace

CString CFileException::GetErrorMessage() const {
    CString text;
    // Format takes C strings here, hence the cast; an empty name with cause 2 gives "(no name):
    // file not found".
    text.Format("%s: %s",
                m_strFileName.GetLength() ? static_cast<const char*>(m_strFileName) : "(no name)",
                DescribeCause(m_cause));
    return text;
}
