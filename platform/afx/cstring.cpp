/*
 * Builds, searches, edits and formats a single-byte text held in one storage member, text_.
 * Operations that could leave a NUL inside the text end in CutAtNul, which shortens the storage to
 * its C length; the others either cannot bring a NUL in or test for it first. GetBuffer and
 * GetBufferSetLength suspend that rule by padding the text with zeros, so a ReleaseBuffer call
 * must follow before the length can be relied on. Null text arguments count as empty or as nothing
 * to do.
 */
#include "platform/afx/cstring.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const char kBlanks[] = " \t\r\n\v\f";

// Reduces a difference to -1, 0 or 1, since strcmp promises only the sign of its result and not
// its size.
int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Stops at the first pair that differs after folding, or at a shared NUL. A text that is a prefix
// of the other sorts first, because its NUL is compared with a real character: "ab" against "ABC"
// ends at 0 - 'c' and gives -1.
int FoldedCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The cast is needed because tolower is undefined for negative values other than EOF,
        // which bytes above 127 become where char is signed.
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) {
            return Sign(ca - cb);
        }
    }
}

}  // namespace

CString::CString(const char* text) {
    if (text) {
        text_.assign(text, std::strlen(text));
    }
}

CString::CString(const char* text, int length) {
    if (text && length > 0) {
        // strnlen looks at no more than `length` bytes, so a counted buffer needs no terminator.
        text_.assign(text, strnlen(text, static_cast<size_t>(length)));
    }
}

CString::CString(char ch, int repeat) {
    if (ch != '\0' && repeat > 0) {
        text_.resize(static_cast<size_t>(repeat), ch);
    }
}

CString::CString(const std::string& text) : CString(std::string_view(text)) {}

CString::CString(std::string_view text) : text_(text.data(), text.size()) {
    CutAtNul();
}

CString& CString::operator=(const char* text) {
    // `text` may point into this string's own buffer; assign copes with that.
    if (text) {
        text_.assign(text, std::strlen(text));
    } else {
        text_.clear();
    }
    return *this;
}

void CString::AssignText(std::string_view text) {
    // `text` may lie in this string's own buffer; assign copes with that.
    text_.assign(text.data(), text.size());
    CutAtNul();
}

CString& CString::operator=(char ch) {
    text_.clear();
    if (ch != '\0') {
        text_.push_back(ch);
    }
    return *this;
}

// Drops the first NUL and everything after it: a stored size of 5 holding "ab", a NUL and "cd"
// becomes 2. A text without a NUL is left untouched.
void CString::CutAtNul() {
    // The storage ends every text with a NUL, so the C length is where the first one is.
    const size_t length = std::strlen(text_.c_str());
    if (length != text_.size()) {
        text_.resize(length);
    }
}

char CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) {
        return '\0';
    }
    return text_[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
    if (index < 0 || index >= GetLength()) {
        return;
    }
    // Writing a NUL ends the text at that index, so SetAt(2, '\0') on "hello" leaves "he".
    if (ch == '\0') {
        text_.resize(static_cast<size_t>(index));
    } else {
        text_[static_cast<size_t>(index)] = ch;
    }
}

CString& CString::operator+=(const CString& other) {
    text_.append(other.text_.data(), other.text_.size());
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text) {
        text_.append(text, std::strlen(text));
    }
    return *this;
}

CString& CString::operator+=(char ch) {
    if (ch != '\0') {
        text_.push_back(ch);
    }
    return *this;
}

int CString::Compare(const char* text) const {
    return Sign(std::strcmp(text_.c_str(), text ? text : ""));
}

int CString::CompareNoCase(const char* text) const {
    return FoldedCompare(text_.c_str(), text ? text : "");
}

