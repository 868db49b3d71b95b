// Texts in fixed buffers: every capacity the item names is enforced by cutting, never overrun.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace kavri {

// N counts the units including the terminating null, so the text holds at most N - 1.
template <size_t N> class FixedText {
  public:
    static_assert(N > 0);
    static constexpr size_t capacity = N;
    static constexpr size_t maxLength = N - 1;

    // Only the text and its null are ever written or read: a large buffer costs nothing to make.
    FixedText() { units_[0] = u'\0'; }
    FixedText(std::u16string_view text) { assign(text); }
    FixedText(const FixedText& other) { assign(other.view()); }
    FixedText& operator=(const FixedText& other) {
        if (this != &other) {
            assign(other.view());
        }
        return *this;
    }

    std::u16string_view view() const { return {units_.data(), length_}; }
    const char16_t* c_str() const { return units_.data(); }
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }

    // Returns false when the text had to be cut.
    bool assign(std::u16string_view text) {
        length_ = std::min(text.size(), maxLength);
        std::copy_n(text.begin(), length_, units_.begin());
        units_[length_] = u'\0';
        return length_ == text.size();
    }

    bool append(std::u16string_view text) {
        const size_t room = maxLength - length_;
        const size_t count = std::min(text.size(), room);
        std::copy_n(text.begin(), count, units_.begin() + static_cast<std::ptrdiff_t>(length_));
        length_ += count;
        units_[length_] = u'\0';
        return count == text.size();
    }

    void clear() { assign({}); }

    bool operator==(std::u16string_view other) const { return view() == other; }

  private:
    std::array<char16_t, N> units_;
    size_t length_ = 0;
};

// Appends a number's decimal digits; false when they had to be cut.
template <size_t N> bool appendDecimal(FixedText<N>& text, int64_t value) {
    char digits[20];
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    std::array<char16_t, sizeof digits> wide{};
    std::copy(static_cast<const char*>(digits), end, wide.begin());
    return text.append(std::u16string_view(wide.data(), static_cast<size_t>(end - digits)));
}

} // namespace kavri
