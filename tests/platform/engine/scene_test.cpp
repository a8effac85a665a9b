// Behaviour callbacks, destruction, handles and timers, as game code sees them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/handle.h"
#include "platform/engine/node.h"

namespace apo::engine {
namespace {

// Every callback appends "<name>.<callback>" to a shared journal.
class Recorder : public Behaviour {
  public:
    Recorder(std::vector<std::string>* journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void Log(const char* what) { journal_->push_back(name_ + "." + what); }

  private:
    // Borrowed. The tests declare the journal before the engine or scene, so it is still there for
    // callbacks that run as a scene is taken down.
    std::vector<std::string>* journal_;
    std::string name_;
};

// Keeps the entries that end in the given text, in journal order. Pass the leading dot: ".Update"
// matches "r.Update" only, while "Update" would also match "r.FixedUpdate" and "r.LateUpdate".
std::vector<std::string> Only(const std::vector<std::string>& journal, const std::string& what) {
    std::vector<std::string> out;
    for (const auto& line : journal)
        if (line.size() > what.size() &&
            line.compare(line.size() - what.size(), what.size(), what) == 0)
            out.push_back(line);
    return out;
}

// 0.02 s frames: exactly one fixed step per frame, so the journal of a frame is predictable.
std::unique_ptr<Engine> MakeEngine() {
    return std::make_unique<Engine>(std::make_unique<VirtualClock>(0.02));
}

TEST(SceneCallbacks, FirstFrameRunsStartThenStepsThenUpdatesInCreationOrder) {
    std::vector<std::string> journal;
    auto engine = MakeEngine();
    engine->Registry().Register("S", [&](Scene& scene) {
        scene.CreateNode("a")->AddComponent<Recorder>(&journal, "a");
        scene.CreateNode("b")->AddComponent<Recorder>(&journal, "b");
    });
    ASSERT_TRUE(engine->LoadNow("S"));
    engine->RunFrame();
    // Each phase goes through all the objects before the next phase begins, so b has started
    // before a gets its first FixedUpdate.
    const std::vector<std::string> expected = {"a.Start",       "b.Start",     "a.FixedUpdate",
                                               "b.FixedUpdate", "a.Update",    "b.Update",
                                               "a.LateUpdate",  "b.LateUpdate"};
    EXPECT_EQ(journal, expected);
}

TEST(SceneCallbacks, ObjectCreatedDuringUpdateStartsBeforeItsFirstUpdate) {
    std::vector<std::string> journal;
    struct Spawner : Behaviour {
        std::vector<std::string>* journal;
        explicit Spawner(std::vector<std::string>* j) : journal(j) {}
        void Update() override {
            // The count is already 1 during the first frame's Update, so one node is spawned
            // although two frames run.
            if (Time().frameCount == 1)
                GetScene()->CreateNode("late")->AddComponent<Recorder>(journal, "late");
        }
    };
    auto engine = MakeEngine();
    engine->Registry().Register(
        "S", [&](Scene& scene) { scene.CreateNode("spawner")->AddComponent<Spawner>(&journal); });
    engine->LoadNow("S");
    engine->RunFrame();
    engine->RunFrame();
    // Never an Update before Start, and Start exactly once.
    ASSERT_FALSE(journal.empty());
    // The node appears after the first frame's fixed step, and whichever callback reaches it first
    // has to be preceded by Start.
    EXPECT_EQ(journal.front(), "late.Start");
    EXPECT_EQ(Only(journal, ".Start").size(), 1u);
    // One Update in two frames: a node created during the Update phase is not updated in that same
    // pass but waits for the next frame.
    EXPECT_EQ(Only(journal, ".Update"), std::vector<std::string>{"late.Update"});
}

TEST(SceneCallbacks, InactiveNodeAndDisabledBehaviourGetNoCallbacksUntilActivated) {
    std::vector<std::string> journal;
    Recorder* onInactive = nullptr;
    Recorder* disabled = nullptr;
    Node* parent = nullptr;
    auto engine = MakeEngine();
    engine->Registry().Register("S", [&](Scene& scene) {
        parent = scene.CreateNode("parent");
        // Two different ways to be silent: the child is active itself but sits under an inactive
        // parent, while d is on an active node and has its own flag cleared.
        parent->SetActive(false);
        onInactive = scene.CreateNode("child", parent)->AddComponent<Recorder>(&journal, "child");
        disabled = scene.CreateNode("d")->AddComponent<Recorder>(&journal, "d");
        disabled->enabled = false;
    });
    engine->LoadNow("S");
    engine->RunFrame();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(onInactive->IsActiveAndEnabled());
    parent->SetActive(true);
    engine->RunFrame();
    // Start was postponed rather than lost while the parent was inactive, and it still comes
    // before the other callbacks. d remains disabled and so adds nothing to the journal.
    EXPECT_EQ(journal.front(), "child.Start");
    EXPECT_EQ(Only(journal, ".Update"), std::vector<std::string>{"child.Update"});
}

TEST(SceneDestroy, HandlesReadNoneAndChildrenGoWithTheParent) {
    std::vector<std::string> journal;
    // A scene works without an engine, but then no frame ends by itself, so the test calls
    // CollectGarbage by hand.
    Scene scene("S");
    Node* root = scene.CreateNode("root");
    Node* child = scene.CreateNode("child", root);
    Node* grandchild = scene.CreateNode("grandchild", child);
    auto* r = grandchild->AddComponent<Recorder>(&journal, "g");
    Node* other = scene.CreateNode("other");

    Handle<Node> hChild = child, hGrand = grandchild, hOther = other, hRoot = root;
    Handle<Recorder> hRec = r;
    ASSERT_TRUE(hChild && hRec);

    // Destruction takes effect at once for the whole subtree: the handles read none, OnDestroy has
    // run and the parent has dropped the child before this call returns. Only the memory is kept
    // for later.
    scene.Destroy(child);
    EXPECT_FALSE(hChild);
    EXPECT_FALSE(hGrand);
    EXPECT_FALSE(hRec);
    EXPECT_EQ(hRec.Get(), nullptr);
    EXPECT_TRUE(hRoot);
    EXPECT_TRUE(hOther);
    EXPECT_TRUE(root->Children().empty());
    // No frame has run, so the recorder never got Start, yet it still gets OnDestroy.
    EXPECT_EQ(journal, std::vector<std::string>{"g.OnDestroy"});
    // Destroying twice is harmless, and memory goes at the end of the frame.
    scene.Destroy(child);
    // The raw pointers child, grandchild and r must not be used after this. The handles may be,
    // and hGrand is asked again below to show that it reads none even when the node's memory has
    // gone.
    scene.CollectGarbage();
    // Of the four nodes, root and other remain.
    EXPECT_EQ(scene.NodeCount(), 2u);
    EXPECT_FALSE(hGrand);
}

TEST(SceneDestroy, ComponentAloneGoesAndItsNodeStays) {
    std::vector<std::string> journal;
    Scene scene("S");
    Node* n = scene.CreateNode("n");
    auto* r = n->AddComponent<Recorder>(&journal, "r");
    Handle<Recorder> h = r;
    scene.Destroy(r);
    EXPECT_FALSE(h);
    // The destroyed component is hidden from lookup at once, without waiting for CollectGarbage.
    EXPECT_EQ(n->GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(n->Alive());
    EXPECT_EQ(journal, std::vector<std::string>{"r.OnDestroy"});
}

TEST(SceneDestroy, DestroyingDuringUpdateSkipsTheVictimsLaterCallbacks) {
    std::vector<std::string> journal;
    struct Killer : Behaviour {
        // A handle rather than a raw pointer: it reads none once the victim is destroyed, so an
        // Update in a later frame would do nothing instead of touching freed memory.
        Handle<Node> victim;
        void Update() override {
            if (victim) GetScene()->Destroy(victim.Get());
        }
    };
    auto engine = MakeEngine();
    engine->Registry().Register("S", [&](Scene& scene) {
        // The killer has to be created before the victim. Updates run in creation order, so it
        // strikes while the victim's own Update of the same frame is still to come.
        auto* killer = scene.CreateNode("killer")->AddComponent<Killer>();
        Node* victim = scene.CreateNode("victim");
        victim->AddComponent<Recorder>(&journal, "v");
        killer->victim = victim;
    });
    engine->LoadNow("S");
    engine->RunFrame();
    // Start and FixedUpdate belong to earlier phases and may be in the journal, so only the two
    // callbacks after the kill are required to be missing.
    EXPECT_EQ(Only(journal, ".Update"), std::vector<std::string>{});
    EXPECT_EQ(Only(journal, ".LateUpdate"), std::vector<std::string>{});
    EXPECT_EQ(Only(journal, ".OnDestroy").size(), 1u);
}

TEST(SceneParenting, CycleIsRefused) {
    Scene scene("S");
    Node* a = scene.CreateNode("a");
    Node* b = scene.CreateNode("b", a);
    Node* c = scene.CreateNode("c", b);
    // c is a grandchild of a, so accepting this would close the loop a, b, c, a and cut all three
    // off from any root.
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(a->Parent(), nullptr);
    // The refused calls left the tree as it was. The path is relative to a, which is not named in
    // it.
    EXPECT_EQ(a->Find("b/c"), c);
}

TEST(SceneTimers, InvokeRunsAfterItsDelayOnSceneTime) {
    auto engine = MakeEngine();
    std::vector<long long> firedAt;
    engine->Registry().Register("S", [&](Scene& scene) {
        auto* b = scene.CreateNode("n")->AddComponent<Behaviour>();
        // The callback records the frame number, not a time, so the comparison below is exact.
        b->Invoke(0.1, [&] { firedAt.push_back(engine->Time().frameCount); });
    });
    engine->LoadNow("S");
    for (int i = 0; i < 10; ++i) engine->RunFrame();
    // 0.1 s at 0.02 s frames: due at the end of frame 5, run once.
    EXPECT_EQ(firedAt, std::vector<long long>{5});
}

TEST(SceneTimers, RepeatingCallKeepsItsPeriod) {
    auto engine = MakeEngine();
    std::vector<long long> firedAt;
    engine->Registry().Register("S", [&](Scene& scene) {
        auto* b = scene.CreateNode("n")->AddComponent<Behaviour>();
        b->InvokeRepeating(0.04, 0.1, [&] { firedAt.push_back(engine->Time().frameCount); });
    });
    engine->LoadNow("S");
    for (int i = 0; i < 16; ++i) engine->RunFrame();
    // The first call is due at 0.04 s, the end of frame 2, and then every 0.1 s, which is 5
    // frames: 7 and 12. The next would be frame 17, after the 16 that run.
    EXPECT_EQ(firedAt, (std::vector<long long>{2, 7, 12}));
}

TEST(SceneTimers, CancelledWithTheirOwnerAndWithTheScene) {
    auto engine = MakeEngine();
    int ownerCalls = 0, otherCalls = 0;
    Node* owner = nullptr;
    engine->Registry().Register("S", [&](Scene& scene) {
        owner = scene.CreateNode("owner");
        auto* b = owner->AddComponent<Behaviour>();
        // With no delay and a period of one frame, both timers keep firing for as long as they
        // exist, so a count that stands still means the timer was cancelled.
        b->InvokeRepeating(0, 0.02, [&] { ++ownerCalls; });
        auto* other = scene.CreateNode("other")->AddComponent<Behaviour>();
        other->InvokeRepeating(0, 0.02, [&] { ++otherCalls; });
    });
    engine->Registry().Register("Empty", [](Scene&) {});
    engine->LoadNow("S");
    engine->RunFrame();
    const int before = ownerCalls;
    EXPECT_GT(before, 0);
    // The timer was set through a behaviour on this node, and destroying the node has to take it
    // along. The other node's timer serves as the control that time still advances.
    engine->CurrentScene()->Destroy(owner);
    engine->RunFrame();
    engine->RunFrame();
    EXPECT_EQ(ownerCalls, before);
    EXPECT_GT(otherCalls, before);

    const int otherBefore = otherCalls;
    // Replacing the scene must drop the timers left in it, although nobody destroyed their owner
    // explicitly.
    engine->LoadNow("Empty");
    engine->RunFrame();
    EXPECT_EQ(otherCalls, otherBefore);
}

TEST(SceneTimers, ZeroPeriodRunsOncePerFrameNotForever) {
    auto engine = MakeEngine();
    int calls = 0;
    engine->Registry().Register("S", [&](Scene& scene) {
        // A zero period is due again the moment it has run, so catching up until nothing is due
        // would never end. One call a frame is the limit that prevents this.
        scene.CreateNode("n")->AddComponent<Behaviour>()->InvokeRepeating(0, 0, [&] { ++calls; });
    });
    engine->LoadNow("S");
    for (int i = 0; i < 5; ++i) engine->RunFrame();
    EXPECT_EQ(calls, 5);
}

TEST(SceneLoading, LoadAskedDuringAFrameHappensAtItsEnd) {
    std::vector<std::string> journal;
    struct Switcher : Behaviour {
        std::vector<std::string>* journal;
        explicit Switcher(std::vector<std::string>* j) : journal(j) {}
        void Update() override {
            // This only notes the wish. The running scene stays intact, so the behaviour can
            // safely go on after the call and still gets its LateUpdate.
            GetServices().Get<Engine>()->RequestLoad("B");
            journal->push_back("asked");
        }
        void LateUpdate() override { journal->push_back("A.LateUpdate"); }
        void OnDestroy() override { journal->push_back("A.OnDestroy"); }
    };
    auto engine = MakeEngine();
    engine->Registry().Register(
        "A", [&](Scene& scene) { scene.CreateNode("a")->AddComponent<Switcher>(&journal); });
    engine->Registry().Register("B", [&](Scene& scene) {
        journal.push_back("B.built");
        scene.CreateNode("b")->AddComponent<Recorder>(&journal, "b");
    });
    engine->LoadNow("A");
    engine->RunFrame();
    // The old scene is taken down before the new one is built, both within the same RunFrame.
    // There is no "b.Start" yet because B's callbacks begin with the next frame.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"asked", "A.LateUpdate", "A.OnDestroy", "B.built"}));
    EXPECT_EQ(engine->CurrentScene()->Name(), "B");
    // An unregistered name is refused immediately and leaves the current scene in place.
    EXPECT_FALSE(engine->RequestLoad("Nowhere"));
    EXPECT_EQ(engine->CurrentScene()->Name(), "B");
}

TEST(SceneLoading, HandlesIntoAnUnloadedSceneReadNone) {
    auto engine = MakeEngine();
    Handle<Node> kept;
    engine->Registry().Register("A", [&](Scene& scene) { kept = scene.CreateNode("a"); });
    engine->Registry().Register("B", [](Scene&) {});
    engine->LoadNow("A");
    engine->RunFrame();
    ASSERT_TRUE(kept);
    engine->LoadNow("B");  // the old scene and its memory are gone
    // The handle lives outside the scene, so it must be able to answer without reading the node it
    // once pointed to.
    EXPECT_FALSE(kept);
    EXPECT_EQ(kept.Get(), nullptr);
}

TEST(SceneLoading, ThrowingBehaviourIsLoggedAndOthersStillRun) {
    std::vector<std::string> journal;
    struct Faulty : Behaviour {
        void Update() override { throw std::runtime_error("broken"); }
    };
    auto engine = MakeEngine();
    engine->Registry().Register("S", [&](Scene& scene) {
        // The faulty node is created first, so its exception comes before r's turn. If it escaped
        // the callback, r would miss its Update.
        scene.CreateNode("f")->AddComponent<Faulty>();
        scene.CreateNode("r")->AddComponent<Recorder>(&journal, "r");
    });
    engine->LoadNow("S");
    engine->RunFrame();
    EXPECT_EQ(Only(journal, ".Update"), std::vector<std::string>{"r.Update"});
}

}  // namespace
}  // namespace apo::engine
