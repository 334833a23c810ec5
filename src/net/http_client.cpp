#include "net/http_client.hpp"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdio>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "net/endpoint_policy.hpp"
#include "net/media_type.hpp"
#include "net/public_address.hpp"

namespace lumora {
namespace {

using Completion = boost::asio::any_completion_handler<void(std::exception_ptr, HttpResponse)>;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// libcurl's process-wide set-up, done once before the first handle.
void ensure_curl_initialised() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw HttpTransportError(curl_easy_strerror(result));
}

// An answer still owed to a coroutine: its handler, and work that keeps the
// awaiting context running until the answer is handed over.
struct PendingAnswer {
    Completion completion;
    boost::asio::any_io_executor work;
};

// The answers owed to the coroutines of one execution context. Once the context
// shuts down they are dropped there, while dropping them can still unwind their
// coroutines through it, and an answer that arrives later goes nowhere: a request
// may outlive the runtime that awaits it.
struct AnswerGate {
    std::mutex mutex;
    bool open = true;
    std::list<PendingAnswer> pending;
};

class AnswerGateService final : public boost::asio::execution_context::service {
  public:
    static inline boost::asio::execution_context::id id;

    explicit AnswerGateService(boost::asio::execution_context& context) : service(context) {}

    std::shared_ptr<AnswerGate> gate() const { return gate_; }

  private:
    void shutdown() override {
        std::list<PendingAnswer> dropped;
        std::lock_guard lock(gate_->mutex);
        gate_->open = false;
        dropped.splice(dropped.begin(), gate_->pending);
    }

    const std::shared_ptr<AnswerGate> gate_ = std::make_shared<AnswerGate>();
};

// One request in flight: the easy handle with everything it points into.
struct Transfer {
    // Registers the answer with the gate of the awaiting context; called there.
    Transfer(HttpRequest request, Completion completion,
             const boost::asio::any_io_executor& awaiting)
        : request(std::move(request)),
          gate(boost::asio::use_service<AnswerGateService>(
                   boost::asio::query(awaiting, boost::asio::execution::context))
                   .gate()) {
        std::lock_guard lock(gate->mutex);
        // The handler is only ever move-constructed: Boost 1.81's move assignment
        // of any_completion_handler recurses without end.
        gate->pending.push_back(PendingAnswer{
            std::move(completion),
            boost::asio::prefer(awaiting, boost::asio::execution::outstanding_work.tracked)});
        answer = std::prev(gate->pending.end());
    }

    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    std::unique_ptr<curl_mime, MimeDeleter> form;
    HttpRequest request;
    std::size_t form_file_read = 0;  // how much of the form file libcurl has taken
    std::string response_body;
    char error_text[CURL_ERROR_SIZE] = {};
    bool answer_too_large = false;
    bool body_cut = false;
    // The address the request was not allowed to connect to, when one was refused.
    std::string refused_address;
    std::shared_ptr<AnswerGate> gate;
    std::list<PendingAnswer>::iterator answer;

    // Posts under the gate's lock, so the context cannot go while this thread is
    // in it; the tracked work ends on the context's own thread.
    void complete(std::exception_ptr error, HttpResponse response) {
        std::lock_guard lock(gate->mutex);
        if (!gate->open)
            return;
        PendingAnswer owed(std::move(*answer));
        gate->pending.erase(answer);
        const auto target =
            boost::asio::prefer(owed.work, boost::asio::execution::outstanding_work.untracked);
        boost::asio::post(
            target, [owed = std::move(owed), error, response = std::move(response)]() mutable {
                std::move(owed.completion)(error, std::move(response));
            });
    }

    std::string failure_text(CURLcode code) const {
        if (answer_too_large)
            return "Answer larger than " + std::to_string(request.answer_limit) + " bytes";
        if (!refused_address.empty())
            return "Address not allowed: " + refused_address;
        return error_text[0] != '\0' ? std::string(error_text) : curl_easy_strerror(code);
    }

    // libcurl's write callback: keeps the body up to the request's limit and aborts
    // the transfer beyond it, so an endless answer costs no more than the limit.
    static std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
        auto& transfer = *static_cast<Transfer*>(target);
        const std::size_t length = size * count;
        const std::size_t room = transfer.request.answer_limit - transfer.response_body.size();
        if (length > room) {
            if (transfer.request.cut_at_limit) {
                transfer.response_body.append(data, room);
                transfer.body_cut = true;
            } else {
                transfer.answer_too_large = true;
            }
            return 0;
        }
        transfer.response_body.append(data, length);
        return length;
    }

