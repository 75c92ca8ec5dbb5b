/*
 * Runs one blocking HTTP or HTTPS GET through libcurl's easy interface. The library is set up once
 * per process, and the request's headers go into a list that is freed on every return path.
 * WriteBody collects the body up to a size cap, and Progress lets the request's cancelled function
 * abort the transfer. A transfer error or a status outside 200–299 leaves ok false and error set,
 * and is logged.
 */
#include "platform/http_get.h"

#include "platform/logging.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// call_once runs the global setup only on the first HttpGet, even when several threads start
// transfers at the same moment.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bodies larger than this are not a version file; the transfer is cut.
constexpr qsizetype kMaxBody = 1 << 20;

// Answering fewer bytes than given makes libcurl fail the transfer with a write error. For
// example, once 1 MiB is held, any further chunk answers 0.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<QByteArray*>(user);
    const size_t bytes = size * count;
    if (body->size() + qsizetype(bytes) > kMaxBody) return 0; // makes the transfer fail
    body->append(data, qsizetype(bytes));
    return bytes;
}

// A nonzero answer aborts the transfer, and an empty cancelled function never aborts it.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const std::function<bool()>*>(user);
    return (*cancelled && (*cancelled)()) ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

HttpGetReply HttpGet(const HttpGetRequest& request) {
    GlobalInit();
    HttpGetReply reply;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        reply.error = QStringLiteral("curl_easy_init failed");
        return reply;
    }
    curl_slist* list = nullptr;
    for (const QByteArray& header : request.headers) {
        curl_slist* grown = curl_slist_append(list, header.constData());
        if (!grown) {
            curl_slist_free_all(list);
            reply.error = QStringLiteral("out of memory");
            return reply;
        }
        list = grown;
    }
    const std::unique_ptr<curl_slist, SlistDeleter> headers(list);
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toUtf8();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Any URL scheme other than http or https is refused.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its time-outs, which matters on threads other than the
    // main one.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // "" offers every encoding this libcurl unpacks (gzip and deflate through zlib).
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (!request.userAgent.isEmpty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &request.cancelled);

    const CURLcode result = curl_easy_perform(c);
    // This is read even after a failure, so status holds the code of any response that arrived,
    // and 0 when none did.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    if (result != CURLE_OK) {
        reply.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        // The body is dropped only for a transfer failure; a non-2xx reply keeps its body.
        reply.body.clear();
        qCWarning(lcPlatform) << "HTTP GET" << request.url << "failed:" << reply.error;
        return reply;
    }
    if (reply.status < 200 || reply.status > 299) {
        reply.error = QStringLiteral("HTTP status %1").arg(reply.status);
        qCWarning(lcPlatform) << "HTTP GET" << request.url << "answered" << reply.status;
        return reply;
    }
    reply.ok = true;
    return reply;
}
