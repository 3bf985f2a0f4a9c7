#pragma once
// Messages on standard error and the texts they are made of: names shown so that no name can
// break or forge a line, system errors as the library's messages show them.

#include <wx/string.h>

#include <string>

// The UTF-8 bytes of a text, for "%s" arguments of log lines and messages.
std::string Utf8(const wxString& str);

// A file name for a message: UTF-8 with control characters escaped ("\n", "\t", "\x1b") and
// backslashes doubled, so that no name can break a message into lines of its own and no two
// names look the same.
std::string EscapedName(const wxString& str);
std::string EscapedName(const std::string& strUtf8);

// "(error N: text)" for a system error code, as the library's messages show it.
std::string SystemErrorText(int nErr);

// A message on standard error, formatted as 8-bit text (string arguments as UTF-8).
void ErrPrintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// Collects this thread's ErrPrintf messages in pBuf instead of writing them (nullptr: standard
// error again), so that conversions running at once keep their lines apart. Returns the buffer
// that was collecting before, so that a caller can collect for a while and then pass them on.
std::string* SetErrBuffer(std::string* pBuf);
// The buffer this thread's messages go to (nullptr: standard error).
std::string* ErrBuffer();