    // libcurl's socket opener for a request of the open web: the address about to be
    // connected is asked first.
    static curl_socket_t open_allowed_socket(void* target, curlsocktype, curl_sockaddr* address) {
        auto& transfer = *static_cast<Transfer*>(target);
        if (!transfer.request.allow_address(&address->addr, address->addrlen)) {
            transfer.refused_address = address_text(&address->addr, address->addrlen);
            return CURL_SOCKET_BAD;
        }
        return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // libcurl reads the form file straight from the request, without a copy.
    static std::size_t read_form_file(char* buffer, std::size_t size, std::size_t count,
                                      void* source) {
        auto& transfer = *static_cast<Transfer*>(source);
        const auto& data = transfer.request.form_file->data;
        const std::size_t length = std::min(size * count, data.size() - transfer.form_file_read);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(transfer.form_file_read), length,
                    buffer);
        transfer.form_file_read += length;
        return length;
    }

    static int seek_form_file(void* source, curl_off_t offset, int origin) {
        auto& transfer = *static_cast<Transfer*>(source);
        if (origin != SEEK_SET || offset < 0 ||
            static_cast<std::size_t>(offset) > transfer.request.form_file->data.size()) {
            return CURL_SEEKFUNC_FAIL;
        }
        transfer.form_file_read = static_cast<std::size_t>(offset);
        return CURL_SEEKFUNC_OK;
    }
};

void add_header(Transfer& transfer, const std::string& line) {
    curl_slist* extended = curl_slist_append(transfer.headers.get(), line.c_str());
    if (!extended)
        throw HttpTransportError("Out of memory");
    transfer.headers.release();
    transfer.headers.reset(extended);
}

void set_or_throw(CURLcode code) {
    if (code != CURLE_OK)
        throw HttpTransportError(curl_easy_strerror(code));
}

// The multipart body of the request's form file, built on libcurl's MIME API.
void attach_form_file(Transfer& transfer) {
    const FormFile& file = *transfer.request.form_file;
    if (!is_media_type(file.content_type))
        throw HttpTransportError("Invalid MIME type");
    // libcurl takes C strings: a NUL would cut the name short unnoticed.
    if (file.file_name.find('\0') != std::string::npos)
        throw HttpTransportError("Invalid file name");
    transfer.form.reset(curl_mime_init(transfer.easy.get()));
    curl_mimepart* part = transfer.form ? curl_mime_addpart(transfer.form.get()) : nullptr;
    if (part == nullptr)
        throw HttpTransportError("Out of memory");
    set_or_throw(curl_mime_name(part, file.field_name.c_str()));
    set_or_throw(curl_mime_filename(part, file.file_name.c_str()));
    set_or_throw(curl_mime_type(part, file.content_type.c_str()));
    set_or_throw(curl_mime_data_cb(part, static_cast<curl_off_t>(file.data.size()),
                                   &Transfer::read_form_file, &Transfer::seek_form_file, nullptr,
                                   &transfer));
    set_or_throw(curl_easy_setopt(transfer.easy.get(), CURLOPT_MIMEPOST, transfer.form.get()));
}

void configure(Transfer& transfer, const HttpClientOptions& options) {
    CURL* easy = transfer.easy.get();
    const HttpRequest& request = transfer.request;
    set_or_throw(curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()));
    set_or_throw(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    set_or_throw(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    // The path goes out exactly as built: its segments are encoded already.
    set_or_throw(curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L));
    set_or_throw(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    const auto timeout = request.timeout.value_or(options.timeout);
    set_or_throw(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count())));
    if (request.allow_address) {
        set_or_throw(
            curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Transfer::open_allowed_socket));
        set_or_throw(curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer));
        // The address checked must be the site's own, not a proxy's.
        set_or_throw(curl_easy_setopt(easy, CURLOPT_PROXY, ""));
        set_or_throw(curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L));
        set_or_throw(curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L));
    }
    set_or_throw(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set_or_throw(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    if (options.ca_file) {
        set_or_throw(curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file->c_str()));
    }
    set_or_throw(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_text));
    set_or_throw(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::append_body));
    set_or_throw(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));

    for (const auto& [name, value] : request.headers)
        add_header(transfer, name + ": " + value);
    // No 100-continue round trip before a body.
    add_header(transfer, "Expect:");
    if (request.method == "GET") {
        set_or_throw(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    } else if (request.method == "POST") {
        set_or_throw(curl_easy_setopt(easy, CURLOPT_POST, 1L));
    } else {
        set_or_throw(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
    }
    if (request.body) {
        set_or_throw(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                      static_cast<curl_off_t>(request.body->size())));
        set_or_throw(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data()));
    } else if (request.form_file) {
        attach_form_file(transfer);
    } else if (request.method == "POST") {
        // A body-less POST would otherwise carry a form content type.
        set_or_throw(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L));
        set_or_throw(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, ""));
        add_header(transfer, "Content-Type:");
    }
    set_or_throw(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers.get()));
}

}  // namespace

