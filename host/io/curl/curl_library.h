// libcurl, opened with dlopen the first time a transfer needs it instead of at program start:
// the program does not link it, so its dozens of dependent libraries (TLS, name resolution,
// compression...) cost neither start-up time nor memory in a run that never fetches anything.
// The system header gives the types only; the entry points used are looked up by name.
#pragma once

#include <curl/curl.h>

#include <string>

namespace lk::curl {

struct Api {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

enum class LoadState { NotStarted, Loading, Ready, Failed };

// Starts opening and initialising the library (curl_global_init included) on a worker thread,
// once per process; later calls do nothing. Thread-safe.
void start_loading();
// The state of the load; Ready and Failed are final. Thread-safe.
LoadState load_state();
// The entry points once load_state() is Ready, else nullptr.
const Api* api();
// Why the load failed (empty unless Failed).
std::string load_error();

}  // namespace lk::curl
