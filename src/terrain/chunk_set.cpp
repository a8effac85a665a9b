/*
 * Keeps a ring of base chunks around a body and splits or merges them in pairs as crafts come near
 * or move away. Each pass adds to a running distance counter at least what the fastest real-time
 * craft covered, and a chunk is tested again once the counter passes the reading stored in it,
 * which saves measuring distances to chunks still far from their threshold. Split chunks stay
 * alive, hidden, as owners of their halves. active_ and colliders_ hold plain pointers into that
 * tree, so a chunk must leave both lists before it is freed.
 */
#include "terrain/chunk_set.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/log.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"

namespace apo::terrain {
namespace {

constexpr double kSplitMargin = 10;
constexpr double kLongestWait = 100000;
constexpr double kMergeDelay = 30;

std::string ChunkName(int level) {
    return "Chunck - Lod: " + std::to_string(level);
}

}  // namespace

ChunkSet::ChunkSet(physics::World* world) : world_(world) {}

ChunkSet::~ChunkSet() {
    Clear();
}

const std::vector<TerrainData::DetailLevel>& ChunkSet::Levels() const {
    return body_->Data().detailLevels;
}

void ChunkSet::Clear() {
    // Colliders go first, because they are reached through chunks that base_.clear() frees
    // together with their halves.
    for (Chunk* c : colliders_) DestroyCollider(*c);
    colliders_.clear();
    active_.clear();
    base_.clear();
    body_ = nullptr;
}

void ChunkSet::LoadBaseChuncks(const BodyTerrain& body, bool isStar) {
    Clear();
    // Only the address is kept, so the body must outlive its use here, up to the next Clear.
    body_ = &body;
    if (isStar) return;
    const auto& levels = Levels();
    if (levels.empty()) {
        log::Error("terrain of ", body.BodyName(), " has no detail levels; no chunks built");
        return;
    }
    const int base = std::max(1, body.Data().baseChunckSize);
    const int count = body.Length() / base;
    // With a single level the ring is also the finest level and must be solid.
    const bool finest = levels.size() == 1;
    for (int i = 0; i < count; ++i) {
        auto c =
            std::make_unique<Chunk>(body, static_cast<double>(i) * base, base, 0, false, finest);
        // Base chunks have no parent to merge into.
        c->updateMerge = Chunk::kNever;
        c->chunckNode.name = ChunkName(0);
        if (finest) {
            c->chunckNode.localPosition = {-c->chunckPosOffset.x, -c->chunckPosOffset.y, 0};
            c->updateSplit = Chunk::kNever;
            GenerateCollider(*c);
            colliders_.push_back(c.get());
        }
        active_.push_back(c.get());
        base_.push_back(std::move(c));
    }
}

void ChunkSet::AddDistanceMoved(double metres) {
    // Negative or non-finite distances are dropped, so the counter only moves forward and stored
    // readings stay comparable.
    if (std::isfinite(metres) && metres > 0) totalDistanceMoved_ += metres;
}

void ChunkSet::UpdateChuncksLoading(std::span<const Craft> crafts, double frameTime) {
    if (!body_) return;
    const double dt = std::isfinite(frameTime) && frameTime > 0 ? frameTime : 0;
    const double travelled = GetMaxVesselsVelocity(crafts) * dt;
    // Always move on a little, so a craft at rest still gets its pending tests run.
    totalDistanceMoved_ += (std::isfinite(travelled) ? travelled : kLongestWait) + 0.1;

    // The span is borrowed for this pass and reset at its end, so no view of the caller's array is
    // kept.
    crafts_ = crafts;
    inPass_ = true;
    // Removed chunks leave a hole rather than shifting the list, and chunks appended during
    // the pass are visited in it: each chunk is looked at once.
    for (std::size_t a = 0; a < active_.size(); ++a) {
        Chunk* c = active_[a];
        if (!c) continue;
        // After a split c is hidden and out of the active list, so its merge test must not follow.
        if (totalDistanceMoved_ > c->updateSplit && TrySplitChunck(*c)) continue;
        if (totalDistanceMoved_ > c->updateMerge) TryMergeChunck(*c);
    }
    inPass_ = false;
    crafts_ = {};
    std::erase(active_, nullptr);
}

bool ChunkSet::TrySplitChunck(Chunk& c) {
    const auto& levels = Levels();
    if (c.LODId + 1 >= static_cast<int>(levels.size())) {
        c.updateSplit = Chunk::kNever;
        return false;
    }
    // The distance that matters is the one of the level the halves would have.
    const double D = levels[c.LODId + 1].loadDistance;
    const double d = GetMinDistanceToVessels(c, crafts_);
    if (d < D + kSplitMargin) {
        SplitChunck(c);
        return true;
    }
    // No craft can cross the gap before the counter has grown by it: at d = 2000 and D = 500 the
    // next test is due 1500 further on. With no craft to measure, d is infinite and the reading
    // stays as it is.
    if (std::isfinite(d)) c.updateSplit = totalDistanceMoved_ + std::min(d - D, kLongestWait);
    return false;
}

void ChunkSet::TryMergeChunck(Chunk& c) {
    if (!c.parentChunck) {
        c.updateMerge = Chunk::kNever;
        return;
    }
    const double D = Levels()[c.LODId].loadDistance;
    // Measured from the parent and against the same load distance that decided its split, so both
    // tests use one threshold and a pair does not flip back and forth at a fixed distance.
    const double d = GetMinDistanceToVessels(*c.parentChunck, crafts_);
    // A merge destroys c: nothing may touch it after.
    if (d > D + kSplitMargin && MergeChunck(c)) return;
    // At d = 200 and D = 500 the next test is 330 further on. When d is already past D but the
    // merge was refused, the sum can be negative and the test runs again on the next pass.
    if (std::isfinite(d))
        c.updateMerge = totalDistanceMoved_ + std::min(D - d, kLongestWait) + kMergeDelay;
}

void ChunkSet::SplitChunck(Chunk& c) {
    const auto& levels = Levels();
    c.chunckNode.active = false;
    // c stays owned by its own parent or by base_; it just stops being tested while its halves
    // stand in its place.
    RemoveActive(&c);
    const int level = c.LODId + 1;
    const double s = levels[level].chunckSize;
    const bool finest = static_cast<int>(levels.size()) == level + 1;
    c.halves_[0] = std::make_unique<Chunk>(*body_, c.from, s, level, false, finest);
    c.halves_[1] = std::make_unique<Chunk>(*body_, c.from + s, s, level, false, finest);
    Chunk* first = c.halves_[0].get();
    Chunk* second = c.halves_[1].get();
    active_.push_back(first);
    active_.push_back(second);
    for (Chunk* h : {first, second}) {
        h->chunckNode.localPosition =
            finest ? Vec3{-h->chunckPosOffset.x, -h->chunckPosOffset.y, 0} : Vec3{};
        h->chunckNode.name = ChunkName(level);
    }
    first->secondHalf = second;
    first->parentChunck = &c;
    // The pair is merged through its first half alone, which holds the links to its sibling and
    // parent.
    second->updateMerge = Chunk::kNever;
    if (finest) {
        for (Chunk* h : {first, second}) {
            GenerateCollider(*h);
            colliders_.push_back(h);
            h->updateSplit = Chunk::kNever;
        }
    } else {
        // Refine at once to the level the crafts need.
        TrySplitChunck(*first);
        // This recursion ends at the finest level, or earlier where no craft is close enough.
        TrySplitChunck(*second);
    }
}

// Works only when both halves are whole. A split first half is not in the active list and so is
// not tested, and a split second half is caught by the check on its node.
bool ChunkSet::MergeChunck(Chunk& first) {
    Chunk* second = first.secondHalf;
    Chunk* parent = first.parentChunck;
    if (!second || !parent) return false;
    if (!second->chunckNode.active) return false;  // the second half is itself split
    parent->chunckNode.active = true;
    active_.push_back(parent);
    // Both halves leave the lists and the physics world before the resets below free them. After
    // the first reset the first half is gone, which is why parent is held in a local.
    for (Chunk* h : {&first, second}) {
        RemoveActive(h);
        RemoveCollider(h);
        DestroyCollider(*h);
    }
    parent->halves_[0].reset();
    parent->halves_[1].reset();
    return true;
}

void ChunkSet::GenerateCollider(Chunk& c) {
    // Set before a body exists: without a world the chunk still reports a collider while
    // ColliderBody() stays null.
    c.hasCollider_ = true;
    c.chunckNode.detached = true;
    const Vec3 at = ScenePosition(c);
    c.chunckNode.localPosition = at;
    if (!world_) return;
    c.body_ = world_->CreateBody(physics::Body::Type::Static, at.XY());
    if (c.body_ && !c.body_->AddCollider(physics::Collider::Chain(c.colliderPoints_, false)))
        log::Error("terrain of ", body_->BodyName(), ": no collider for the chunk at ", c.from);
}

void ChunkSet::DestroyCollider(Chunk& c) {
    if (c.body_ && world_) world_->DestroyBody(c.body_);
    c.body_ = nullptr;
}

void ChunkSet::RemoveActive(Chunk* c) {
    auto it = std::find(active_.begin(), active_.end(), c);
    if (it == active_.end()) return;
    // Erasing during a pass would shift later entries under the loop's index and skip one; the
    // holes are swept out when the pass ends.
    if (inPass_)
        *it = nullptr;
    else
        active_.erase(it);
}

void ChunkSet::RemoveCollider(Chunk* c) {
    std::erase(colliders_, c);
}

Vec3 ChunkSet::ScenePosition(const Chunk& c) const {
    // Subtracted in double, since both positions can be large while their difference is small.
    const orbits::Double3 at = c.origin - positionOffset_;
    return {static_cast<float>(at.x), static_cast<float>(at.y), 0};
}

void ChunkSet::SetPositionOffset(const orbits::Double3& positionOffset) {
    positionOffset_ = positionOffset;
    // Chunks with colliders are placed on their own in the scene, so each has to be moved here,
    // and its physics body with it.
    for (Chunk* c : colliders_) {
        const Vec3 at = ScenePosition(*c);
        c->chunckNode.localPosition = at;
        if (c->body_) c->body_->SetTransform(at.XY(), 0);
    }
}

double ChunkSet::GetMinDistanceToVessels(const Chunk& chunk, std::span<const Craft> crafts) {
    double best = Chunk::kNever;
    for (const Craft& v : crafts) {
        if (v.state != Craft::State::RealTime && v.state != Craft::State::Stationary) continue;
        const orbits::Double3& p = v.globalPosition;
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // t scales the top point along the line from the centre, and the chunk's half width
        // shrinks with it like the slice itself. At t = 1 a gap of 300 with a half width of 200
        // counts as 100; over the chunk the result can be negative.
        const double t = orbits::Double3::GetClosestPointOnLine(chunk.topPosition, p);
        const double d = (chunk.topPosition * t - p).magnitude2d() - t * chunk.topSizeHalf;
        best = std::min(best, d);
    }
    return best;
}

double ChunkSet::GetMaxVesselsVelocity(std::span<const Craft> crafts) {
    double best = 0;
    for (const Craft& v : crafts) {
        // Stationary crafts count for distances but add no speed.
        if (v.state != Craft::State::RealTime) continue;
        const double s = v.globalVelocity.magnitude2d();
        if (std::isfinite(s)) best = std::max(best, s);
    }
    return best;
}

}  // namespace apo::terrain