// The longest wait for the transfers' sockets: with none running, until a
// request or the stop wakes the thread; while they run, a second at most
// between two turns of curl_multi_perform.
constexpr int idle_poll_ms = std::numeric_limits<int>::max();
constexpr int busy_poll_ms = 1000;

class HttpClient::Driver {
  public:
    explicit Driver(HttpClientOptions options) : options_(std::move(options)) {
        ensure_curl_initialised();
        multi_.reset(curl_multi_init());
        if (!multi_)
            throw HttpTransportError("Cannot create the HTTP client");
        thread_ = std::thread([this] { run(); });
        pthread_setname_np(thread_.native_handle(), "http-client");
    }

    ~Driver() {
        stopping_ = true;
        curl_multi_wakeup(multi_.get());
        thread_.join();
        std::lock_guard lock(mutex_);
        for (auto& transfer : incoming_)
            fail(*transfer, "HTTP client stopped");
    }

    void start(std::unique_ptr<Transfer> transfer) {
        try {
            if (transfer->request.allow_address)
                parse_web_url(transfer->request.url);
            else
                parse_service_url(transfer->request.url);
            transfer->easy.reset(curl_easy_init());
            if (!transfer->easy)
                throw HttpTransportError("Out of memory");
            configure(*transfer, options_);
        } catch (const Error& error) {
            fail(*transfer, error.what());
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                fail(*transfer, "HTTP client stopped");
                return;
            }
            incoming_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_.get());
    }

  private:
    static void fail(Transfer& transfer, const std::string& text) {
        transfer.complete(std::make_exception_ptr(HttpTransportError(text)), {});
    }

    static HttpResponse answer_of(Transfer& transfer) {
        CURL* easy = transfer.easy.get();
        HttpResponse response;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<unsigned>(status);
        response.body = std::move(transfer.response_body);
        const char* text = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &text) == CURLE_OK && text)
            response.content_type = text;
        text = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &text) == CURLE_OK && text)
            response.redirect_url = text;
        return response;
    }

    void run() {
        std::list<std::unique_ptr<Transfer>> running;
        while (!stopping_) {
            adopt_incoming(running);
            int still_running = 0;
            curl_multi_perform(multi_.get(), &still_running);
            finish_done(running);
            // libcurl shortens the wait to its own next timer; curl_multi_wakeup
            // (a request, the stop) ends it, also when it comes before the wait.
            curl_multi_poll(multi_.get(), nullptr, 0, running.empty() ? idle_poll_ms : busy_poll_ms,
                            nullptr);
        }
        for (auto& transfer : running) {
            curl_multi_remove_handle(multi_.get(), transfer->easy.get());
            fail(*transfer, "HTTP client stopped");
        }
    }

    void adopt_incoming(std::list<std::unique_ptr<Transfer>>& running) {
        std::deque<std::unique_ptr<Transfer>> taken;
        {
            std::lock_guard lock(mutex_);
            taken.swap(incoming_);
        }
        for (auto& transfer : taken) {
            CURL* easy = transfer->easy.get();
            curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
            if (const CURLMcode code = curl_multi_add_handle(multi_.get(), easy);
                code != CURLM_OK) {
                fail(*transfer, curl_multi_strerror(code));
                continue;
            }
            running.push_back(std::move(transfer));
        }
    }

    void finish_done(std::list<std::unique_ptr<Transfer>>& running) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi_.get(), easy);
            auto it = std::find_if(running.begin(), running.end(),
                                   [easy](const auto& t) { return t->easy.get() == easy; });
            if (it == running.end())
                continue;
            std::unique_ptr<Transfer> transfer = std::move(*it);
            running.erase(it);
            if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && transfer->body_cut)) {
                fail(*transfer, transfer->failure_text(result));
                continue;
            }
            transfer->complete(nullptr, answer_of(*transfer));
        }
    }

    const HttpClientOptions options_;
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> incoming_;
    std::thread thread_;
};

HttpClient::HttpClient(HttpClientOptions options)
    : driver_(std::make_unique<Driver>(std::move(options))) {}

HttpClient::~HttpClient() = default;

boost::asio::awaitable<HttpResponse> HttpClient::send(HttpRequest request) {
    const boost::asio::any_io_executor executor = co_await boost::asio::this_coro::executor;
    co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                                   void(std::exception_ptr, HttpResponse)>(
        [this, executor](Completion completion, HttpRequest request) {
            driver_->start(
                std::make_unique<Transfer>(std::move(request), std::move(completion), executor));
        },
        boost::asio::use_awaitable, std::move(request));
}

}  // namespace lumora