CString& CString::MakeUpper() {
    for (char& c : text_) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : text_) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(text_.begin(), text_.end());
    return *this;
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(text_.view().substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    // `first` must be clamped before `count`, whose upper limit depends on it and so cannot go
    // negative. Mid(3, 10) on "hello" keeps first = 3, cuts count to 2 and returns "lo".
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(text_.view().substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(text_.view().substr(text_.size() - static_cast<size_t>(count)));
}

int CString::Find(char ch, int start) const {
    if (start < 0 || start >= GetLength() || ch == '\0') {
        return -1;
    }
    size_t at = text_.view().find(ch, static_cast<size_t>(start));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
    // Unlike the single-character search, `start` may equal the length here: an empty `sub` is
    // then found at the very end.
    if (!sub || start < 0 || start > GetLength()) {
        return -1;
    }
    size_t at = text_.view().find(sub, static_cast<size_t>(start));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    if (ch == '\0') {
        return -1;
    }
    size_t at = text_.view().rfind(ch);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(char oldCh, char newCh) {
    if (oldCh == '\0' || oldCh == newCh) {
        return 0;
    }
    int count = 0;
    for (char& c : text_) {
        if (c == oldCh) {
            c = newCh;
            ++count;
        }
    }
    // A NUL as `newCh` cuts the text at the first replaced position, yet the count covers every
    // replacement: "a-b-c" with '-' replaced by NUL becomes "a" and returns 2.
    CutAtNul();
    return count;
}

int CString::Replace(const char* oldText, const char* newText) {
    if (!oldText || !*oldText) {
        return 0;
    }
    const std::string from(oldText);
    const std::string to(newText ? newText : "");
    const std::string_view text = text_.view();
    int count = 0;
    std::string out;
    size_t pos = 0;
    // Matches are taken left to right without overlap, and inserted text is not searched again.
    // Replacing "aa" by "a" in "aaa" matches once at 0, continues at 2 and yields "aa".
    for (size_t at; (at = text.find(from, pos)) != std::string_view::npos; pos = at + from.size()) {
        out.append(text, pos, at - pos);
        out += to;
        ++count;
    }
    if (count > 0) {
        out.append(text, pos, std::string_view::npos);
        text_.assign(out.data(), out.size());
    }
    return count;
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
    if (!format) {
        text_.clear();
        return;
    }
    va_list probe;
    // The measuring pass consumes its argument list, so it runs on a copy and leaves `args` for
    // the pass that writes.
    va_copy(probe, args);
    int needed = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (needed < 0) {
        text_.clear();
        return;
    }
    // Format into a separate buffer: an argument may be this string's own text.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    text_.assign(out.data(), static_cast<size_t>(needed));
    // A %c given zero puts a NUL in the middle of the output.
    CutAtNul();
}

char* CString::GetBuffer(int minLength) {
    // Never shrinks the text. With "abc", GetBuffer(10) makes the size 10, and GetLength reports
    // that until ReleaseBuffer cuts it back.
    size_t want = std::max(static_cast<size_t>(std::max(minLength, 0)), text_.size());
    // The bytes past the current text are zeroed so that a producer writing fewer
    // characters than it asked for still leaves a terminated text.
    text_.resize(want, '\0');
    return text_.data();
}

char* CString::GetBufferSetLength(int length) {
    // Also cuts a text longer than `length`, which GetBuffer would keep whole.
    text_.resize(static_cast<size_t>(std::max(length, 0)), '\0');
    return text_.data();
}

void CString::ReleaseBuffer(int newLength) {
    // A length at or beyond the current size does not grow the text; only the cut at a NUL applies
    // then.
    if (newLength >= 0 && static_cast<size_t>(newLength) < text_.size()) {
        text_.resize(static_cast<size_t>(newLength));
    }
    CutAtNul();
}

CString& CString::TrimLeft() {
    return TrimLeft(kBlanks);
}

CString& CString::TrimLeft(char ch) {
    // A NUL as `ch` makes an empty set, so nothing is trimmed.
    const char chars[2] = {ch, '\0'};
    return TrimLeft(chars);
}

CString& CString::TrimLeft(const char* chars) {
    if (chars && *chars) {
        size_t keep = text_.view().find_first_not_of(chars);
        // npos means that every character belongs to the set, so the whole text goes.
        text_.erase_front(keep == std::string_view::npos ? text_.size() : keep);
    }
    return *this;
}

CString& CString::TrimRight() {
    return TrimRight(kBlanks);
}

CString& CString::TrimRight(char ch) {
    const char chars[2] = {ch, '\0'};
    return TrimRight(chars);
}

CString& CString::TrimRight(const char* chars) {
    if (chars && *chars) {
        size_t last = text_.view().find_last_not_of(chars);
        // `last` is an index, so one more is the length to keep: "ab" followed by two blanks gives
        // last = 1 and size 2.
        text_.resize(last == std::string_view::npos ? 0 : last + 1);
    }
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    CString out(a);
    out += b;
    return out;
}

CString operator+(const CString& a, const char* b) {
    CString out(a);
    out += b;
    return out;
}

CString operator+(const char* a, const CString& b) {
    CString out(a);
    out += b;
    return out;
}

CString operator+(const CString& a, char b) {
    CString out(a);
    out += b;
    return out;
}

// A NUL as `a` starts from the empty text, so the result is just `b`.
CString operator+(char a, const CString& b) {
    CString out(a);
    out += b;
    return out;
}
