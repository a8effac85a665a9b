// Drawing a busy frame in the software renderer: 2,000 sprites and 200 labels at 720x1280.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/render/renderer.h"

namespace apo::render {
namespace {

DrawList BusyFrame(TextureId texture, int sprites = 2000, int labels = 200) {
    DrawList list;
    for (int i = 0; i < sprites; ++i) {
        Sprite s;
        s.texture = (i % 2 == 0) ? texture : 0;
        s.position = {std::fmod(i * 0.37f, 20.0f) - 10, std::fmod(i * 0.53f, 34.0f) - 17, 0};
        s.rotation = i * 7.0f;
        s.size = {0.6f + (i % 5) * 0.1f, 0.6f};
        s.color = Color{(i % 7) / 7.0f, 0.6f, 1 - (i % 3) / 3.0f, 0.9f};
        s.sorting.order = i % 10;
        list.Add(s);
    }
    const char* words[] = {"燃料 42%", "Apoapsis 12 km", "无控制设备", "Stage 3", "速度 2,310 m/s"};
    for (int i = 0; i < labels; ++i) {
        Text t;
        t.text = words[i % 5];
        t.position = {float((i * 37) % 700), float((i * 53) % 1260), 0};
        t.size = 20 + (i % 3) * 8;
        t.align = static_cast<Text::Align>(i % 3);
        list.Add(t);
    }
    return list;
}

void BM_DrawSpritesAndLabels(benchmark::State& state) {
    auto renderer = Renderer::Offscreen(720, 1280, Renderer::Options{});
    std::vector<std::uint32_t> pixels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) pixels[i] = ((i / 8 + i / 512) % 2) ? 0xFFFFFFFF : 0x8080C0FF;
    const TextureId texture = renderer->CreateTexture(64, 64, pixels);
    const DrawList list =
        BusyFrame(texture, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Camera camera;
    camera.position = {0, 0, -30};
    renderer->Draw(list, camera);  // fills the glyph atlas once, as the first frame of a scene does
    for (auto _ : state) {
        renderer->Draw(list, camera);
        benchmark::ClobberMemory();
    }
    state.counters["items"] = static_cast<double>(list.Size());
}
// The whole frame, then its sprites and its labels alone, then the cost of clearing the picture.
BENCHMARK(BM_DrawSpritesAndLabels)
    ->Args({2000, 200})
    ->Args({2000, 0})
    ->Args({0, 200})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

void BM_FillDrawList(benchmark::State& state) {
    for (auto _ : state) {
        DrawList list = BusyFrame(1);
        benchmark::DoNotOptimize(list.Ordered());
    }
}
BENCHMARK(BM_FillDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace apo::render
