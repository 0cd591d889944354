// The page's own scheme: each request is served from the embedded page files on the runtime.
#include <memory>

#include "bridge/runtime.hpp"
#include "shell/main_loop.hpp"
#include "shell/page_files.hpp"
#include "shell/shell_window.hpp"

namespace zelvo {

void ShellWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  // A pointer into the window's context goes to the worker, and the URL is copied into the lambda,
  // because the request's own string is only valid here.
  const PageTable* pages = &static_cast<ShellWindow*>(self)->context_.pages;
  std::string url = webkit_uri_scheme_request_get_uri(request);
  // This reference keeps the request alive across both hops; it is dropped only after the request
  // is finished.
  g_object_ref(request);
  // The lookup and the decompression run on the runtime's worker pool, not on the main loop.
  asio::post(Runtime::get().workers(), [request, pages, url] {
    // Nothing may escape into the worker (that ends the process), and the request must be finished.
    std::shared_ptr<PageResponse> response;
    try {
      response = std::make_shared<PageResponse>(serve_page(*pages, url));
    } catch (...) {
      response = std::make_shared<PageResponse>(asset_not_found(url));
    }
    // Every WebKit and GLib object below is touched only on the main loop; the response goes there
    // in a shared_ptr so the lambda can be copied.
    on_main_loop([request, response] {
      // The body moves to the heap, and the GBytes frees it through its free function, so the
      // bytes are never copied.
      auto* body = new std::string(std::move(response->body));
      GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                 [](gpointer p) { delete static_cast<std::string*>(p); }, body);
      GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
      WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
      webkit_uri_scheme_response_set_status(answer, response->status, nullptr);
      webkit_uri_scheme_response_set_content_type(answer, response->content_type.c_str());
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      for (const auto& [name, value] : response_headers(*response)) {
        soup_message_headers_append(headers, std::string(name).c_str(), value.c_str());
      }
      webkit_uri_scheme_response_set_http_headers(answer, headers);
      // After this the request no longer needs the local references, so answer, stream, bytes and
      // the request itself are released.
      webkit_uri_scheme_request_finish_with_response(request, answer);
      g_object_unref(answer);
      g_object_unref(stream);
      g_bytes_unref(bytes);
      g_object_unref(request);
    });
  });
}

}  // namespace zelvo
