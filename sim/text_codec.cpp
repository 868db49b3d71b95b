/*
 * Converts between UTF-16 and Windows-1252 through ICU, and folds case for comparing names. Both
 * conversions borrow one converter per thread, reset before each use, and turn a failed conversion
 * into an empty result. Folding has a short path for pure ASCII and hands other text to ICU.
 */
#include "text_codec.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

namespace kavri::sim {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openCodePage() {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("windows-1252", &status));
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU has no windows-1252 converter");
    }
    // Without this, ICU would write its own default substitution byte for a character the code
    // page lacks.
    const UChar question = u'?';
    ucnv_setSubstString(converter.get(), &question, 1, &status);
    return converter;
}

UConverter* codePage() {
    // A UConverter must not serve two threads at once, so each thread opens its own on first use
    // and keeps it.
    thread_local Converter converter = openCodePage();
    ucnv_reset(converter.get());
    return converter.get();
}

} // namespace

std::u16string fromCodePage(std::span<const uint8_t> bytes) {
    std::u16string text(bytes.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(codePage(), text.data(), static_cast<int32_t>(text.size()),
                                         reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<int32_t>(bytes.size()), &status);
    // One byte gives one UTF-16 unit, so 5 bytes fill all 5 units and leave no room for a
    // terminator. ICU reports that as a warning, but the text is complete.
    text.resize(U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING
                    ? static_cast<size_t>(length)
                    : 0);
    return text;
}

std::vector<uint8_t> toCodePage(std::u16string_view text) {
    // The size leaves room for ICU's terminator: 3 units get 7 bytes, cut to the returned length
    // below.
    std::vector<uint8_t> bytes(text.size() * 2 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(codePage(), reinterpret_cast<char*>(bytes.data()),
                                           static_cast<int32_t>(bytes.size()), text.data(),
                                           static_cast<int32_t>(text.size()), &status);
    bytes.resize(U_FAILURE(status) ? 0 : static_cast<size_t>(length));
    return bytes;
}

std::u16string foldCase(std::u16string_view text) {
    std::u16string folded;
    foldCaseInto(text, folded);
    return folded;
}

void foldCaseInto(std::u16string_view text, std::u16string& folded) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
    if (!ascii) {
        icu::UnicodeString unicode(text.data(), static_cast<int32_t>(text.size()));
        unicode.foldCase();
        folded.assign(unicode.getBuffer(), static_cast<size_t>(unicode.length()));
        return;
    }
    folded.assign(text);
    for (char16_t& unit : folded) {
        if (unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
    }
}

} // namespace kavri::sim
