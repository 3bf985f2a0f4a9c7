#pragma once
// The lines a conversion has for standard error (reasons, warnings), in the order they came,
// kept with the conversion rather than written: the front end decides where they go.

#include <string>
#include <utility>

class CMessageLines {
public:
    // One formatted message; string arguments are UTF-8.
    void Printf(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
    void Add(const std::string& str) { m_str += str; }
    const std::string& Text() const { return m_str; }
    std::string Take() { return std::move(m_str); }

private:
    std::string m_str;
};
