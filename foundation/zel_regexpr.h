#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// A pattern that does not compile: where in the pattern, and why.
class ERegExprError : public std::runtime_error {
public:
    ERegExprError(std::size_t offset, const std::string& reason);
    [[nodiscard]] std::size_t Offset() const { return offset_; }
    [[nodiscard]] const std::string& Reason() const { return reason_; }

private:
    std::size_t offset_;
    std::string reason_;
};

// A regular expression over bytes: case-sensitive, "^" and "$" at every line end, "." matching line ends too, and
// CR, LF, CR LF, VT, FF and byte 0x85 all ending a line. An empty match never counts.
class TZelRegExpr {
public:
    TZelRegExpr();
    ~TZelRegExpr();
    TZelRegExpr(const TZelRegExpr&) = delete;
    TZelRegExpr& operator=(const TZelRegExpr&) = delete;

    // Throws ERegExprError when the pattern does not compile; the previous pattern then stays.
    void SetPattern(std::string_view pattern);
    // True when the pattern matches somewhere in subject. Without a pattern nothing matches.
    [[nodiscard]] bool Match(std::string_view subject) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};
