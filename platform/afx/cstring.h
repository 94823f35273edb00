// CString: a growable single-byte text.
//
// Invariant: the text never contains a NUL. Every operation that could bring one in (a
// buffer released with an explicit length, SetAt with '\0', construction from a counted
// buffer) cuts the text at the first NUL instead, so `operator const char*` and
// GetLength() always agree.
//
// Indices are ints like the callers use; an index outside the text is a caller error and
// is handled without touching memory outside the text (GetAt returns '\0', SetAt does
// nothing, Left/Mid/Right clamp).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/afx/text_storage.h"
#include "platform/win32/windef.h"

class CString {
  public:
    CString() = default;
    // A null pointer gives the empty text.
    CString(const char* text);  // NOLINT: implicit like the callers expect
    // At most `length` characters of `text`, stopping at a NUL.
    CString(const char* text, int length);
    // `ch` repeated `repeat` times; a NUL character or a negative count gives the empty text.
    CString(char ch, int repeat = 1);
    // Cut at a NUL, as every way in.
    CString(const std::string& text);  // NOLINT
    explicit CString(std::string_view text);
    // A text its caller knows to hold no NUL (one measured with strlen): taken whole, with
    // no look for a NUL. For the platform's own collections.
    enum WholeText { kWholeText };
    CString(std::string_view text, WholeText) : text_(text.data(), text.size()) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(char ch);
    // Replaces the text with `text`, cut at a NUL as every way in; no CString in between.
    void AssignText(std::string_view text);

    int GetLength() const { return static_cast<int>(text_.size()); }
    BOOL IsEmpty() const { return text_.empty() ? TRUE : FALSE; }
    void Empty() { text_.clear(); }

    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    operator const char*() const { return text_.c_str(); }  // NOLINT
    std::string str() const { return std::string(text_.view()); }
    std::string_view view() const { return text_.view(); }

    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    // <0, 0, >0 like strcmp; CompareNoCase folds ASCII letters.
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    // Index of the first match at or after `start`, or -1.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    // Index of the last occurrence of `ch`, or -1.
    int ReverseFind(char ch) const;
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);

    // printf-style formatting into this string; any length.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    // Direct access for C-style producers. GetBuffer(n) returns a writable buffer of at
    // least n+1 bytes holding the current text; ReleaseBuffer(-1) takes the text up to the
    // first NUL, ReleaseBuffer(n) keeps n characters (cut at a NUL inside them). The
    // pointer is valid until the next non-const call.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // Removes leading (TrimLeft) or trailing (TrimRight) blanks: space, tab, CR, LF, VT, FF;
    // or every character from `chars`, or the one character `ch`.
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* chars);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* chars);
    CString& Trim() { return TrimRight().TrimLeft(); }

  private:
    void CutAtNul();
    // Texts of up to 47 characters (most names and values) are held without a heap block.
    afx_detail::TextStorage text_;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b) {
    return a.Compare(b) == 0;
}
inline bool operator==(const CString& a, const char* b) {
    return a.Compare(b) == 0;
}
inline bool operator==(const char* a, const CString& b) {
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b) {
    return a.Compare(b) != 0;
}
inline bool operator!=(const CString& a, const char* b) {
    return a.Compare(b) != 0;
}
inline bool operator!=(const char* a, const CString& b) {
    return b.Compare(a) != 0;
}
inline bool operator<(const CString& a, const CString& b) {
    return a.Compare(b) < 0;
}
inline bool operator<(const CString& a, const char* b) {
    return a.Compare(b) < 0;
}
inline bool operator<(const char* a, const CString& b) {
    return b.Compare(a) > 0;
}
inline bool operator>(const CString& a, const CString& b) {
    return a.Compare(b) > 0;
}
inline bool operator>(const CString& a, const char* b) {
    return a.Compare(b) > 0;
}
inline bool operator>(const char* a, const CString& b) {
    return b.Compare(a) < 0;
}
inline bool operator<=(const CString& a, const CString& b) {
    return a.Compare(b) <= 0;
}
inline bool operator<=(const CString& a, const char* b) {
    return a.Compare(b) <= 0;
}
inline bool operator<=(const char* a, const CString& b) {
    return b.Compare(a) >= 0;
}
inline bool operator>=(const CString& a, const CString& b) {
    return a.Compare(b) >= 0;
}
inline bool operator>=(const CString& a, const char* b) {
    return a.Compare(b) >= 0;
}
inline bool operator>=(const char* a, const CString& b) {
    return b.Compare(a) <= 0;
}

// Hash support so that CString can key standard containers.
template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept {
        return std::hash<std::string_view>()(s.view());
    }
};
