#pragma once
// The web side of the sharing server: the master-info document that the game reads first, and a
// read-only gallery of the shared designs in plain HTML and CSS (no scripts): TOP, HOT and NEW
// pages with a title search, each design with its preview picture, score and a download link of
// the design file that `apoapsis --design FILE` opens.
//
// Paths: /master-info, / (TOP), /top, /hot, /new (?page=N&q=TEXT), /design/ID.json,
// /preview/ID.png. Everything from the request is escaped before it is shown.

#include <cstdint>
#include <string>
#include <string_view>

#include "sharing/server/share_store.h"

namespace apo::sharing {

struct MasterInfoDocument {
    std::string redirect = "127.0.0.1";
    std::string masterVersion = "1.0";
    std::string protocolVersion = "1.0";
    std::string clientVersion = "0.5";
    std::string ToJsonText() const;
};

class WebGallery {
  public:
    WebGallery(ShareStore& store, MasterInfoDocument info, int pageLength = 24)
        : store_(store), info_(std::move(info)), pageLength_(pageLength) {}

    // The whole HTTP answer to a request line ("GET /top?page=2 HTTP/1.1").
    std::string Respond(std::string_view requestLine);
    static std::string Status(int code, std::string_view reason);

    static std::string EscapeHtml(std::string_view text);
    // %XX and '+' decoded; invalid escapes kept as they are.
    static std::string DecodeQuery(std::string_view text);

  private:
    std::string Listing(std::string_view category, std::string_view query);

    ShareStore& store_;
    MasterInfoDocument info_;
    int pageLength_;
};

}  // namespace apo::sharing
