#include "collation.h"

#include <host/language/displaytext.h>

#include <unicode/ucol.h>

namespace nimbrel {

NameCollator::NameCollator() : NameCollator(QLocale().collation()) {}

NameCollator::NameCollator(const QLocale& locale) {
    if (locale.language() == QLocale::C) {
        plain_ = true;
        return;
    }
    // As Qt opens it for a case-sensitive QCollator: the locale's BCP 47 name with "_", and the
    // attributes Qt sets (normalization on, the locale's own strength, numbers as text,
    // punctuation significant).
    const QByteArray name = locale.bcp47Name().toLatin1().replace('-', '_');
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        collator_ = nullptr;
        return;
    }
    const std::pair<UColAttribute, UColAttributeValue> attributes[] = {
        {UCOL_NORMALIZATION_MODE, UCOL_ON},
        {UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH},
        {UCOL_NUMERIC_COLLATION, UCOL_OFF},
        {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
    };
    for (const auto& [attribute, value] : attributes) {
        status = U_ZERO_ERROR;
        ucol_setAttribute(collator_, attribute, value, &status);
    }
}

NameCollator::~NameCollator() {
    if (collator_)
        ucol_close(collator_);
}

void NameCollator::appendKey(std::string_view name, std::string& key) const {
    const QString text = host::displayText(name);
    const std::size_t at = key.size();
    if (plain_) {
        key += text.toUtf8().toStdString();
        key += '\0';
        return;
    }
    if (!collator_) { // every name alike: the order they were added in
        key += '\0';
        return;
    }
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    // The key, its NUL included, is about as long as the name: make room for more first.
    auto room = static_cast<int32_t>(16 + text.size() + text.size() / 2);
    for (;;) {
        key.resize(at + static_cast<std::size_t>(room));
        const int32_t size = ucol_getSortKey(collator_, chars, length,
                                             reinterpret_cast<uint8_t*>(key.data() + at), room);
        if (size <= room) {
            // 0 only when ICU failed inside: an empty key.
            key.resize(at + static_cast<std::size_t>(size));
            if (size == 0)
                key += '\0';
            return;
        }
        room = size;
    }
}

} // namespace nimbrel
