// Temporary in-memory backing; the SQLite file backing replaces it.
#include "platform/prefs/prefs.h"

#include <map>
#include <variant>

namespace apo::prefs {

struct PreferenceStore::Impl {
    std::map<std::string, std::variant<std::string, int>, std::less<>> values;
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PreferenceStore::~PreferenceStore() = default;

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string&) { return InMemory(); }
std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::make_unique<Impl>()));
}

bool PreferenceStore::HasKey(std::string_view key) const { return impl_->values.count(key) > 0; }
std::optional<std::string> PreferenceStore::GetString(std::string_view key) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || !std::holds_alternative<std::string>(it->second)) return {};
    return std::get<std::string>(it->second);
}
std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
    return GetString(key).value_or(std::string(fallback));
}
std::optional<int> PreferenceStore::GetInt(std::string_view key) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || !std::holds_alternative<int>(it->second)) return {};
    return std::get<int>(it->second);
}
int PreferenceStore::GetInt(std::string_view key, int fallback) const {
    return GetInt(key).value_or(fallback);
}
void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    impl_->values[std::string(key)] = std::string(value);
}
void PreferenceStore::SetInt(std::string_view key, int value) {
    impl_->values[std::string(key)] = value;
}
void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = impl_->values.find(key);
    if (it != impl_->values.end()) impl_->values.erase(it);
}
void PreferenceStore::DeleteAll() { impl_->values.clear(); }
std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : impl_->values) keys.push_back(k);
    return keys;
}
bool PreferenceStore::Flush() { return true; }

namespace {
std::unique_ptr<PreferenceStore>& GlobalStore() {
    static std::unique_ptr<PreferenceStore> store = PreferenceStore::InMemory();
    return store;
}
}  // namespace

PreferenceStore& Global() { return *GlobalStore(); }
void SetGlobal(std::unique_ptr<PreferenceStore> store) {
    if (store) GlobalStore() = std::move(store);
}

}  // namespace apo::prefs
