// OrvikTrace: the trace file of one ORVIK probe call, "g:\Quillmark\orviktrace.txt".
//
// Opening creates the file anew (emptied) in text mode, so every line written ends with
// CR LF, and holds it exclusively until the object is destroyed: a second call running at
// the same time cannot open it. A symbolic link at the file's name is not followed: the
// file is then not opened, so that a trace never empties a file elsewhere. When the file
// cannot be opened (no drive g:, a directory in the way, a symbolic link at its name,
// another call holding it) or a write fails, the lines are dropped: the probe's answer
// never depends on its trace. Community strings are never written.
//
// No member throws.
#pragma once

#include <cstdint>

#include "platform/afx/afx.h"

class OrvikTrace {
  public:
    static constexpr const char* kPath = "g:\\Quillmark\\orviktrace.txt";

    // Opens the file at path (the fixed trace path unless a caller names another); a null
    // path writes nothing and is no failure.
    explicit OrvikTrace(const char* path = kPath);
    ~OrvikTrace();
    OrvikTrace(const OrvikTrace&) = delete;
    OrvikTrace& operator=(const OrvikTrace&) = delete;

    // Whether the file is open; false means every line is dropped.
    bool IsOpen() const { return file_.IsOpen() == TRUE; }
    // Why the file could not be opened ("" when it is open or none was asked for).
    const CString& OpenFailure() const { return openFailure_; }

    // The one text written when the host manager cannot be created, without a line end.
    void HostMgtNull();
    // Written before the agent is contacted.
    void ServerLine(const char* serverName, const char* ipAddr, std::int32_t oid);
    // Written after the table has been queried; table is the table object's address.
    void ResultLine(std::int32_t instances, const char* rowpos, const char* type,
                    const void* table);
    void Verdict(bool yes);

  private:
    void Write(const CString& text);

    CStdioFile file_;
    CString openFailure_;
};
