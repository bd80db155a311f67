/*
 * Asks the C library for the environment's character type locale and accepts it only when its
 * codeset is UTF-8; a plain C result gets one more try with the fallback, and each refusal leaves
 * LC_CTYPE at C.
 */
#include "user_terminal/locale_choice.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace platform {

namespace {

bool speaksUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

bool isPlainC(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

}  // namespace

bool chooseUtf8Locale(std::string& error, const char* fallback) {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  if (chosen != nullptr && speaksUtf8()) return true;
  if (isPlainC(chosen)) {
    if (std::setlocale(LC_CTYPE, fallback) != nullptr && speaksUtf8()) return true;
    std::setlocale(LC_CTYPE, "C");
    error = std::string("no UTF-8 locale here (") + fallback +
            " is missing), so the screen cannot be shown: set LC_ALL to a UTF-8 locale that locale -a lists";
    return false;
  }
  // Built before the reset below, since the codeset is read from the locale still in force.
  error = std::string("the locale ") + chosen + " uses " + nl_langinfo(CODESET) +
          ", not UTF-8, so the screen cannot be shown: set LC_ALL to a UTF-8 locale, e.g. C.UTF-8";
  std::setlocale(LC_CTYPE, "C");
  return false;
}

}  // namespace platform
