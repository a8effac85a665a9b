/*
 * Gives the slots their text names and supplies the desktop service, which records and logs a
 * request instead of showing anything.
 */
#include "platform/ads/advertising_service.h"

#include "platform/log/log.h"

namespace apo::ads {

std::string_view AdNameText(AdName name) {
    switch (name) {
        case AdName::None:
            return "None";
        case AdName::ToNewSceneAd:
            return "ToNewSceneAd";
        case AdName::AutoAd:
            return "AutoAd";
    }
    // Reached only by a value outside the enum's names.
    return "None";
}

void LoggingAdvertisingService::Show(AdName slot) {
    requests_.push_back(slot);
    log::Info("Advertising: no service on this platform; asked for ", AdNameText(slot));
}

}  // namespace apo::ads
