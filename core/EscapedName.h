#pragma once
// Names shown in messages so that no name can break or forge a line.

#include <string>

// UTF-8 text for a message: control characters escaped ("\n", "\t", "\x1b") and backslashes
// doubled, so that no text can break a message into lines of its own and no two look the same.
// Other bytes are copied.
std::string EscapedText(const std::string& strUtf8);

// A file name's bytes for a message: its UTF-8 runs as EscapedText shows them, each byte that
// is no part of a UTF-8 character as "\xNN", so that such a name shows the very bytes it has.
std::string EscapedName(const std::string& strName);
