#include "plugins/gtypeorvik/orvik_trace.h"

#include <cinttypes>

OrvikTrace::OrvikTrace(const char* path) {
    if (!path) {
        return;
    }
    CFileException error;
    // Compatibility share mode: exclusive while this call holds the file. A symbolic link
    // at the file's name is refused: the trace must not empty a file elsewhere.
    if (!file_.Open(path,
                    CFile::modeCreate | CFile::modeWrite | CFile::typeText | CFile::modeRefuseLink,
                    &error)) {
        openFailure_ = error.GetErrorMessage();
    }
}

OrvikTrace::~OrvikTrace() {
    file_.Abort();
}

void OrvikTrace::Write(const CString& text) {
    if (!file_.IsOpen()) {
        return;
    }
    try {
        file_.WriteString(text);
        file_.Flush();
    } catch (CFileException* e) {
        e->Delete();
    }
}

void OrvikTrace::HostMgtNull() {
    Write("GTYPEORVIK.DLL pHostMgt == NULL");
}

void OrvikTrace::ServerLine(const char* serverName, const char* ipAddr, std::int32_t oid) {
    CString line;
    line.Format("GTYPEORVIK.DLL ServerName = %s, ip addr = %s, OID = %d\n", serverName, ipAddr,
                static_cast<int>(oid));
    Write(line);
}

void OrvikTrace::ResultLine(std::int32_t instances, const char* rowpos, const char* type,
                            const void* table) {
    // The address as an unsigned decimal number followed by the letter l, as the console's
    // readers of this file know it; the whole address, not a 32-bit cut of it.
    CString line;
    line.Format("GTYPEORVIK.DLL instances = %d, rowpos = %s, type = %s, pFirmTable = %" PRIuPTR
                "l\n",
                static_cast<int>(instances), rowpos, type, reinterpret_cast<std::uintptr_t>(table));
    Write(line);
}

void OrvikTrace::Verdict(bool yes) {
    Write(yes ? "GTYPEORVIK.DLL returning ZENT_YES\n" : "GTYPEORVIK.DLL returning ZENT_NO\n");
}
