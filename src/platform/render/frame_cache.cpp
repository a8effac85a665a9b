/*
 * Reduces each draw item to a fingerprint, then compares this frame's list with the previous
 * frame's and with the one behind the cached picture. Fingerprints supplies the list that Decide
 * takes; Decide answers with a plan and keeps the list in current_. Rebuilt copies its prefix from
 * there, so it must follow the Decide whose plan it carries out, before another Decide replaces
 * the list.
 */
#include "platform/render/frame_cache.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace apo::render {

namespace {

// Word-at-a-time mixing: fast enough to run over every vertex of every mesh each frame.
class Fingerprint {
  public:
    void Word(std::uint64_t v) {
        // The multiply carries low bits upwards and the shift brings high bits back down, so the
        // result depends on the order of the words as well as their values.
        h_ ^= v;
        h_ *= 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
    }
    void Float(float f) {
        std::uint32_t bits = 0;
        // Compares bit patterns, not values: 0 and -0 count as a change, which costs a redraw but
        // never shows a stale picture.
        std::memcpy(&bits, &f, sizeof bits);
        Word(bits);
    }
    void Int(long long v) { Word(static_cast<std::uint64_t>(v)); }
    void Vec(Vec2 v) {
        Float(v.x);
        Float(v.y);
    }
    void Vec(Vec3 v) {
        Vec(v.XY());
        Float(v.z);
    }
    void Colour(Color c) {
        Float(c.r);
        Float(c.g);
        Float(c.b);
        Float(c.a);
    }
    void Bytes(const void* data, std::size_t n) {
        // The length goes in first, so data that differs only in trailing zero bytes still differs
        // despite the padding of the tail below.
        Word(n);
        if (n == 0) return;  // an empty vector's data may be null
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p + i, 8);
            Word(w);
        }
        if (i == n) return;
        // The last 1 to 7 bytes, padded with zeros: 11 bytes make one full word and a tail of 3.
        std::uint64_t tail = 0;
        std::memcpy(&tail, p + i, n - i);
        Word(tail);
    }
    std::uint64_t Value() const { return h_; }

  private:
    std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

// Vertices and points are hashed as raw memory: every byte of them is a float that matters.
static_assert(sizeof(Vertex) == 8 * sizeof(float));
static_assert(sizeof(Vec2) == 2 * sizeof(float));
static_assert(std::is_trivially_copyable_v<Vertex>);

}  // namespace

std::vector<std::uint64_t> FrameCache::Fingerprints(
    const DrawList& list, const std::vector<DrawList::Item>& ordered, const Camera& camera,
    const std::function<std::uint64_t(TextureId)>& versionOf) {
    std::vector<std::uint64_t> out;
    out.reserve(ordered.size());
    for (const DrawList::Item& item : ordered) {
        // Starts afresh for each item, so a change in one leaves the others' fingerprints alone
        // and the unchanged prefix can be found.
        Fingerprint f;
        f.Int(static_cast<int>(item.kind));
        f.Int(static_cast<int>(item.space));
        f.Int(item.sorting.layer);
        f.Int(item.sorting.order);
        // Screen items leave the camera out, so they stay unchanged while it moves.
        if (item.space == Space::World) {
            f.Vec(camera.position);
            f.Float(camera.roll);
            f.Float(camera.fieldOfView);
            f.Int(camera.orthographic);
            f.Float(camera.orthographicSize);
        }
        auto texture = [&](TextureId id) {
            f.Int(id);
            // The id stays the same when a texture's contents are redrawn; the version is what
            // reveals it.
            if (id != 0) f.Word(versionOf(id));
        };
        switch (item.kind) {
            case DrawList::Item::Kind::Sprite: {
                const Sprite& s = list.Sprites()[item.index];
                texture(s.texture);
                f.Vec(s.position);
                f.Float(s.rotation);
                f.Vec(s.size);
                f.Vec(s.pivot);
                f.Colour(s.color);
                f.Int(s.tiled);
                f.Vec(s.tileSize);
                f.Vec(s.uvMin);
                f.Vec(s.uvMax);
                f.Int(s.flipX * 2 + s.flipY);
                break;
            }
            case DrawList::Item::Kind::Mesh: {
                const Mesh& m = list.Meshes()[item.index];
                texture(m.texture);
                f.Bytes(m.vertices.data(), m.vertices.size() * sizeof(Vertex));
                f.Bytes(m.indices.data(), m.indices.size() * sizeof(int));
                for (float v : {m.transform.a, m.transform.b, m.transform.c, m.transform.d,
                                m.transform.tx, m.transform.ty})
                    f.Float(v);
                f.Float(m.z);
                f.Colour(m.tint);
                break;
            }
            case DrawList::Item::Kind::Line: {
                const Line& l = list.Lines()[item.index];
                f.Bytes(l.points.data(), l.points.size() * sizeof(Vec2));
                f.Float(l.width);
                f.Float(l.z);
                f.Colour(l.color);
                f.Int(l.loop);
                break;
            }
            case DrawList::Item::Kind::Text: {
                const Text& t = list.Texts()[item.index];
                f.Bytes(t.text.data(), t.text.size());
                f.Vec(t.position);
                f.Float(t.size);
                f.Float(t.rotation);
                f.Colour(t.color);
                // valign is at most 2, so steps of 4 keep every pair distinct: Right with Bottom
                // gives 2 * 4 + 2 = 10.
                f.Int(static_cast<int>(t.align) * 4 + static_cast<int>(t.valign));
                f.Float(t.lineSpacing);
                f.Float(t.maxWidth);
                break;
            }
        }
        out.push_back(f.Value());
    }
    return out;
}

FrameCache::Plan FrameCache::Decide(std::vector<std::uint64_t> frame, std::uint64_t sizeKey,
                                    bool outputKept) {
    // Pictures of another size are useless, and clearing outputKept makes sure this frame is
    // drawn.
    if (sizeKey != sizeKey_) {
        sizeKey_ = sizeKey;
        previous_.clear();
        cached_.clear();
        outputKept = false;
    }
    current_ = std::move(frame);
    Plan plan;
    // previous_ needs no update here, as it already equals current_.
    if (outputKept && current_ == previous_) {
        plan.skipAll = true;
        return plan;
    }
    // Counts the leading items equal to the last frame's, stopping at the end of the shorter list.
    const std::size_t stable =
        std::mismatch(current_.begin(), current_.end(), previous_.begin(), previous_.end()).first -
        current_.begin();
    // The picture is usable only if all its items lead this frame. On a mismatch cached_ stays, so
    // a later frame that begins with them again can still use it.
    const bool cachedFits = !cached_.empty() && current_.size() >= cached_.size() &&
                            std::equal(cached_.begin(), cached_.end(), current_.begin());
    // Copying the kept picture costs about what drawing a few items does (a whole screen of
    // pixels either way): it pays only when it stands for at least half the frame's items.
    auto worthKeeping = [&](std::size_t items) {
        // Of 10 items, a prefix of 5 is kept and one of 4 is not.
        return items > 0 && 2 * items >= current_.size();
    };
    plan.reuse = cachedFits && worthKeeping(cached_.size()) ? cached_.size() : 0;
    // Items that stayed the same for two frames are likely to stay: keep their picture.
    if (stable > plan.reuse && worthKeeping(stable)) plan.rebuild = stable;
    // Copied, not moved, because Rebuilt still reads current_ after this returns.
    previous_ = current_;
    return plan;
}

}  // namespace apo::render
