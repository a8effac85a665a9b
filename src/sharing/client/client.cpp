/*
 * Gets the player's credentials, from disk or over the receiver, and attaches them to outgoing
 * requests. FetchCreds must have succeeded before AuthedRequest sends anything; both of its
 * sources set myCredentials and then raise ClientAuthedEvent. The server's answer arrives later in
 * a callback that holds a plain this.
 */
#include "sharing/client/client.h"

#include "platform/log/log.h"
#include "sharing/sockets/sync_context.h"
#include "texts/translation.h"

namespace apo::sharing {

std::string ShowableServerText(std::string_view text) {
    std::string out;
    // Unsigned, because a signed char would make UTF-8 bytes from 0x80 up negative and the test
    // below would drop them.
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\n') continue;
        if (c == 0x7f) continue;
        out.push_back(static_cast<char>(c));
    }
    if (out.size() > 200) {
        // Steps back over continuation bytes (10xxxxxx). With a three-byte character at 199 to
        // 201, out[200] is a continuation and out[199] a lead byte, so 199 bytes remain.
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

Client::Client(sockets::TickLoop& loop, const sockets::PacketRegistry& registry, std::string host,
               uint16_t port, sockets::SCReceiver::Options options, CredentialsFile credentials,
               ShowMsg show)
    : credentials_(std::move(credentials)), show_(std::move(show)) {
    rec = std::make_unique<sockets::SCReceiver>(loop, registry, std::move(host), port,
                                                std::move(options));
}

Client::~Client() {
    // Set before Delete, so a credentials answer delivered during the teardown returns without
    // storing or showing anything.
    closing_ = true;
    if (rec) rec->Delete();
}

void Client::AuthedRequest(std::shared_ptr<AuthedPacket> toSend,
                           sockets::SCReceiver::ResponseHandler response,
                           std::optional<std::chrono::milliseconds> timeout) {
    if (!myCredentials) {
        log::Warning("a sharing request without credentials was not sent");
        sockets::SyncContext::RunOnUI([response] {
            sockets::DefaultPacket failed;
            failed.SetError("NOT_AUTHENTICATED");
            response(failed);
        });
        return;
    }
    toSend->Authenticate(*myCredentials);
    rec->Request(std::move(toSend), std::move(response), timeout);
}

void Client::FetchCreds() {
    AuthID stored;
    switch (credentials_.Load(&stored)) {
        case CredentialsFile::Status::Read: {
            // Assigned before the event, so a listener can call AuthedRequest straight away.
            myCredentials = stored;
            ClientAuthedEvent authed;
            rec->eventSystem.Invoke(authed);
            return;
        }
        case CredentialsFile::Status::Corrupt:
            log::Warning("the sharing credentials in ", credentials_.Path(),
                         " are unreadable; asking for new ones");
            credentials_.Clean();
            break;
        case CredentialsFile::Status::Missing:
            break;
    }
    ++credentialRequests_;
    log::Info("sharing: asking the server for new credentials");
    rec->Request(std::make_shared<GenerateAuthPacket>(), [this](const sockets::DefaultPacket& p) {
        if (closing_) return;
        const auto* answer = p.As<AuthedPacket>();
        // Empty keys count as a failure here because CredentialsFile::Load would report them as
        // Corrupt on the next read.
        if (!p.Success || !answer || !answer->Credentials || answer->Credentials->KEY1.empty() ||
            answer->Credentials->KEY2.empty()) {
            const std::string why = p.Success ? "no credentials in the answer" : p.Error;
            log::Warning("the sharing server gave no credentials: ", why);
            if (show_)
                show_(texts::SharingTable().Format("share.signInFailed", {ShowableServerText(why)}),
                      3.5f);
            return;
        }
        myCredentials = answer->Credentials;
        std::string error;
        // A failed write does not stop the sign-in: the credentials still serve this client from
        // memory.
        if (!credentials_.Store(*myCredentials, &error) && show_)
            show_(texts::SharingTable().Format("share.keepSignInFailed", {error}), 3.5f);
        ClientAuthedEvent authed;
        rec->eventSystem.Invoke(authed);
    });
}

void Client::CleanCreds() {
    // Removes the file but leaves myCredentials set, so Authed() stays true for this object.
    credentials_.Clean();
}

}  // namespace apo::sharing
