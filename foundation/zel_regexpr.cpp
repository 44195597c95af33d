#include "foundation/zel_regexpr.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct ContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

std::string ErrorText(int code) {
    std::string text(256, '\0');
    const auto length = pcre2_get_error_message(code, reinterpret_cast<PCRE2_UCHAR*>(text.data()), text.size());
    text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return text;
}

// PCRE2 refuses a null pointer even for an empty text, which an empty string_view may carry.
PCRE2_SPTR Units(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.data() != nullptr ? text.data() : "");
}

} // namespace

ERegExprError::ERegExprError(std::size_t offset, const std::string& reason)
    : std::runtime_error("Error in regular expression at offset " + std::to_string(offset) + ": " + reason),
      offset_(offset),
      reason_(reason) {}

struct TZelRegExpr::Compiled {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
};

TZelRegExpr::TZelRegExpr() = default;
TZelRegExpr::~TZelRegExpr() = default;

void TZelRegExpr::SetPattern(std::string_view pattern) {
    const std::unique_ptr<pcre2_compile_context, ContextDeleter> context(pcre2_compile_context_create(nullptr));
    if (!context) throw std::bad_alloc();
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);

    int error = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(Units(pattern), pattern.size(), PCRE2_MULTILINE | PCRE2_DOTALL, &error, &offset, context.get()));
    if (!code) throw ERegExprError(offset, ErrorText(error));
    compiled_ = std::make_unique<Compiled>(Compiled{std::move(code)});
}

bool TZelRegExpr::Match(std::string_view subject) const {
    if (!compiled_) return false;
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(compiled_->code.get(), nullptr));
    if (!data) throw std::bad_alloc();
    const int result =
        pcre2_match(compiled_->code.get(), Units(subject), subject.size(), 0, PCRE2_NOTEMPTY, data.get(), nullptr);
    if (result >= 0) return true;
    if (result == PCRE2_ERROR_NOMATCH) return false;
    throw std::runtime_error("Regular expression match failed: " + ErrorText(result));
}
