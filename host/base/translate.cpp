/*
 * Holds one translator function in a function-local static slot and passes every text through it.
 * It falls back to the English source when no translator is set or the translator returns an empty
 * string. The counting form then puts the number in place of each "%n", and arg fills "%1" to "%9"
 * from a list.
 */
#include "translate.h"

#include <vector>

namespace host {

namespace {
Translator& translatorSlot() {
    static Translator translator = nullptr;
    return translator;
}
} // namespace

std::string translate(const char* context, const char* text) {
    return translate(context, text, nullptr, -1);
}

std::string translate(const char* context, const char* text, const char*, int n) {
    std::string translated;
    if (const Translator translator = translatorSlot())
        translated = translator(context, text, n);
    if (translated.empty())
        translated = text;
    if (n < 0)
        return translated;
    const std::string count = std::to_string(n);
    // The search resumes just after the inserted digits, so with n = 12, "%n of %n" becomes "12 of
    // 12".
    for (std::size_t at = translated.find("%n"); at != std::string::npos;
         at = translated.find("%n", at + count.size()))
        translated.replace(at, 2, count);
    return translated;
}

std::string arg(std::string_view text, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> values(args);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // "%0", or a digit beyond the number of args, is copied as it stands: with one arg, "%2"
        // stays "%2".
        if (text[i] == '%' && next >= '1' && next <= '9' &&
            static_cast<std::size_t>(next - '1') < values.size()) {
            out += values[static_cast<std::size_t>(next - '1')];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void setTranslator(Translator translator) {
    translatorSlot() = translator;
}

} // namespace host
