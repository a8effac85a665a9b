/*
 * Edits a string owned by the caller through on-screen keys and the physical keyboard. An edit
 * strips the cursor by cleaning the string, changes the clean text and puts the cursor back, so
 * the string itself is the only store of what was typed. Frame supplies the clock for the blinking
 * and the key glow, then applies physical input; taps arrive separately and run a key's action or
 * type its caption. Hit testing and drawing share the key lists and the same scale, so both need a
 * router to have been attached.
 */
#include "ui/touch_keyboard.h"

#include <cctype>
#include <cmath>

#include "game/language.h"
#include "platform/engine/services.h"
#include "platform/input/input.h"
#include "platform/render/draw_list.h"
#include "ui/interface_sound.h"
#include "ui/ui_widgets.h"

namespace apo::game {
namespace {

constexpr const char* kHolder = "Keyboard";
// The pitches are centre-to-centre distances: they leave gaps of 5 units between neighbouring
// letter keys and 12 between rows.
constexpr float kKeyWidth = 66, kKeyHeight = 84, kPitchX = 71, kPitchY = 96;
constexpr float kClickVolume = 0.4f;

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one (overlong
// forms, surrogates and values above U+10FFFF included).
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, and bytes above F4 only values past U+10FFFF, so
    // they are refused as lead bytes.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    // Catches the overlong forms that the lead byte alone does not show: E0 80 80 decodes to 0,
    // which is below 0x800.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

// C0 and C1 controls and DEL.
bool IsControl(std::string_view s, std::size_t i, std::size_t n) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (n == 1) return b < 0x20 || b == 0x7F;
    if (n == 2) {
        // C2 85 gives U+0085, a control; C2 A0 gives U+00A0, which is kept.
        const std::uint32_t cp = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        return cp >= 0x80 && cp <= 0x9F;
    }
    return false;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    // The cast matters: std::toupper is undefined for the negative values a plain char can hold.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Dropping '|' here is also what removes the blinking cursor: "ab|" comes back as "ab". The limit
// counts the characters kept, so dropped ones use up none of it.
std::string TouchKeyboard::CleanText(std::string_view text, std::size_t maxLength) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size() && count < maxLength;) {
        const std::size_t n = SequenceLength(text, i);
        if (n == 0) {
            ++i;  // a stray byte: dropped, the rest is read on
            continue;
        }
        if (!IsControl(text, i, n) && text[i] != '|') {
            out.append(text.substr(i, n));
            ++count;
        }
        i += n;
    }
    return out;
}

// Expects text without the cursor, which would otherwise be the character removed.
std::string TouchKeyboard::DropLastCharacter(std::string_view text) {
    if (text.empty()) return {};
    std::size_t end = text.size() - 1;
    // Step back over continuation bytes to the start of the last character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

TouchKeyboard::TouchKeyboard() {
    MakeKeys();
}

void TouchKeyboard::Awake() {
    main = this;
}

void TouchKeyboard::OnDestroy() {
    if (main == this) main = nullptr;
    textField = nullptr;
}

void TouchKeyboard::MakeKeys() {
    // Rows from the top of the keyboard down; centres in interface units from the bottom middle.
    auto row = [](std::string_view letters, float y, float indent) {
        std::vector<Key> keys;
        const float width = static_cast<float>(letters.size()) * kPitchX;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            Key k;
            k.caption = std::string(1, letters[i]);
            k.name = "Key " + k.caption;
            k.anchor = {0.5f, 0};
            // Centres the row on the middle of the screen: ten letters are 710 wide, so their
            // centres run from -319.5 to 319.5.
            k.offset = {-width / 2 + kPitchX / 2 + static_cast<float>(i) * kPitchX + indent, y};
            k.size = {kKeyWidth, kKeyHeight};
            k.holder = kHolder;
            keys.push_back(std::move(k));
        }
        return keys;
    };
    // Rows from the bottom up, the typed text in the strip above the top row.
    const float y4 = kKeyHeight / 2 + 24, y3 = y4 + kPitchY;
    // y3 is 162, so the digits sit at 450 and end at 492, which leaves 88 of the 580 units for the
    // typed text.
    numbers = row("1234567890", y3 + 3 * kPitchY, 0);
    line1 = row("qwertyuiop", y3 + 2 * kPitchY, 0);
    line2 = row("asdfghjkl", y3 + kPitchY, 0);
    line3 = row("zxcvbnm", y3, 0);
    auto special = [](std::string name, std::string caption, float x, float y, float width,
                      std::function<void()> action) {
        Key k;
        k.name = std::move(name);
        k.caption = std::move(caption);
        k.anchor = {0.5f, 0};
        k.offset = {x, y};
        k.size = {width, kKeyHeight};
        k.holder = kHolder;
        k.onClick = std::move(action);
        return k;
    };
    // Caps and backspace reach out to -352.5 and 352.5, level with the outer edges of the ten-key
    // rows. The actions capture this, so the key lists must stay with the keyboard that made them.
    other = {
        special("Caps Key", "Aa", -7 * kPitchX / 2 - 56, y3, 96, [this] { ToggleCaps(); }),
        special("Backspace Key", "<-", 7 * kPitchX / 2 + 56, y3, 96, [this] { OnBackspace(); }),
        special("Space Key", Caption("keyboard.space"), -60, y4, 420, [this] { OnKey(" "); }),
        special("Done Key", Caption("keyboard.done"), 250, y4, 170, [this] { CloseKeyboard(); }),
    };
}

void TouchKeyboard::Attach(InputController& router) {
    router_ = &router;
    Key area;
    area.name = kKeyboardButton;
    area.anchor = {0.5f, 0};
    area.offset = {0, kHeight / 2};
    area.size = {4000, kHeight};  // the whole width of any screen
    area.holder = kHolder;
    area.clickVolume = -1;  // the keys click for themselves
    router.uIColliders.insert(router.uIColliders.begin(), {kHolder, {area}});
    // Uses the current state because a field may have been opened before the router was attached.
    router.SetHolderActive(kHolder, Shown());
}

// Keeps the pointer, not a copy: the string must stay alive and in place until the keyboard is
// closed or destroyed.
void TouchKeyboard::OpenKeyboard(std::string* newTextField) {
    if (!newTextField) {
        CloseKeyboard();
        return;
    }
    textField = newTextField;
    *textField = CleanText(*textField);
    if (caps) ToggleCaps();
    if (router_) router_->SetHolderActive(kHolder, true);
    Refresh();
}

void TouchKeyboard::CloseKeyboard() {
    // Must come before the pointer is cleared, since GetClean reads through it.
    if (textField) *textField = GetClean();
    textField = nullptr;
    if (router_) router_->SetHolderActive(kHolder, false);
}

// Captions are what the letter keys type, so changing them changes both label and input. The
// one-byte test leaves labels such as "Aa" and "<-" alone; digits have no case.
void TouchKeyboard::ToggleCaps() {
    caps = !caps;
    for (Key* key : GetAllKeys())
        if (key->caption.size() == 1)
            key->caption = caps ? Upper(key->caption) : Lower(key->caption);
}

// The pointers lead into the key lists and hold only while those lists are not resized.
std::vector<TouchKeyboard::Key*> TouchKeyboard::GetAllKeys() {
    std::vector<Key*> keys;
    for (auto* list : {&numbers, &line1, &line2, &line3, &other})
        for (Key& k : *list) keys.push_back(&k);
    return keys;
}

std::string TouchKeyboard::GetClean() const {
    return textField ? CleanText(*textField) : std::string();
}

std::string TouchKeyboard::GetText(std::string_view noneReplacement) const {
    std::string clean = GetClean();
    return clean.empty() ? std::string(noneReplacement) : clean;
}

std::string TouchKeyboard::GetTypingMarker() const {
    // At 12.3 s the remainder is 0.3 and there is no cursor; at 12.7 s it is 0.7 and the cursor
    // shows.
    return std::fmod(now_, 1.0) > 0.5 ? "|" : "";
}

void TouchKeyboard::Refresh() {
    if (textField) *textField = GetClean() + GetTypingMarker();
}

// Cleans the joined text, not just the addition, so the length limit covers both: with 64
// characters present, further ones are cut off.
void TouchKeyboard::OnKey(std::string_view key) {
    if (!textField) return;
    *textField = CleanText(GetClean() + std::string(key)) + GetTypingMarker();
}

void TouchKeyboard::OnBackspace() {
    if (!textField) return;
    *textField = DropLastCharacter(GetClean()) + GetTypingMarker();
}

bool TouchKeyboard::OnKeyboardClick(Vec2 p) {
    if (!Shown() || !router_) return false;
    for (Key* key : GetAllKeys()) {
        // The hit test takes a list, so the key is copied into a list of one; the glow below is
        // set on the original.
        std::vector<Key> one{*key};
        if (!InputController::PointCastUI(p, one, router_->screenSize,
                                          KeyScale(router_->screenSize, router_->uiScale),
                                          router_->HiddenHolders()))
            continue;
        key->glowUntil = now_ + InputController::kGlowTime;
        if (InterfaceSound::main) InterfaceSound::main->PlayClickSound(kClickVolume);
        if (key->onClick) {
            // Runs a copy, so the function stays alive even if the action alters the key that
            // holds it.
            auto action = key->onClick;
            action();
        } else {
            OnKey(key->caption);
        }
        return true;
    }
    return false;
}

void TouchKeyboard::Frame(const input::Input& input, double now) {
    // Set even while hidden, so that a field opened later starts with the cursor in the right
    // phase.
    now_ = now;
    if (!Shown()) return;
    // The router's area over the keys follows their scale (shorter on a landscape screen).
    if (router_ && router_->uiScale > 0)
        if (Key* area = router_->FindCollider(kKeyboardButton)) {
            // Dividing by uiScale turns the keys' pixel height back into interface units. On a
            // landscape screen 1080 high with uiScale 1.5, the keys cover 594 pixels, so the area
            // becomes 396 units.
            const float height =
                kHeight * KeyScale(router_->screenSize, router_->uiScale) / router_->uiScale;
            area->offset = {0, height / 2};
            area->size = {4000, height};
        }
    if (!input.TypedText().empty()) OnKey(input.TypedText());
    if (input.GetKeyDown("backspace")) OnBackspace();
    // Comes after the typed text, so characters from this same frame are kept. Escape keeps the
    // text just as return does, and leaving here skips the rewrite that would add a cursor.
    if (input.GetKeyDown("return") || input.GetKeyDown("escape")) {
        CloseKeyboard();
        return;
    }
    Refresh();
}

void TouchKeyboard::Update() {
    if (auto* input = GetServices().Get<input::Input>()) Frame(*input, Time().realTime);
}

void TouchKeyboard::LateUpdate() {
    if (!Shown() || !router_) return;
    if (auto* list = GetServices().Get<render::DrawList>())
        Draw(*list, router_->screenSize, KeyScale(router_->screenSize, router_->uiScale),
             Time().realTime);
}

void TouchKeyboard::Draw(render::DrawList& list, Vec2 screen, float scale, double now) const {
    constexpr int kOrder = 900;  // above the scene's interface, below the dialog
    const float height = kHeight * scale;
    DrawPanel(list, {0, 0}, {screen.x, height}, render::Color::FromRgb(0x0b1424, 0.96f),
              render::Color::FromRgb(0x7fb2ff), kOrder);
    // The text being typed, above the keys.
    render::Text typed;
    typed.text = textField ? *textField : std::string();
    // 34 units below the top edge puts the text in the strip above the digits.
    typed.position = {screen.x / 2, height - 34 * scale, 0};
    typed.size = 40 * scale;
    typed.align = render::Text::Align::Center;
    typed.valign = render::Text::VAlign::Middle;
    typed.color = render::Color::FromRgb(0xffd27f);
    typed.sorting.order = kOrder + 5;
    list.Add(typed);
    for (const auto* keys : {&numbers, &line1, &line2, &line3, &other})
        for (const Key& key : *keys) {
            Vec2 min, size;
            InputController::ColliderRect(key, screen, scale, min, size);
            const bool glow = key.glowUntil > now;
            // A pressed key is lit until its glow time passes, the caps key for as long as caps is
            // on. This needs now to come from the same clock as Frame's, as Update and LateUpdate
            // arrange with realTime.
            const bool lit = glow || (key.name == "Caps Key" && caps);
            DrawPanel(list, min, size, render::Color::FromRgb(lit ? 0x2f5f9a : 0x1b2a44, 0.95f),
                      render::Color::FromRgb(0x7fb2ff), kOrder + 2, 2);
            render::Text label;
            label.text = key.caption;
            label.position = {min.x + size.x / 2, min.y + size.y / 2, 0};
            label.size = 36 * scale;
            label.align = render::Text::Align::Center;
            label.valign = render::Text::VAlign::Middle;
            label.sorting.order = kOrder + 5;
            list.Add(label);
        }
}

}  // namespace apo::game
