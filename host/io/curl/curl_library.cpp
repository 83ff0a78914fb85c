#include "host/io/curl/curl_library.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "host/io/shared_library.h"

namespace lk::curl {
namespace {

struct Library {
  std::once_flag started;
  std::thread worker;
  std::atomic<LoadState> state{LoadState::NotStarted};
  Api api;
  std::string error;  // written by the worker before state becomes Failed
  void* handle = nullptr;

  // The handle stays open: curl keeps global state (and threads of its resolver) alive until
  // the process ends, and nothing unloads it safely before then.
  ~Library() {
    if (worker.joinable()) worker.join();
  }

  template <class F>
  bool find(F& slot, const char* name) {
    return find_symbol(handle, slot, name, "libcurl", error);
  }

  void load() {
    std::string tried;
    // Debian ships the OpenSSL build as libcurl.so.4 and the GnuTLS one as libcurl-gnutls.so.4;
    // the unversioned name exists where the development package is installed.
    handle = open_first_library({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"}, tried);
    if (!handle) {
      error = "libcurl cannot be opened (" + tried + ")";
      state.store(LoadState::Failed, std::memory_order_release);
      return;
    }
    const bool all = find(api.global_init, "curl_global_init") && find(api.easy_init, "curl_easy_init") &&
                     find(api.easy_cleanup, "curl_easy_cleanup") && find(api.easy_setopt, "curl_easy_setopt") &&
                     find(api.easy_getinfo, "curl_easy_getinfo") && find(api.easy_strerror, "curl_easy_strerror") &&
                     find(api.multi_init, "curl_multi_init") && find(api.multi_cleanup, "curl_multi_cleanup") &&
                     find(api.multi_add_handle, "curl_multi_add_handle") &&
                     find(api.multi_remove_handle, "curl_multi_remove_handle") &&
                     find(api.multi_perform, "curl_multi_perform") &&
                     find(api.multi_info_read, "curl_multi_info_read") && find(api.slist_append, "curl_slist_append") &&
                     find(api.slist_free_all, "curl_slist_free_all");
    if (!all) {
      state.store(LoadState::Failed, std::memory_order_release);
      return;
    }
    // No other thread calls into libcurl before state becomes Ready, which is what
    // curl_global_init asks of its caller.
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      error = "libcurl could not be initialised";
      state.store(LoadState::Failed, std::memory_order_release);
      return;
    }
    state.store(LoadState::Ready, std::memory_order_release);
  }
};

Library& library() {
  static Library lib;
  return lib;
}

}  // namespace

void start_loading() {
  Library& lib = library();
  std::call_once(lib.started, [&lib] {
    lib.state.store(LoadState::Loading, std::memory_order_release);
    lib.worker = std::thread([&lib] { lib.load(); });
  });
}

LoadState load_state() { return library().state.load(std::memory_order_acquire); }

const Api* api() { return load_state() == LoadState::Ready ? &library().api : nullptr; }

std::string load_error() { return load_state() == LoadState::Failed ? library().error : std::string(); }

}  // namespace lk::curl
