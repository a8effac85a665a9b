// How long the preference store takes for what the game does with it: a setting toggled and
// flushed, an autosave (one large string) flushed, and opening a store full of keys.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

// Times the preference store on files in the temporary directory, and one read on a store in
// memory. Each file benchmark gets its path from BenchPath, which deletes what an earlier run
// left, so every run starts from an empty store. Calling it again while a store is in use would
// remove that store's file.
std::string BenchPath(const char* name) {
    fs::path dir = fs::temp_directory_path() / "apo_prefs_bench";
    fs::create_directories(dir);
    std::string path = (dir / name).string();
    // The two suffixes are those of SQLite's write-ahead log and shared-memory files, which belong
    // to the old database and must go with it. Removing a file that does not exist is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    return path;
}

void BM_SetIntAndFlush(benchmark::State& state) {
    auto store = apo::prefs::PreferenceStore::Open(BenchPath("toggle.db"));
    int value = 0;
    for (auto _ : state) {
        // Alternates 1, 0, 1, so each flush has a changed value to write.
        store->SetInt("disableMusic", value ^= 1);
        benchmark::DoNotOptimize(store->Flush());
    }
}
BENCHMARK(BM_SetIntAndFlush)->Unit(benchmark::kMicrosecond);

void BM_AutosaveFlush(benchmark::State& state) {
    auto store = apo::prefs::PreferenceStore::Open(BenchPath("autosave.db"));
    std::string save(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        // Flipping one character makes every save differ from the last at the same length.
        save[0] = save[0] == 'x' ? 'y' : 'x';
        store->SetString("PersistantGameSave", save);
        benchmark::DoNotOptimize(store->Flush());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AutosaveFlush)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_ReadSetting(benchmark::State& state) {
    auto store = apo::prefs::PreferenceStore::InMemory();
    for (int i = 0; i < 100; ++i) store->SetInt("setting" + std::to_string(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("setting50", 0));
}
BENCHMARK(BM_ReadSetting);

void BM_OpenStoreWithKeys(benchmark::State& state) {
    std::string path = BenchPath("open.db");
    {
        auto store = apo::prefs::PreferenceStore::Open(path);
        for (int i = 0; i < state.range(0); ++i) {
            store->SetString("key" + std::to_string(i), std::string(200, 'v'));
        }
    }
    // The temporary store is destroyed within the same statement, so each pass times closing as
    // well as opening.
    for (auto _ : state) benchmark::DoNotOptimize(apo::prefs::PreferenceStore::Open(path));
}
BENCHMARK(BM_OpenStoreWithKeys)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
