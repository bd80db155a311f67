#pragma once
// printf-style formatting at the integer widths of a 16-bit PC compiler,
// checked against the argument types when the program is compiled.
//
// Principles of operation:
// - Without a length an integer is taken at 16 bits: "%d" and "%i" as
//   int16_t, "%u" "%x" "%X" "%o" as uint16_t; with the length l ("%ld",
//   "%lu", "%lx") at 32 bits. Any integral argument is accepted and cut to
//   that width, as the 16-bit int of the original programs held it.
// - "%c" writes the low 8 bits of an integral argument, "%s" a const char*
//   (a null pointer shows as "(null)"), "%%" a percent sign.
// - Flags - 0 + space #, a width and a precision behave as in C. There is no
//   '*' and no length but l.
// - The format must be a constant: a bad conversion, a missing or extra
//   argument, or an argument of the wrong kind stops the compile.
// - Bytes outside conversions are copied unchanged; the text's encoding is
//   the caller's.
//
// Calls:
//   formatTo(out, fmt, args...)  appends the formatted bytes to out
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

namespace format_detail {

enum class ArgKind : uint8_t { Integer, Text, Unsupported };

template <class T>
consteval ArgKind argKindOf() {
  using Decayed = std::remove_cv_t<std::decay_t<T>>;
  if constexpr (std::is_same_v<Decayed, bool>) {
    return ArgKind::Unsupported;
  } else if constexpr (std::is_integral_v<Decayed>) {
    return ArgKind::Integer;
  } else if constexpr (std::is_same_v<Decayed, const char*> || std::is_same_v<Decayed, char*>) {
    return ArgKind::Text;
  } else {
    return ArgKind::Unsupported;
  }
}

struct Conversion {
  bool leftAlign = false;
  bool zeroPad = false;
  bool plusSign = false;
  bool spaceSign = false;
  bool alternate = false;
  bool isLong = false;
  int width = 0;
  int precision = -1;  // none given
  char type = 0;       // d i u x X o c s %
};

// The largest width or precision: the 16-bit int the original printf kept it in.
inline constexpr int kMaxFieldSize = 32767;

constexpr bool parseFieldSize(std::string_view fmt, std::size_t& pos, int& size) {
  size = 0;
  for (; pos < fmt.size() && fmt[pos] >= '0' && fmt[pos] <= '9'; ++pos) {
    size = size * 10 + (fmt[pos] - '0');
    if (size > kMaxFieldSize) return false;
  }
  return true;
}

// Parses the conversion whose '%' stands just before fmt[pos] and moves pos
// past it; false when it is not one this formatter knows.
constexpr bool parseConversion(std::string_view fmt, std::size_t& pos, Conversion& conversion) {
  if (pos < fmt.size() && fmt[pos] == '%') {
    conversion.type = '%';
    ++pos;
    return true;
  }
  for (; pos < fmt.size(); ++pos) {
    const char flag = fmt[pos];
    if (flag == '-') {
      conversion.leftAlign = true;
    } else if (flag == '0') {
      conversion.zeroPad = true;
    } else if (flag == '+') {
      conversion.plusSign = true;
    } else if (flag == ' ') {
      conversion.spaceSign = true;
    } else if (flag == '#') {
      conversion.alternate = true;
    } else {
      break;
    }
  }
  if (!parseFieldSize(fmt, pos, conversion.width)) return false;
  if (pos < fmt.size() && fmt[pos] == '.') {
    ++pos;
    if (!parseFieldSize(fmt, pos, conversion.precision)) return false;
  }
  if (pos < fmt.size() && fmt[pos] == 'l') {
    conversion.isLong = true;
    ++pos;
  }
  if (pos >= fmt.size()) return false;
  conversion.type = fmt[pos++];
  switch (conversion.type) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': return true;
    case 'c':
    case 's': return !conversion.isLong;
    default: return false;
  }
}

constexpr ArgKind argKindFor(char type) { return type == 's' ? ArgKind::Text : ArgKind::Integer; }

// Never defined: called during the compile-time check, each stops the
// compile and names the fault in the compiler's message.
void formatHasUnknownConversion();
void formatNeedsMoreArguments();
void formatHasTooManyArguments();
void argumentDoesNotFitConversion();

constexpr void checkFormat(std::string_view fmt, std::span<const ArgKind> args) {
  std::size_t next = 0;
  for (std::size_t pos = 0; pos < fmt.size();) {
    if (fmt[pos++] != '%') continue;
    Conversion conversion;
    if (!parseConversion(fmt, pos, conversion)) formatHasUnknownConversion();
    if (conversion.type == '%') continue;
    if (next == args.size()) formatNeedsMoreArguments();
    if (args[next++] != argKindFor(conversion.type)) argumentDoesNotFitConversion();
  }
  if (next != args.size()) formatHasTooManyArguments();
}

// One argument as the formatter reads it: an integer's low 32 bits, or a text.
struct Arg {
  uint32_t bits;
  const char* text;
};

template <class T>
Arg makeArg(const T& value) {
  if constexpr (argKindOf<T>() == ArgKind::Integer) {
    return {static_cast<uint32_t>(value), nullptr};
  } else {
    static_assert(argKindOf<T>() == ArgKind::Text, "formatTo takes integers and C strings");
    return {0, value};
  }
}

void formatArgs(std::string& out, std::string_view fmt, std::span<const Arg> args);

}  // namespace format_detail

template <class... Args>
class FormatString {
 public:
  template <class Text>
    requires std::convertible_to<const Text&, std::string_view>
  consteval FormatString(const Text& text) : text_(text) {
    constexpr std::array<format_detail::ArgKind, sizeof...(Args)> kinds{format_detail::argKindOf<Args>()...};
    format_detail::checkFormat(text_, kinds);
  }

  constexpr std::string_view get() const { return text_; }

 private:
  std::string_view text_;
};

template <class... Args>
void formatTo(std::string& out, FormatString<std::type_identity_t<Args>...> fmt, const Args&... args) {
  const std::array<format_detail::Arg, sizeof...(Args)> packed{format_detail::makeArg(args)...};
  format_detail::formatArgs(out, fmt.get(), packed);
}

}  // namespace platform
