/*
 * Ties an object to a shared record that its handles can outlive.
 */
#include "platform/engine/object.h"

namespace apo::engine {

Object::Object() : liveness_(std::make_shared<Liveness>()) {
    liveness_->object = this;
}

Object::~Object() {
    liveness_->object = nullptr;
}

}  // namespace apo::engine
