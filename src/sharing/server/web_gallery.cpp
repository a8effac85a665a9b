/*
 * Turns one HTTP request line into a complete response string: a version document, an HTML list of
 * designs, a design's JSON or a preview picture. Respond splits the line and routes on the path,
 * then asks the store itself or passes the query to Listing, which gets ids from ShareStore::Page
 * and makes one ShareStore::Design call for each card. Answer puts the responses together, so they
 * share one set of headers. Listing passes titles, ids and the search text through EscapeHtml
 * before they enter the page, and the search text through EncodeQuery before it enters a page
 * link.
 */
#include "sharing/server/web_gallery.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>

#include "platform/json/json.h"

namespace apo::sharing {

namespace {

// Listing pastes this into the page itself, because the policy sent by Answer allows inline styles
// but no stylesheet loaded from a URL, not even from this server.
constexpr const char* kStyle = R"(
body{margin:0;background:#0b1020;color:#e8ecf5;font:16px/1.4 sans-serif}
header{padding:16px 24px;background:#141b33;display:flex;flex-wrap:wrap;gap:16px;align-items:center}
h1{margin:0;font-size:22px;letter-spacing:1px}
nav a{color:#9fb4ff;margin-right:14px;text-decoration:none;font-weight:bold}
nav a.on{color:#fff;border-bottom:2px solid #ffb347}
form{margin-left:auto}
input{background:#0b1020;color:#e8ecf5;border:1px solid #3a4670;padding:6px 10px;border-radius:4px}
button{background:#ffb347;border:0;padding:7px 12px;border-radius:4px;font-weight:bold}
main{display:grid;grid-template-columns:repeat(auto-fill,minmax(220px,1fr));gap:18px;padding:24px}
.card{background:#141b33;border-radius:8px;overflow:hidden;display:flex;flex-direction:column}
.card img,.card .none{width:100%;aspect-ratio:1;background:#1d2647;display:block}
.card .none{display:flex;align-items:center;justify-content:center;color:#55608a}
.card h2{font-size:17px;margin:10px 12px 4px;overflow-wrap:anywhere}
.meta{margin:0 12px;color:#aab4d4;font-size:14px}
.card a.get{margin:10px 12px 12px;color:#0b1020;background:#9fb4ff;text-align:center;padding:6px;border-radius:4px;text-decoration:none;font-weight:bold}
.empty{padding:24px}
.pages{padding:0 24px 24px}.pages a{color:#9fb4ff;margin-right:16px}
)";

// `extraHeaders` must be empty or whole header lines, each with its own "\r\n", because the blank
// line that ends the headers follows it directly.
std::string Answer(int code, std::string_view reason, std::string_view type, std::string body,
                   std::string_view extraHeaders = {}) {
    std::string out = "HTTP/1.1 " + std::to_string(code) + " " + std::string(reason) + "\r\n";
    out += "Content-Type: " + std::string(type) + "\r\n";
    // Counted in bytes from the full body, so an answer that Respond later trims for HEAD still
    // states the length that GET would send.
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\nX-Content-Type-Options: nosniff\r\n";
    // Blocks scripts and lets images load from this server only. A page that needs anything more
    // has to widen this policy first, or the browser drops it.
    out +=
        "Content-Security-Policy: default-src 'none'; img-src 'self'; style-src "
        "'unsafe-inline'; form-action 'self'\r\n";
    out += std::string(extraHeaders);
    out += "\r\n";
    out += body;
    return out;
}

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Splits at "&" and at the first "=" before decoding, so an encoded separator stays inside its
// value: "q=a%26b&page=2" gives q "a&b" and page "2". A piece without "=" is dropped, and a
// repeated name keeps its last value.
std::map<std::string, std::string> QueryValues(std::string_view query) {
    std::map<std::string, std::string> values;
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        size_t eq = pair.find('=');
        if (eq != std::string_view::npos) {
            values[WebGallery::DecodeQuery(pair.substr(0, eq))] =
                WebGallery::DecodeQuery(pair.substr(eq + 1));
        }
        // Must come before the remove_prefix: npos + 1 wraps to 0, which would remove nothing and
        // loop forever on the last pair.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return values;
}

// Writes text so that DecodeQuery gives it back. A space becomes "%20", and UTF-8 letters are
// encoded byte by byte. The loop variable is unsigned so that `c >> 4` stays within 0 to 15 for
// bytes above 127, as the digit table needs.
std::string EncodeQuery(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

}  // namespace

// REDIRECT stands at the top level, while the protocol and client versions sit under
// Version.Sharing, beside Version.Master. Clients look the values up by these keys, so spelling
// and case matter.
std::string MasterInfoDocument::ToJsonText() const {
    json::Json doc = json::Json::object();
    doc["REDIRECT"] = redirect;
    doc["Version"] = json::Json{
        {"Master", masterVersion},
        {"Sharing", json::Json{{"Protocol", protocolVersion}, {"Client", clientVersion}}}};
    return json::Dump(doc);
}

// The reason serves as the body too: code 404 with "Not Found" sends a body of 10 bytes, the
// newline included.
std::string WebGallery::Status(int code, std::string_view reason) {
    return Answer(code, reason, "text/plain; charset=utf-8", std::string(reason) + "\n");
}

// Both kinds of quote are replaced, so the result fits inside a quoted attribute as well as
// between tags. Use it once per value: a second pass would escape the ampersands that the first
// one wrote.
std::string WebGallery::EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string WebGallery::DecodeQuery(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // An escape needs two hex digits after the "%", so "%4" at the end or "%zz" is copied as
        // it stands. The digit checks also keep std::stoi from throwing.
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            // Skips the two digits just used. The output is not decoded again, so "%2541" gives
            // "%41" and not "A".
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// For "GET /top?page=2 HTTP/1.1" the spaces are at 3 and 15, so the target is the 11 characters
// "/top?page=2". A line with fewer than two spaces gets 400. Method names are compared with their
// case.
std::string WebGallery::Respond(std::string_view requestLine) {
    // "METHOD TARGET VERSION"
    size_t s1 = requestLine.find(' ');
    size_t s2 = s1 == std::string_view::npos ? s1 : requestLine.find(' ', s1 + 1);
    if (s1 == std::string_view::npos || s2 == std::string_view::npos)
        return Status(400, "Bad Request");
    std::string_view method = requestLine.substr(0, s1);
    std::string_view target = requestLine.substr(s1 + 1, s2 - s1 - 1);
    if (method != "GET" && method != "HEAD") return Status(405, "Method Not Allowed");
    size_t q = target.find('?');
    std::string_view path = target.substr(0, q);
    std::string_view query =
        q == std::string_view::npos ? std::string_view() : target.substr(q + 1);

    std::string answer;
    if (path == "/master-info") {
        answer = Answer(200, "OK", "application/json", info_.ToJsonText());
    } else if (path == "/" || path == "/top") {
        answer = Listing("TOP", query);
    } else if (path == "/hot") {
        answer = Listing("HOT", query);
    } else if (path == "/new") {
        answer = Listing("NEW", query);
    } else if (path.starts_with("/design/") && path.ends_with(".json")) {
        // 8 is the length of "/design/" and 5 that of ".json": "/design/17.json" has 15
        // characters, which leaves the 2 of "17". Prefix and suffix cannot overlap, so the
        // subtraction never goes below zero. An empty or non-numeric id ends in 404.
        auto id = ParseDesignId(path.substr(8, path.size() - 8 - 5));
        // Asker 0 stands for nobody, as web visitors have no identity here; `true` asks the store
        // to count a download.
        auto rocket = id ? store_.Design(*id, 0, NowSeconds(), true) : std::nullopt;
        if (!rocket) return Status(404, "Not Found");
        answer = Answer(
            200, "OK", "application/json", rocket->JSON,
            "Content-Disposition: attachment; filename=\"design-" + rocket->ID + ".json\"\r\n");
    } else if (path.starts_with("/preview/") && path.ends_with(".png")) {
        // The same cut with 9 for "/preview/" and 4 for ".png".
        auto id = ParseDesignId(path.substr(9, path.size() - 9 - 4));
        auto png = id ? store_.Preview(*id) : std::nullopt;
        if (!png) return Status(404, "Not Found");
        // Browsers may keep the picture for a day (86400 seconds), so a changed preview can take
        // that long to show.
        answer = Answer(200, "OK", "image/png", std::move(*png),
                        "Cache-Control: public, max-age=86400\r\n");
    } else {
        return Status(404, "Not Found");
    }
    // Keeps everything up to and including the blank line. Answer always writes one, so the search
    // succeeds.
    if (method == "HEAD") answer.erase(answer.find("\r\n\r\n") + 4);
    return answer;
}

std::string WebGallery::Listing(std::string_view category, std::string_view query) {
    auto values = QueryValues(query);
    // Cut after decoding, so the limit is 100 bytes of real text, and the same shortened text is
    // used for the query, the search box and the links.
    std::string search = values["q"].substr(0, 100);
    int page = 0;
    try {
        // The URL counts pages from 1, the code from 0: "3" gives 2, "0" gives 0 and "500" gives
        // 99. Text that is no number, or one too large for an int, makes std::stoi throw and shows
        // the first page.
        page = std::clamp(std::stoi(values.count("page") ? values["page"] : "1"), 1, 100) - 1;
    } catch (...) {
        page = 0;
    }
    int64_t now = NowSeconds();
    auto ids = store_.Page(category, 0, page, pageLength_ + 1, now, search);
    // The path name for the highlighted tab, the form and the page links. Any category other than
    // TOP and HOT falls through to "new", so a new category needs its own case here.
    std::string lower = category == "TOP" ? "top" : category == "HOT" ? "hot" : "new";

    std::string html =
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
        "<title>Apoapsis shared designs</title><style>";
    html += kStyle;
    html += "</style></head><body><header><h1>Apoapsis shared designs</h1><nav>";
    for (auto [name, label] : {std::pair{"top", "TOP"}, {"hot", "HOT"}, {"new", "NEW"}}) {
        html += std::string("<a href=\"/") + name + "\"" + (lower == name ? " class=\"on\"" : "") +
                ">" + label + "</a>";
    }
    // The form goes back to the current category and sends only q, so a new search starts at the
    // first page.
    html += "</nav><form action=\"/" + lower +
            "\" method=\"get\"><input name=\"q\" placeholder=\"Search titles\" value=\"" +
            EscapeHtml(search) + "\"> <button>Search</button></form></header><main>";
    size_t shown = 0;
    bool more = false;
    if (ids) {
        for (size_t i = 0; i < ids->size(); ++i) {
            if (static_cast<int>(i) == pageLength_) {
                more = true;
                break;
            }
            // Showing a card does not count as a download. The design may have been deleted since
            // the ids were fetched; it is then left out.
            auto rocket = store_.Design((*ids)[i], 0, now, false);
            if (!rocket) continue;
            ++shown;
            std::string id = EscapeHtml(rocket->ID);
            html += "<article class=\"card\">";
            html += "<img src=\"/preview/" + id + ".png\" alt=\"\" width=\"256\" height=\"256\">";
            html += "<h2>" + EscapeHtml(rocket->Title) + "</h2>";
            html += "<p class=\"meta\">Score " + std::to_string(rocket->Score) + " &middot; " +
                    std::to_string(rocket->Downloads) + " downloads &middot; #" + id + "</p>";
            html += "<a class=\"get\" href=\"/design/" + id + ".json\" download=\"design-" + id +
                    ".json\">Download design</a></article>";
        }
    }
    html += "</main>";
    // Tests the cards drawn, not the ids received, so the message also appears when none of the
    // ids could be loaded.
    if (shown == 0) {
        html += search.empty() ? "<p class=\"empty\">No designs are shared yet.</p>"
                               : "<p class=\"empty\">No design has a title with &ldquo;" +
                                     EscapeHtml(search) + "&rdquo;.</p>";
    }
    html += "<p class=\"pages\">";
    // Starts with "&" because it is always put after "?page=N". EncodeQuery leaves no quote or "&"
    // in the text that could end the attribute or the value.
    std::string q = search.empty() ? "" : "&q=" + EncodeQuery(search);
    // `page` counts from 0, so its own value is the previous page's number in the URL and page + 2
    // the next one's: on "?page=3", `page` is 2 and the links go to 2 and 4.
    if (page > 0)
        html += "<a href=\"/" + lower + "?page=" + std::to_string(page) + q + "\">Previous</a>";
    if (more)
        html += "<a href=\"/" + lower + "?page=" + std::to_string(page + 2) + q + "\">Next</a>";
    html += "</p></body></html>\n";
    return Answer(200, "OK", "text/html; charset=utf-8", std::move(html));
}

}  // namespace apo::sharing
