#pragma once
// Messages on standard error and the texts they are made of: names shown so that no name can
// break or forge a line (core/EscapedName.h), system errors as they have always been shown.

#include "core/EscapedName.h"

#include <string>

// "(error N: text)" for a system error code.
std::string SystemErrorText(int nErr);
// The same in UTF-8, where the locale's character set is another.
std::string SystemErrorTextUtf8(int nErr);

// A message on standard error, formatted as 8-bit text (string arguments as UTF-8).
void ErrPrintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// Collects this thread's ErrPrintf messages in pBuf instead of writing them (nullptr: standard
// error again), so that conversions running at once keep their lines apart. Returns the buffer
// that was collecting before, so that a caller can collect for a while and then pass them on.
std::string* SetErrBuffer(std::string* pBuf);
// The buffer this thread's messages go to (nullptr: standard error).
std::string* ErrBuffer();

// Collects this thread's messages in a buffer for as long as it lives, then sends them where
// they went before, also when an exception (a failed allocation) leaves the scope: a buffer that
// is gone must never be written to.
class ErrBufferScope {
public:
    explicit ErrBufferScope(std::string* pBuf) : m_pOuter(SetErrBuffer(pBuf)) {}
    ~ErrBufferScope() { SetErrBuffer(m_pOuter); }
    ErrBufferScope(const ErrBufferScope&) = delete;
    ErrBufferScope& operator=(const ErrBufferScope&) = delete;

    // Where the messages went before this scope.
    std::string* Outer() const { return m_pOuter; }

private:
    std::string* m_pOuter;
};
