/*
 * Turns text results into values and lends database connections to threads. Acquire takes a
 * connection off the shared free list under the mutex, the lease owns it meanwhile, and the
 * lease's destructor hands it back through Release.
 */
#include "platform/sql/database.h"

#include <charconv>

namespace apo::sql {

int64_t Result::Int(size_t r, size_t c) const {
    if (r >= rows.size() || c >= rows[r].size() || !rows[r][c]) return 0;
    const std::string& text = *rows[r][c];
    // from_chars leaves value alone when the text starts with no number, so "abc" gives 0 and
    // "12abc" gives 12.
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string Result::Text(size_t r, size_t c) const {
    if (r >= rows.size() || c >= rows[r].size() || !rows[r][c]) return {};
    return *rows[r][c];
}

Pool::Pool(Opener open, size_t size) {
    for (size_t i = 0; i < std::max<size_t>(size, 1); ++i) {
        std::string error;
        auto db = open(&error);
        if (!db) {
            error_ = error.empty() ? "cannot open the database" : error;
            // Closes the connections opened so far. Acquire would then wait forever, so Ok() has
            // to be checked first.
            free_.clear();
            return;
        }
        free_.push_back(std::move(db));
    }
}

Pool::~Pool() = default;

Pool::Lease::~Lease() {
    // A moved-from lease holds null and returns nothing.
    if (db_) pool_->Release(std::move(db_));
}

Pool::Lease Pool::Acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return !free_.empty(); });
    auto db = std::move(free_.back());
    free_.pop_back();
    return Lease(this, std::move(db));
}

void Pool::Release(std::unique_ptr<Database> db) {
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(db));
    }
    freed_.notify_one();
}

}  // namespace apo::sql
