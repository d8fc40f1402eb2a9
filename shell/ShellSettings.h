// The settings the shell reads: the maker's store name and store pages, the intro movie file,
// the start-up timeout and the toast time. The app fills them from the settings files.
#pragma once

#include <string>

namespace shell {

struct ShellSettings {
  // Search text of the more-games button: the maker's name in the app store.
  std::string storeName = "Fletch Studio";
  // Where the store's own links go on a desktop; {query} and {id} are filled in.
  std::string storeSearchPage = "https://store.example/search?q={query}";
  std::string storeAppPage = "https://store.example/details?id={id}";
  // The intro movie, relative to the generated or content folder unless absolute.
  std::string introMovie = "movies/intro.webm";
  float startupTimeoutSeconds = 8.0f;
  // How long one toast stays on screen.
  float toastSeconds = 2.0f;
};

ShellSettings& shellSettings();

}  // namespace shell
