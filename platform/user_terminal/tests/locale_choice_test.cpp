/*
 * Checks how chooseUtf8Locale picks the process's character type locale from the environment. Each
 * test starts with the locale variables cleared, sets those it needs, calls the function and looks
 * at the codeset then in force and at the error text. Both environment and locale belong to the
 * whole process, so the fixture resets them around each test.
 */
#include "user_terminal/locale_choice.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {
namespace {

// The locale variables as a user's shell would hand them over.
class LocaleChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // LOCPATH is cleared too, since one test points it at a directory that it then deletes.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) unsetenv(name);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }

  static std::string codeset() { return nl_langinfo(CODESET); }
};

TEST_F(LocaleChoice, UnsetOrPlainCLocalesGetCUtf8) {
  for (auto [name, value] : {std::pair{"", ""},
                             {"LANG", "C"},
                             {"LC_ALL", "POSIX"},
                             {"LC_CTYPE", "C"},
                             {"LANG", "xx_YY.UTF-8"} /* not on this system */}) {
    // Clears what the previous pair set; otherwise an earlier LC_ALL would override a later LANG.
    SetUp();
    if (*name != '\0') setenv(name, value, 1);
    std::string error;
    EXPECT_TRUE(chooseUtf8Locale(error)) << name << "=" << value << ": " << error;
    EXPECT_EQ(codeset(), "UTF-8") << name << "=" << value;
  }
}

TEST_F(LocaleChoice, AUtf8LocaleIsKept) {
  setenv("LC_ALL", "C.utf8", 1);
  std::string error;
  // The fallback does not exist, so success can only come from the locale in LC_ALL.
  ASSERT_TRUE(chooseUtf8Locale(error, "no-such-fallback")) << error;
  EXPECT_EQ(codeset(), "UTF-8");
}

TEST_F(LocaleChoice, WithoutAnyUtf8LocaleItSaysSo) {
  std::string error;
  EXPECT_FALSE(chooseUtf8Locale(error, "no-such-fallback"));
  EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(codeset(), "ANSI_X3.4-1968");  // left as it was
}

TEST_F(LocaleChoice, ALocaleOfAnotherCharacterSetIsRefused) {
  // A KOI8-R locale of our own, built with the C library's localedef.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("koi8-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string build = "localedef -c -i ru_RU -f KOI8-R " + (dir / "ru_RU.KOI8-R").string() + " 2>/dev/null";
  if (std::system(build.c_str()) != 0) GTEST_SKIP() << "localedef cannot build ru_RU.KOI8-R here";
  setenv("LOCPATH", dir.c_str(), 1);
  setenv("LANG", "ru_RU.KOI8-R", 1);
  std::string error;
  // A locale that exists but uses another character set is an error, unlike the missing
  // xx_YY.UTF-8 above, which gives way to the fallback.
  EXPECT_FALSE(chooseUtf8Locale(error));
  EXPECT_NE(error.find("KOI8-R"), std::string::npos) << error;
  EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
