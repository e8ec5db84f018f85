// Counted strings with a declared maximum, as the programs' run time had them: assigning or
// appending a longer value cuts it at the maximum. Concatenation with + yields an ordinary
// std::string, which is cut only when it is assigned to a bounded string.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

template <std::size_t N>
class BoundedString {
    static_assert(N >= 1 && N <= 255, "counted strings hold 1 to 255 characters");

public:
    BoundedString() = default;
    BoundedString(std::string_view s) { assign(s); }
    BoundedString(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }
    BoundedString(const std::string& s) { assign(std::string_view(s)); }
    template <std::size_t M>
    BoundedString(const BoundedString<M>& other) { assign(other.view()); }

    BoundedString& operator=(std::string_view s) { assign(s); return *this; }
    BoundedString& operator=(const char* s) { assign(s ? std::string_view(s) : std::string_view()); return *this; }
    BoundedString& operator=(const std::string& s) { assign(std::string_view(s)); return *this; }
    BoundedString& operator=(char c) { assign(std::string_view(&c, 1)); return *this; }
    template <std::size_t M>
    BoundedString& operator=(const BoundedString<M>& other) { assign(other.view()); return *this; }

    BoundedString& operator+=(std::string_view s) {
        std::size_t n = std::min(s.size(), N - len_);
        std::copy_n(s.data(), n, buf_.data() + len_);
        len_ += n;
        return *this;
    }
    BoundedString& operator+=(char c) { return *this += std::string_view(&c, 1); }

    static constexpr std::size_t capacity() { return N; }
    std::size_t size() const { return len_; }
    std::size_t length() const { return len_; }
    bool empty() const { return len_ == 0; }

    // 0-based access; Pascal's s[i] is s[i - 1] here.
    char& operator[](std::size_t i) { return buf_[i]; }
    char operator[](std::size_t i) const { return buf_[i]; }
    char back() const { return buf_[len_ - 1]; }

    std::string_view view() const { return std::string_view(buf_.data(), len_); }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }

    // Shortens the string (Pascal's s[0] := chr(n)); never lengthens it.
    void resize(std::size_t n) { len_ = std::min(n, len_); }
    void clear() { len_ = 0; }

    friend bool operator==(const BoundedString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const BoundedString& a, const char* b) { return a.view() == std::string_view(b); }
    template <std::size_t M>
    friend bool operator==(const BoundedString& a, const BoundedString<M>& b) { return a.view() == b.view(); }
    friend auto operator<=>(const BoundedString& a, std::string_view b) { return a.view() <=> b; }

private:
    void assign(std::string_view s) {
        len_ = std::min(s.size(), N);
        std::copy_n(s.data(), len_, buf_.data());
    }

    std::array<char, N> buf_{};
    std::size_t len_ = 0;
};

// The two texts in one string, made with room for both at once.
inline std::string Joined(std::string_view a, std::string_view b) {
    std::string r;
    r.reserve(a.size() + b.size());
    return r.append(a).append(b);
}

template <std::size_t N>
std::string operator+(const BoundedString<N>& a, std::string_view b) { return Joined(a.view(), b); }
template <std::size_t N>
std::string operator+(const BoundedString<N>& a, char b) { return Joined(a.view(), std::string_view(&b, 1)); }
template <std::size_t N>
std::string operator+(std::string_view a, const BoundedString<N>& b) { return Joined(a, b.view()); }
template <std::size_t N>
std::string operator+(const char* a, const BoundedString<N>& b) { return Joined(a, b.view()); }
template <std::size_t N>
std::string operator+(char a, const BoundedString<N>& b) { return Joined(std::string_view(&a, 1), b.view()); }
template <std::size_t N, std::size_t M>
std::string operator+(const BoundedString<N>& a, const BoundedString<M>& b) { return Joined(a.view(), b.view()); }

// The run time's string helpers, 1-based as the programs use them.
// Copy(s, index, count): up to count characters from position index; empty past the end.
inline std::string Copy(std::string_view s, int index, int count) {
    if (index < 1) index = 1;
    if (count <= 0 || static_cast<std::size_t>(index) > s.size()) return {};
    return std::string(s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}
// Pos(sub, s): 1-based position of the first occurrence, 0 when absent.
inline int Pos(std::string_view sub, std::string_view s) {
    auto p = s.find(sub);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
inline int Pos(char c, std::string_view s) { return Pos(std::string_view(&c, 1), s); }
// Plain ASCII upper-casing.
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = UpCase(c);
    return r;
}

}  // namespace pc
